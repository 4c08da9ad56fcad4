/*
 * Checks a filter that maps the luminance of a pixel onto a gradient between two colours, mostly
 * by sending single pixels with results worked out by hand through its float and 8-bit kernels.
 * The dark and light constants serve twice: as the ends of the gradient in the pixel tests and as
 * the defaults expected of a clone. Each kernel changes the picture it is given, so a fresh pixel
 * is built for each call.
 */
#include "filters/colour/imagemodsplittone.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace filtertest;

namespace {

const ColorRGBA kDark(0, 24.415525f, 101.20623f, 255);
const ColorRGBA kLight(255, 220.66708f, 107.36842f, 255);

} // namespace

TEST(ImageModSplitTone, SettingsAndClone)
{
    ImageModSplitTone filter(0.4f, ColorRGBA(1, 2, 3, 4), ColorRGBA(5, 6, 7, 8));
    EXPECT_EQ(filter.name, GrowString("Split Tone"));
    EXPECT_EQ(filter.displayTitle, GrowString("Split Tone"));
    EXPECT_EQ(filter.description, GrowString("Create a two-toned image by selecting the lightest and darkest colors."));
    ASSERT_EQ(filter.variables.count, 3);
    EXPECT_EQ(filter.variableAt(0)->name, GrowString("Amount"));
    EXPECT_EQ(filter.floatAt(0), 0.4f);
    EXPECT_TRUE(filter.variableAt(0)->floatData()->useDisplayRange);
    EXPECT_EQ(filter.variableAt(1)->name, GrowString("Dark Color"));
    EXPECT_EQ(filter.colorAt(1).b, 3.0f);
    EXPECT_EQ(filter.variableAt(2)->name, GrowString("Light Color"));
    EXPECT_EQ(filter.colorAt(2).b, 7.0f);
    EXPECT_EQ(filter.animators.count, 3);

    // Version, amount and colours all differ from the defaults by now, so the checks below show
    // that clone() starts afresh and carries none of them over.
    filter.setVersion(3);
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(copy->floatAt(0), 1.0f);
    EXPECT_EQ(copy->colorAt(1).b, kDark.b);
    EXPECT_EQ(copy->colorAt(2).g, kLight.g);
}

// A gradient map of the luminance from the dark colour to the light one, mixed back by
// the amount and the mask; alpha stays.
TEST(ImageModSplitTone, MapsLuminanceOntoTheGradient)
{
    ImageModSplitTone full(1.0f, kDark, kLight);
    FloatImage black = pixel<FloatImage>({0, 0, 0, 50});
    full.processFloat(black, nullptr);
    expectSamples(black, {0, 24.415525f, 101.20623f, 50}, 0.0f, "black");
    FloatImage white = pixel<FloatImage>({255, 255, 255, 50});
    full.processFloat(white, nullptr);
    expectSamples(white, {255, 220.66708f, 107.36842f, 50}, 1e-4f, "white");
    ByteImage blackBytes = pixel<ByteImage>({0, 0, 0, 50});
    full.processByte(blackBytes, nullptr);
    // The byte kernel truncates: 24.4155 is stored as 24 and 101.206 as 101, while the fourth
    // sample keeps its 50.
    expectSamples(blackBytes, {0, 24, 101, 50}, "black bytes");

    ImageModSplitTone half(0.5f, kDark, kLight);
    FloatImage halfBlack = pixel<FloatImage>({0, 0, 0});
    half.processFloat(halfBlack, nullptr);
    expectSamples(halfBlack, {0, 24.415525f * 0.5f, 101.20623f * 0.5f}, 0.0f, "half");
    FlatMask mask(0.5f);
    const FilterRenderContext ctx = masked(&mask);
    FloatImage maskedBlack = pixel<FloatImage>({0, 0, 0});
    full.processFloat(maskedBlack, &ctx);
    // A mask of 0.5 at amount 1 has to give the very samples of amount 0.5 without a mask, so the
    // two factors are interchangeable here and no tolerance is allowed.
    EXPECT_TRUE(identical(maskedBlack, halfBlack));

    // A grey picture of one channel takes the gradient's first channel.
    FloatImage grey = pixel<FloatImage>({255});
    full.processFloat(grey, nullptr);
    expectSamples(grey, {255}, 1e-4f, "grey");

    ImageModSplitTone none(0.0f, kDark, kLight);
    const FloatImage floats = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(none, floats), floats));
}

// Outside 0..255 the float result is not clamped; the 8-bit one saturates.
TEST(ImageModSplitTone, ColoursOutsideTheRangeSaturateBytes)
{
    ImageModSplitTone filter(1.0f, ColorRGBA(300, -40, 0, 255), kLight);
    FloatImage floats = pixel<FloatImage>({0, 0, 0});
    filter.processFloat(floats, nullptr);
    expectSamples(floats, {300, -40, 0}, 0.0f, "float");
    ByteImage bytes = pixel<ByteImage>({0, 0, 0});
    filter.processByte(bytes, nullptr);
    // The same black pixel lands on the dark colour again, but 300 is held to 255 and -40 to 0
    // instead of wrapping round.
    expectSamples(bytes, {255, 0, 0}, "bytes");
}
