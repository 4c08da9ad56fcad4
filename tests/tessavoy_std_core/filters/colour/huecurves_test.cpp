/*
 * Checks the three filters that change pixels according to their hue through a closed curve: one
 * turns the hue, one scales the saturation, one changes the brightness. Most pixel tests use a
 * curve that is flat at one height, which gives each hue the same setting and makes the result
 * easy to work out; height .5 is the middle line, where nothing changes. The filters carry a
 * version that selects the formula, so the cases name it and the helpers set it after
 * construction. Other tests cover masks, clones, animators and a document written by hand.
 */
#include "filters/colour/imagemodhuebrightness.h"
#include "filters/colour/imagemodhueshift.h"
#include "filters/colour/imagemodsaturationcurve.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filtercatalogue.h"
#include "filters/engine/imagemodvaranimator.h"
#include "utilities/curve.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using namespace filtertest;

namespace {

// Pairs of x and y, five points on the middle line, so a filter with this curve changes nothing.
const char* const kFlat = "0 .5 .25 .5 .5 .5 .75 .5 1 .5";

// The curve at y everywhere.
Curve flatAt(float y)
{
    // Writes five points at x 0, .25, .5, .75 and 1. For y = .75 the text begins "0.000000
    // 0.750000 0.250000 0.750000".
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += std::to_string(i * 0.25) + " " + std::to_string(y) + " ";
    return Curve(GrowString(text.c_str()));
}

// Makes a filter whose curve treats each hue alike. The version is set after construction, because
// the constructor puts in its own.
template <typename Filter>
std::unique_ptr<Filter> hueFilter(float y, int version)
{
    auto filter = std::make_unique<Filter>(flatAt(y));
    filter->setVersion(version);
    return filter;
}

// Colours of every hue, greys, black and white; alpha 77 where there is a fourth sample.
template <typename Image>
Image huePicture(int channels)
{
    // 16 by 9 pixels, so a mask over the left half splits each row evenly into 8 and 8. The fixed
    // alpha of 77 makes a change to the fourth sample easy to spot.
    Image image = picture<Image>(channels, 16, 9);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (channels == 4)
                image.row(y)[x * 4 + 3] = 77;
    return image;
}

// One pixel, as floats and as bytes, through a filter with the curve flat at `curve`.
struct PixelCase
{
    // The number of values in the input sets the number of channels, so the cases with four values
    // also check that alpha is kept.
    const char* what;
    float curve;
    int version;
    std::initializer_list<float> in;
    std::initializer_list<float> floatOut;
    std::initializer_list<int> byteOut;
};

// Builds a new filter for each case, so no version or curve carries over. Floats may differ by
// 0.01, as the expected values are rounded to two decimals; bytes go through the overload without
// a tolerance.
template <typename Filter>
void expectPixels(std::initializer_list<PixelCase> cases)
{
    for (const PixelCase& c : cases) {
        auto filter = hueFilter<Filter>(c.curve, c.version);
        expectSamples(rendered(*filter, pixel<FloatImage>(c.in)), c.floatOut, 0.01f, c.what);
        expectSamples(rendered(*filter, pixel<ByteImage>(c.in)), c.byteOut, c.what);
    }
}

} // namespace

TEST(HueCurveFilters, SettingsAnimatorsAndClones)
{
    struct Case
    {
        std::unique_ptr<ImageMod> filter;
        const char* id;
        const char* title;
        int version;
        const char* description;
        // All three filters get the same five-point curve, yet Hue Brightness is expected to hold
        // six of these.
        int curvePoints; // keyframe texts of the curve animator
        int floatAnimators;
    };
    const Curve flat{GrowString(kFlat)};
    Case cases[] = {
        {std::make_unique<ImageModHueShift>(flat), "Hue Shift", "Hue Shift", 2,
         "Shift selected hues using a curve editor.", 5, 2},
        {std::make_unique<ImageModSaturationCurve>(flat), "Saturation Curve", "Hue Saturation", 3,
         "Adjust the saturation of selected hues using a curve editor.", 5, 1},
        {std::make_unique<ImageModHueBrightness>(flat), "Hue Brightness", "Hue Exposure", 3,
         "Adjust the brightness of selected hues using a curve editor.", 6, 2},
    };
    // Taken by reference, since a case owns its filter through a unique_ptr and cannot be copied.
    for (Case& c : cases) {
        ImageMod& filter = *c.filter;
        EXPECT_EQ(filter.name, GrowString(c.id));
        EXPECT_EQ(filter.title(), GrowString(c.title)) << c.id;
        EXPECT_EQ(filter.version, c.version) << c.id;
        EXPECT_EQ(filter.description, GrowString(c.description)) << c.id;
        ASSERT_EQ(filter.variables.count, 2) << c.id;
        const ImageModVariableDataFloat* amount = filter.variableAt(0)->floatData();
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->value, 1.0f);
        EXPECT_EQ(amount->maximum, 1.0f);
        // The amount is stored as 0 to 1 and shown as up to 100, that is, as a percentage.
        EXPECT_TRUE(amount->useDisplayRange);
        EXPECT_EQ(amount->displayMaximum, 100.0f);
        const ImageModVariable* region = filter.variableAt(1);
        EXPECT_EQ(region->name, GrowString("Hue Region"));
        EXPECT_EQ(region->controlStyle, 11) << c.id;
        ASSERT_NE(region->curve(), nullptr);
        // The curve text does not ask for a closed curve; the filter's constructor sets this, so
        // that hue 360 meets hue 0.
        EXPECT_TRUE(region->curve()->cyclic) << c.id;
        EXPECT_EQ(region->curve()->hueOffset, 180.0f);

        // The curve's points first, one second (20 frames) each; then the Floats.
        ASSERT_EQ(filter.animators.count, 1 + c.floatAnimators) << c.id;
        const auto* points = dynamic_cast<const ImageModVarAnimatorCurve*>(filter.animators[0]);
        ASSERT_NE(points, nullptr) << c.id;
        EXPECT_EQ(points->pointKeys.count, c.curvePoints) << c.id;
        for (int frames : points->pointCycleFrames)
            EXPECT_EQ(frames, 20) << c.id;
        // The hue offset animator is the last one. With two Float animators it is at position 2,
        // after the one for the amount; with one it is at position 1, right behind the curve's.
        const auto* offset = dynamic_cast<const ImageModVarAnimatorFloat*>(filter.animators[c.floatAnimators]);
        ASSERT_NE(offset, nullptr);
        EXPECT_EQ(offset->variable, region) << c.id;
        EXPECT_EQ(offset->cycleFrames, 59) << c.id;
        if (c.floatAnimators == 2) {
            const auto* a = dynamic_cast<const ImageModVarAnimatorFloat*>(filter.animators[1]);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->variable, filter.variableAt(0));
            EXPECT_EQ(a->cycleFrames, 88) << c.id;
        }

        // Version 1 differs from the starting version of all three filters, so the clone has to
        // copy it rather than take the constructor's.
        filter.setVersion(1);
        std::unique_ptr<ImageMod> copy(filter.clone());
        EXPECT_EQ(copy->version, 1) << c.id;
        copy->setVersion(c.version);
        // The second clone is brought to the same version before the comparison, so a difference
        // could come only from the settings.
        std::unique_ptr<ImageMod> fresh(c.filter->clone());
        fresh->setVersion(c.version);
        EXPECT_TRUE(copy->equals(*fresh)) << c.id;
    }

    // The hue offset animator turns the curve a full turn every 59 frames.
    ImageModHueShift shift(flat);
    // Of 59 frames counted from 0, frame 29 is the middle one: 29 / 58 of 360 degrees is 180.
    // Dividing by 59 instead would give about 176.9 and miss the tolerance.
    shift.animateToFrame(29);
    EXPECT_NEAR(shift.curveAt(1)->hueOffset, 180.0f, 0.01f);

    // The constructor's curve is made periodic: its two ends meet.
    ImageModHueShift open(Curve(GrowString("0 0 .5 1 1 .4")));
    const Curve& periodic = *open.curveAt(1);
    // Compares the first and last entries of the lookup table, which rendering depends on. As
    // written, the ends were at 0 and .4.
    EXPECT_EQ(periodic.table[0], periodic.table[kCurveTableSize - 1]);
}

// The title changes between versions 2 and 3. It has to follow each setVersion call on the same
// object, and a clone must show it without a further call.
TEST(HueCurveFilters, HueBrightnessTitleFollowsTheVersion)
{
    ImageModHueBrightness filter{Curve(GrowString(kFlat))};
    const struct
    {
        int version;
        const char* title;
    } cases[] = {{1, "Hue Brightness"}, {2, "Hue Brightness"}, {3, "Hue Exposure"}, {4, "Hue Exposure"}};
    for (const auto& c : cases) {
        filter.setVersion(c.version);
        EXPECT_EQ(filter.title(), GrowString(c.title)) << c.version;
        std::unique_ptr<ImageMod> copy(filter.clone());
        EXPECT_EQ(copy->title(), GrowString(c.title)) << c.version;
    }
}

// Settings that change nothing return before any row: the pixels stay bit for bit.
TEST(HueCurveFilters, FlatCurveOrAmountZeroLeavesPixels)
{
    const FloatImage floats = huePicture<FloatImage>(4);
    const ByteImage bytes = huePicture<ByteImage>(3);
    // A mask of uneven weights, to show that blending does not disturb the samples either when
    // there is nothing to change.
    GridMask mask;
    const FilterRenderContext ctx = masked(&mask);
    std::unique_ptr<ImageMod> filters[] = {
        hueFilter<ImageModHueShift>(0.5f, 2),        hueFilter<ImageModHueShift>(0.5f, 1),
        hueFilter<ImageModSaturationCurve>(0.5f, 3), hueFilter<ImageModHueBrightness>(0.5f, 2),
        hueFilter<ImageModHueBrightness>(1.0f, 3),   hueFilter<ImageModHueShift>(0.0f, 1),
    };
    for (std::unique_ptr<ImageMod>& filter : filters) {
        // Two of the filters have a curve away from the middle line, at 1 and at 0; those get
        // amount 0 instead. One point is enough to tell, because the curves are flat.
        if (filter->curveAt(1)->points[0].y != 0.5f)
            filter->variableAt(0)->ensureFloat()->value = 0.0f;
        const char* id = filter->name.c_str();
        EXPECT_TRUE(identical(rendered(*filter, floats), floats)) << id;
        EXPECT_TRUE(identical(rendered(*filter, floats, &ctx), floats)) << id;
        EXPECT_TRUE(identical(rendered(*filter, bytes), bytes)) << id;
    }
}

TEST(ImageModHueShift, TurnsHuesByTheCurve)
{
    // Version 1 turns by the distance from the middle line, with 180 degrees at the top. Version 2
    // squares that distance: at .75 it is half the way up, .5 * .5 * 180 = 45 degrees. Red turned
    // by 45 has green at 45 / 60 * 255 = 191.25, and turned back by 45 it has the same amount of
    // blue. Bytes drop the fraction.
    expectPixels<ImageModHueShift>({
        // The six-sector conversion lands a hair short of 255 at sectors 3 and 5, which
        // the 8-bit store truncates.
        {"version 1, top: half a turn", 1.0f, 1, {255, 0, 0, 9}, {0, 255, 255, 9}, {0, 254, 255, 9}},
        {"version 1, bottom: half a turn back", 0.0f, 1, {0, 255, 0}, {255, 0, 255}, {255, 0, 254}},
        {"version 2, .75: a quarter squared, 45 degrees", 0.75f, 2, {255, 0, 0}, {255, 191.25f, 0}, {255, 191, 0}},
        {"version 2, .25: 45 degrees back", 0.25f, 2, {255, 0, 0}, {255, 0, 191.25f}, {255, 0, 191}},
        {"grey stays", 1.0f, 1, {90, 90, 90, 4}, {90, 90, 90, 4}, {90, 90, 90, 4}},
    });
    // Amount scales the turn: half of version 1's 180 degrees turns red to 90, green.
    auto half = hueFilter<ImageModHueShift>(1.0f, 1);
    half->variableAt(0)->ensureFloat()->value = 0.5f;
    // Hue 90 lies midway between yellow at 60 and green at 120, so green is full and red is at
    // half, 127.5.
    expectSamples(rendered(*half, pixel<FloatImage>({255, 0, 0})), {127.5f, 255, 0}, 0.001f, "half");
    expectSamples(rendered(*hueFilter<ImageModHueShift>(1.0f, 1), pixel<FloatImage>({255, 0, 0})), {0, 255, 255},
                  0.001f, "exact");
}

// A mask of weight 0 keeps the pixel exactly; 1 gives the unmasked result.
TEST(HueCurveFilters, MaskWeightZeroKeepsThePixel)
{
    // Hue Brightness appears in three versions, as each has its own formula and so its own blend
    // with the mask.
    std::unique_ptr<ImageMod> filters[] = {
        hueFilter<ImageModHueShift>(0.8f, 2),        hueFilter<ImageModSaturationCurve>(0.9f, 3),
        hueFilter<ImageModHueBrightness>(0.8f, 3),   hueFilter<ImageModHueBrightness>(0.8f, 2),
        hueFilter<ImageModHueBrightness>(0.8f, 1),
    };
    LeftHalfMask mask;
    const FilterRenderContext ctx = masked(&mask);
    const FloatImage floats = huePicture<FloatImage>(4);
    const ByteImage bytes = huePicture<ByteImage>(3);
    for (std::unique_ptr<ImageMod>& filter : filters) {
        // The version is part of the label because three of the filters share a name.
        const std::string id = std::string(filter->name.c_str()) + " " + std::to_string(filter->version);
        const FloatImage all = rendered(*filter, floats);
        const FloatImage half = rendered(*filter, floats, &ctx);
        const ByteImage allBytes = rendered(*filter, bytes);
        const ByteImage halfBytes = rendered(*filter, bytes, &ctx);
        // Makes sure that the filter does something; otherwise both halves would match whatever
        // the mask did.
        EXPECT_FALSE(identical(all, floats)) << id;
        for (int y = 0; y < floats.height; ++y) {
            for (int x = 0; x < floats.width; ++x) {
                // Columns 0 to 7 must equal the unmasked result and columns 8 to 15 the input,
                // sample for sample and without tolerance.
                const FloatImage& expected = x < floats.width / 2 ? all : floats;
                const ByteImage& expectedBytes = x < floats.width / 2 ? allBytes : bytes;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(half.row(y)[x * 4 + k], expected.row(y)[x * 4 + k]) << id << " at " << x << ", " << y;
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(halfBytes.row(y)[x * 3 + k], expectedBytes.row(y)[x * 3 + k]) << id << " at " << x;
            }
        }
    }
}

TEST(ImageModSaturationCurve, ScalesSaturationByVersion)
{
    // Red at the bottom gives 255 * 0.299, about 76.25, as luminance in version 1, and 255 times
    // the root of 0.299, about 139.44, in versions 2 and 3. At the top the strongest channel
    // clamps to 255 and the two others to 0, although they started at different levels. A grey has
    // no saturation to scale.
    expectPixels<ImageModSaturationCurve>({
        // At the bottom the pixel turns grey: the root of the weighted squares, or the luminance.
        {"version 3, bottom", 0.0f, 3, {255, 0, 0, 6}, {139.44f, 139.44f, 139.44f, 6}, {139, 139, 139, 6}},
        {"version 2, bottom", 0.0f, 2, {255, 0, 0}, {139.44f, 139.44f, 139.44f}, {139, 139, 139}},
        {"version 1, bottom", 0.0f, 1, {255, 0, 0}, {76.25f, 76.25f, 76.25f}, {76, 76, 76}},
        // At the top colours jump to the clamped extremes.
        {"version 3, top", 1.0f, 3, {200, 100, 120}, {255, 0, 0}, {255, 0, 0}},
        {"version 1, top", 1.0f, 1, {200, 100, 120}, {255, 0, 0}, {255, 0, 0}},
        {"grey stays", 0.0f, 3, {70, 70, 70}, {70, 70, 70}, {70, 70, 70}},
    });
    // Version 3's curve is gentler near the middle line: at .75 it saturates less than version 1.
    const FloatImage colour = pixel<FloatImage>({200, 100, 100});
    // Sample 0 is red, the strongest channel, which moves up from 200 as the saturation grows. It
    // therefore serves as the measure for both versions.
    const float gentle = rendered(*hueFilter<ImageModSaturationCurve>(0.75f, 3), colour).buffer[0];
    const float linear = rendered(*hueFilter<ImageModSaturationCurve>(0.75f, 1), colour).buffer[0];
    EXPECT_GT(gentle, 200.0f);
    // The strict comparison also needs a curve height at which the two results do not both clamp
    // to 255.
    EXPECT_LT(gentle, linear);
}

// Above the middle line every version brightens, below it darkens; greys stay.
TEST(ImageModHueBrightness, BrightensAboveTheMiddleLine)
{
    for (int version = 1; version <= 3; ++version) {
        // Equal steps below and above the middle line, one for darkening and one for brightening.
        for (float curve : {0.25f, 0.75f}) {
            auto filter = hueFilter<ImageModHueBrightness>(curve, version);
            const FloatImage out = rendered(*filter, pixel<FloatImage>({200, 100, 100, 5}));
            // Luminance is taken over the three colour channels, leaving out the alpha of 5, which
            // has its own check below.
            const float before = pixelLuminance(pixel<FloatImage>({200, 100, 100}).buffer, 3);
            const float after = pixelLuminance(out.buffer, 3);
            // The margin of one level keeps a mere rounding difference from passing as a change in
            // brightness.
            if (curve > 0.5f)
                EXPECT_GT(after, before + 1.0f) << version;
            else
                EXPECT_LT(after, before - 1.0f) << version;
            EXPECT_EQ(out.buffer[3], 5.0f);
            const FloatImage grey = pixel<FloatImage>({90, 90, 90});
            expectSamples(rendered(*filter, grey), {90, 90, 90}, 0.001f, "grey");
            expectSamples(rendered(*filter, pixel<ByteImage>({90, 90, 90})), {90, 90, 90}, "grey bytes");
        }
    }
    // Version 2 does not touch a pixel whose hue reads the middle line exactly: red
    // reads x = .5, where this curve holds .5.
    ImageModHueBrightness lightness(Curve(GrowString("0 .5 .2 .5 .35 .5 .5 .5 .65 .5 .8 .5 .9 1 1 .5")));
    lightness.setVersion(2);
    // Uneven sample values, because a conversion to another colour model and back could alter
    // their last bits, which the exact comparison would show.
    const FloatImage red = pixel<FloatImage>({251.3f, 0.7f, 0.2f});
    // The rest of the test depends on this exact reading, so it stops here if the lookup gives
    // something else.
    ASSERT_EQ(lightness.curveAt(1)->lookup(0.5f), 0.5f);
    const FloatImage kept = rendered(lightness, red);
    EXPECT_TRUE(identical(kept, red));
}

// A document's version 4 keeps the title "Hue Exposure" and adds to the channels.
TEST(ImageModHueBrightness, VersionFourFromADocumentAdds)
{
    testsupport::TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const std::string path = temp.file("hue.tlf");
    {
        // The inner block closes the stream, so the whole text is in the file before it is read.
        std::ofstream out(path);
        // Two filters of one kind at different versions. The first has its curve at 1 everywhere
        // and full amount; the second gives no settings and so relies on what the reader starts
        // from.
        out << "<filter version=\"4\">\n"
               "  <mod name=\"Hue Brightness\" version=\"4\" enabled=\"1\">\n"
               "    <var name=\"Amount\" type=\"float\">1.000000</var>\n"
               "    <var name=\"Hue Region\" type=\"curve\" hueOffset=\"180.000000\">0.000000 1.000000 1.000000 "
               "1.000000 </var>\n"
               "  </mod>\n"
               "  <mod name=\"Hue Brightness\" version=\"2\" enabled=\"1\">\n"
               "  </mod>\n"
               "</filter>\n";
    }
    FilterRegistry registry;
    fillFilterRegistry(registry);
    int status = -1;
    GrowArray<ImageMod*> read = readFilterDocument(path.c_str(), registry.prototypes(), &status);
    // Both positions are used next, so any other number of filters has to stop the test.
    ASSERT_EQ(read.count, 2);
    std::unique_ptr<ImageMod> added(read[0]);
    std::unique_ptr<ImageMod> older(read[1]);
    EXPECT_EQ(status, kDocumentRead);
    EXPECT_EQ(added->version, 4);
    EXPECT_EQ(added->title(), GrowString("Hue Exposure"));
    // The document says nothing about closing the curve, so the filter read from it must have this
    // from elsewhere.
    EXPECT_TRUE(added->curveAt(1)->cyclic);
    // The same amount, 55, is added to each channel: 200 becomes 255 and 100 becomes 155, so the
    // differences between the channels stay as they were.
    expectSamples(rendered(*added, pixel<FloatImage>({200, 100, 100})), {255, 155, 155}, 0.01f, "float");
    // 54.99999 in single precision: the 8-bit sums truncate a level lower.
    expectSamples(rendered(*added, pixel<ByteImage>({200, 100, 100})), {254, 154, 154}, "bytes");
    // The document as a whole is marked version 4, but the title follows the filter's own version
    // 2.
    EXPECT_EQ(older->title(), GrowString("Hue Brightness"));
}
