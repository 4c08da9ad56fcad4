// Every mask of the catalogue through the renderer: row and pixel weights agree, 8-bit
// and float images weigh alike, and the filter after a mask follows its weights.

#include "filters/engine/imagemodgradientselector.h"
#include "filters/engine/imagemodhsvselector.h"
#include "filters/engine/imagemodhueselector.h"
#include "filters/engine/imagemodimageselector.h"
#include "filters/engine/imagemodluminanceselector.h"
#include "filters/engine/imagemodspotselector.h"
#include "filters/engine/pixelops.h"
#include "filters/engine/processedimagestate.h"
#include "filters/tone/imagemodexposure.h"
#include "utilities/curve.h"
#include "selectortests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct MaskCase
{
    const char* name;
    // Builds a new selector on each call and leaves it to the caller, so the preparation for one
    // test can't carry over into another.
    std::function<ImageModSelector*()> make;
};

void setFloat(ImageMod& filter, int index, float value)
{
    // The variable at this index must hold a float, since the result of floatData is used
    // unchecked.
    filter.variableAt(index)->floatData()->value = value;
}

ImageModSelector* paintedMask(float smoothing, int method)
{
    auto* painted = new ImageModImageSelector();
    setFloat(*painted, 3, smoothing);
    painted->variableAt(4)->choiceData()->selectedIndex = method;
    std::shared_ptr<PaintedMaskPair> pair = painted->maskPair();
    // The lock is declared after the pair, so it is released first on return, while the pair still
    // exists.
    PaintedMaskPair::Lock lock = pair->lock();
    IntImage& mask = lock.write();
    // Only the left half is painted, with values that change along both axes. The right half keeps
    // what the new mask starts with.
    for (int y = 0; y < PaintedMaskPair::kSide; ++y)
        for (int x = 0; x < PaintedMaskPair::kSide / 2; ++x)
            mask.data16()[static_cast<std::size_t>(y) * PaintedMaskPair::kSide + x] =
                static_cast<uint16_t>((x * 67 + y * 31) % 65536);
    return painted;
}

const MaskCase kCases[] = {
    { "spot",
      [] {
          auto* spot = new ImageModSpotSelector();
          setFloat(*spot, 1, 40.0f);
          setFloat(*spot, 2, 0.3f);
          spot->variableAt(3)->pixelData()->points = { CurvePoint{ 70.0f, 56.0f } };
          return spot;
      } },
    { "spot, unplaced and inverted",
      [] {
          auto* spot = new ImageModSpotSelector();
          setFloat(*spot, 0, 0.6f);
          setFloat(*spot, 1, 30.0f);
          spot->variableAt(4)->choiceData()->selectedIndex = 1;
          return spot;
      } },
    { "gradient",
      [] {
          auto* gradient = new ImageModGradientSelector();
          setFloat(*gradient, 0, 0.1f);
          setFloat(*gradient, 2, 0.3f);
          gradient->variableAt(3)->pixelData()->points = { CurvePoint{ 0.1f, 0.3f }, CurvePoint{ 0.7f, 0.6f } };
          return gradient;
      } },
    { "hue",
      [] {
          auto* hue = new ImageModHueSelector();
          hue->variableAt(0)->multiChoiceData()->selectedIndices = { 0, 5 };
          return hue;
      } },
    { "HSV",
      [] { return static_cast<ImageModSelector*>(ImageModHSVSelector(Curve(), Curve(), Curve()).clone()); } },
    { "luminance",
      [] {
          auto* luminance = new ImageModLuminanceSelector(Curve(GrowString(ImageModLuminanceSelector::kDefaultCurve)));
          luminance->variableAt(1)->choiceData()->selectedIndex = 4; // "Midtones I"
          // Writing the index directly tells the selector nothing, so the change is announced here
          // by hand.
          luminance->variableChanged(1);
          return luminance;
      } },
    { "painted", [] { return paintedMask(0.0f, 0); } },
    { "painted, smoothed and inverted", [] { return paintedMask(0.2f, 1); } },
};

// Colour cells with the hues, greys and tones the colour masks tell apart.
template <typename Image>
Image palettePicture(int channels)
{
    static const int palette[16][3] = {
        { 255, 0, 0 }, { 255, 127, 0 }, { 255, 255, 0 }, { 0, 255, 0 }, { 0, 255, 255 }, { 0, 0, 255 },
        { 255, 0, 255 }, { 128, 128, 128 }, { 30, 30, 30 }, { 240, 240, 240 }, { 200, 60, 90 }, { 90, 200, 60 },
        { 60, 90, 200 }, { 255, 200, 200 }, { 100, 0, 0 }, { 130, 120, 110 },
    };
    Image image(64, 48, channels);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Cells are 8 x 8 pixels and each row of cells starts three colours further on, so all
            // 16 colours appear. Pixel (20, 10) lies in cell (2, 1) and takes entry 2 + 3 = 5, the
            // pure blue.
            const int* c = palette[(x / 8 + y / 8 * 3) % 16];
            auto* p = image.row(y) + static_cast<std::size_t>(x) * channels;
            // Goes through uint8_t for both image types, so the float and the byte picture hold
            // equal values and their weights can be compared exactly.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(c[k]);
            if (channels == 4)
                p[3] = 77;
        }
    return image;
}

// The visible part of a cropped picture at proxy scale.
RenderRegion testRegion()
{
    // The palette picture of 64 x 48 at offset (20, 10) reaches to (84, 58), so it is a real part
    // of the 120 x 90 whole and not the full picture.
    RenderRegion region;
    region.fullWidth = 120;
    region.fullHeight = 90;
    region.cropLeft = 8;
    region.cropRight = 4;
    region.cropTop = 6;
    region.cropBottom = 2;
    region.offsetX = 20;
    region.offsetY = 10;
    region.scale = 1.4f;
    return region;
}

TEST(Masks, RowAndPixelWeightsAgreeInFloatAndBytes)
{
    const FloatImage floats = palettePicture<FloatImage>(3);
    const ByteImage bytes = palettePicture<ByteImage>(3);
    const RenderRegion region = testRegion();
    for (const MaskCase& c : kCases) {
        std::unique_ptr<ImageModSelector> selector(c.make());
        // Weights may be read only after this call. It is repeated for the byte image below, as a
        // selector can prepare itself from the pixels.
        prepareFor(*selector, floats, &region);
        const std::vector<float> fromFloats = rowWeights(*selector, floats);
        EXPECT_EQ(pixelWeights(*selector, floats), fromFloats) << c.name;
        prepareFor(*selector, bytes, &region);
        EXPECT_EQ(rowWeights(*selector, bytes), fromFloats) << c.name;
        EXPECT_EQ(pixelWeights(*selector, bytes), fromFloats) << c.name;
        // A mask that tells the pixels apart, so the comparisons above mean something.
        EXPECT_GE(std::set<float>(fromFloats.begin(), fromFloats.end()).size(), 3u) << c.name;
    }
}

// Renders a mask followed by an exposure through the state, then works out the same picture by
// hand: weights from the selector, turned into one exposure per pixel and applied with the shift
// functions.
template <typename Image>
void expectExposureFollowsTheWeights(const MaskCase& c)
{
    const Image source = palettePicture<Image>(3);
    const RenderRegion region = testRegion();
    std::unique_ptr<ImageModSelector> selector(c.make());
    ImageModExposure exposure(0.5f);
    Image out;
    ProcessedImageState state(false, 64);
    // The cast only satisfies the parameter type, as a render with a separate target leaves the
    // source alone. The selector must come first in the list to mask the exposure.
    state.start({ selector.get(), &exposure }, const_cast<Image*>(&source), &out, 0, &region);

    prepareFor(*selector, source, &region);
    const std::vector<float> weights = rowWeights(*selector, source);
    Image expected = source;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // The weight moves the exposure between 1, which changes nothing, and the full 0.5: a
        // weight of 0.4 gives 0.8. The comparison below is exact, so even a reordering of this
        // formula could fail on rounding.
        const float e = (0.5f - 1.0f) * weights[i] + 1.0f;
        if constexpr (std::is_same_v<Image, FloatImage>)
            exposureShiftFloat(expected, expected.buffer + i * 3, e);
        else
            exposureShiftByte(expected, expected.buffer + i * 3, e);
    }
    // An assert, because the loop below reads both buffers up to the expected size.
    ASSERT_EQ(out.sampleCount(), expected.sampleCount()) << c.name;
    for (std::size_t i = 0; i < expected.sampleCount(); ++i)
        ASSERT_EQ(out.buffer[i], expected.buffer[i]) << c.name << " sample " << i;
}

TEST(Masks, ExposureAfterAMaskFollowsItsWeights)
{
    for (const MaskCase& c : kCases) {
        expectExposureFollowsTheWeights<FloatImage>(c);
        expectExposureFollowsTheWeights<ByteImage>(c);
    }
}

TEST(Masks, BluePreviewWhileSelected)
{
    const FloatImage source = palettePicture<FloatImage>(4);
    const RenderRegion region = testRegion();
    // Counts pixels of full weight over all masks, so that the stricter checks for them can't be
    // skipped unnoticed.
    int fullWeights = 0;
    for (const MaskCase& c : kCases) {
        std::unique_ptr<ImageModSelector> selector(c.make());
        // With nothing but the selected mask in the list, any change in the output comes from the
        // preview.
        selector->selected = true;
        selector->previewColorVariable->choiceData()->selectedIndex = 2; // "Blue"
        FloatImage out;
        ProcessedImageState state(false, 64);
        state.start({ selector.get() }, const_cast<FloatImage*>(&source), &out, 0, &region);
        prepareFor(*selector, source, &region);
        const std::vector<float> weights = rowWeights(*selector, source);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const float* p = out.buffer + i * 4;
            const float* before = source.buffer + i * 4;
            const float w = weights[i];
            const float tint[3] = { 0.0f, 0.0f, 255.0f };
            // A blend towards blue by the weight: at 0.25 a blue sample of 100 becomes 75 + 63.75
            // = 138.75.
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(p[k], (1.0f - w) * before[k] + w * tint[k]) << c.name << " pixel " << i;
            ASSERT_EQ(p[3], 77.0f) << c.name << " pixel " << i;
            if (w == 1.0f) {
                ++fullWeights;
                ASSERT_EQ(p[0], 0.0f);
                ASSERT_EQ(p[1], 0.0f);
                ASSERT_EQ(p[2], 255.0f);
            }
        }
    }
    EXPECT_GT(fullWeights, 0);
}

} // namespace
