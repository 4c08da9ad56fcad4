#pragma once

// DialogWindow: the program's one modal message and question dialog: a title, a wrapped
// text, up to two buttons (an empty text hides a button) and an optional one-line
// input. The caller builds it, sizes it, centres it (centerOnPrimaryScreen) and runs
// exec(): 1 after OK or Return in the input, 0 after Cancel, Escape or closing. Only
// an accepted dialog writes the input string.
//
// DialogWindowTextField: its multi-line sibling, for the text of a text tile.

#include "ui_dialogwindow.h"

#include "utilities/growstring.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class TSPushButton;

// The buttons of the dialogs and the save-options window.
GrowString dialogButtonStyleSheet();

// The top-left corner that puts the window's centre on the screen's centre.
QPoint centredTopLeft(const QRect& screen, const QRect& window);
// Moves a window, already at its final size, to the centre of the primary screen.
void centerOnPrimaryScreen(QWidget* window);

class DialogWindow : public QDialog
{
    Q_OBJECT

public:
    // The input row shows only with an input string and a non-empty input label.
    DialogWindow(QString title, QString text, QString okText, QString cancelText, QWidget* parent,
        QString inputLabel, GrowString* input);

    // Replaces the text and fits the dialog to it (a long task updates its message).
    void setText(QString text);
    QSize sizeHint() const override;

    // A third answer: a button at the left of the row that ends the dialog with
    // kOtherAnswer ("Don't Save" beside "Cancel" and "Save").
    static constexpr int kOtherAnswer = 2;
    QPushButton* addOtherButton(QString text);

    StdDialogForm form;
    GrowString* inputTarget = nullptr; // the caller's; null without an input row

public slots:
    void accept() override;
    void inputFieldReturnPressed();
};

class DialogWindowTextField : public QDialog
{
    Q_OBJECT

public:
    DialogWindowTextField(QString title, QString labelText, QWidget* parent, GrowString* target, QString okText,
        QString cancelText);

    GrowString* textTarget; // the caller's; may be null
    QLabel* label;
    QPlainTextEdit* editor;
    TSPushButton* okButton;
    TSPushButton* cancelButton;

public slots:
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
