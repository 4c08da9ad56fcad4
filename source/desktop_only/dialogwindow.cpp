/*
 * Builds the two modal dialogs and the helpers that style and centre them. DialogWindow fills a
 * designer form, hides the parts it was given no text for and then fits itself to what is left;
 * DialogWindowTextField makes its own children and places them by hand in resizeEvent. Both keep a
 * pointer to the caller's string, which has to outlive the dialog, and write it as UTF-8 in
 * accept(), so any other way of closing leaves it alone.
 */
#include "dialogwindow.h"

#include "stylesheets.h"
#include "tspushbutton.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

#include <algorithm>

// Callers append this after the application's sheet, so at equal specificity these button rules
// win over the earlier ones.
GrowString dialogButtonStyleSheet()
{
    return GrowString("QPushButton {color:#ffffff; border-radius:4px; background-color: #646464; padding-left:15px; "
                      "padding-right:15px; height:28px;}"
                      "QPushButton::pressed { background-color: #545454;}");
}

QPoint centredTopLeft(const QRect& screen, const QRect& window)
{
    // Only the window's size counts, not where it stands now. A 950 x 650 window on a 1920 x 1080
    // screen at the origin gives (959, 539) - (474, 324) = (485, 215).
    return screen.center() - QRect(QPoint(0, 0), window.size()).center();
}

void centerOnPrimaryScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(centredTopLeft(screen->geometry(), window->rect()));
}

DialogWindow::DialogWindow(QString title, QString text, QString okText, QString cancelText, QWidget* parent,
    QString inputLabel, GrowString* input)
    : QDialog(parent)
{
    form.setupUi(this);
    // The loader's boxes have no owner to inherit the window's light text from.
    setStyleSheet((applicationStyleSheet() + dialogButtonStyleSheet()).c_str());
    form.verticalLayout_2->setContentsMargins(18, 18, 18, 18);
    form.horizontalLayout->setSpacing(7);
    // Both are needed: a string without a label, or a label without a string, gives a plain
    // message and inputTarget stays null.
    const bool hasInput = input && !inputLabel.isEmpty();

    setWindowTitle(title);
    form.okButton->setVisible(!okText.isEmpty());
    if (!okText.isEmpty()) {
        form.okButton->setText(okText);
        form.okButton->setFlat(false);
    }
    form.cancelButton->setVisible(!cancelText.isEmpty());
    if (!cancelText.isEmpty()) {
        form.cancelButton->setText(cancelText);
        form.cancelButton->setFlat(false);
    }

    form.dialogText->setText(text);
    adjustSize();
    form.inputLabel->setText(inputLabel);
    if (hasInput) {
        form.inputField->setFocus();
        form.inputLabel->show();
        form.inputField->show();
        inputTarget = input;
        form.inputField->setText(QString::fromUtf8(input->c_str()));
    } else {
        form.inputLabel->hide();
        form.inputField->hide();
        // The band under the input row stays only with the row: a message fits its text.
        form.verticalSpacer_3->changeSize(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        // A spacer changed after it was added to a layout takes effect only once the layout is
        // invalidated.
        form.verticalLayout_2->invalidate();
    }
    adjustSize();
    adjustSize();

    if (hasInput) {
        form.inputField->setFocus();
        connect(form.inputField, &QLineEdit::returnPressed, this, &DialogWindow::inputFieldReturnPressed);
    } else if (!okText.isEmpty()) {
        form.okButton->setFocus();
    }
}

QSize DialogWindow::sizeHint() const
{
    // The wrapped text is measured at the width the dialog is held to, not at the
    // narrower one a label prefers, which would leave an empty band under it.
    const QSize preferred = QDialog::sizeHint();
    // Only the width is held to the limits; the height passes through as measured. std::clamp
    // needs the minimum to be no larger than the maximum.
    return QSize(std::clamp(preferred.width(), minimumWidth(), maximumWidth()), preferred.height());
}

void DialogWindow::setText(QString text)
{
    form.dialogText->setText(text);
    adjustSize();
}

QPushButton* DialogWindow::addOtherButton(QString text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName("otherButton");
    // With no focus and no auto-default, Return cannot trigger this button by accident; push
    // buttons in a dialog are auto-default otherwise.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    form.horizontalLayout->insertWidget(0, button);
    // done() goes past accept(), so this answer never writes the input string.
    connect(button, &QPushButton::clicked, this, [this] { done(kOtherAnswer); });
    adjustSize();
    return button;
}

void DialogWindow::accept()
{
    // Written before QDialog::accept() ends exec(), so the caller finds the new text as soon as
    // exec() returns.
    if (inputTarget)
        *inputTarget = GrowString(form.inputField->text().toUtf8().constData());
    QDialog::accept();
}

void DialogWindow::inputFieldReturnPressed()
{
    accept();
}

DialogWindowTextField::DialogWindowTextField(QString title, QString labelText, QWidget* parent, GrowString* target,
    QString okText, QString cancelText)
    : QDialog(parent), textTarget(target)
{
    setStyleSheet((applicationStyleSheet() + dialogButtonStyleSheet()).c_str());
    setWindowTitle(title);
    label = new QLabel(labelText, this);
    editor = new QPlainTextEdit(this);
    // With a null target the editor starts empty, and accept() later has nowhere to write.
    if (target)
        editor->setPlainText(QString::fromUtf8(target->c_str()));

    okButton = new TSPushButton(this);
    okButton->setText(okText);
    okButton->adjustSize();
    okButton->setFixedHeight(21);
    // Connected to pressed, not clicked: the dialog ends when the mouse button goes down, before
    // it is released.
    connect(okButton, &QPushButton::pressed, this, &DialogWindowTextField::accept);
    cancelButton = new TSPushButton(this);
    cancelButton->setText(cancelText);
    cancelButton->adjustSize();
    cancelButton->setFixedHeight(21);
    connect(cancelButton, &QPushButton::pressed, this, &QDialog::reject);
    resize(500, 300);
}

void DialogWindowTextField::accept()
{
    if (textTarget && editor)
        *textTarget = GrowString(editor->toPlainText().toUtf8().constData());
    QDialog::accept();
}

void DialogWindowTextField::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    label->adjustSize();
    label->move(18, 18);
    // The 50 is 18 above the label, 7 under it, 7 above the buttons and 18 below them. At 500 x
    // 300 with a label 16 high and buttons 21 high, the editor starts at y 41 and is 213 high, the
    // buttons start at 261 and end at 282.
    editor->setGeometry(18, label->height() + 25, w - 36, h - okButton->height() - label->height() - 50);
    okButton->move(w - 18 - okButton->width(), editor->y() + editor->height() + 7);
    cancelButton->move(okButton->x() - cancelButton->width() - 7, okButton->y());
}
