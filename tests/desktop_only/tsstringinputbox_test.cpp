/*
 * Checks the text box with a file button: where its parts sit, which signals a Return or a file
 * choice sends, and what becomes of its keys. Each test builds its own widgets on a window that is
 * never shown and drives them with simulated keys and clicks. The file dialog is answered by a
 * handler that has to be set up before the click that opens it.
 */
#include "tsstringinputbox.h"

#include "tspushbutton.h"

#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window is the box's Qt parent and deletes it, so the raw pointer is not freed here.
struct Box
{
    Box()
    {
        box = new TSStringInputBox(&window);
        box->resize(300, 48);
        box->setFieldWidth(300);
        box->fileTypes.append("png jpg");
        box->fileTypes.append("tif");
    }
    QWidget window;
    TSStringInputBox* box;
};

TEST(TSStringInputBox, LaysTheFieldOutBesideTheEllipsis)
{
    Box b;
    EXPECT_EQ(b.box->icon->size(), QSize(34, 42));
    EXPECT_EQ(b.box->fileButton->geometry(), QRect(300 - 34 - 14, 0, 34, 48));
    EXPECT_EQ(b.box->icon->pos(), QPoint(300 - 34 - 14, 3));
    // Margins of 14 on both sides and the 34 wide button leave 300 - 28 - 34 = 238, so the field
    // ends at x 252, where the button starts.
    EXPECT_EQ(b.box->textField->geometry(), QRect(14, 14, 300 - 28 - 34, 20));
    EXPECT_EQ(b.box->background->size(), QSize(300, 48));
}

TEST(TSStringInputBox, ReturnWithoutAChangeStillReportsTheText)
{
    Box b;
    b.box->setText("/photos/logo.png", false);
    // Connected after setText, so the log holds only what the key presses send.
    EditLog<TSStringInputBox> log(*b.box, &TSStringInputBox::stringChanged);
    GrowString seen("");
    QObject::connect(b.box, &TSStringInputBox::stringChanged, [&] { seen = b.box->text; });
    QTest::keyClick(b.box->textField, Qt::Key_Return);
    EXPECT_EQ(log.take(), (Events{"start", "change"}));
    EXPECT_STREQ(seen.c_str(), "/photos/logo.png");

    // This writes to the line edit alone; the box's own text has to follow when Enter is pressed.
    b.box->textField->setText("/photos/other.png");
    QTest::keyClick(b.box->textField, Qt::Key_Enter);
    EXPECT_EQ(log.take(), (Events{"start", "change"}));
    EXPECT_STREQ(b.box->text.c_str(), "/photos/other.png");
}

TEST(TSStringInputBox, FileDialogOffersTheFileTypesAndACancelChangesNothing)
{
    Box b;
    b.box->setText("/photos/logo.png", false);
    EditLog<TSStringInputBox> log(*b.box, &TSStringInputBox::stringChanged);
    QStringList filters;
    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        dialog->reject();
    });
    testing::internal::CaptureStdout();
    QTest::mouseClick(b.box->fileButton, Qt::LeftButton);
    // Entries are split at their spaces and each extension is written as " *." plus its name, so
    // "png jpg" and "tif" end up as three patterns in one filter.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "choose file button pressed\nextensions:\n   png jpg\n   tif\n"
        "extensions string is File Types ( *.png *.jpg *.tif)\n");
    EXPECT_EQ(filters, QStringList{"File Types ( *.png *.jpg *.tif)"});
    EXPECT_TRUE(log.take().empty());
    EXPECT_STREQ(b.box->text.c_str(), "/photos/logo.png");

    testsupport::TempFolder folder;
    const std::string chosen = folder.file("mark.tif");
    testsupport::writeFile(chosen, "not really a picture");
    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(chosen));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    testing::internal::CaptureStdout();
    QTest::mouseClick(b.box->fileButton, Qt::LeftButton);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.take(), (Events{"start", "change"}));
    EXPECT_EQ(b.box->text.c_str(), chosen);
    EXPECT_EQ(b.box->textField->text().toStdString(), chosen);
}

// Counts the keys that reach it from its children.
struct KeyCatcher : QWidget
{
    int keys = 0;
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(TSStringInputBox, KeysToTheBoxGoNowhere)
{
    KeyCatcher window;
    TSStringInputBox* box = new TSStringInputBox(&window);
    QWidget* plain = new QWidget(&window);
    QTest::keyClick(plain, Qt::Key_A);
    ASSERT_EQ(window.keys, 1); // a plain child passes keys on
    // Both keys must stop at the box, or the count would rise above the 1 left by the plain child.
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window.keys, 1);
}

} // namespace
