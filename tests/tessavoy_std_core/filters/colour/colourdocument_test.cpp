/*
 * Sends the colour filters through a filter document and back, and checks that what returns equals
 * what was written, in settings, version, title and rendered pixels. Two builders make the filters
 * with settings away from their defaults, the second adding to the list of the first, so that a
 * setting lost on the way shows up in the comparison. The first builder's list also serves the
 * test that pictures of one or two channels pass through unchanged. Sources and read copies are
 * paired by position, so the document has to keep the order.
 */
#include "filters/colour/imagemodchannelmixer.h"
#include "filters/colour/imagemodchannelmixergreyscale.h"
#include "filters/colour/imagemodcolorbalance.h"
#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorize.h"
#include "filters/colour/imagemodcolorizecurve.h"
#include "filters/colour/imagemodcolorizenocurve.h"
#include "filters/colour/imagemodcolortemperature.h"
#include "filters/colour/imagemodcolorwheels.h"
#include "filters/colour/imagemoddye.h"
#include "filters/colour/imagemodfilteredbw.h"
#include "filters/colour/imagemodhuebrightness.h"
#include "filters/colour/imagemodhueshift.h"
#include "filters/colour/imagemodrgbswap.h"
#include "filters/colour/imagemodsaturationcurve.h"
#include "filters/colour/imagemodselectivecolor.h"
#include "filters/colour/imagemodsplittone.h"
#include "filters/colour/imagemodtint.h"
#include "filters/colour/imagemodwhitebalance.h"
#include "filters/colour/imagemodwhitepoint.h"
#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "utilities/curve.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace filtertest;

namespace {

// Writes the value without calling variableChanged. That is enough for a setting that the filter
// reads directly; where one variable feeds another, as with the mixer's sliders, the caller has to
// send the notification itself.
void setFloat(ImageMod& filter, int index, float value)
{
    filter.variableAt(index)->ensureFloat()->value = value;
}

// Passes alpha along with the colour, so a test can vary all four components.
void setColor(ImageMod& filter, int index, const ColorRGBA& c)
{
    filter.variableAt(index)->setColor(c.r, c.g, c.b, c.a);
}

// The hue curve, white point, mixer and filtered black and white filters with settings
// that change pixels; Hue Brightness at version 2.
std::vector<std::unique_ptr<ImageMod>> changedHueAndMixerFilters()
{
    std::vector<std::unique_ptr<ImageMod>> filters;
    const Curve bent(GrowString("0 .3 .3 .9 .6 .2 1 .3")); // ends alike: periodic as written
    auto shift = std::make_unique<ImageModHueShift>(bent);
    setFloat(*shift, 0, 0.7f);
    // An offset other than the usual 180 has to come from the document, since a fresh filter would
    // not supply it.
    shift->variableAt(1)->curve()->hueOffset = 95.0f;
    filters.push_back(std::move(shift));
    auto brightness = std::make_unique<ImageModHueBrightness>(bent);
    // A new Hue Brightness has version 3, so version 2 survives only if the document stores it.
    brightness->setVersion(2);
    filters.push_back(std::move(brightness));
    filters.push_back(std::make_unique<ImageModSaturationCurve>(bent));
    filters.push_back(std::make_unique<ImageModWhitePoint>(ColorRGBA(210, 160, 120, 255)));
    filters.push_back(std::make_unique<ImageModWhiteBalance>(ColorRGBA(40, 90, 255, 255)));
    auto selective = std::make_unique<ImageModSelectiveColor>(ColorRGBA(40, 200, 90, 255));
    setFloat(*selective, 1, 60.0f);
    setFloat(*selective, 2, 1.6f);
    filters.push_back(std::move(selective));
    auto mixer = std::make_unique<ImageModChannelMixer>();
    // The row must be chosen before the sliders move: the loop below then stores 20, 30 and 50 in
    // the blue row. With the selection left at its default the same calls would overwrite the red
    // row.
    mixer->variableAt(mixer->outputChannelPosition)->choiceData()->selectedIndex = 2;
    const float blueRow[3] = {20, 30, 50};
    for (int k = 0; k < 3; ++k) {
        setFloat(*mixer, mixer->sliderPositions[k], blueRow[k]);
        mixer->variableChanged(mixer->sliderPositions[k]);
    }
    // Sets GreenR, a weight of the row that is not selected. The sliders go on showing the blue
    // row, so no notification is needed.
    setFloat(*mixer, mixer->weightPositions[0][1], 25.0f);
    filters.push_back(std::move(mixer));
    filters.push_back(std::make_unique<ImageModChannelMixerGreyscale>(50, 20, 40));
    auto filtered = std::make_unique<ImageModFilteredBW>();
    setFloat(*filtered, 0, 60.0f);
    setFloat(*filtered, 1, 75.0f);
    filters.push_back(std::move(filtered));
    return filters;
}

// Every filter of the colour group with settings that change pixels; Temperature at
// version 2, Dye and Coloring Curve at 1.
std::vector<std::unique_ptr<ImageMod>> changedFilters()
{
    std::vector<std::unique_ptr<ImageMod>> filters = changedHueAndMixerFilters();

    auto coloring = std::make_unique<ImageModColorizeNoCurve>(ColorRGBA(127, 63, 0, 255));
    // Colours and curves given to a constructor are replaced afterwards in this and the next
    // filter, so the document must hold the current settings and not the ones the filter was made
    // with.
    setColor(*coloring, 0, ColorRGBA(20, 200, 90, 255));
    setFloat(*coloring, 1, 0.8f);
    coloring->variableAt(2)->choiceData()->selectedIndex = kColorMethodScreen;
    filters.push_back(std::move(coloring));

    auto curve = std::make_unique<ImageModColorizeCurve>(1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")),
                                                         ColorRGBA(127, 63, 0, 255), kColorMethodColorize);
    curve->variableAt(0)->setCurve(Curve(GrowString("0 .1 .4 .9 1 .3")));
    setColor(*curve, 1, ColorRGBA(230, 10, 160, 255));
    setFloat(*curve, 2, 0.6f);
    curve->variableAt(3)->choiceData()->selectedIndex = kColorMethodDye;
    // The version is lowered after the settings are in place; the test below looks for this 1 in
    // the copy.
    curve->setVersion(1);
    filters.push_back(std::move(curve));

    const ColorRGBA clear(0, 0, 0, 0);
    auto wheels = std::make_unique<ImageModColorWheels>(clear, clear, clear, clear);
    // The four wheels differ in colour and in alpha, 60, 200, 140 and 255, so swapped wheels or a
    // dropped alpha would be noticed.
    setColor(*wheels, 0, ColorRGBA(255, 128, 0, 60));
    setColor(*wheels, 1, ColorRGBA(0, 40, 255, 200));
    setColor(*wheels, 2, ColorRGBA(255, 0, 90, 140));
    setColor(*wheels, 3, ColorRGBA(250, 240, 10, 255));
    wheels->variableAt(4)->choiceData()->selectedIndex = kColorMethodTint;
    // The notifications go out once all five settings are stored, so the filter sees the finished
    // state at each call.
    for (int i = 0; i < wheels->variables.count; ++i)
        wheels->variableChanged(i);
    filters.push_back(std::move(wheels));

    auto temperature = std::make_unique<ImageModColorTemperature>();
    setFloat(*temperature, 0, -0.6f);
    temperature->setVersion(2);
    filters.push_back(std::move(temperature));

    filters.push_back(std::make_unique<ImageModSplitTone>(0.7f, ColorRGBA(60, 0, 20, 255), ColorRGBA(200, 250, 255, 255)));

    auto balance = std::make_unique<ImageModColorBalance>();
    // Three different amounts, one of them negative, make a swapped setting or a lost sign
    // visible.
    setFloat(*balance, 1, 40.0f);
    setFloat(*balance, 2, -25.0f);
    setFloat(*balance, 3, 10.0f);
    filters.push_back(std::move(balance));

    filters.push_back(std::make_unique<ImageModColorCorrector>(0.9f, ColorRGBA(0, 40, 200, 255),
                                                               ColorRGBA(200, 90, 40, 255), ColorRGBA(255, 230, 0, 255)));
    auto tint = std::make_unique<ImageModTint>(ColorRGBA(0, 90, 255, 255));
    setFloat(*tint, 0, 0.35f);
    filters.push_back(std::move(tint));
    auto colorize = std::make_unique<ImageModColorize>(ColorRGBA(30, 255, 60, 255));
    setFloat(*colorize, 0, 0.45f);
    filters.push_back(std::move(colorize));
    filters.push_back(std::make_unique<ImageModColorFilter>(0.55f, ColorRGBA(255, 60, 180, 255)));
    // No setVersion call follows here, yet the test expects version 1 for Dye as well.
    filters.push_back(std::make_unique<ImageModDye>(1, 0.65f, ColorRGBA(90, 40, 255, 255)));
    filters.push_back(std::make_unique<ImageModRGBSwap>(ColorRGBA(0, 200, 90, 255), ColorRGBA(255, 0, 60, 255),
                                                        ColorRGBA(40, 40, 255, 255)));
    return filters;
}

} // namespace

// Written to a document and read back through the registry, every filter equals its
// source, keeps its version and renders the same pixels.
TEST(ColourDocuments, EveryFilterReadsBackAndRendersAlike)
{
    testsupport::TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    FilterRegistry registry;
    // The registry has to be filled before reading, because the reader is given its prototypes to
    // build the filters from.
    fillFilterRegistry(registry);

    const std::vector<std::unique_ptr<ImageMod>> filters = changedFilters();
    // The list holds plain pointers; the vector above keeps ownership and must outlive the
    // writing.
    GrowArray<ImageMod*> list;
    for (const auto& filter : filters)
        list.append(filter.get());
    const std::string path = temp.file("colour.tlf");
    ASSERT_TRUE(writeFilterDocument(list, path.c_str()));

    int status = -1;
    GrowArray<ImageMod*> read = readFilterDocument(path.c_str(), registry.prototypes(), &status);
    // The copies are taken into ownership before any assertion that could leave the test, so a
    // failure does not leak them.
    std::vector<std::unique_ptr<ImageMod>> owned;
    for (ImageMod* filter : read)
        owned.emplace_back(filter);
    EXPECT_EQ(status, kDocumentRead);
    // Stops the test on a difference in number, since the loop below uses one index for both
    // vectors.
    ASSERT_EQ(owned.size(), filters.size());

    const FloatImage floats = picture<FloatImage>(4, 23, 11);
    const ByteImage bytes = picture<ByteImage>(3, 23, 11);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        ImageMod& source = *filters[i];
        ImageMod& copy = *owned[i];
        const char* id = source.name.c_str();
        EXPECT_TRUE(copy.equals(source)) << id;
        EXPECT_EQ(copy.version, source.version) << id;
        EXPECT_EQ(copy.title(), source.title()) << id;
        const FloatImage expected = rendered(source, floats);
        // The source must change the picture. Without this check two filters that both do nothing
        // would count as rendering alike.
        EXPECT_FALSE(identical(expected, floats)) << id;
        EXPECT_TRUE(identical(rendered(copy, floats), expected)) << id;
        EXPECT_TRUE(identical(rendered(copy, bytes), rendered(source, bytes))) << id;
    }
    // Finds the version of the first copy with the given name. A name that was not read gives -1,
    // which matches none of the expected versions.
    const auto versionOf = [&](const char* id) {
        for (const auto& filter : owned)
            if (filter->name == GrowString(id))
                return filter->version;
        return -1;
    };
    EXPECT_EQ(versionOf("Colorize Curve"), 1);
    EXPECT_EQ(versionOf("Colorize Temperature"), 2);
    EXPECT_EQ(versionOf("Dye"), 1);
    EXPECT_EQ(versionOf("Hue Brightness"), 2);
    // Hue Shift was never given a version by the builder, so 2 is the one its constructor sets.
    EXPECT_EQ(versionOf("Hue Shift"), 2);
}

// A grey picture of one or two channels has no hue and no colour channels to mix: the
// hue curve, white point, mixer and filtered black and white filters leave it as it is.
TEST(ColourDocuments, FewerThanThreeChannelsStay)
{
    // The vector returned here lives until the loop ends, so the filters stay valid in each pass.
    for (const auto& filter : changedHueAndMixerFilters()) {
        const char* id = filter->name.c_str();
        if (filter->name == GrowString("White Balance"))
            continue; // moves each channel there is by its own offset
        for (int channels : {1, 2}) {
            const FloatImage floats = picture<FloatImage>(channels);
            const ByteImage bytes = picture<ByteImage>(channels);
            // Both sample types are checked bit for bit, so a filter may not even convert the
            // samples and back.
            EXPECT_TRUE(identical(rendered(*filter, floats), floats)) << id << " " << channels;
            EXPECT_TRUE(identical(rendered(*filter, bytes), bytes)) << id << " " << channels;
        }
    }
}
