#include "filters/utility/imagemodwatermark.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/renderregion.h"
#include "overlaytestsupport.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "tessavoy_std_core/media/capturedmessages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>

namespace {

using overlaytest::Box;
using overlaytest::changedBox;
using overlaytest::flatImage;

class WatermarkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = overlaytest::savePicture(folder, "logo.png", overlaytest::solidPicture(200, 100, 255, 255, 255));
        useFile(path);
    }

    void useFile(const std::string& file)
    {
        mark.variableAt(0)->setFile(GrowString(file.c_str()));
        mark.variableChanged(0);
    }
    void set(int index, float value) { mark.variableAt(index)->ensureFloat()->value = value; }
    void anchor(int index) { mark.variableAt(1)->ensureChoice()->selectedIndex = index; }

    template <typename Image>
    Box markedBox(const Image& before, const FilterRenderContext* ctx = nullptr)
    {
        return changedBox(filtertest::rendered(mark, before, ctx), before);
    }

    testsupport::TempFolder folder;
    std::string path;
    ImageModWatermark mark;
};

TEST_F(WatermarkTest, DefaultsCoverTheBoxAtTheLowerRight)
{
    EXPECT_EQ(mark.stage(), kStageOutput);
    EXPECT_TRUE(mark.placedOnImage());
    EXPECT_FALSE(mark.supportsHoverPreview());
    const FloatImage black = flatImage<FloatImage>(1000, 800, 3, 0.0f);
    // K 20; Scale 15 in single precision is a hair below 0.15, so the box is 149 x 119
    // and the picture of aspect 2 becomes 238 x 119.
    EXPECT_EQ(markedBox(black), (Box{742, 661, 742 + 238, 661 + 119}));
    EXPECT_EQ(mark.sharedImage()->picture.width, 238);
    EXPECT_EQ(mark.sharedImage()->picture.height, 119);
    const ByteImage bytes = flatImage<ByteImage>(1000, 800, 3, 0.0f);
    EXPECT_EQ(markedBox(bytes), (Box{742, 661, 742 + 238, 661 + 119}));
}

TEST_F(WatermarkTest, AnchorsPlaceTheMark)
{
    struct Case {
        int anchor;
        int x;
        int y;
    };
    const FloatImage black = flatImage<FloatImage>(1000, 800, 3, 0.0f);
    for (const Case c : {Case{kAnchorLowerRight, 742, 661}, Case{kAnchorLowerLeft, 20, 661},
                         Case{kAnchorUpperRight, 742, 20}, Case{kAnchorUpperLeft, 20, 20}, Case{kAnchorLeft, 20, 340},
                         Case{kAnchorRight, 742, 340}, Case{kAnchorTop, 381, 20}, Case{kAnchorBottom, 381, 661},
                         Case{kAnchorCenter, 381, 340}}) {
        anchor(c.anchor);
        EXPECT_EQ(markedBox(black), (Box{c.x, c.y, c.x + 238, c.y + 119})) << c.anchor;
    }
}

TEST_F(WatermarkTest, EveryPixelUnderTheMarkPassesThroughSixteenBits)
{
    set(4, 0.0f); // Opacity 0: nothing composited
    const FloatImage out = filtertest::rendered(mark, flatImage<FloatImage>(1000, 800, 3, 100.3f));
    const float rounded = 25777 * 0.0038910506f;
    for (int y = 0; y < 800; y += 7)
        for (int x = 0; x < 1000; x += 3) {
            const bool under = x >= 742 && x < 980 && y >= 661 && y < 780;
            ASSERT_EQ(out.row(y)[x * 3 + 1], under ? rounded : 100.3f) << x << ", " << y;
        }
}

TEST_F(WatermarkTest, RendersAtThatSizeReadTheFileNoMore)
{
    const FloatImage black = flatImage<FloatImage>(1000, 800, 3, 0.0f);
    const FloatImage first = filtertest::rendered(mark, black);
    // The same file name now holds a red picture: a render that read it would show red.
    overlaytest::savePicture(folder, "logo.png", overlaytest::solidPicture(200, 100, 255, 0, 0));
    std::unique_ptr<ImageMod> clone(mark.clone());
    clone->copySettingsFrom(mark);
    EXPECT_EQ(static_cast<ImageModWatermark&>(*clone).sharedImage(), mark.sharedImage());
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(*clone, black), first));
    // A change of the file reads it again.
    mark.variableChanged(0);
    const FloatImage red = filtertest::rendered(mark, black);
    EXPECT_EQ(red.row(700)[800 * 3 + 1], 0.0f);
    EXPECT_GT(red.row(700)[800 * 3], 254.0f);
}

TEST_F(WatermarkTest, ScaleZeroDrawsTheFileAtItsSizeOverThePixelScale)
{
    set(3, 0.0f);
    EXPECT_EQ(markedBox(flatImage<FloatImage>(1000, 800, 3, 0.0f)), (Box{780, 680, 980, 780}));
    // A half-size proxy: margin 10 of its own 400 rows, the mark at half its size.
    RenderRegion proxy;
    proxy.fullWidth = 500;
    proxy.fullHeight = 400;
    proxy.scale = 2.0f;
    FilterRenderContext ctx;
    ctx.region = &proxy;
    EXPECT_EQ(markedBox(flatImage<FloatImage>(500, 400, 3, 0.0f), &ctx), (Box{390, 340, 490, 390}));
    // A pixel scale of no use counts as 1.
    FloatImage odd = flatImage<FloatImage>(1000, 800, 3, 0.0f);
    odd.scale = 0.0f;
    EXPECT_EQ(markedBox(odd), (Box{780, 680, 980, 780}));
}

TEST_F(WatermarkTest, APartLandsWhereItFallsOnTheWhole)
{
    const FloatImage whole = filtertest::rendered(mark, flatImage<FloatImage>(1000, 800, 3, 0.0f));
    RenderRegion region;
    region.fullWidth = 1000;
    region.fullHeight = 800;
    region.offsetX = 700;
    region.offsetY = 600;
    FilterRenderContext ctx;
    ctx.region = &region;
    const FloatImage part = filtertest::rendered(mark, flatImage<FloatImage>(300, 200, 3, 0.0f), &ctx);
    EXPECT_TRUE(filtertest::identical(part, overlaytest::crop(whole, 700, 600, 300, 200)));
}

TEST_F(WatermarkTest, NothingIsDrawnWithoutAMarkToDraw)
{
    const FloatImage grey = flatImage<FloatImage>(1000, 800, 3, 100.3f);
    // A box below one pixel: nothing, not the picture at its own size.
    set(3, 0.05f);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(mark, grey), grey));
    set(3, 15.0f);
    // A file that cannot be read, before any picture was held.
    ImageModWatermark missing;
    missing.variableAt(0)->setFile(GrowString(folder.file("none.png").c_str()));
    missing.variableChanged(0);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(missing, grey), grey));
    // An empty path.
    ImageModWatermark empty;
    EXPECT_EQ(empty.sharedImage(), nullptr);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(empty, grey), grey));
    // A file gone after a picture was held keeps the picture on.
    const FloatImage before = filtertest::rendered(mark, grey);
    useFile(folder.file("gone.png"));
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(mark, grey), before));
}

// A file that cannot be read is tried on every render, its failure shown once for the
// filter and its clones: again only after the file setting changes.
TEST_F(WatermarkTest, AMissingFileIsShownOnceAndTriedAgain)
{
    const CapturedMessages messages;
    const FloatImage grey = flatImage<FloatImage>(400, 300, 3, 100.3f);
    const std::string later = folder.file("later.png");
    useFile(later);
    std::unique_ptr<ImageMod> copy(mark.clone());
    copy->copySettingsFrom(mark);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(mark, grey), grey));
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(*copy, grey), grey));
    }
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.shown()[0].find("Cannot decode file 002."), std::string::npos) << messages.shown()[0];

    useFile(folder.file("other.png"));
    filtertest::rendered(mark, grey);
    filtertest::rendered(mark, grey);
    useFile(later);
    filtertest::rendered(*copy, grey);
    EXPECT_EQ(messages.shown().size(), 3u);

    // Once the file is there the next render draws it, quietly.
    overlaytest::savePicture(folder, "later.png", overlaytest::solidPicture(200, 100, 255, 255, 255));
    EXPECT_FALSE(filtertest::identical(filtertest::rendered(*copy, grey), grey));
    EXPECT_EQ(messages.shown().size(), 3u);
}

// A mark whose file is a FIFO or a folder draws nothing and says why, at once.
TEST_F(WatermarkTest, AFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const testsupport::Fifo fifo(folder.file("pipe.png"));
    ASSERT_TRUE(fifo.made);
    std::filesystem::create_directory(folder.file("folder.png"));
    const FloatImage grey = flatImage<FloatImage>(400, 300, 3, 100.3f);
    for (const std::string& file : {fifo.path, folder.file("folder.png")}) {
        SCOPED_TRACE(file);
        const CapturedMessages messages;
        ImageModWatermark refused;
        refused.variableAt(0)->setFile(GrowString(file.c_str()));
        refused.variableChanged(0);
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(refused, grey), grey));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_NE(messages.shown()[0].find("(not a regular file)"), std::string::npos) << messages.shown()[0];
    }
}

TEST_F(WatermarkTest, CompositingRaisesTheAlphaOfTransparentPixels)
{
    set(4, 0.5f);
    FloatImage clear = flatImage<FloatImage>(1000, 800, 4, 0.0f);
    const FloatImage out = filtertest::rendered(mark, clear);
    const float* p = out.row(700) + 800 * 4;
    EXPECT_NEAR(p[0], 255.0f, 1e-3f);
    EXPECT_NEAR(p[3], 32767 * 0.0038910506f, 1e-4f);
    EXPECT_EQ(out.row(10)[10 * 4 + 3], 0.0f);
}

} // namespace
