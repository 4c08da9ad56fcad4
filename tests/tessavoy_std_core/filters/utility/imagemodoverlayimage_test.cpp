#include "filters/utility/imagemodoverlayimage.h"

#include "filters/engine/blendmodes.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/renderregion.h"
#include "overlaytestsupport.h"
#include "platform/memorybudget.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "tessavoy_std_core/media/capturedmessages.h"
#include "tessavoy_std_core/platform/stillfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using overlaytest::flatImage;

class CompositeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = overlaytest::savePicture(folder, "square.tli", overlaytest::patternPicture(1000, 1000));
        overlay.variableAt(0)->setFile(GrowString(path.c_str()));
        overlay.variableChanged(0);
    }

    void mode(int m) { overlay.variableAt(3)->ensureChoice()->selectedIndex = m; }
    void insets(float left, float top, float right, float bottom)
    {
        overlay.boundsVariable->setBoundary(left, top, right, bottom);
    }

    // Every pixel of the image inside [x0, x1) is the scaled picture's pixel (x - px,
    // y - py) after "Standard" at full opacity, within the 16-bit steps; the others are
    // the input's.
    void expectPicture(const FloatImage& out, const FloatImage& input, int x0, int x1, int px, int py)
    {
        const IntImage& scaled = overlay.sharedImage()->scaled;
        int wrong = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const float* p = out.row(y) + x * 3;
                const float* q = input.row(y) + x * 3;
                uint16_t s[4];
                if (x >= x0 && x < x1)
                    scaled.pixel16(x - px, y - py, s);
                for (int k = 0; k < 3; ++k)
                    wrong += x >= x0 && x < x1 ? std::fabs(p[k] - s[k] * 0.0038910506f) > 0.0039f : p[k] != q[k];
            }
        EXPECT_EQ(wrong, 0);
    }

    testsupport::TempFolder folder;
    std::string path;
    ImageModOverlayImage overlay;
};

TEST_F(CompositeTest, DefaultsFillTheFrameWithThePicture)
{
    EXPECT_EQ(overlay.stage(), kStageAdjustments);
    EXPECT_TRUE(overlay.placedOnImage());
    EXPECT_EQ(overlay.variableAt(3)->choiceText(), GrowString("Overlay"));
    mode(kBlendStandard);
    const FloatImage input = flatImage<FloatImage>(1200, 800, 3, 40.0f);
    const FloatImage out = filtertest::rendered(overlay, input);
    // S = 1000, the target 1200 x 800; the square covers it as 1200 x 1200 at (0, -200).
    EXPECT_EQ(overlay.sharedImage()->scaled.width, 1200);
    EXPECT_EQ(overlay.sharedImage()->scaled.height, 1200);
    expectPicture(out, input, 0, 1200, 0, -200);
}

TEST_F(CompositeTest, InsetsCentreThePictureOnTheirRectangle)
{
    mode(kBlendStandard);
    insets(0.1f, 0.1f, 0.1f, 0.1f);
    const FloatImage input = flatImage<FloatImage>(1200, 800, 3, 40.0f);
    const FloatImage out = filtertest::rendered(overlay, input);
    // Rectangle (100, 100)-(1100, 700), target 1000 x 600: the square 1000 x 1000
    // centred on (600, 400), from row -100 to 899, clipped by the image.
    EXPECT_EQ(overlay.sharedImage()->scaled.width, 1000);
    EXPECT_EQ(overlay.sharedImage()->scaled.height, 1000);
    expectPicture(out, input, 100, 1100, 100, -100);

    // A render at nearly that size keeps the scaled picture.
    const IntImage* scaled = &overlay.sharedImage()->scaled;
    const void* pixels = scaled->data;
    insets(0.1f, 0.1f, 0.1005f, 0.1f);
    filtertest::rendered(overlay, input);
    EXPECT_EQ(scaled->data, pixels);
    EXPECT_EQ(scaled->width, 1000);
}

TEST_F(CompositeTest, ModesThatOnlyChangeAlphaOnlyRoundAnImageWithoutIt)
{
    const FloatImage input = flatImage<FloatImage>(1200, 800, 3, 100.3f);
    const FloatImage rounded = flatImage<FloatImage>(1200, 800, 3, 25777 * 0.0038910506f);
    for (int m : {kBlendErase, kBlendOpacityMask}) {
        mode(m);
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input), rounded)) << m;
    }
    // Opacity 0 too, and a mask of weight 0.
    mode(kBlendStandard);
    filtertest::FlatMask none(0.0f);
    const FilterRenderContext ctx = filtertest::masked(&none);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input, &ctx), rounded));
    overlay.variableAt(2)->ensureFloat()->value = 0.0f;
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input), rounded));
    // Erase on an image with alpha clears it under the picture.
    mode(kBlendErase);
    overlay.variableAt(2)->ensureFloat()->value = 1.0f;
    const FloatImage erased = filtertest::rendered(overlay, flatImage<FloatImage>(1200, 800, 4, 100.3f));
    EXPECT_EQ(erased.buffer[3], 0.0f);
}

TEST_F(CompositeTest, ARectangleFarOutsideTheImageDrawsNothing)
{
    const FloatImage input = flatImage<FloatImage>(120, 80, 3, 100.3f);
    struct Case {
        const char* what;
        float inset;
    };
    for (const Case c : {Case{"billions of pixels", -1.0e6f}, Case{"beyond int", 1.0e20f}, Case{"no number", NAN}}) {
        insets(c.inset, c.inset, c.inset, c.inset);
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input), input)) << c.what;
    }
    // Collapsed both ways: the picture at its own size.
    insets(0.5f, 0.5f, 0.5f, 0.5f);
    filtertest::rendered(overlay, flatImage<FloatImage>(100, 100, 3, 0.0f));
    EXPECT_EQ(overlay.sharedImage()->scaled.width, 1000);
}

TEST_F(CompositeTest, APartAndAMaskedRenderMatchTheWhole)
{
    mode(kBlendMultiply);
    const FloatImage input = filtertest::picture<FloatImage>(3, 1200, 800);
    const FloatImage whole = filtertest::rendered(overlay, input);
    RenderRegion region;
    region.fullWidth = 1200;
    region.fullHeight = 800;
    region.offsetX = 900;
    region.offsetY = 500;
    FilterRenderContext ctx;
    ctx.region = &region;
    const FloatImage part = filtertest::rendered(overlay, overlaytest::crop(input, 900, 500, 300, 300), &ctx);
    EXPECT_TRUE(filtertest::identical(part, overlaytest::crop(whole, 900, 500, 300, 300)));

    filtertest::FlatMask full(1.0f);
    const FilterRenderContext masked = filtertest::masked(&full);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input, &masked), whole));

    const ByteImage bytes = filtertest::picture<ByteImage>(3, 1200, 800);
    EXPECT_FALSE(filtertest::identical(filtertest::rendered(overlay, bytes), bytes));
}

TEST_F(CompositeTest, ClonesShareThePictureAndANewFileIsReadAgain)
{
    mode(kBlendStandard);
    const FloatImage input = flatImage<FloatImage>(120, 80, 3, 0.0f);
    filtertest::rendered(overlay, input);
    std::unique_ptr<ImageMod> copy(overlay.clone());
    copy->copySettingsFrom(overlay);
    EXPECT_EQ(static_cast<ImageModOverlayImage&>(*copy).sharedImage(), overlay.sharedImage());

    overlaytest::savePicture(folder, "square.tli", overlaytest::solidPicture(10, 10, 0, 255, 0));
    overlay.variableChanged(0);
    const FloatImage green = filtertest::rendered(*copy, input);
    EXPECT_NEAR(green.buffer[1], 255.0f, 1e-3f);
    EXPECT_EQ(green.buffer[0], 0.0f);
}

// A file that cannot be read is shown once, tried again on every render, and drawn once
// it is there.
TEST_F(CompositeTest, AMissingFileIsShownOnceAndTriedAgain)
{
    const CapturedMessages messages;
    mode(kBlendStandard);
    const FloatImage input = flatImage<FloatImage>(120, 80, 3, 0.0f);
    const std::string later = folder.file("later.png");
    overlay.variableAt(0)->setFile(GrowString(later.c_str()));
    overlay.variableChanged(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input), input));
    EXPECT_EQ(messages.shown().size(), 1u);

    overlaytest::savePicture(folder, "later.png", overlaytest::solidPicture(10, 10, 0, 255, 0));
    EXPECT_NEAR(filtertest::rendered(overlay, input).buffer[1], 255.0f, 1e-3f);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// A composite whose file is a FIFO draws nothing and says why, without waiting for a
// writer.
TEST_F(CompositeTest, AFifoIsRefusedWithoutWaiting)
{
    const testsupport::Fifo fifo(folder.file("pipe.png"));
    ASSERT_TRUE(fifo.made);
    const CapturedMessages messages;
    const FloatImage input = flatImage<FloatImage>(120, 80, 3, 0.0f);
    ImageModOverlayImage refused;
    refused.variableAt(0)->setFile(GrowString(fifo.path.c_str()));
    refused.variableChanged(0);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(refused, input), input));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.shown()[0].find("(not a regular file)"), std::string::npos) << messages.shown()[0];
}

// A document may name a small grey PNG of gigabytes of pixels (its transparency makes
// the decoder give a 16-bit RGBA frame beside the picture: 12 bytes a pixel): refused
// before its buffers with the memory it needs, shown once, and nothing drawn.
TEST_F(CompositeTest, APictureLargerThanTheMemoryIsRefusedAndNothingDrawn)
{
    const std::string grey = folder.file("grey.png");
    stills::writeSparsePng(grey, 4096, 4096, PNG_COLOR_TYPE_GRAY, 8, true);
    const ScopedAvailableMemory figure(kMemoryMargin + (std::uint64_t(128) << 20));
    const CapturedMessages messages;
    mode(kBlendStandard);
    overlay.variableAt(0)->setFile(GrowString(grey.c_str()));
    overlay.variableChanged(0);
    const FloatImage input = flatImage<FloatImage>(120, 80, 3, 10.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(filtertest::identical(filtertest::rendered(overlay, input), input));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0], "Error: Not enough memory to open this picture (needs 201 MB).");
}

} // namespace
