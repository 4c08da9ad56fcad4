/*
 * Opens real main windows and checks their hover box and their two full-window overlays, the file
 * strip and the presets chooser: when they show and hide, where they sit and what they hand back
 * to the window. A test usually gives the thumbnail cache a browsing folder, triggers a hover or a
 * quicklook and reads the widgets' fields directly. Thumbnails are made by workers, so a test that
 * started them either waits for them before its folder goes or, in the last test, closes the
 * window under them.
 */
#include "mainwindow.h"

#include "tspreviewchooser.h"
#include "tspreviewchoosernew.h"
#include "tstoolpanel.h"
#include "tstooltipbox.h"

#include "mainwindowtesting.h"
#include "previewtesting.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <QFileDialog>
#include <QLabel>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A browsing folder of two pictures, handed to the window's thumbnail cache as the side
// panel's browser does.
struct BrowsedFolder
{
    // The names are the test's own: every window test shares the settings folder's cache.
    BrowsedFolder(MainWindow& window, const std::string& test)
    {
        fs::create_directory(folder.file("photos"));
        // The strip is expected to list this picture at index 0 and the second at index 1, which
        // the choosing test relies on when it clicks.
        first = folder.file("photos") + "/" + test + " first.png";
        second = folder.file("photos") + "/" + test + " second.png";
        writePicture(first, 400, 300, QColor(200, 40, 40));
        writePicture(second, 300, 400, QColor(40, 40, 200));
        // Set directly so that showFilesQuicklook finds a folder and opens no dialog. The trailing
        // slash is the form the window itself stores after asking for one.
        window.fThumbnailCache.fBrowsingFolder = withTrailingSlash(TSString(folder.file("photos")));
        window.fThumbnailWorkPending = true;
    }
    // Made after the window and so destroyed before it, while the cache still lives; hence the
    // waits for workers at the end of the tests.
    testsupport::TempFolder folder;
    std::string first;
    std::string second;
};

TEST(MainWindowPreviews, TheOverlaysCoverTheWindowAndStartHidden)
{
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->fPresetsQuicklook->geometry(), QRect(0, 0, window->width(), window->height()));
    EXPECT_EQ(window->fFileStrip->geometry(), QRect(0, 0, window->width(), window->height()));
    EXPECT_TRUE(window->fPresetsQuicklook->isHidden());
    EXPECT_TRUE(window->fFileStrip->isHidden());
    EXPECT_TRUE(window->fHoverBox->isHidden());
}

TEST(MainWindowPreviews, HoversShowTheBoxAgainstThePanel)
{
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    ASSERT_TRUE(settleCurrent(*window));
    TSToolTipBox& box = *window->fHoverBox;

    // A filter over the empty document's placeholder picture.
    AddLevelFilter lift(10, "Lift");
    window->imageModHovered(&lift, false);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.hasPreview);
    // Compares addresses: the box must point at the window's own preview picture, not at a copy.
    EXPECT_EQ(box.sourceImage, &window->fGeometryPreview);
    // The box's right edge touches the panel's left edge: with a panel at x 900 and a box 300
    // wide, it starts at x 600.
    EXPECT_EQ(box.pos(), QPoint(window->fToolPanel->x() - box.width(), 0));
    grabImage(*window).save("/tmp/mainwindow_hover.png");
    window->imageModHovered(nullptr, false);
    EXPECT_TRUE(box.isHidden());

    // A file: the folder's first hover starts the cache's work once.
    BrowsedFolder browsed(*window, "hover");
    window->filePathHovered(TSString(browsed.first));
    EXPECT_FALSE(window->fThumbnailWorkPending);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.textLabel->text().toStdString(), "400 x 300<br>" + browsed.first);
    EXPECT_EQ(box.pos(), QPoint(window->fToolPanel->x() - box.width(), 0));
    window->fThumbnailCache.waitForWorkers();
}

TEST(MainWindowPreviews, TheFilesQuicklookOpensTheChosenFile)
{
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    BrowsedFolder browsed(*window, "choose");
    window->showFilesQuicklook(false);
    TSPreviewChooserNew& strip = *window->fFileStrip;
    EXPECT_TRUE(strip.isVisible());
    EXPECT_TRUE(strip.hasFocus());
    ASSERT_EQ(strip.thumbnails.size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.thumbnails[1]->rendered; }, 20000));
    grabImage(*window).save("/tmp/mainwindow_files_quicklook.png");

    // The press is sent to the strip itself, so a point inside the thumbnail has to be turned into
    // the strip's coordinates first.
    const QPoint second = strip.thumbnails[1]->mapTo(&strip, QPoint(150, 150));
    sendMouse(&strip, QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(std::string(window->currentDocument().fPath.c_str()), browsed.second);
    window->fThumbnailCache.waitForWorkers();
}

TEST(MainWindowPreviews, TheFilesQuicklookAsksForAFolderWhenNoneIsSet)
{
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "a folder chosen" : "the dialog cancelled");
        auto window = openWindow(1200, 800);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->fThumbnailCache.fBrowsingFolder.empty());
        testsupport::TempFolder folder;
        const std::string photos = folder.file("asked");
        fs::create_directory(photos);
        ASSERT_TRUE(writePicture(photos + "/asked one.png", 300, 200));
        ASSERT_TRUE(writePicture(photos + "/asked two.png", 200, 300));
        // The preference outlives a single window, so it is emptied for each pass; the cancelled
        // pass then checks that it stayed empty.
        appPreferences().setString("LastMediaLoadPath", "", false);

        QString caption;
        // Has to be set up before showFilesQuicklook, which does not return until the modal dialog
        // is answered.
        answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            if (!choose) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QString::fromStdString(photos));
            // QFileDialog's accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window->showFilesQuicklook(false);
        EXPECT_EQ(caption, "Choose Browsing Folder");
        TSPreviewChooserNew& strip = *window->fFileStrip;
        if (!choose) {
            EXPECT_TRUE(strip.isHidden());
            EXPECT_TRUE(window->fThumbnailCache.fBrowsingFolder.empty());
            EXPECT_STREQ(appPreferences().getString("LastMediaLoadPath", "").c_str(), "");
            continue;
        }
        EXPECT_TRUE(strip.isVisible());
        EXPECT_EQ(strip.thumbnails.size(), 2u);
        EXPECT_EQ(std::string(window->fThumbnailCache.fBrowsingFolder.c_str()), photos + "/");
        EXPECT_EQ(std::string(appPreferences().getString("LastMediaLoadPath", "").c_str()), photos + "/");
        window->fThumbnailCache.waitForWorkers();
    }
}

TEST(MainWindowPreviews, ThePresetsQuicklookFillsTheWindow)
{
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    ASSERT_TRUE(settleCurrent(*window));
    TSPreviewChooser& chooser = *window->fPresetsQuicklook;
    // Command 3 must keep the tiles already in the tray and command 2 must not. Both passes use
    // one window, so Escape has to hide the chooser before the next pass.
    for (int command : {2, 3}) {
        SCOPED_TRACE(command);
        window->runCommand(command); // the Presets tab's quicklook buttons, replacing and appending
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_TRUE(chooser.hasFocus());
        EXPECT_EQ(chooser.keepAllTiles, command == 3);
        EXPECT_EQ(chooser.sourcePicture, &window->fGeometryPreview);
        EXPECT_GT(window->fGeometryPreview.width, 0);
        QTest::keyClick(&chooser, Qt::Key_Escape);
        EXPECT_TRUE(chooser.isHidden());
    }
}

TEST(MainWindowPreviews, TheWindowGoesWhileTheStripsWorkerRuns)
{
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    BrowsedFolder browsed(*window, "close");
    // No wait for the thumbnail first: the window has to be destroyed while the worker counted
    // below is still there.
    window->showFilesQuicklook(true);
    EXPECT_EQ(window->fFileStrip->workerCount(), 1);
    window.reset(); // the strip's worker ends before the thumbnail cache goes
}

} // namespace
