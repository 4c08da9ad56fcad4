/*
 * Drives the save options dialog with keys and clicks, and checks its texts, the link between
 * width and height, the quality rules and the file a save then writes. filledWindow() sets the
 * values first and the type list second, as a save does. Names, extensions and options come from
 * one format table and share an index, so the type picked in the box also finds its option and its
 * quality flag. The last test runs the dialog modally through saveThroughOptions() and reads the
 * written image back.
 */
#include "savesizewindow.h"

#include "dialogwindow.h"
#include "stylesheets.h"
#include "mediawidgettesting.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include "filters/engine/processingqueue.h"
#include "media/fileformats.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/intimage.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

struct SaveTable
{
    // Parallel arrays: entry i of each describes the same file type, so none may be sorted or
    // filtered alone.
    GrowArray<GrowString> names;
    GrowArray<GrowString> extensions;
    GrowArray<FileFormatOption> options;

    SaveTable() { getSaveImageFormatTable(names, extensions, &options); }
    int indexOf(const char* name) const { return names.indexOf(GrowString(name)); }
};

// A window filled as a save fills it: the photo's size, a quality, the still types.
std::unique_ptr<SaveSizeWindow> filledWindow(int width, int height, int quality, int typeIndex = 0)
{
    // The table is the same for every window, so it is built once and kept.
    static const SaveTable table;
    auto window = std::make_unique<SaveSizeWindow>(nullptr);
    window->setValues(width, height, quality, "");
    window->setFileTypes(table.names, SaveSizeWindow::qualityFlagsFor(table.options), typeIndex);
    return window;
}

// Replaces the field's text by typing, one key at a time, as a user does.
void retype(QLineEdit* field, const QString& text)
{
    // The first key replaces the selected text. Typing nothing would leave the old text in place,
    // so an empty text is entered with Backspace. Each key is an edit of its own: "600" passes
    // through 6 and 60.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Picks a type in the box with the keyboard, as a user does.
void chooseType(QComboBox* box, const QString& name)
{
    box->setFocus();
    // Walks down to the name or the last entry, then up to the name or the first. Both loops stop
    // at an end of the list, so a name that isn't there ends the search instead of hanging the
    // test.
    while (box->currentText() != name && box->currentIndex() + 1 < box->count())
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentText() != name && box->currentIndex() > 0)
        QTest::keyClick(box, Qt::Key_Up);
}

TEST(SaveSizeWindow, ShowsTheDesignedTextsAndButtons)
{
    SaveSizeWindow window(nullptr);
    EXPECT_EQ(window.objectName(), "SaveSizeDialog");
    EXPECT_EQ(window.windowTitle(), "Choose Save Options");
    EXPECT_EQ(window.form.dialogText->text(),
        "Choose from the available options for your saved file(s). Some file formats will allow you to choose a "
        "quality setting, while lossless formats always save at full quality. Press the \"Save...\" button to "
        "choose the output folder and begin processing.");
    EXPECT_EQ(window.form.widthLabel->text(), "Width:");
    EXPECT_EQ(window.form.heightLabel->text(), "Height:");
    EXPECT_EQ(window.form.postfixLabel->text(), "Batch File Postfix:");
    EXPECT_EQ(window.form.label->text(), "File Type:");
    EXPECT_EQ(window.form.qualityLabel->text(), "Quality:");
    EXPECT_EQ(window.form.okButton->text(), "Save...");
    EXPECT_EQ(window.form.cancelButton->text(), "Cancel");
    for (QPushButton* button : {window.form.okButton, window.form.cancelButton}) {
        EXPECT_EQ(button->minimumSize(), QSize(80, 21));
        EXPECT_EQ(button->maximumSize(), QSize(80, 21));
        EXPECT_EQ(button->styleSheet().toStdString(), dialogButtonStyleSheet().c_str());
        EXPECT_FALSE(button->isFlat());
    }
    EXPECT_EQ(window.minimumSize(), QSize(500, 250));
    // 16777215 is the height Qt gives a widget without a maximum, so only the width is limited.
    EXPECT_EQ(window.maximumSize(), QSize(1200, 16777215));
    EXPECT_TRUE(window.styleSheet().endsWith("background-image: url();"));
    EXPECT_EQ(window.form.verticalLayout_2->contentsMargins(), QMargins(18, 18, 18, 18));
    EXPECT_EQ(window.form.sizeFieldsLayout->spacing(), 7);

    // The layout places the buttons when the window is shown, so positions are read after this.
    window.show();
    EXPECT_EQ(window.form.okButton->parentWidget(), &window);
    // right() is x + width - 1: in a window 500 wide, a margin of 18 puts it at 481.
    EXPECT_EQ(window.form.okButton->geometry().right(), window.width() - 18 - 1);
}

// The type box shows each of its choices whole (the longest, "Tiff-16 Image", lost its
// end), and the text names the button the window shows: "Save..." when saving, "Next"
// in the batch wizard. Both as the program shows them, in the window's type.
TEST(SaveSizeWindow, EveryChoiceFitsItsBoxAndTheTextNamesTheButton)
{
    QWidget owner;
    // The windows below are children of owner and inherit this sheet, whose fonts and padding
    // decide how much text fits.
    owner.setStyleSheet(applicationStyleSheet().c_str());
    GrowArray<GrowString> videoNames;
    GrowArray<GrowString> videoExtensions;
    GrowArray<FileFormatOption> videoOptions;
    getSaveVideoFormatTable(videoNames, videoExtensions, &videoOptions);
    const SaveTable stills;
    const struct
    {
        const char* button;
        const char* next;
        const GrowArray<GrowString>* names;
        const GrowArray<FileFormatOption>* options;
    } cases[] = {{nullptr, "choose the output folder and begin processing", &stills.names, &stills.options},
        {"Next", "continue", &stills.names, &stills.options}, {"Next", "continue", &videoNames, &videoOptions}};
    // A null button leaves the dialog's own "Save..." in place; the video table is tried with the
    // wizard's "Next".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "save");
        SaveSizeWindow window(&owner);
        window.setValues(0, 0, 85, "_batch");
        if (c.button)
            window.setAcceptButton(c.button, c.next);
        window.setFileTypes(*c.names, SaveSizeWindow::qualityFlagsFor(*c.options), 0);
        // Sized only once the texts and types are in, since both affect the size the layout asks
        // for.
        window.adjustSize();
        window.show();
        QCoreApplication::processEvents();

        const QString button = window.form.okButton->text();
        EXPECT_EQ(button, c.button ? c.button : "Save...");
        EXPECT_TRUE(window.form.dialogText->text().endsWith("Press the \"" + button + "\" button to " + c.next + "."))
            << window.form.dialogText->text().toStdString();

        QComboBox* box = window.form.extensionBox;
        // Filled by hand, because the box's own initStyleOption() is protected.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        option.currentText = box->currentText();
        // The part of the box left for text, without frame and arrow. Comparing with the box's
        // full width would pass a name whose end is hidden.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->itemText(i)))
                << box->itemText(i).toStdString() << " in a box " << box->width() << " wide";
    }
}

TEST(SaveSizeWindow, EditingOneSizeComputesTheOther)
{
    struct Case
    {
        const char* name;
        int width, height; // given to setValues
        const char* field; // the field typed into
        bool append;       // typed after the shown text, else replacing it
        const char* typed;
        const char* widthShown;
        const char* heightShown;
    };
    // The other size follows the ratio given to setValues(): 600 * 800 / 1200 is 400, and 401 *
    // 1.5 is 601.5, cut to 601. A size of zero gives no ratio, so the other field stays. Three
    // times 1000000000 doesn't fit an int and stops at 2147483647. Text that isn't a number
    // empties its own field and leaves the other.
    const Case cases[] = {
        {"width from 1200 x 800", 1200, 800, "widthField", false, "600", "600", "400"},
        {"height at aspect 1.5, truncated", 3, 2, "heightField", false, "401", "601", "401"},
        {"a letter empties the width only", 1200, 800, "widthField", true, "a", "", "800"},
        {"a letter empties the height only", 1200, 800, "heightField", true, "x", "1200", ""},
        {"no link after 0 x 0", 0, 0, "widthField", false, "640", "640", "0"},
        {"no link after a height of 0", 500, 0, "widthField", false, "640", "640", "0"},
        {"computed sizes saturate", 1000000000, 1, "heightField", false, "3", "2147483647", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = filledWindow(c.width, c.height, 90);
        QLineEdit* field = window->findChild<QLineEdit*>(c.field);
        if (c.append) {
            // Moves the cursor to the end without selecting, so that "a" makes "1200a" instead of
            // replacing the number.
            field->end(false);
            QTest::keyClicks(field, c.typed);
        } else {
            retype(field, c.typed);
        }
        EXPECT_EQ(window->form.widthField->text(), c.widthShown);
        EXPECT_EQ(window->form.heightField->text(), c.heightShown);
        // The stored width follows the field, and an emptied field stores 0.
        EXPECT_EQ(QString::number(window->fWidth), QString(c.widthShown).isEmpty() ? "0" : c.widthShown);
    }

    // With fKeepAspect off, a new width leaves the height alone, both in its field and in fHeight.
    auto unlinked = filledWindow(1200, 800, 90);
    unlinked->fKeepAspect = false;
    retype(unlinked->form.widthField, "600");
    EXPECT_EQ(unlinked->form.heightField->text(), "800");
    EXPECT_EQ(unlinked->fHeight, 800);
}

TEST(SaveSizeWindow, QualityIsClampedAndFallsBackTo85)
{
    struct Case
    {
        const char* typed;
        int stored;
        const char* shown;
    };
    // Numbers outside 0 to 100 are clamped and the field is rewritten. An empty or unreadable text
    // stores 85 but stays as typed, so the user can go on editing it.
    const Case cases[] = {{"250", 100, "100"}, {"-5", 0, "0"}, {"40", 40, "40"}, {"", 85, ""}, {"ab", 85, "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto window = filledWindow(1200, 800, 90);
        retype(window->form.qualityField, c.typed);
        EXPECT_EQ(window->fQuality, c.stored);
        EXPECT_EQ(window->form.qualityField->text(), c.shown);
    }
}

TEST(SaveSizeWindow, LosslessTypesGreyTheQualityOut)
{
    const SaveTable table;
    auto window = filledWindow(1200, 800, 90, table.indexOf("Jpeg Image"));
    EXPECT_TRUE(window->form.qualityField->isEnabled());
    EXPECT_EQ(window->form.qualityField->text(), "90");

    chooseType(window->form.extensionBox, "PNG Image");
    EXPECT_FALSE(window->form.qualityField->isEnabled());
    EXPECT_FALSE(window->form.qualityLabel->isEnabled());
    EXPECT_EQ(window->form.qualityField->text(), "100");
    EXPECT_FALSE(window->selectedTypeUsesQuality());
    // The 100 is only displayed: fQuality keeps the 90, which returns to the field when a type
    // with a quality is picked again.
    EXPECT_EQ(window->fQuality, 90);

    chooseType(window->form.extensionBox, "Jpeg Image");
    EXPECT_TRUE(window->form.qualityField->isEnabled());
    EXPECT_TRUE(window->form.qualityLabel->isEnabled());
    EXPECT_EQ(window->form.qualityField->text(), "90");

    // A type without a flag of its own (the flags are shorter than the list) has none.
    window->setFileTypes(table.names, GrowString(""), 0);
    EXPECT_FALSE(window->form.qualityField->isEnabled());
    // A missing flag only turns the quality off; the type stays in the list.
    EXPECT_EQ(window->form.extensionBox->count(), table.names.count);
}

// The save road: the options asked as a still save asks them, then the photo rendered at
// the chosen size and written in the chosen type.
bool saveThroughOptions(const FloatImage& photo, const std::string& path, std::function<void(SaveSizeWindow*)> answer)
{
    const SaveTable table;
    SaveSizeWindow window(nullptr);
    window.setValues(photo.width, photo.height, 85, "");
    // Hidden before adjustSize(), so the window doesn't keep room for the postfix row.
    window.form.postfixLabel->hide();
    window.form.postfixField->hide();
    window.setFileTypes(table.names, SaveSizeWindow::qualityFlagsFor(table.options), 0);
    window.adjustSize();
    centerOnPrimaryScreen(&window);
    // Set up before exec(), which doesn't return until the dialog has been closed.
    answerNextModal<SaveSizeWindow>(answer);
    // Any result but 1, the accepted one, returns before the queue is used, so a cancelled dialog
    // writes no file.
    if (window.exec() != 1)
        return false;
    const int index = window.form.extensionBox->currentIndex();
    MediaInfo info;
    // The box lists the types in the table's order, so its index finds the option. Code 7 asks for
    // 16 bits per sample, the rest for 8.
    info.fBitDepth = table.options[index].outputCode == 7 ? 16 : 8;
    ProcessingQueue queue;
    // The picked type sets only the bit depth here. The path is passed on as given, so a caller
    // must choose an extension that agrees with the type.
    return queue.renderAndSaveImage(photo, info, GrowString(path.c_str()), window.fWidth, window.fHeight, {},
        window.fQuality, false);
}

TEST(SaveSizeWindow, TheChosenOptionsReachTheSavedFile)
{
    testsupport::TempFolder folder;
    std::unique_ptr<FloatImage> photo(positionPhoto(1200, 800));
    const std::string png = folder.file("half.png");
    ASSERT_TRUE(saveThroughOptions(*photo, png, [](SaveSizeWindow* dialog) {
        // Only the width is typed; the 400 checked below is the height the dialog works out from
        // 1200 x 800.
        retype(dialog->findChild<QLineEdit*>("widthField"), "600");
        chooseType(dialog->findChild<QComboBox*>("extensionBox"), "PNG-16 Image");
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    }));
    IntImage saved;
    ASSERT_TRUE(loadIntImageFile(png, saved, false, nullptr));
    EXPECT_EQ(saved.width, 600);
    EXPECT_EQ(saved.height, 400);
    EXPECT_EQ(saved.depth, IntImage::Depth16);

    std::uintmax_t sizes[2] = {};
    const char* qualities[2] = {"40", "95"};
    // Photo, size and type are the same in both rounds, so a smaller file at 40 than at 95 shows
    // that the typed quality reached the encoder.
    for (int i = 0; i < 2; ++i) {
        const std::string jpeg = folder.file(std::string("q") + qualities[i] + ".jpg");
        ASSERT_TRUE(saveThroughOptions(*photo, jpeg, [&](SaveSizeWindow* dialog) {
            // The type goes first, because a lossless one would leave the quality field disabled
            // and the typed number lost.
            chooseType(dialog->findChild<QComboBox*>("extensionBox"), "Jpeg Image");
            retype(dialog->findChild<QLineEdit*>("qualityField"), qualities[i]);
            QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        }));
        sizes[i] = std::filesystem::file_size(jpeg);
    }
    EXPECT_LT(sizes[0], sizes[1]);

    EXPECT_FALSE(saveThroughOptions(*photo, folder.file("never.png"), [](SaveSizeWindow* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    }));
    // Cancelling must report false and also leave nothing on the disk.
    EXPECT_FALSE(std::filesystem::exists(folder.file("never.png")));
}

} // namespace
