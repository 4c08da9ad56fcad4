/*
 * Checks how a preview video's range, size and folder are chosen, and how a document's photo is
 * replaced by baking the tray's filters into it or by a screen grab. The preview tests feed tables
 * of cases to plain functions. The others share a fixture that pairs a tray with a display showing
 * a 100 by 80 photo, change it through one call, and read the source pixels, tile count and undo
 * count back. Baking consumes the tiles and can be undone in one step, while a grab leaves the
 * tiles in place.
 */
#include "documentrenders.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "undostack.h"

#include "filters/utility/imagemodcrop.h"
#include "utilities/floatimage.h"
#include "utilities/xmlpreferences.h"

#include "mediawidgettesting.h"
#include "trayfilters.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

struct Range
{
    // In seconds.
    double start, end;
};

TEST(PreviewVideo, TheRangeFollowsTheLengthChoiceAndTheClip)
{
    const VideoLoaderSaverTime duration(300000, 30000); // 10 s
    // Times are ticks over ticks per second, so the in point is at 1 s and the out point below at
    // 8 s.
    const VideoLoaderSaverTime in(30000, 30000);
    const VideoLoaderSaverTime out(240000, 30000);
    struct Case
    {
        int index;
        double at;
        Range expected;
    };
    // The in and out points matter for index 4 alone: the first row runs to 10 s although the out
    // point is at 8 s. In the second row 0.04 s remain, so the start becomes 9.96 - 0.5 = 9.46.
    const Case cases[] = {
        {2, 8.0, {8.0, 10.0}}, // end held to the clip
        {0, 9.96, {9.46, 10.0}}, // too short: starts half a second earlier
        {4, 5.0, {1.0, 8.0}},   // Full: the in and out points
        {7, 2.0, {2.0, 5.0}},   // outside the list: 3 s
        {-1, 2.0, {2.0, 5.0}},
        {3, 0.0, {0.0, 10.0}},
    };
    for (const Case& c : cases) {
        VideoLoaderSaverTime start;
        VideoLoaderSaverTime end;
        // Adding half a tick rounds to the nearest one. 9.96 has no exact binary form, so plain
        // truncation could give 298799 instead of 298800.
        const VideoLoaderSaverTime current(static_cast<std::int64_t>(c.at * 30000 + 0.5), 30000);
        ASSERT_TRUE(previewVideoRange(c.index, current, in, out, duration, start, end)) << c.index;
        // The tolerance equals three ticks of 1/30000 s.
        EXPECT_NEAR(start.seconds(), c.expected.start, 1e-4) << c.index << " at " << c.at;
        EXPECT_NEAR(end.seconds(), c.expected.end, 1e-4) << c.index << " at " << c.at;
    }
    // A clip shorter than half a second has nothing to move back to.
    VideoLoaderSaverTime start;
    VideoLoaderSaverTime end;
    // The clip lasts 0.3 s and the position is 0.1 s, so half a second earlier would fall before
    // its start.
    EXPECT_FALSE(previewVideoRange(0, {3000, 30000}, in, out, {9000, 30000}, start, end));
}

TEST(PreviewVideo, SizeChoicesAndTheFolderOfThePreviewFile)
{
    struct Case
    {
        int index, width, height;
    };
    // Index 0 takes the 800 by 450 passed in, 1 a quarter of each side, 2 a half and 3 the full
    // size; an index outside the list also gives the full size.
    for (const Case& c : {Case{0, 800, 450}, Case{1, 480, 270}, Case{2, 960, 540}, Case{3, 1920, 1080},
                          Case{9, 1920, 1080}}) {
        int w = 0;
        int h = 0;
        previewVideoSize(c.index, 1920, 1080, 800, 450, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.width, c.height)) << c.index;
    }
    // An absolute folder is accepted; a relative or empty one is refused.
    EXPECT_TRUE(previewFolderIsUsable("/home/me/.config/org.tindralux.studio/"));
    EXPECT_FALSE(previewFolderIsUsable("org.tindralux.studio/"));
    EXPECT_FALSE(previewFolderIsUsable(""));
}

struct BakeFixture
{
    BakeFixture()
    {
        window.resize(900, 120);
        // The window is the parent and deletes the tray, so the fixture keeps a plain pointer.
        tray = new TrayWidget(&window);
        tray->resize(900, 100);
        display = displayShowing(200, 150, positionPhoto(100, 80));
    }
    int sourceWidth()
    {
        // Each lock is paired with an unlock, even when there is no image; the width then reads
        // -1.
        FloatImage* source = display->lockImage();
        const int width = source ? source->width : -1;
        display->unlockImage();
        return width;
    }
    float sourceRedAt(int x)
    {
        FloatImage* source = display->lockImage();
        // Three floats per pixel with red first, so x = 25 reads element 75 of the top row.
        const float red = source ? source->row(0)[x * 3] : -1.0f;
        display->unlockImage();
        return red;
    }

    // Members are destroyed in reverse order: the display goes first, then the window together
    // with its tray.
    QWidget window;
    TrayWidget* tray;
    std::unique_ptr<TSMediaWidget> display;
};

TEST(BakeAdjustments, ACropIsBakedAndOneUndoBringsBackPixelsAndTiles)
{
    BakeFixture f;
    ImageModCrop crop;
    // A quarter off two opposite sides: 100 * (1 - 0.25 - 0.25) leaves 50 columns, starting at old
    // column 25. The photo's red equals its column, which is how the start is checked.
    const float margins[4] = {0.25f, 0.25f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        crop.variableAt(1 + i)->ensureFloat()->value = margins[i];
    f.tray->addFilter(&f.tray->fRootCompound, &crop, false, false);
    TrayTestFilter pinnedTile("Pinned");
    // Pinning does not keep a tile out of the bake: it goes with the crop and returns with the
    // undo.
    pinnedTile.pinned = true;
    f.tray->addFilter(&f.tray->fRootCompound, &pinnedTile, false, false);
    ASSERT_EQ(f.tray->fRootCompound.subFilters.count, 2);
    const int undoBefore = f.tray->fUndoStack->fUndo.count;

    ASSERT_TRUE(bakeTrayIntoPhoto(*f.display, *f.tray));
    EXPECT_EQ(f.sourceWidth(), 50);
    EXPECT_EQ(f.sourceRedAt(0), 25.0f); // the cropped source starts a quarter in
    EXPECT_EQ(f.tray->fRootCompound.subFilters.count, 0);
    // Pixels and tiles share a single undo entry, so one undo restores both.
    EXPECT_EQ(f.tray->fUndoStack->fUndo.count, undoBefore + 1);

    f.tray->fUndoStack->undo();
    EXPECT_EQ(f.sourceWidth(), 100);
    EXPECT_EQ(f.sourceRedAt(0), 0.0f);
    EXPECT_EQ(f.tray->fRootCompound.subFilters.count, 2);
}

TEST(BakeAdjustments, WithoutAPhotoNothingChanges)
{
    BakeFixture f;
    f.display->closeMedia();
    const int undoBefore = f.tray->fUndoStack->fUndo.count;
    EXPECT_FALSE(bakeTrayIntoPhoto(*f.display, *f.tray));
    // A refused bake must not leave an undo step that does nothing.
    EXPECT_EQ(f.tray->fUndoStack->fUndo.count, undoBefore);
}

TEST(Screenshot, TheGrabBecomesTheStillAndTheTilesStay)
{
    BakeFixture f;
    TrayTestFilter tile("Kept");
    f.tray->addFilter(&f.tray->fRootCompound, &tile, false, false);

    EXPECT_FALSE(showScreenshot(*f.display, *f.tray, QImage()));
    EXPECT_EQ(f.sourceWidth(), 100); // an empty grab keeps the document

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Window 0 stands for the whole screen.
    QImage grab = screen->grabWindow(0).toImage();
    if (grab.isNull()) { // a platform that cannot grab: a picture of the screen's size
        grab = QImage(screen->size(), QImage::Format_RGB32);
        grab.fill(Qt::darkCyan);
    }
    ASSERT_TRUE(showScreenshot(*f.display, *f.tray, grab));
    // Compared with the grab's own width, because a scaled screen can yield more pixels than its
    // size() reports.
    EXPECT_EQ(f.sourceWidth(), grab.width());
    EXPECT_EQ(f.tray->fRootCompound.subFilters.count, 1);
}

} // namespace
