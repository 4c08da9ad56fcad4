/*
 * Checks the filter that recolours pixels with a strength read from a curve over brightness,
 * scaled by the amount and the mask weight. Flat curves give every pixel the same strength, so the
 * eight colour methods can be compared with results worked out by hand. Other tests compare whole
 * renders bit by bit, covering zero strength, masks, one-channel pictures and settings of the
 * wrong kind. Float and 8-bit images are mostly run side by side, because the byte path drops
 * fractions and saturates where the float path does not.
 */
#include "filters/colour/imagemodcolorizecurve.h"

#include "filters/engine/imagemodvaranimator.h"
#include "utilities/curve.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace filtertest;

namespace {

// A curve at one height everywhere: strength 2 x amount x (height - 0.5) at every pixel.
Curve flat(const char* height)
{
    // Two points of equal height, written as x y pairs: ".3" becomes "0 .3 1 .3". The height is
    // passed as text so that it goes into the curve string unchanged.
    return Curve(GrowString((std::string("0 ") + height + " 1 " + height).c_str()));
}

ImageModColorizeCurve curveFilter(float amount, const char* height, const ColorRGBA& color, int method)
{
    return ImageModColorizeCurve(amount, flat(height), color, method);
}

} // namespace

TEST(ImageModColorizeCurve, SettingsAndClone)
{
    ImageModColorizeCurve filter(0.7f, flat(".3"), ColorRGBA(10, 20, 30, 40), kColorMethodHue);
    EXPECT_EQ(filter.name, GrowString("Colorize Curve"));
    EXPECT_EQ(filter.displayTitle, GrowString("Coloring Curve"));
    EXPECT_EQ(filter.description, GrowString("Adjust the color of a specified luminance region."));
    EXPECT_EQ(filter.version, 2);
    ASSERT_EQ(filter.variables.count, 4);

    const ImageModVariable* region = filter.variableAt(0);
    EXPECT_EQ(region->name, GrowString("Luminance Region"));
    // Stops the test here if the variable holds no curve, since the next line dereferences the
    // pointer.
    ASSERT_NE(region->curve(), nullptr);
    EXPECT_EQ(*region->curve(), flat(".3"));
    EXPECT_EQ(region->controlStyle, 9);
    EXPECT_EQ(region->shownLabel(), GrowString("Affected Brightness"));
    EXPECT_EQ(filter.colorVariable(), filter.variableAt(1));
    const ColorRGBA c = filter.colorAt(1);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.a, 40);
    EXPECT_EQ(filter.amountVariable(), filter.variableAt(2));
    EXPECT_EQ(filter.variableAt(2)->name, GrowString("Amount"));
    EXPECT_FALSE(filter.variableAt(2)->shownInPanel);
    EXPECT_EQ(filter.floatAt(2), 0.7f);
    EXPECT_EQ(filter.colorMethodVariable(), filter.variableAt(3));
    const ImageModVariableDataChoice* method = filter.variableAt(3)->choiceData();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->selectedIndex, kColorMethodHue);
    const char* const names[] = {"Colorize", "Tint", "Color Filter", "Dye", "Color Balance", "Screen", "Multiply",
                                 "Hue"};
    ASSERT_EQ(method->entryCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(method->shownName(i), GrowString(names[i])) << i;
    // Four variables but three animators: the curve, the colour and the method are animated, the
    // amount is not.
    EXPECT_EQ(filter.animators.count, 3);

    // The clone has the catalogue's settings and this filter's version.
    filter.setVersion(1);
    // This filter holds amount 0.7, the hue method and a flat curve, so the values read from the
    // copy below show that clone() does not carry settings over. A caller who wants the same
    // filter has to call copySettingsFrom() afterwards.
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(*copy->curveAt(0), Curve(GrowString("0 .5 .5 .6 1 .5")));
    EXPECT_EQ(copy->colorAt(1).g, 63.0f);
    EXPECT_EQ(copy->floatAt(2), 1.0f);
    EXPECT_EQ(copy->choiceAt(3), kColorMethodColorize);
    copy->copySettingsFrom(filter);
    EXPECT_TRUE(copy->equals(filter));

    // Fewer variables than the four: no variable by position rather than a wrong one.
    filter.variables.count = 2;
    EXPECT_EQ(filter.amountVariable(), nullptr);
    EXPECT_EQ(filter.colorMethodVariable(), nullptr);
    // The colour sits at position 1, which is still inside a count of 2, so this lookup keeps
    // working while those for positions 2 and 3 return null.
    EXPECT_NE(filter.colorVariable(), nullptr);
    // Puts the count back so that the filter goes out of scope with all four variables counted.
    filter.variables.count = 4;
}

// One pixel through each method at a fixed strength.
TEST(ImageModColorizeCurve, MethodsAtAStrength)
{
    // One row of the table: the settings of a filter, one input pixel of four samples, and the
    // pixel expected from each path. The fourth sample is 77 throughout, to show that alpha is
    // left alone.
    struct Case
    {
        const char* what;
        int method;
        int version;
        ColorRGBA color;
        float amount;
        const char* height; // of the flat curve
        std::initializer_list<float> in;
        std::initializer_list<float> floatOut;
        // Kept apart from floatOut because the byte path drops the fraction instead of rounding:
        // 177.5 becomes 177, 99.6078 becomes 99 and 90.75 becomes 90.
        std::initializer_list<int> byteOut;
    };
    const ColorRGBA red(255, 0, 0, 255);
    // Some rows worked through. "tint above" has strength 2 x 0.5 x 0.5 = 0.5, so red goes halfway
    // from 100 to 255, 177.5, and green halfway to 0, 50. "colorize" adds half of red's deviation
    // from its mean of 85: 100 + 0.5 x 170 = 185 and 100 - 0.5 x 85 = 57.5. "screen" gives blue
    // 255 - 155 x 204 / 255 = 131, and "multiply" gives blue 200 x 127.5 / 255 = 100.
    const Case cases[] = {
        // s = 2 x 1 x (0.25 - 0.5) = -0.5 subtracts the colour itself, not its inverse.
        {"balance below", kColorMethodColorBalance, 2, ColorRGBA(100, 0, 0, 255), 1.0f, ".25", {120, 50, 50, 77},
         {70, 50, 50, 77}, {70, 50, 50, 77}},
        // Below 0.5 the target is the inverse (0, 255, 255).
        {"tint below", kColorMethodTint, 2, red, 1.0f, "0", {120, 50, 200, 77}, {0, 255, 255, 77}, {0, 255, 255, 77}},
        {"tint above", kColorMethodTint, 2, red, 0.5f, "1", {100, 100, 100, 77}, {177.5f, 50, 50, 77},
         {177, 50, 50, 77}},
        {"colorize", kColorMethodColorize, 2, red, 0.5f, "1", {100, 100, 100, 77}, {185, 57.5f, 57.5f, 77},
         {185, 57, 57, 77}},
        {"color filter", kColorMethodColorFilter, 2, ColorRGBA(255, 127, 127, 255), 1.0f, "1", {100, 100, 100, 77},
         {255, 99.6078f, 99.6078f, 77}, {255, 99, 99, 77}},
        {"dye blend", kColorMethodDye, 2, red, 1.0f, "1", {50, 100, 150, 77}, {150, 0, 0, 77}, {150, 0, 0, 77}},
        {"dye colorize", kColorMethodDye, 1, red, 1.0f, "1", {50, 100, 150, 77}, {90.75f, 32.3f, 32.3f, 77},
         {90, 32, 32, 77}},
        {"screen", kColorMethodScreen, 2, ColorRGBA(255, 0, 51, 255), 1.0f, "1", {100, 100, 100, 77},
         {255, 100, 131, 77}, {255, 100, 131, 77}},
        {"multiply", kColorMethodMultiply, 2, ColorRGBA(0, 255, 127.5f, 255), 1.0f, "1", {200, 200, 200, 77},
         {0, 200, 100, 77}, {0, 200, 100, 77}},
        {"hue", kColorMethodHue, 2, ColorRGBA(0, 0, 255, 255), 1.0f, "1", {255, 0, 0, 77}, {0, 0, 255, 77},
         {0, 0, 255, 77}},
        // A grey target has no hue to give.
        {"hue of grey", kColorMethodHue, 2, ColorRGBA(128, 128, 128, 255), 1.0f, "1", {255, 0, 0, 77},
         {255, 0, 0, 77}, {255, 0, 0, 77}},
    };
    for (const Case& c : cases) {
        ImageModColorizeCurve filter = curveFilter(c.amount, c.height, c.color, c.method);
        // The version matters for "Dye": the same pixel, colour and amount give (150, 0, 0) in
        // version 2 but (90.75, 32.3, 32.3) in version 1.
        filter.setVersion(c.version);
        FloatImage floats = pixel<FloatImage>(c.in);
        filter.processFloat(floats, nullptr);
        expectSamples(floats, c.floatOut, 0.01f, c.what);
        ByteImage bytes = pixel<ByteImage>(c.in);
        filter.processByte(bytes, nullptr);
        expectSamples(bytes, c.byteOut, c.what);
    }
}

// Strength 0 (a flat 0.5 curve, or a mask of weight 0) leaves every pixel exactly as it
// was, whatever the method; methods outside the list act as "Colorize".
TEST(ImageModColorizeCurve, NoStrengthChangesNothingAndUnknownMethodsColorize)
{
    FlatMask none(0.0f);
    const FilterRenderContext noneCtx = masked(&none);
    for (int channels : {3, 4}) {
        const FloatImage floats = picture<FloatImage>(channels);
        const ByteImage bytes = picture<ByteImage>(channels);
        for (int method = 0; method < kColorMethodCount; ++method) {
            // Both versions are tried because "Dye" takes a different route in each, and both
            // routes must be exact at strength 0.
            for (int version : {1, 2}) {
                ImageModColorizeCurve neutral = curveFilter(1.0f, ".5", ColorRGBA(200, 30, 90, 255), method);
                neutral.setVersion(version);
                EXPECT_TRUE(identical(rendered(neutral, floats), floats)) << method;
                EXPECT_TRUE(identical(rendered(neutral, bytes), bytes)) << method;
                // This curve gives strengths of both signs: -1 at brightness 0, 1 in the middle
                // and 2 x (0.2 - 0.5) = -0.6 at full brightness.
                ImageModColorizeCurve strong(1.0f, Curve(GrowString("0 0 .5 1 1 .2")), ColorRGBA(200, 30, 90, 255),
                                             method);
                strong.setVersion(version);
                EXPECT_TRUE(identical(rendered(strong, floats, &noneCtx), floats)) << method;
                EXPECT_TRUE(identical(rendered(strong, bytes, &noneCtx), bytes)) << method;
                // The same filter without the mask must alter the picture. Otherwise the two
                // checks above would also pass for a filter that does nothing.
                EXPECT_FALSE(identical(rendered(strong, bytes), bytes)) << method;
            }
        }
        ImageModColorizeCurve colorize(1.0f, Curve(GrowString("0 0 .5 1 1 .2")), ColorRGBA(200, 30, 90, 255),
                                       kColorMethodColorize);
        // 8 is the first index past the eight entries, and -1 lies just before them.
        for (int method : {8, -1, 1000}) {
            ImageModColorizeCurve other(1.0f, Curve(GrowString("0 0 .5 1 1 .2")), ColorRGBA(200, 30, 90, 255), method);
            EXPECT_TRUE(identical(rendered(other, floats), rendered(colorize, floats))) << method;
            EXPECT_TRUE(identical(rendered(other, bytes), rendered(colorize, bytes))) << method;
        }
    }
    // Amount 0 returns before anything else.
    ImageModColorizeCurve zero = curveFilter(0.0f, "1", ColorRGBA(255, 0, 0, 255), kColorMethodTint);
    const FloatImage floats = picture<FloatImage>(3);
    EXPECT_TRUE(identical(rendered(zero, floats), floats));
}

// Each pixel of a masked render equals that pixel alone behind its own weight.
TEST(ImageModColorizeCurve, MaskScalesEachPixelsStrength)
{
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    for (int method : {kColorMethodColorize, kColorMethodTint, kColorMethodColorFilter, kColorMethodHue}) {
        // The colour and curve are strong enough that a weight taken from the wrong pixel changes
        // the result.
        ImageModColorizeCurve filter(1.0f, Curve(GrowString("0 0 .5 1 1 .2")), ColorRGBA(200, 30, 90, 255), method);
        const FloatImage floats = picture<FloatImage>(4, 17, 9);
        const ByteImage bytes = picture<ByteImage>(3, 17, 9);
        const FloatImage floatsOut = rendered(filter, floats, &ctx);
        const ByteImage bytesOut = rendered(filter, bytes, &ctx);
        // Makes sure the grid has an effect at all, because a render that ignored the mask is what
        // the comparison below must be able to tell apart.
        EXPECT_FALSE(identical(floatsOut, rendered(filter, floats))) << method;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) {
                // A flat mask with the grid's weight at (x, y) gives the lone pixel the strength
                // it had inside the picture, although it now sits at (0, 0) of a 1 x 1 image.
                FlatMask own(GridMask::at(x, y));
                const FilterRenderContext ownCtx = masked(&own);
                FloatImage one(1, 1, 4);
                std::memcpy(one.buffer, floats.row(y) + x * 4, 4 * sizeof(float));
                filter.processFloat(one, &ownCtx);
                // Compares the bits of all four floats with no tolerance, so a pixel's result may
                // not depend on its neighbours or on its place in the row.
                EXPECT_EQ(std::memcmp(one.buffer, floatsOut.row(y) + x * 4, 4 * sizeof(float)), 0)
                    << method << " at " << x << "," << y;
                ByteImage oneByte(1, 1, 3);
                // The byte picture has three channels, so pixels lie 3 bytes apart here and 4
                // floats apart above.
                std::memcpy(oneByte.buffer, bytes.row(y) + x * 3, 3);
                filter.processByte(oneByte, &ownCtx);
                EXPECT_EQ(std::memcmp(oneByte.buffer, bytesOut.row(y) + x * 3, 3), 0)
                    << method << " at " << x << "," << y;
            }
    }
}

// A grey picture of one channel: every method writes that channel alone, as it would
// write the red channel of the same grey in colour.
TEST(ImageModColorizeCurve, OneChannelPicturesWriteOnlyTheirChannel)
{
    const float levels[5] = {0, 40, 128, 201, 255};
    for (int method = 0; method < kColorMethodCount; ++method) {
        // Height 1 makes the strength equal to the amount, 0.8. The three colour channels differ,
        // so writing the result of green or blue into the grey channel would be noticed.
        ImageModColorizeCurve filter = curveFilter(0.8f, "1", ColorRGBA(90, 200, 30, 255), method);
        FloatImage grey(5, 1, 1);
        FloatImage colour(5, 1, 3);
        ByteImage greyBytes(5, 1, 1);
        for (int x = 0; x < 5; ++x) {
            grey.buffer[x] = levels[x];
            // The levels are whole numbers from 0 to 255, so the cast loses nothing and both paths
            // see the same greys.
            greyBytes.buffer[x] = static_cast<uint8_t>(levels[x]);
            for (int k = 0; k < 3; ++k)
                colour.buffer[x * 3 + k] = levels[x];
        }
        ByteImage colourBytes;
        // Has to come before the renders, which overwrite colour in place.
        colourBytes.assignFromFloat(colour);
        filter.processFloat(grey, nullptr);
        filter.processFloat(colour, nullptr);
        filter.processByte(greyBytes, nullptr);
        filter.processByte(colourBytes, nullptr);
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(grey.buffer[x], colour.buffer[x * 3]) << method << " at " << x;
            EXPECT_EQ(greyBytes.buffer[x], colourBytes.buffer[x * 3]) << method << " at " << x;
        }
    }
}

// A constructor may pass an Amount above 1, which no clamp limits: the float result
// leaves 0..255 and the 8-bit one saturates.
TEST(ImageModColorizeCurve, TintBeyondFullStrengthSaturatesBytes)
{
    ImageModColorizeCurve filter = curveFilter(2.0f, "1", ColorRGBA(255, 0, 0, 255), kColorMethodTint);
    FloatImage floats = pixel<FloatImage>({100, 100, 100});
    filter.processFloat(floats, nullptr);
    // The strength is 2 x 2 x (1 - 0.5) = 2, so each channel moves twice the distance to its
    // target: 100 + 2 x 155 = 410 for red and 100 - 2 x 100 = -100 for the others.
    expectSamples(floats, {410, -100, -100}, 0.0f, "float");
    ByteImage bytes = pixel<ByteImage>({100, 100, 100});
    filter.processByte(bytes, nullptr);
    expectSamples(bytes, {255, 0, 0}, "bytes");
}

// Settings of another kind (from a damaged document) leave the picture alone.
TEST(ImageModColorizeCurve, SettingsOfAnotherKindChangeNothing)
{
    const FloatImage floats = picture<FloatImage>(3);
    for (int index : {0, 1}) {
        ImageModColorizeCurve filter = curveFilter(1.0f, "1", ColorRGBA(255, 0, 0, 255), kColorMethodTint);
        // Turns the curve (0) or the colour (1) into a plain number. Neither has a usable
        // fallback, so the filter must skip the picture instead of reading the wrong kind of data.
        filter.variableAt(index)->setFloat(1.0f, 0.0f, 1.0f, true, true);
        EXPECT_TRUE(identical(rendered(filter, floats), floats)) << index;
    }
    // A method that is no Choice reads as "Colorize".
    ImageModColorizeCurve odd = curveFilter(1.0f, "1", ColorRGBA(255, 0, 0, 255), kColorMethodTint);
    odd.variableAt(3)->setFloat(1.0f, 0.0f, 1.0f, true, true);
    ImageModColorizeCurve colorize = curveFilter(1.0f, "1", ColorRGBA(255, 0, 0, 255), kColorMethodColorize);
    // The method, unlike the curve and the colour, has a fallback, so the picture is still
    // rendered.
    EXPECT_TRUE(identical(rendered(odd, floats), rendered(colorize, floats)));
}

// The animators drive the curve's points, the colour round the hue circle and the
// method through all eight entries.
TEST(ImageModColorizeCurve, AnimatorsDriveCurveColourAndMethod)
{
    ImageModColorizeCurve filter(1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")), ColorRGBA(127, 63, 0, 255), 0);
    const auto* method = dynamic_cast<const ImageModVarAnimatorFloat*>(filter.animators[2]);
    ASSERT_NE(method, nullptr);
    // 8 x 1.81 s is 14.48 s, and the part of a frame left over at the end is dropped.
    EXPECT_EQ(method->cycleFrames, 289); // 8 x 1.81 s
    filter.animateToFrame(0);
    EXPECT_EQ(filter.choiceAt(3), 0);
    // The point started at 0.5, so 0.25 shows that the animator has written to the curve itself.
    EXPECT_EQ(filter.curveAt(0)->points[0].y, 0.25f);
    EXPECT_EQ(filter.colorAt(1).r, 191.25f); // hue 0 at value 0.75
    // Frame 288 is the last of the 289 counted from 0, and must reach the last entry without
    // running past it.
    filter.animateToFrame(288);
    EXPECT_EQ(filter.choiceAt(3), 7);
}
