/*
 * Drives the program's message, name-input, text-edit and choice dialogs with simulated clicks and
 * keys, then checks the answer, the layout and the data handed back. A call that shows a modal
 * dialog blocks, so answerNextModal is armed first; its callback runs while the dialog is up and
 * has to close it, or the call would not return. What the callback sees goes into locals captured
 * by reference, because the dialog may be gone once the call returns. Other tests build a dialog
 * directly and inspect it without a blocking call.
 */
#include "dialogwindow.h"
#include "mainwindow.h"
#include "qtmultidatawidget.h"
#include "stylesheets.h"
#include "tspushbutton.h"


#include "widgettesting.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Types the text as key presses carrying each character, also beyond ASCII.
void typeText(QWidget* widget, const QString& text)
{
    // The loop walks UTF-16 units, so a character outside the basic plane would arrive as two
    // presses. No key release is sent; the text in the press is what an editor inserts.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers before it returns and takes no ownership, which is why the event can
        // live on the stack.
        QApplication::sendEvent(widget, &press);
    }
}

TEST(CentredDialogs, CentreOfTheWindowGoesOnTheCentreOfTheScreen)
{
    // Half the spare room on both axes: (1920 - 500) / 2 = 710 and (1080 - 250) / 2 = 415.
    EXPECT_EQ(centredTopLeft(QRect(0, 0, 1920, 1080), QRect(0, 0, 500, 250)), QPoint(710, 415));
    // A second screen to the right adds its origin: 1920 + 710 = 2630.
    EXPECT_EQ(centredTopLeft(QRect(1920, 0, 1920, 1080), QRect(0, 0, 500, 250)), QPoint(2630, 415));
}

TEST(CentredDialogs, ShowDialogAnswersHowItWasClosed)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        // An empty text means the dialog offers no cancel button.
        const char* cancelText;
        bool pressOk;
        int result;
    } cases[] = {{"Cancel", true, 1}, {"Cancel", false, 0}, {"", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelText);
        // Starts true, so the case without cancel text passes only when the callback ran and found
        // the button hidden.
        bool cancelShown = true;
        QPoint position;
        QPoint expected;
        answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
            cancelShown = dialog->form.cancelButton->isVisible();
            EXPECT_TRUE(dialog->form.okButton->isVisible());
            EXPECT_FALSE(dialog->form.inputField->isVisible());
            EXPECT_EQ(dialog->windowTitle(), "Overwrite File?");
            EXPECT_EQ(dialog->form.dialogText->text(), "The file exists.");
            position = dialog->pos();
            // Uses the size the dialog really has when shown, and the full screen rectangle rather
            // than the area left free by panels.
            expected = centredTopLeft(screen, dialog->rect());
            // Either branch ends the modal loop, so the readings above have to come first. Closing
            // by the title bar counts as rejecting and answers 0.
            if (c.pressOk)
                QTest::mouseClick(dialog->form.okButton, Qt::LeftButton);
            else
                dialog->close();
        });
        EXPECT_EQ(MainWindow::showDialog(nullptr, "Overwrite File?", "The file exists.", "Replace", c.cancelText, ""),
            c.result);
        // The first character of an empty C string is its terminator, so the right side is false
        // just for the case without cancel text.
        EXPECT_EQ(cancelShown, c.cancelText[0] != 0);
        EXPECT_EQ(position, expected);
    }
}

TEST(DialogWindow, WithoutCancelTextOnlyOkShowsAndHasTheFocus)
{
    DialogWindow dialog("Load Image Error", "That file type is not supported.", "OK", "", nullptr, "Name", nullptr);
    // The dialog is never shown here, so isVisible() would be false for its children.
    // isVisibleTo() tells whether they would appear once the dialog does.
    EXPECT_TRUE(dialog.form.okButton->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.form.cancelButton->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.form.inputField->isVisibleTo(&dialog)); // a label without a string shows no input
    // focusWidget() remembers which child was given the focus even while the window is not active.
    EXPECT_EQ(dialog.focusWidget(), dialog.form.okButton);
    EXPECT_EQ(dialog.form.okButton->text(), "OK");
    EXPECT_EQ(dialog.objectName(), "StdDialog");
    EXPECT_EQ(dialog.width(), 500);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    // Compared character for character, so even a change of spacing in the sheet fails here.
    EXPECT_STREQ(dialogButtonStyleSheet().c_str(),
        "QPushButton {color:#ffffff; border-radius:4px; background-color: #646464; padding-left:15px; "
        "padding-right:15px; height:28px;}QPushButton::pressed { background-color: #545454;}");
    // The button rules follow the application's, so on equal specificity the button rules win.
    EXPECT_EQ(dialog.styleSheet().toStdString(), (applicationStyleSheet() + dialogButtonStyleSheet()).c_str());
}

// The loader's box has no owner window, the others are the main window's: either way the
// text is the skin's light grey-on-dark, as grabbed from the screen.
TEST(DialogWindow, TextReadsLightOnDarkWithOrWithoutAnOwner)
{
    const ProgramPalette look;
    QWidget owner;
    owner.setStyleSheet(applicationStyleSheet().c_str());
    // The cast gives both list entries the type QWidget*; a bare nullptr would leave the list's
    // type undeducible.
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner}) {
        SCOPED_TRACE(parent ? "owned" : "no owner");
        DialogWindow dialog("Error", "Cannot decode file. (Premature end of JPEG file)", "OK", "Cancel", parent, "",
            nullptr);
        dialog.show();
        const QImage shot = grabImage(dialog);
        // The label's rectangle is moved into the dialog's coordinates, the ones the grabbed
        // picture uses.
        const QRect text(dialog.form.dialogText->mapTo(&dialog, QPoint(0, 0)), dialog.form.dialogText->size());
        EXPECT_GE(textContrast(shot, text), 4.5);
        QString weakest;
        EXPECT_GE(lowestLabelContrast(dialog, &weakest), 4.5) << weakest.toStdString();
        dialog.hide();

        // Declared before the field that receives its address, so it is destroyed after it.
        GrowString edited("text");
        DialogWindowTextField field("Edit Text", "Enter Text Here:", parent, &edited, "OK", "Cancel");
        field.show();
        EXPECT_GE(lowestLabelContrast(field, &weakest), 4.5) << weakest.toStdString();
    }
}

// A short message leaves no empty band between its text and its buttons: the box is
// as tall as its margins, its text, the gap the form keeps under it and the buttons.
TEST(DialogWindow, TheBoxFitsItsText)
{
    // A text that wraps, one short line, and 16 characters repeated 30 times, which makes 480.
    const QString texts[] = {
        "New in this version of Tindralux: use the new Painted Mask in the Masks section of the adjustments tab to "
        "paint any adjustment on portions of your image!",
        "No media is currently loaded.",
        QString("A long message. ").repeated(30),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        QRect textBox;
        QRect buttons;
        QSize size;
        int spacing = 0;
        answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
            size = dialog->size();
            spacing = dialog->form.verticalLayout_2->spacing();
            textBox = dialog->form.dialogText->geometry();
            buttons = dialog->form.okButton->geometry();
            // The text is laid out at the width the label has: its whole height is used.
            EXPECT_EQ(dialog->form.dialogText->heightForWidth(textBox.width()), textBox.height());
            dialog->accept();
        });
        MainWindow::showDialog(nullptr, "New Features!", text, "OK", "Show Next Time", "");
        EXPECT_EQ(size.width(), 500);
        // The text begins 38 pixels down whatever its length; a longer message makes the box
        // taller, not wider.
        EXPECT_EQ(textBox.top(), 18 + 20);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a spacing
        // of 6, a text ending on row 57 has its buttons starting on row 84: 84 - 57 - 1 = 26.
        EXPECT_EQ(buttons.top() - textBox.bottom() - 1, 20 + spacing);
        // The last row of the box is its height minus 1. In a box 150 high the buttons end on row
        // 131, and 149 - 131 = 18.
        EXPECT_EQ(size.height() - 1 - buttons.bottom(), 18);
    }
}

TEST(DialogWindow, TheInputIsWrittenOnlyWhenAccepted)
{
    GrowString name("Preset 1");
    answerNextModal<DialogWindow>([](DialogWindow* dialog) {
        EXPECT_EQ(dialog->form.inputField->text(), "Preset 1");
        EXPECT_EQ(dialog->focusWidget(), dialog->form.inputField);
        // Emptied first, so the typed name replaces the old one instead of being added to it.
        dialog->form.inputField->setText("");
        typeText(dialog->form.inputField, QString::fromUtf8("Caf\xc3\xa9 Cr\xc3\xa8me"));
        QTest::keyClick(dialog->form.inputField, Qt::Key_Return);
    });
    DialogWindow accepting("Choose Preset Name", "Name the preset.", "OK", "Cancel", nullptr, "Name", &name);
    EXPECT_EQ(accepting.exec(), 1);
    // The string holds UTF-8: the ten characters typed come back as twelve bytes, two for each
    // accented letter.
    EXPECT_STREQ(name.c_str(), "Caf\xc3\xa9 Cr\xc3\xa8me");

    answerNextModal<DialogWindow>([](DialogWindow* dialog) {
        QTest::keyClicks(dialog->form.inputField, "typed");
        // Escape comes after real typing, so the field differs from the string when the dialog is
        // rejected.
        QTest::keyClick(dialog->form.inputField, Qt::Key_Escape);
    });
    DialogWindow rejecting("Choose Preset Name", "Name the preset.", "OK", "Cancel", nullptr, "Name", &name);
    EXPECT_EQ(rejecting.exec(), 0);
    // Still the name accepted by the first dialog, without the typed letters.
    EXPECT_STREQ(name.c_str(), "Caf\xc3\xa9 Cr\xc3\xa8me");
}

TEST(DialogWindowTextField, EditsTheTextOnAcceptAndKeepsItOnCancel)
{
    // The dialog gets a pointer to this string and writes the edited text through it on
    // acceptance.
    GrowString text("line one\nline two");
    {
        DialogWindowTextField dialog("Edit Text", "Text:", nullptr, &text, "OK", "Cancel");
        EXPECT_EQ(dialog.size(), QSize(500, 300));
        dialog.show();
        EXPECT_EQ(dialog.label->pos(), QPoint(18, 18));
        // right() and bottom() name the last pixel inside, so a margin of 18 puts them at 481 and
        // 281 in a box of 500 by 300.
        EXPECT_EQ(dialog.okButton->geometry().right(), 500 - 18 - 1);
        EXPECT_EQ(dialog.okButton->geometry().bottom(), 300 - 18 - 1);
        // Seven free pixels lie between the buttons: with OK at x 400, Cancel's last column is
        // 392.
        EXPECT_EQ(dialog.cancelButton->geometry().right(), dialog.okButton->x() - 7 - 1);
        EXPECT_EQ(dialog.editor->toPlainText(), "line one\nline two");
        dialog.editor->setPlainText("r\xc3\xa9sum\xc3\xa9");
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), 0);
    }
    // Checked after the dialog's scope has ended, so neither the cancel nor the destructor wrote
    // the edit back.
    EXPECT_STREQ(text.c_str(), "line one\nline two");
    DialogWindowTextField dialog("Edit Text", "Text:", nullptr, &text, "OK", "Cancel");
    dialog.show();
    dialog.editor->setPlainText(QString::fromUtf8("r\xc3\xa9sum\xc3\xa9"));
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    // The dialog was shown without exec(), so the click is handled at once and result() holds the
    // code that exec() would have returned.
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_STREQ(text.c_str(), "r\xc3\xa9sum\xc3\xa9");
}

TEST(CentredDialogs, ChoiceDialogWithoutRowsOffersOnlyContinue)
{
    for (bool pressContinue : {true, false}) {
        std::vector<MultiData*> rows;
        // Gives the empty list some storage, so the capacity check at the end can tell released
        // memory from a mere clear(), which would keep it.
        rows.reserve(4);
        QSize size;
        QStringList buttons;
        answerNextModal<QDialog>([&](QDialog* dialog) {
            size = dialog->size();
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                buttons << b->text();
            if (pressContinue)
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            else
                dialog->close();
        });
        EXPECT_EQ(showChoiceDialog(nullptr, "Slideshow", rows), pressContinue ? 1 : 0);
        EXPECT_EQ(size, QSize(500, 250));
        EXPECT_EQ(buttons, QStringList{"Continue"});
        EXPECT_EQ(rows.capacity(), 0u);
    }
}

TEST(CentredDialogs, ChoiceDialogEditsItsRowsAndLeavesThemTheCallers)
{
    // "Continue" after a choice, and the title bar's close after another: the rows keep
    // what the form last set either way, only the answer differs.
    struct Case
    {
        bool pressContinue;
        int downPresses;
        int answer;
    } cases[] = {{true, 1, 1}, {false, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressContinue ? "continue" : "closed");
        // The rows live on this test's stack and the list holds plain pointers. The dialog edits
        // them in place and must not delete them.
        MultiData order("Order Of Images");
        order.setChoices({"By Name", "By Date", "Random"});
        MultiData duration("Duration Per Image (Seconds)");
        duration.value = MultiDataDecimal{5.0, 1.0, 1000.0};
        MultiData hidden("Hidden");
        hidden.hidden = true;
        std::vector<MultiData*> rows = {&order, &duration, &hidden};
        QStringList captions;
        answerNextModal<QDialog>([&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                captions << label->text();
            QComboBox* box = dialog->findChild<QComboBox*>();
            box->setFocus();
            // The box starts at index 0, so one press reaches "By Date" and two reach "Random".
            for (int i = 0; i < c.downPresses; ++i)
                QTest::keyClick(box, Qt::Key_Down);
            if (c.pressContinue)
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            else
                dialog->close();
        });
        EXPECT_EQ(showChoiceDialog(nullptr, "Slideshow", rows), c.answer);
        // The hidden row gets no caption.
        EXPECT_EQ(captions, (QStringList{"Order Of Images", "Duration Per Image (Seconds)"}));
        // The list is emptied although its objects live on; the values below are read from the
        // objects themselves.
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(std::get<MultiDataChoice>(order.value).selected, c.downPresses);
        EXPECT_EQ(std::get<MultiDataDecimal>(duration.value).value, 5.0);
    }
}

TEST(CentredDialogs, OffTheGuiThreadNothingShows)
{
    testing::internal::CaptureStdout();
    // Starting at -1 shows that the 0 expected later was really returned.
    int answer = -1;
    int choice = -1;
    // Null entries: the call has to empty the list without following its pointers.
    std::vector<MultiData*> rows(2, nullptr);
    std::thread worker([&] {
        answer = MainWindow::showDialog(nullptr, "Save Error", "The file could not be written.", "OK", "", "");
        choice = showChoiceDialog(nullptr, "Batch", rows);
    });
    // Joining first makes the worker's writes visible here and completes the output before it is
    // read.
    worker.join();
    // The message box leaves its title and text on standard output, the choice dialog just its
    // title.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Save Error: The file could not be written.\nBatch\n");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(choice, 0);
    EXPECT_TRUE(rows.empty());
}

} // namespace
