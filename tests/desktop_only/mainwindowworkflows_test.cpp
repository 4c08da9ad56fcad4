/*
 * Drives a main window through its commands and checks what comes out: window titles, message
 * texts, pixels and written files. The tests call the window's methods or trigger its menu
 * actions, then look straight into its members. A modal dialog blocks the call that opens it, so
 * its answer is set up first, with acceptNextDialog, answerNextModal or AnswersByTitle, and the
 * command is started after that. Photos are written to a temporary folder and opened from there.
 * Work that goes on after a command returns is waited for with settleCurrent or qWaitFor before
 * its result is read.
 */
#include "mainwindow.h"

#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "trayfilters.h"
#include "qtmultidatawidget.h"
#include "tspixelinfowidget.h"
#include "tspixelinfowindow.h"
#include "tsrenderqueuewindow.h"
#include "undostack.h"
#include "videowidget.h"
#include "widgettesting.h"
#include "savesizewindow.h"
#include "xmlpreferenceswindow.h"

#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodexactsize.h"
#include "media/fileformats.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "utilities/intimage.h"
#include "utilities/floatimage.h"

#include "tessavoy_std_core/testsupport.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Gives -1 when there is no source image, so that a missing image fails the comparison instead of
// crashing the test. The width is copied out while the lock is held, and unlockImage is called on
// both paths.
int sourceWidth(TSMediaWidget* display)
{
    FloatImage* source = display->lockImage();
    const int width = source ? source->width : -1;
    display->unlockImage();
    return width;
}

TEST(MainWindowWorkflows, PreferencesReplaceTheWindowOfAnEarlierOpening)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    window->showPreferences();
    // A QPointer turns null only when its object is deleted, so a first window that was merely
    // hidden or closed would still fail the isNull check below.
    QPointer<XmlPreferencesWindow> first = window->fPreferencesWindow;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Tindralux Preferences");
    EXPECT_EQ(first->rowControls.count, 4);
    window->showPreferences();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(window->fPreferencesWindow->isVisible());
}

// The windows a command opens come up over the main window and on its screen, each with
// a title of its own.
TEST(MainWindowWorkflows, SecondaryWindowsOpenOverTheMainWindowWithTitlesOfTheirOwn)
{
    auto window = openWindow(700, 500);
    ASSERT_TRUE(window);
    window->move(40, 30);
    const QRect screen = window->screen()->availableGeometry();
    const QRect main = window->frameGeometry();
    // The whole frame has to fit the usable screen area, but only its centre has to lie within the
    // main window, so a dialog larger than the main window can still pass. frameGeometry counts
    // the title bar, which geometry would leave out.
    const auto expectOver = [&](QWidget* opened) {
        const QRect place = opened->frameGeometry();
        EXPECT_TRUE(screen.contains(place)) << place.x() << ", " << place.y();
        EXPECT_TRUE(main.contains(place.center())) << place.x() << ", " << place.y();
    };

    window->showPreferences();
    ASSERT_TRUE(window->fPreferencesWindow);
    {
        // The braces end the trace here; without them later failures in this test would also be
        // labelled "preferences".
        SCOPED_TRACE("preferences");
        expectOver(window->fPreferencesWindow);
    }
    window->fPreferencesWindow->hide();

    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 60, 40));
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    QString title;
    // Runs while showMediaInfo is still blocked in the dialog. The title is copied out for the
    // check after the call; if no dialog comes up it stays empty and that check fails.
    answerNextModal<QDialog>([&](QDialog* dialog) {
        SCOPED_TRACE("media info");
        title = dialog->windowTitle();
        expectOver(dialog);
        dialog->accept();
    });
    window->showMediaInfo();
    EXPECT_EQ(title, "Media Info");

    VideoWidget player;
    EXPECT_EQ(player.windowTitle(), "Preview Video");
}

// Every window of the program and every dialog it opens shows its text at a contrast of
// 4.5:1 or more against its background, as grabbed (disabled controls aside).
TEST(MainWindowWorkflows, EveryWindowReadsLightOnDark)
{
    // Declared before the window, so it is constructed first and outlives every widget made in
    // this test.
    const ProgramPalette look;
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 60, 40));
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    settleCurrent(*window);

    // lowestLabelContrast returns the worst ratio it found and names that text in weakest, so a
    // failure message says which label to look at.
    const auto expectLegible = [](QWidget& shown, const char* name) {
        QString weakest;
        EXPECT_GE(lowestLabelContrast(shown, &weakest), 4.5) << name << ": " << weakest.toStdString();
    };
    expectLegible(*window, "main window");

    PixelSample sample;
    sample.valid = true;
    sample.r = 123.05f;
    sample.g = 20.5f;
    sample.b = 200.25f;
    sample.a = 255.0f;
    window->fPixelInspectorWindow->show();
    // The sample is handed over directly, with no mouse involved, and updateLabels is called at
    // once so that the contrast check does not depend on a later refresh.
    window->fPixelInspectorWindow->fInfoWidget->setCurrentSample(sample);
    window->fPixelInspectorWindow->fInfoWidget->updateLabels();
    expectLegible(*window->fPixelInspectorWindow, "pixel inspector");
    window->fRenderQueueWindow->show();
    expectLegible(*window->fRenderQueueWindow, "render queue");

    window->showPreferences();
    ASSERT_TRUE(window->fPreferencesWindow);
    expectLegible(*window->fPreferencesWindow, "preferences");
    window->fPreferencesWindow->hide();

    answerNextModal<QDialog>([&](QDialog* dialog) {
        expectLegible(*dialog, "media info");
        dialog->accept();
    });
    window->showMediaInfo();

    // Locals are destroyed in reverse order, so this window goes before the main window whose
    // pointer it was given.
    SaveSizeWindow options(window.get());
    GrowArray<GrowString> names;
    GrowArray<GrowString> extensions;
    GrowArray<FileFormatOption> formats;
    getSaveImageFormatTable(names, extensions, &formats);
    options.setValues(600, 400, 85, "_batch");
    options.setFileTypes(names, SaveSizeWindow::qualityFlagsFor(formats), 0);
    options.show();
    expectLegible(options, "save options");
    options.hide();

    MultiData order("Order Of Images");
    order.setChoices({"By Name", "By Date", "Random"});
    // The list holds only a pointer to order, which therefore has to stay alive until
    // showChoiceDialog returns.
    std::vector<MultiData*> rows = {&order};
    answerNextModal<QDialog>([&](QDialog* dialog) {
        expectLegible(*dialog, "choice dialog");
        dialog->accept();
    });
    showChoiceDialog(window.get(), "Slideshow Settings", rows);
}

// Without media the command answers with a plain message; with a photo it opens the dialog that
// lists the facts.
TEST(MainWindowWorkflows, MediaInfoOfNoMediaAndOfAPhoto)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    ShownDialog shown;
    acceptNextDialog(shown);
    window->showMediaInfo();
    EXPECT_EQ(shown.title, "No Media Loaded");
    EXPECT_EQ(shown.text, "No media is currently loaded.");

    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 60, 40));
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    settleCurrent(*window);

    QStringList texts;
    bool heldWhileShown = false;
    answerNextModal<QDialog>([&](QDialog* dialog) {
        // Has to be read from inside the callback: the member points to the dialog only while it
        // is open and is expected to be null again once showMediaInfo has returned.
        heldWhileShown = window->fMediaInfoDialog == dialog;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        dialog->accept();
    });
    window->showMediaInfo();
    EXPECT_TRUE(heldWhileShown);
    EXPECT_EQ(window->fMediaInfoDialog, nullptr);
    EXPECT_TRUE(texts.contains(QString::fromStdString(photo))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("60x40"));
}

// Covers the refusal without a photo first, then a bake that turns a crop tile into pixels.
TEST(MainWindowWorkflows, BakeNeedsAPhotoAndOneUndoRestoresIt)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    ShownDialog shown;
    acceptNextDialog(shown);
    window->bakeAdjustments();
    EXPECT_EQ(shown.title, "Bake Adjustments");

    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 80, 40));
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    settleCurrent(*window);
    DocumentTab& document = window->currentDocument();
    ImageModCrop crop;
    crop.variableAt(3)->ensureFloat()->value = 0.5f; // the top half cut away
    document.fTray->addFilter(&document.fTray->fRootCompound, &crop, false, false);
    window->updateDisplayFilters(false);

    window->bakeAdjustments();
    EXPECT_EQ(sourceWidth(document.fDisplay), 80);
    FloatImage* source = document.fDisplay->lockImage();
    const int bakedHeight = source ? source->height : -1;
    document.fDisplay->unlockImage();
    // Half of the 40 rows remain: 40 * 0.5 = 20. The tile has to be gone too, or the crop would
    // apply to the baked picture again and leave 10 rows.
    EXPECT_EQ(bakedHeight, 20);
    EXPECT_EQ(document.fTray->fRootCompound.subFilters.count, 0);

    // One single undo has to bring back both the 40 rows and the tile; if the bake recorded them
    // as two steps, one of the checks below would fail.
    document.fTray->fUndoStack->undo();
    // Locked afresh, since the earlier pointer was given up at unlockImage and must not be used
    // after the undo.
    source = document.fDisplay->lockImage();
    EXPECT_EQ(source ? source->height : -1, 40);
    document.fDisplay->unlockImage();
    EXPECT_EQ(document.fTray->fRootCompound.subFilters.count, 1);
}

// A tile asking for an output too large to make: the bake says why and changes nothing.
TEST(MainWindowWorkflows, ABakeTooLargeToMakeSaysWhyAndKeepsThePhotoAndTiles)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 80, 40));
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    settleCurrent(*window);
    DocumentTab& document = window->currentDocument();
    // 65535 x 65535 is 4,294,836,225 pixels, more than a signed 32-bit int can count, and a single
    // float channel of it would take about 17 GB.
    ImageModExactSize huge;
    huge.variableAt(0)->ensureFloat()->value = 65535.0f;
    huge.variableAt(1)->ensureFloat()->value = 65535.0f;
    document.fTray->addFilter(&document.fTray->fRootCompound, &huge, false, false);
    window->updateDisplayFilters(false);

    ShownDialog shown;
    acceptNextDialog(shown);
    window->bakeAdjustments();
    EXPECT_EQ(shown.title, "Processing Error");
    EXPECT_EQ(shown.text, "There was an error processing your media. You may need to try another location, format, "
                          "size, or quality setting. (The output size 65535 x 65535 is too large.)");
    // A failed bake is all or nothing: the source keeps its 80 columns and the tile stays in the
    // tray.
    EXPECT_EQ(sourceWidth(document.fDisplay), 80);
    EXPECT_EQ(document.fTray->fRootCompound.subFilters.count, 1);
}

// Calls the timer's handler directly, so there is no delay to wait for. The desktop can be
// captured on some platforms and not on others, so the test first finds out which outcome to
// expect.
TEST(MainWindowWorkflows, AScreenshotIsAnUnsavedStillAndTheTilesStay)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    DocumentTab& document = window->currentDocument();
    // A made-up path that is never opened. A successful capture has to clear it, since the new
    // still belongs to no file, while a failed one has to leave it alone.
    document.fPath = "/somewhere/photo.png";
    TrayTestFilter tile("Kept");
    document.fTray->addFilter(&document.fTray->fRootCompound, &tile, false, false);
    // Puts the window in the state the menu command leaves it in, so that the handler's showing it
    // again can be seen.
    window->hide();

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const bool grabs = !screen->grabWindow(0).isNull();
    ShownDialog shown;
    // An answer is set up only when the error message is expected; after a successful grab there
    // would be no dialog for it to meet.
    if (!grabs)
        acceptNextDialog(shown);
    window->screenshotTimerFired();
    EXPECT_TRUE(window->isVisible());
    if (grabs) {
        // Compared with a second grab and not with the screen's size, because a pixmap's width
        // counts device pixels, which differ from the logical size on a scaled display.
        EXPECT_EQ(sourceWidth(document.fDisplay), screen->grabWindow(0).width());
        EXPECT_TRUE(document.fPath.length() == 0);
    } else {
        EXPECT_EQ(shown.title, "Capture Desktop Screenshot");
        EXPECT_EQ(shown.text, "The desktop could not be captured.");
        EXPECT_EQ(std::string(document.fPath.c_str()), "/somewhere/photo.png");
    }
    EXPECT_EQ(document.fTray->fRootCompound.subFilters.count, 1);
}

} // namespace

namespace {

TEST(MainWindowWorkflows, TheMenusStartTheCommands)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    // No media is open yet, so this also shows that the commands are enabled without any. Bake and
    // batch are only looked up here; other tests run them.
    for (const char* text : {"Preferences...", "Bake Adjustments", "Media Info", "Capture Desktop Screenshot...",
                             "Batch Process Folder..."}) {
        QAction* action = actionTexted(*window, text);
        ASSERT_TRUE(action) << text;
        EXPECT_TRUE(action->isEnabled()) << text;
    }
    actionTexted(*window, "Preferences...")->trigger();
    ASSERT_TRUE(window->fPreferencesWindow);
    EXPECT_TRUE(window->fPreferencesWindow->isVisible());

    ShownDialog shown;
    acceptNextDialog(shown);
    actionTexted(*window, "Media Info")->trigger();
    EXPECT_EQ(shown.title, "No Media Loaded");

    // The screenshot hides the window and comes back with it two seconds later.
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool grabs = screen && !screen->grabWindow(0).isNull();
    // Declared outside the if because the message comes up later, during the wait at the end, and
    // is recorded here then.
    ShownDialog failed;
    if (!grabs)
        acceptNextDialog(failed);
    actionTexted(*window, "Capture Desktop Screenshot...")->trigger();
    // Checked before any events are handled, as the window has to be hidden as soon as the action
    // returns. The wait below then runs the event loop so that the timer can fire, with ample room
    // beyond the two seconds.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The options window of a batch step with the file type chosen by name.
ModalScript::Step batchType(const char* type)
{
    // Copies only the pointer to the type name, so the text has to outlive the step; the string
    // literals used below do. A failed ASSERT leaves just this lambda, with the window not
    // accepted.
    return [=](QWidget* window) {
        auto* options = qobject_cast<SaveSizeWindow*>(window);
        ASSERT_NE(options, nullptr);
        options->form.extensionBox->setCurrentText(type);
        options->accept();
    };
}

// Returns 0 for a file that is missing or cannot be loaded, which matches neither 8 nor 16. The
// depth is read after freeProperties, so it relies on that call leaving fBitDepth untouched.
int bitsPerChannel(const std::string& path)
{
    IntImage pixels;
    MediaInfo info;
    if (!loadIntImageFile(path, pixels, false, &info))
        return 0;
    info.freeProperties();
    return info.fBitDepth;
}

// Crosses an 8-bit and a 16-bit source with four formats, so the depth cannot simply be carried
// over: flat.jpg has to become 16 bits as Tiff-16, and deep.png 8 bits as plain PNG.
TEST(MainWindowWorkflows, ABatchWritesTheDepthOfTheChosenFormatFromEverySource)
{
    testsupport::TempFolder folder;
    const fs::path input = folder.path / "in";
    fs::create_directory(input);
    ASSERT_TRUE(writePicture((input / "flat.jpg").string(), 24, 16));
    QImage deep(24, 16, QImage::Format_RGBA64);
    deep.fill(QColor(90, 120, 150));
    ASSERT_TRUE(deep.save(QString::fromStdString((input / "deep.png").string())));
    // Checks the premise: if both sources had the same depth, the results below would prove much
    // less.
    ASSERT_EQ(bitsPerChannel((input / "flat.jpg").string()), 8);
    ASSERT_EQ(bitsPerChannel((input / "deep.png").string()), 16);

    auto window = openWindow();
    ASSERT_TRUE(window);
    const struct
    {
        const char* type;
        const char* extension;
        int bits;
    } cases[] = {{"Tiff-16 Image", "tif", 16}, {"PNG-16 Image", "png", 16}, {"Tiff Image", "tif", 8},
                 {"PNG Image", "png", 8}};
    for (const auto& c : cases) {
        // One folder for each type, because two types share each extension: flat_batch.tif comes
        // from both Tiff-16 and Tiff, and an older file could otherwise pass for the new one.
        const fs::path output = folder.path / (std::string("out ") + c.type);
        fs::create_directory(output);
        {
            // Listed in the order the windows come up. "Choose Output Folder" stands twice because
            // two windows in a row bear that title: the first is just accepted, the second is
            // given the folder.
            AnswersByTitle answers({{"Choose Input Folder", acceptWindow},
                                    {"Choose Folder To Process", chooseFile(input.string())},
                                    {"Image Saving Options", acceptWindow},
                                    {"Choose Save Options", batchType(c.type)},
                                    {"Choose Output Folder", acceptWindow},
                                    {"Choose Output Folder", chooseFile(output.string())}});
            trigger(*window, "Batch Process Folder...");
            EXPECT_TRUE(answers.finished()) << c.type;
        }
        // The queue may still be working after the command returns. Files are read and the next
        // round is started only once it is idle, so running out of time ends the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fRenderQueue.isBusy(); }, 60000));
        EXPECT_EQ(window->fRenderQueue.errorFlag, 0);
        for (const char* source : {"flat", "deep"}) {
            // For example, flat.jpg saved as Tiff-16 is looked for at "out Tiff-16
            // Image/flat_batch.tif".
            const fs::path written = output / (std::string(source) + "_batch." + c.extension);
            EXPECT_EQ(bitsPerChannel(written.string()), c.bits) << c.type << " from " << source;
        }
    }
}

} // namespace
