// The standard dialogs every window uses: a message with up to two buttons, the question
// before an unsaved edit is lost, and a form of choices.

#include "mainwindow.h"

#include "dialogwindow.h"
#include "qtmultidatawidget.h"
#include "stylesheets.h"

#include "platform/failurereason.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <string>

namespace {

// Modal dialogs run only on the GUI thread; a worker's question is answered "no".
bool onGuiThread()
{
    // The instance test comes first: without an application object there is no GUI thread to
    // compare with, and the && gives false before instance() is dereferenced.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void releaseRows(std::vector<MultiData*>& rows)
{
    // Swapping with an empty temporary frees the vector's storage at the end of the statement,
    // where clear() would keep the capacity. Just the pointers go; no MultiData object is deleted
    // here.
    std::vector<MultiData*>().swap(rows);
}

// Sized to its text, centred on the primary screen, run modally.
int runMessageDialog(QWidget* parent, QString title, QString text, QString okText, QString cancelText,
    QString inputLabel, Qt::TextFormat format)
{
    // Off the GUI thread the message goes to standard output instead, and the caller gets 0, the
    // same answer as a cancelled dialog.
    if (!onGuiThread()) {
        std::printf("%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        return 0;
    }
    DialogWindow* dialog = new DialogWindow(title, text, okText, cancelText, parent, inputLabel, nullptr);
    // The format must be set before adjustSize, because the same text takes a different size as
    // markup than as literal characters.
    dialog->form.dialogText->setTextFormat(format);
    dialog->adjustSize();
    centerOnPrimaryScreen(dialog);
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 0;
    delete dialog;
    return result;
}

} // namespace

int MainWindow::showDialog(QWidget* parent, QString title, QString text, QString okText, QString cancelText,
    QString inputLabel)
{
    return runMessageDialog(parent, title, text, okText, cancelText, inputLabel, Qt::AutoText);
}

int MainWindow::askToSaveChanges(QWidget* parent, const GrowString& path)
{
    // 0 is the Cancel answer, so confirmDocumentClose keeps the document open when the question
    // cannot be asked.
    if (!onGuiThread())
        return 0;
    DialogWindow dialog("Unsaved Changes",
                        "Do you want to save the changes you made to " + QString::fromUtf8(path.fileName().c_str())
                            + "? Your changes will be lost if you don't save them.",
                        "Save", "Cancel", parent, QString(), nullptr);
    // A file name can contain characters that look like markup; as plain text a name such as
    // a<b>c.png is shown literally.
    dialog.form.dialogText->setTextFormat(Qt::PlainText);
    dialog.addOtherButton("Don't Save");
    dialog.adjustSize();
    centerOnPrimaryScreen(&dialog);
    const int answer = dialog.exec();
    // Save gives 1 and Don't Save gives 2. Cancel, Escape and closing the box all fall through to
    // 0, so edits are not dropped by accident.
    return answer == QDialog::Accepted ? 1 : answer == DialogWindow::kOtherAnswer ? 2 : 0;
}

int MainWindow::showPlainTextDialog(QWidget* parent, QString title, QString text, QString okText, QString cancelText)
{
    return runMessageDialog(parent, title, text, okText, cancelText, QString(), Qt::PlainText);
}

void MainWindow::showProcessingError(QWidget* parent, bool withReason)
{
    const std::string designed = "There was an error processing your media. You may need to try another location, "
                                 "format, size, or quality setting.";
    showPlainTextDialog(parent, "Processing Error",
                        QString::fromStdString(withReason ? messageWithReason(designed) : designed), "OK", "");
}

// Returns 1 for Continue and 0 otherwise. rows is emptied on both return paths, so the caller's
// vector holds no pointers afterwards, whatever the answer.
int showChoiceDialog(QWidget* parent, QString title, std::vector<MultiData*>& rows)
{
    if (!onGuiThread()) {
        std::printf("%s\n", title.toUtf8().constData());
        releaseRows(rows);
        return 0;
    }
    const GrowString sheet = applicationStyleSheet() + pushButtonStyleSheet(false);
    QDialog* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setStyleSheet(sheet.c_str());
    // Constructed with the dialog, the layout installs itself there. The form and the button are
    // children of the dialog too, so one delete frees the whole tree.
    QVBoxLayout* layout = new QVBoxLayout(dialog);

    qtMultiDataWidget* form = new qtMultiDataWidget(dialog, rows);
    layout->addWidget(form, 0, Qt::AlignHCenter);
    form->setMaximumWidth(300);

    QPushButton* continueButton = new QPushButton("Continue", dialog);
    continueButton->setStyleSheet(pushButtonStyleSheet(false).c_str());
    continueButton->adjustSize();
    layout->addWidget(continueButton, 0, Qt::AlignRight | Qt::AlignBottom);
    QObject::connect(continueButton, &QPushButton::clicked, dialog, &QDialog::accept);

    layout->setContentsMargins(15, 25, 15, 25);
    dialog->setMinimumSize(500, 250);
    dialog->adjustSize();
    centerOnPrimaryScreen(dialog);

    const int result = dialog->exec() == QDialog::Accepted ? 1 : 0;
    // The form was built on rows, so it is destroyed with the dialog before the vector is emptied.
    delete dialog;
    releaseRows(rows);
    return result;
}
