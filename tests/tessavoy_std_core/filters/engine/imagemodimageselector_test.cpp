/*
 * Checks a mask painted by hand: how its samples become weights, and how strokes reach renders.
 * The mask lives in a PaintedMaskPair that a selector and its copies share; paint writes to it
 * under the pair's lock, and prepareFor fixes what a render will read, so a later stroke shows
 * only after the next preparation. The first tests compare single weights for crops, scales, edges
 * and smoothing. The later ones run whole renders through ProcessedImageState, with a cache and
 * with threads, and compare the results byte for byte.
 */
#include "filters/engine/imagemodimageselector.h"

#include "filters/engine/imagemodspotselector.h"
#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"
#include "utilities/intimageops.h"
#include "selectortests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// These are positions in the selector's variable list and must keep its order; the sixth variable
// is the preview colour.
enum Setting { kImageTag, kBrushFlow, kBrushSharpness, kExtraSmoothing, kMethod };

constexpr int kSide = PaintedMaskPair::kSide;
// Written as the product rather than as 1, so that exact comparisons see the same float rounding
// as a weight computed from a 16-bit sample.
const float kFull = 65535.0f * 1.5259022e-05f; // the weight of a fully painted sample

// Sets the samples of the rectangle [x0, x1) x [y0, y1) of the mask, as a stroke would.
void paint(ImageModImageSelector& selector, int x0, int y0, int x1, int y1, uint16_t value = 65535)
{
    // Held in a local so that the pair outlives the lock, which is declared after it and therefore
    // released first. The lock covers the whole rectangle, so a stroke appears as one change.
    std::shared_ptr<PaintedMaskPair> pair = selector.maskPair();
    PaintedMaskPair::Lock lock = pair->lock();
    IntImage& mask = lock.write();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            mask.data16()[static_cast<std::size_t>(y) * kSide + x] = value;
}

RenderRegion regionOf(int fullWidth, int fullHeight)
{
    RenderRegion region;
    region.fullWidth = fullWidth;
    region.fullHeight = fullHeight;
    return region;
}

// A copy of the selector as the renderer makes it.
std::unique_ptr<ImageModImageSelector> copyOf(const ImageModImageSelector& selector)
{
    std::unique_ptr<ImageModImageSelector> copy(static_cast<ImageModImageSelector*>(selector.clone()));
    // Copying the settings is what ties the copy to the mask of the original: strokes painted on
    // the original later reach the copy too.
    copy->copySettingsFrom(selector);
    return copy;
}

void setSmoothing(ImageModImageSelector& selector, float value)
{
    selector.variableAt(kExtraSmoothing)->floatData()->value = value;
}

TEST(PaintedMask, Settings)
{
    ImageModImageSelector selector;
    ASSERT_EQ(selector.variables.count, 6);
    EXPECT_EQ(selector.variables.last(), selector.previewColorVariable);
    const ImageModVariable* tag = selector.variableAt(kImageTag);
    ASSERT_NE(tag->tagData(), nullptr);
    EXPECT_EQ(tag->tagData()->text, GrowString("ImageModImageSelector Image"));
    EXPECT_EQ(tag->helpText, GrowString("Change the brush radius by scrolling while holding Control. Hold Shift to "
                                        "erase, or Alt to enable panning."));
    EXPECT_EQ(selector.floatAt(kBrushFlow), 0.2f);
    EXPECT_EQ(selector.floatAt(kBrushSharpness), 0.2f);
    EXPECT_EQ(selector.floatAt(kExtraSmoothing), 0.0f);
    EXPECT_EQ(selector.variableAt(kMethod)->choiceText(), GrowString("Normal"));
}

TEST(PaintedMask, MaskImageIsMadeOnceAndCleared)
{
    ImageModImageSelector selector;
    // The capture spans both calls, so making the mask a second time would show up as a second
    // printed line.
    testing::internal::CaptureStdout();
    std::shared_ptr<IntImage> mask = selector.maskImage();
    std::shared_ptr<IntImage> again = selector.maskImage();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(again, mask);
    EXPECT_EQ(selector.maskPair()->painted(), mask);
    char expected[64];
    std::snprintf(expected, sizeof expected, "MADE ACTUAL IMAGE %p\n", static_cast<void*>(mask.get()));
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(mask->width, kSide);
    EXPECT_EQ(mask->height, kSide);
    EXPECT_EQ(mask->layout, IntImage::Grey);
    EXPECT_EQ(mask->depth, IntImage::Depth16);
    // Samples are 16 bits wide, hence the factor of 2 in the byte count below.
    const std::vector<uint16_t> zeros(mask->sampleCount(), 0);
    EXPECT_EQ(std::memcmp(mask->data16(), zeros.data(), zeros.size() * 2), 0);
}

TEST(PaintedMask, NothingPaintedOrNoRegion)
{
    const RenderRegion region = regionOf(40, 30);
    FloatImage image(40, 30, 3);
    struct Case
    {
        const char* what;
        bool made, painted, withRegion, inverted;
        float expected;
    };
    // A mask not yet made weighs the same as one made but unpainted. Without a region there is no
    // way to place the mask on the picture, so even a fully painted one counts as empty: 0, or 1
    // when inverted.
    const Case cases[] = {
        { "no mask yet", false, false, true, false, 0.0f },
        { "no mask yet, inverted", false, false, true, true, 1.0f },
        { "fresh mask", true, false, true, false, 0.0f },
        { "fresh mask, inverted", true, false, true, true, 1.0f },
        { "painted, no region", true, true, false, false, 0.0f },
        { "painted, no region, inverted", true, true, false, true, 1.0f },
        { "painted", true, true, true, false, kFull },
        { "painted, inverted", true, true, true, true, 1.0f - kFull },
    };
    for (const Case& c : cases) {
        ImageModImageSelector selector;
        // Choice 1 of the method inverts the mask, turning a weight w into 1 - w.
        selector.variableAt(kMethod)->choiceData()->selectedIndex = c.inverted ? 1 : 0;
        if (c.made)
            selector.maskPair();
        if (c.painted)
            paint(selector, 0, 0, kSide, kSide);
        prepareFor(selector, image, c.withRegion ? &region : nullptr);
        for (float w : rowWeights(selector, image))
            ASSERT_EQ(w, c.expected) << c.what;
        // Weights can be read a row at a time or for a single pixel, and both ways have to agree.
        EXPECT_EQ(weightAt(selector, image, 39, 29), c.expected) << c.what;
    }
}

TEST(PaintedMask, LeftHalfAtAnyZoomCropOrScale)
{
    struct Case
    {
        const char* what;
        int fullWidth, cropLeft, cropRight, offsetX, width;
        float scale;
    };
    // Crops and offsets count rendered pixels. In the last case the uncropped width is 250 + 90 +
    // 30 = 370, so the middle is 185, and with 20 + 90 pixels skipped on the left the seam falls
    // at x = 75.
    const Case cases[] = {
        { "whole picture", 400, 0, 0, 0, 400, 1.0f },
        { "proxy", 286, 0, 0, 0, 286, 1.4f },
        { "zoomed part", 400, 0, 0, 150, 100, 1.0f },
        { "cropped", 300, 40, 60, 0, 300, 1.0f },
        { "cropped, zoomed, proxy", 250, 90, 30, 20, 150, 1.4f },
    };
    for (const Case& c : cases) {
        ImageModImageSelector selector;
        paint(selector, 0, 0, kSide / 2, kSide);
        RenderRegion region = regionOf(c.fullWidth, 90);
        region.cropLeft = c.cropLeft;
        region.cropRight = c.cropRight;
        region.offsetX = c.offsetX;
        region.scale = c.scale;
        FloatImage image(c.width, 20, 3);
        prepareFor(selector, image, &region);
        const std::vector<float> rows = rowWeights(selector, image);
        // Left of the uncropped picture's middle painted, right of it not (one seam pixel).
        const int half = (c.fullWidth + c.cropLeft + c.cropRight) / 2;
        for (int x = 0; x < c.width; ++x) {
            // Position in the uncropped picture, which is what the mask covers; the rendered x
            // alone would shift the seam by the crop and the offset.
            const int u = x + c.offsetX + c.cropLeft;
            if (u < half - 1) {
                EXPECT_EQ(rows[x], kFull) << c.what << " at " << x;
            } else if (u > half) {
                EXPECT_EQ(rows[x], 0.0f) << c.what << " at " << x;
            }
            EXPECT_EQ(weightAt(selector, image, x, 19), rows[x]) << c.what << " at " << x;
        }
    }
}

TEST(PaintedMask, EdgesReadTheLastMaskPixel)
{
    ImageModImageSelector selector;
    // Only the last column and the last row are painted. Rows follow each other in memory, so
    // reading one past the last column in row 10 would hit the unpainted start of the next row and
    // give 0.
    paint(selector, kSide - 1, 0, kSide, kSide);
    paint(selector, 0, kSide - 1, kSide, kSide);
    // Cropped on the left and top only: the last rendered column and row map one past
    // the mask's last one.
    RenderRegion region = regionOf(300, 200);
    region.cropLeft = 100;
    region.cropTop = 80;
    FloatImage image(300, 200, 3);
    prepareFor(selector, image, &region);
    EXPECT_EQ(weightAt(selector, image, 299, 10), kFull);
    EXPECT_EQ(weightAt(selector, image, 10, 199), kFull);
    EXPECT_EQ(rowWeights(selector, image)[299], kFull);
    EXPECT_EQ(weightAt(selector, image, 10, 10), 0.0f);

    // A picture one pixel wide or high reads the mask's first column or row.
    ImageModImageSelector corner;
    // Only the first sample is painted, so a read from another place gives 0. A size of one pixel
    // leaves no distance between the first and last column or row to scale by.
    paint(corner, 0, 0, 1, 1);
    for (const RenderRegion& thin : { regionOf(1, 50), regionOf(50, 1), regionOf(1, 1) }) {
        FloatImage one(thin.fullWidth, thin.fullHeight, 3);
        prepareFor(corner, one, &thin);
        EXPECT_EQ(weightAt(corner, one, 0, 0), kFull) << thin.fullWidth << " x " << thin.fullHeight;
    }
}

TEST(PaintedMask, SmoothingReadsABlurredCopy)
{
    ImageModImageSelector selector;
    paint(selector, 900, 900, 1100, 1100);
    paint(selector, 100, 1500, 140, 1540, 30000);
    // A separate copy of the samples, used both as the source of the expected blurs and, at the
    // end, to show that smoothing left the painted mask alone.
    const IntImage painted = selector.maskPair()->snapshot();
    const RenderRegion region = regionOf(kSide, kSide); // one rendered pixel per mask pixel
    FloatImage image(kSide, 4, 3);
    auto blurred = [&](int radius) {
        IntImage copy = painted;
        boxBlur3(copy, radius);
        return copy;
    };
    // ASSERT_EQ returns from this lambda only, so the settings that follow are still checked after
    // a mismatch.
    auto expectWeightsOf = [&](const IntImage& expected, const char* what) {
        prepareFor(selector, image, &region);
        for (const int y : { 0, 880, 1000, 1520 })
            for (const int x : { 0, 120, 890, 1000, 1150 })
                ASSERT_EQ(weightAt(selector, image, x, y),
                          static_cast<float>(expected.data16()[static_cast<std::size_t>(y) * kSide + x]) * 1.5259022e-05f)
                    << what << " at " << x << ", " << y;
    };
    // The radii in this test fit 1000 times the cube of the setting: 0.5 gives 125, 0.05 gives
    // 0.125, which is cut to 0, and 1 gives 1000.
    setSmoothing(selector, 0.5f);
    expectWeightsOf(blurred(125), "0.5");
    setSmoothing(selector, 0.05f); // a radius of 0: the painted mask as it is
    expectWeightsOf(painted, "0.05");
    // Values from a document outside 0..1 are held to it.
    const IntImage full = blurred(1000);
    setSmoothing(selector, 2.0f);
    expectWeightsOf(full, "2");
    setSmoothing(selector, -0.5f);
    expectWeightsOf(painted, "-0.5");
    // NaN is not caught by ordinary range comparisons, yet it has to behave like 0 and leave the
    // mask unblurred.
    setSmoothing(selector, std::numeric_limits<float>::quiet_NaN());
    expectWeightsOf(painted, "NaN");

    const IntImage after = selector.maskPair()->snapshot();
    EXPECT_EQ(std::memcmp(after.data16(), painted.data16(), painted.byteCount()), 0);
}

TEST(PaintedMask, OneRebuildPerChangeSharedByEveryRender)
{
    ImageModImageSelector tray;
    paint(tray, 0, 0, 500, 500);
    std::shared_ptr<PaintedMaskPair> pair = tray.maskPair();
    std::uint64_t changes = 0;
    // The call also reports in its second argument which change count the returned copy belongs
    // to.
    const std::shared_ptr<const IntImage> first = pair->renderMask(125, changes);
    const std::shared_ptr<const IntImage> second = pair->renderMask(125, changes);
    // Comparing pointers shows that the second request got the same image, not an equal one
    // blurred again.
    EXPECT_EQ(first, second);
    EXPECT_EQ(changes, pair->changeCount());
    paint(tray, 0, 0, 10, 10, 0);
    // The old copy is still read by a render: the rebuild does not touch it.
    const std::shared_ptr<const IntImage> rebuilt = pair->renderMask(125, changes);
    // The earlier pointers still hold the old image, so its memory cannot have been reused and a
    // different address does mean a new image.
    EXPECT_NE(rebuilt, first);
    EXPECT_NE(rebuilt->data16()[0], first->data16()[0]);
    EXPECT_EQ(pair->renderMask(125, changes), rebuilt);
    // The radius is part of what a copy is kept for, so another radius must not get this one back,
    // although nothing was painted in between.
    EXPECT_NE(pair->renderMask(124, changes), rebuilt);
}

TEST(PaintedMask, StrokesReachTheCopiesBetweenRenders)
{
    ImageModImageSelector tray;
    // The mask has to exist before the copy is made, or there would be nothing for the two to
    // share.
    tray.maskImage();
    const std::unique_ptr<ImageModImageSelector> clone = copyOf(tray);
    const RenderRegion region = regionOf(kSide, kSide);
    FloatImage image(kSide, 2, 3);
    EXPECT_EQ(preparedWeight(*clone, image, 10, 1, &region), 0.0f);
    paint(tray, 0, 0, 20, 20);
    // A render already prepared reads what it took; the next one sees the stroke.
    EXPECT_EQ(weightAt(*clone, image, 10, 1), 0.0f);
    EXPECT_EQ(preparedWeight(*clone, image, 10, 1, &region), kFull);

    // A copy shares the mask only with another painted mask.
    ImageModImageSelector other;
    // A spot selector has no painted mask to hand over, so this one stays empty.
    other.copySettingsFrom(ImageModSpotSelector());
    EXPECT_EQ(preparedWeight(other, image, 10, 1, &region), 0.0f);
    ImageModImageSelector blank;
    clone->copySettingsFrom(blank); // releases the shared mask
    EXPECT_EQ(preparedWeight(*clone, image, 10, 1, &region), 0.0f);
    // Only the clone let go of the mask; the tray still holds it with its strokes.
    EXPECT_EQ(preparedWeight(tray, image, 10, 1, &region), kFull);
}

// [painted mask, Exposure] rendered with a region, into a fresh image.
struct MaskedRender
{
    // The mask stands before the Exposure it restricts. The second Exposure comes after both, so a
    // test can change it without touching the stage before it.
    ImageModImageSelector tray;
    ImageModExposure exposure{ 1.6f };
    ImageModExposure last{ 1.2f };
    RenderRegion region = regionOf(40, 30);
    FloatImage source = [] {
        FloatImage image(40, 30, 3);
        // Gives values from 20 to 219 that change from sample to sample: 20, 57, 94 and so on.
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            image.buffer[i] = static_cast<float>((i * 37) % 200 + 20);
        return image;
    }();

    // The list points at the members, so this object has to outlive the renders that use it.
    GrowArray<ImageMod*> list() { return { &tray, &exposure, &last }; }
    FloatImage render(ProcessedImageState& state)
    {
        FloatImage out;
        state.start(list(), &source, &out, 0, &region);
        return out;
    }
};

TEST(PaintedMask, StrokeOutdatesTheRendersCache)
{
    MaskedRender r;
    r.tray.maskImage();
    ProcessedImageState cached(true, 64);
    r.render(cached);
    // Only the last filter changes, so the stages before it can be kept and reused.
    r.last.variableAt(0)->floatData()->value = 1.3f;
    r.render(cached); // stores the image after the masked Exposure
    paint(r.tray, 0, 0, kSide, kSide);
    // Again only the last filter's setting differs. If the stroke did not count as a change, the
    // stored image from before it would be taken and the result would differ from the uncached
    // render below.
    r.last.variableAt(0)->floatData()->value = 1.25f;
    const FloatImage fromCache = r.render(cached);
    ProcessedImageState fresh(false, 64);
    const FloatImage expected = r.render(fresh);
    EXPECT_EQ(std::memcmp(fromCache.buffer, expected.buffer, expected.sampleCount() * sizeof(float)), 0);

    // Nothing changed: the tray's selector still equals the copies of the last render.
    EXPECT_TRUE(r.tray.equals(*cached.clones[0]));
    // A single sample set to 7 is enough to make the two unequal.
    paint(r.tray, 0, 0, 1, 1, 7);
    EXPECT_FALSE(r.tray.equals(*cached.clones[0]));
}

// One thread paints three strokes while two renders of copies run over and over, with
// smoothing on; every render shows one of the four states of the mask, never a mix.
TEST(PaintedMask, StrokesNeverLandInsideARender)
{
    MaskedRender r;
    setSmoothing(r.tray, 0.2f);
    r.tray.maskImage();
    const int strokes[3][4] = { { 0, 0, 1000, 2000 }, { 1000, 0, 2000, 700 }, { 300, 1200, 1700, 2000 } };
    std::vector<FloatImage> states;
    {
        ProcessedImageState state(false, 64);
        states.push_back(r.render(state));
        for (const auto& s : strokes) {
            paint(r.tray, s[0], s[1], s[2], s[3], 40000);
            // The reference states build up: the blank mask, then the mask after one, two and
            // three strokes.
            states.push_back(r.render(state));
        }
        // Back to blank, so that the threads start from the first reference state.
        paint(r.tray, 0, 0, kSide, kSide, 0);
    }
    // Neighbouring states must differ in the rendered image, otherwise a match in the loop below
    // would say nothing about which strokes a render saw.
    for (std::size_t i = 1; i < states.size(); ++i)
        ASSERT_NE(std::memcmp(states[i].buffer, states[i - 1].buffer, states[i].sampleCount() * sizeof(float)), 0);

    std::atomic<bool> painting{ true };
    std::atomic<int> unmatched{ 0 }, renders{ 0 };
    auto renderLoop = [&] {
        // Each thread renders with its own selector, filters and state; what it shares with the
        // painting thread is the mask behind the selector.
        const std::unique_ptr<ImageModImageSelector> selector = copyOf(r.tray);
        ImageModExposure exposure(1.0f), last(1.0f);
        exposure.copySettingsFrom(r.exposure);
        last.copySettingsFrom(r.last);
        ProcessedImageState state(false, 64);
        // The body runs before the flag is tested, so each thread finishes at least one render and
        // the count of two at the end holds even on a slow machine.
        do {
            FloatImage out;
            state.start({ selector.get(), &exposure, &last }, &r.source, &out, 0, &r.region);
            bool matched = false;
            // Byte equality with one of the four states is required; a render that took in part of
            // a stroke would match none and be counted.
            for (const FloatImage& s : states)
                matched = matched || std::memcmp(out.buffer, s.buffer, s.sampleCount() * sizeof(float)) == 0;
            unmatched += matched ? 0 : 1;
            ++renders;
        } while (painting.load());
    };
    std::thread first(renderLoop), second(renderLoop);
    for (const auto& s : strokes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Same rectangles, order and value as for the reference states, since another value would
        // match none of them. The pauses leave time for renders between strokes.
        paint(r.tray, s[0], s[1], s[2], s[3], 40000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    painting = false;
    // Both threads have to end before the counters are read, and before the locals they refer to
    // go out of scope.
    first.join();
    second.join();
    EXPECT_EQ(unmatched.load(), 0);
    EXPECT_GE(renders.load(), 2);
}

} // namespace
