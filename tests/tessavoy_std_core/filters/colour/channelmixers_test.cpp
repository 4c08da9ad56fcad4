/*
 * Checks three filters that turn colours into other colours or grey by weights: their settings,
 * their arithmetic on float and byte pictures, and the effect of a mask. Settings are written
 * straight into a filter's variables, and for the colour mixer each write is followed by
 * variableChanged, because that call copies values between the three sliders and the stored row of
 * the selected output channel. Pixels then go through rendered() and are compared with numbers
 * worked out by hand. Byte results are expected to be cut off rather than rounded, so the float
 * and byte columns of a case can differ.
 */
#include "filters/colour/imagemodchannelmixer.h"
#include "filters/colour/imagemodchannelmixergreyscale.h"
#include "filters/colour/imagemodfilteredbw.h"
#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/imagemodvaranimator.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace filtertest;

namespace {

// The variable of that name's Float value.
float valueOf(const ImageMod& filter, const char* name)
{
    // An unknown name gives -1000, a value that no expected row holds, so a misspelt or renamed
    // variable fails the comparison instead of crashing.
    const ImageModVariable* v = filter.variableNamed(GrowString(name));
    return v ? v->floatValue() : -1000.0f;
}

// Sets a setting as the control panel does: the value, then variableChanged.
void change(ImageMod& filter, const char* name, float value)
{
    // ASSERT_NE returns from this helper alone; the calling test goes on after the failure is
    // recorded.
    ImageModVariable* v = filter.variableNamed(GrowString(name));
    ASSERT_NE(v, nullptr) << name;
    v->ensureFloat()->value = value;
    // The notification must come after the value is stored, since the filter copies the new value
    // onward when it is told of the change.
    filter.variableChanged(filter.variables.indexOf(v));
}

// Chooses the output row, 0 for red, 1 for green and 2 for blue. The call to variableChanged makes
// the sliders load that row, so a later change() of a slider writes to the row chosen here.
void selectOutput(ImageModChannelMixer& filter, int channel)
{
    filter.variableAt(filter.outputChannelPosition)->choiceData()->selectedIndex = channel;
    filter.variableChanged(filter.outputChannelPosition);
}

// Compares exactly: the rows hold whole numbers that are copied between variables without
// arithmetic, so no tolerance is needed.
void expectRow(const ImageMod& filter, const char* const names[3], float r, float g, float b, const char* what)
{
    EXPECT_EQ(valueOf(filter, names[0]), r) << what;
    EXPECT_EQ(valueOf(filter, names[1]), g) << what;
    EXPECT_EQ(valueOf(filter, names[2]), b) << what;
}

// Sliders and rows list the input channels in the order red, green, blue, so position k means the
// same input in each array.
const char* const kSliders[3] = {"Red", "Green", "Blue"};
// In the weight names the word is the input channel and the last letter the output channel: GreenR
// is how much of the green input goes into the red output.
const char* const kRedRow[3] = {"RedR", "GreenR", "BlueR"};
const char* const kGreenRow[3] = {"RedG", "GreenG", "BlueG"};

} // namespace

TEST(ImageModChannelMixerGreyscale, SettingsAndWeightedGrey)
{
    // The weights are percentages; 30, 59 and 11 add up to 100, so white keeps its level.
    ImageModChannelMixerGreyscale filter(30, 59, 11);
    EXPECT_EQ(filter.name, GrowString("Greyscale Channel Mixer"));
    EXPECT_EQ(filter.title(), GrowString("Greyscale Mixer"));
    EXPECT_EQ(filter.description, GrowString("Create a greyscale image based on the weighted input of the red, "
                                             "green, and blue image components."));
    ASSERT_EQ(filter.variables.count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(filter.variableAt(filter.weightPositions[k])->name, GrowString(kSliders[k]));
        EXPECT_EQ(filter.variableAt(k)->floatData()->minimum, -200.0f);
        EXPECT_EQ(filter.variableAt(k)->floatData()->maximum, 200.0f);
    }
    // The version is set by hand so that the clone has to carry it over.
    filter.setVersion(2);
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_EQ(copy->version, 2);
    EXPECT_TRUE(copy->equals(filter));

    struct Case
    {
        const char* what;
        float r, g, b;
        std::initializer_list<float> in;
        std::initializer_list<float> floatOut;
        std::initializer_list<int> byteOut;
    };
    // Each result is the weighted sum divided by 100. For "weights" that is 200 * 0.30 + 100 *
    // 0.59 + 50 * 0.11 = 124.5, stored as 124 in bytes. Three weights of 100 give 300, which
    // clamps to 255, and a weight of -100 gives -100, which clamps to 0. The fourth sample, where
    // there is one, passes through unweighted.
    const Case cases[] = {
        // 6.9999995 in single precision.
        {"most greys keep, 7 loses a level", 30, 59, 11, {7, 7, 7, 60}, {7, 7, 7, 60}, {6, 6, 6, 60}},
        {"weights", 30, 59, 11, {200, 100, 50}, {124.5f, 124.5f, 124.5f}, {124, 124, 124}},
        {"over 100 percent clamps", 100, 100, 100, {100, 100, 100}, {255, 255, 255}, {255, 255, 255}},
        {"negative clamps", -100, 0, 0, {100, 30, 30}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ImageModChannelMixerGreyscale mixer(c.r, c.g, c.b);
        expectSamples(rendered(mixer, pixel<FloatImage>(c.in)), c.floatOut, 0.001f, c.what);
        expectSamples(rendered(mixer, pixel<ByteImage>(c.in)), c.byteOut, c.what);
    }

    // A mask mixes the clamped grey in by its weight.
    FlatMask half(0.5f);
    // Half weight lands midway between the pixel and its grey of 124.5: 200 becomes 162.25, 100
    // becomes 112.25 and 50 becomes 87.25. The fourth sample stays 9.
    const FilterRenderContext ctx = masked(&half);
    expectSamples(rendered(filter, pixel<FloatImage>({200, 100, 50, 9}), &ctx), {162.25f, 112.25f, 87.25f, 9}, 0.001f,
                  "half");
    expectSamples(rendered(filter, pixel<ByteImage>({200, 100, 50}), &ctx), {162, 112, 87}, "half bytes");
    FlatMask none(0.0f);
    const FilterRenderContext noneCtx = masked(&none);
    const FloatImage floats = picture<FloatImage>(4);
    // At weight 0 the comparison is bit for bit, so a blend that brings in rounding would fail
    // here.
    EXPECT_TRUE(identical(rendered(filter, floats, &noneCtx), floats));
}

TEST(ImageModChannelMixer, SettingsAndAnimators)
{
    ImageModChannelMixer filter;
    EXPECT_EQ(filter.name, GrowString("Color Mixer"));
    EXPECT_EQ(filter.title(), GrowString("Color Mixer"));
    EXPECT_EQ(filter.description,
              GrowString("Determine how to calculate the output values of the red, green, and blue channels."));
    // The order is part of the contract: the sliders at 0 to 2, the choice at 3, then the nine
    // weights row by row. Other checks here and the document test use these positions as plain
    // numbers.
    const char* const names[13] = {"Red",    "Green",  "Blue",  "Output Channel", "RedR", "GreenR", "BlueR",
                                   "RedG",   "GreenG", "BlueG", "RedB",           "GreenB", "BlueB"};
    ASSERT_EQ(filter.variables.count, 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(filter.variableAt(i)->name, GrowString(names[i]));
        EXPECT_EQ(filter.variableAt(i)->shownInPanel, i < 4) << names[i];
    }
    EXPECT_EQ(filter.outputChannelPosition, 3);
    // The first index is the output channel and the second the input channel, so a weight sits at
    // 4 + 3 * output + input: [0][1] is 5 and [2][0] is 10.
    EXPECT_EQ(filter.weightPositions[0][1], 5); // GreenR
    EXPECT_EQ(filter.weightPositions[2][0], 10); // RedB
    const ImageModVariableDataChoice* output = filter.variableAt(3)->choiceData();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->entryCount(), 3);
    EXPECT_EQ(output->shownName(1), GrowString("Green"));
    // A new mixer passes each channel through unchanged, and the sliders show the red row because
    // output 0 is selected.
    expectRow(filter, kSliders, 100, 0, 0, "sliders");
    expectRow(filter, kRedRow, 100, 0, 0, "red row");
    expectRow(filter, kGreenRow, 0, 100, 0, "green row");

    const struct
    {
        const char* variable;
        int frames;
    } animated[] = {{"RedR", 47}, {"BlueG", 55}, {"GreenB", 60}};
    ASSERT_EQ(filter.animators.count, 3);
    for (int i = 0; i < 3; ++i) {
        // The cast gives null for an animator of another kind, and the assertion then stops the
        // test before the pointer is used.
        const auto* a = dynamic_cast<const ImageModVarAnimatorFloat*>(filter.animators[i]);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->variable->name, GrowString(animated[i].variable));
        EXPECT_EQ(a->cycleFrames, animated[i].frames) << animated[i].variable;
    }
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_TRUE(copy->equals(filter));
}

// The sliders show the selected output channel's row; moving one writes that row.
TEST(ImageModChannelMixer, SlidersFollowTheOutputChannel)
{
    ImageModChannelMixer filter;
    selectOutput(filter, 1);
    expectRow(filter, kSliders, 0, 100, 0, "green shown");
    // Green is selected, so the Red slider stands for RedG; the red row must not follow.
    change(filter, "Red", 50);
    expectRow(filter, kGreenRow, 50, 100, 0, "green row");
    expectRow(filter, kRedRow, 100, 0, 0, "red row kept");

    // A weight of the selected row shows on the sliders; one of another row changes no slider.
    change(filter, "BlueG", 20);
    expectRow(filter, kSliders, 50, 100, 20, "green weight shown");
    change(filter, "GreenR", 30);
    expectRow(filter, kSliders, 50, 100, 20, "red weight not shown");
    expectRow(filter, kGreenRow, 50, 100, 20, "green row kept");
    expectRow(filter, kRedRow, 100, 30, 0, "red row");

    // GreenR was set to 30 while green was selected. Going back to red has to load that stored
    // weight, not the value the slider last showed for red.
    selectOutput(filter, 0);
    expectRow(filter, kSliders, 100, 30, 0, "red shown");
    // A selection outside the list copies nothing either way.
    filter.variableAt(filter.outputChannelPosition)->choiceData()->selectedIndex = 5;
    // The list has the entries 0 to 2. Index 5 was written without a notification, so the slider's
    // own change is the first to meet it, and it must find no row to write to.
    change(filter, "Red", 10);
    expectRow(filter, kRedRow, 100, 30, 0, "no row selected");
}

TEST(ImageModChannelMixer, MixesTheRows)
{
    ImageModChannelMixer filter;
    GridMask grid;
    const FilterRenderContext gridCtx = masked(&grid);
    const FloatImage floats = picture<FloatImage>(4);
    // The starting rows copy each channel, so even a mask of uneven weights has to give back the
    // same bits.
    EXPECT_TRUE(identical(rendered(filter, floats, &gridCtx), floats));
    const ByteImage bytes = picture<ByteImage>(3);
    EXPECT_TRUE(identical(rendered(filter, bytes), bytes));

    // Red out of blue, blue out of red, green a clamped sum.
    selectOutput(filter, 0);
    change(filter, "Red", 0);
    change(filter, "Blue", 100);
    // Choosing green loads 0, 100, 0 into the sliders. Raising Red alone therefore makes the row
    // 100, 100, 0, the sum of red and green.
    selectOutput(filter, 1);
    change(filter, "Red", 100);
    selectOutput(filter, 2);
    change(filter, "Red", 100);
    change(filter, "Blue", 0);
    // From 200, 100, 10 red takes the blue 10, green takes 200 + 100 = 300 clamped to 255, and
    // blue takes the red 200. The sums read the input pixel, not channels already written;
    // otherwise blue would come out as 10.
    expectSamples(rendered(filter, pixel<FloatImage>({200, 100, 10, 33})), {10, 255, 200, 33}, 0.0f, "mixed");
    expectSamples(rendered(filter, pixel<ByteImage>({200, 100, 10})), {10, 255, 200}, "mixed bytes");
    FlatMask half(0.5f);
    const FilterRenderContext ctx = masked(&half);
    // Halfway between input and mix: (200 + 10) / 2 = 105, (100 + 255) / 2 = 177.5 and (10 + 200)
    // / 2 = 105.
    expectSamples(rendered(filter, pixel<FloatImage>({200, 100, 10}), &ctx), {105, 177.5f, 105}, 0.0f, "half");
    // The odd inputs show the cut-off in bytes: (200 + 11) / 2 = 105.5 is stored as 105, while
    // (101 + 255) / 2 is exactly 178.
    expectSamples(rendered(filter, pixel<ByteImage>({200, 101, 11}), &ctx), {105, 178, 105}, "half bytes");
}

// Read back from a document, the stored rows stand and the sliders show the selected one,
// although the reader announces each variable it sets.
TEST(ImageModChannelMixer, DocumentKeepsEveryRow)
{
    ImageModChannelMixer filter;
    selectOutput(filter, 1);
    change(filter, "Red", 10);
    change(filter, "Green", 20);
    change(filter, "Blue", 30);
    // These weights belong to the red row, which is not selected. The two rows now differ in their
    // values, so a reader that copied the sliders into the wrong row would be caught.
    change(filter, "RedR", 80);
    change(filter, "GreenR", 10);
    change(filter, "BlueR", 10);
    expectRow(filter, kSliders, 10, 20, 30, "before");

    testsupport::TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const std::string path = temp.file("mixer.tlf");
    GrowArray<ImageMod*> list;
    list.append(&filter);
    ASSERT_TRUE(writeFilterDocument(list, path.c_str()));
    FilterRegistry registry;
    fillFilterRegistry(registry);
    int status = -1;
    GrowArray<ImageMod*> read = readFilterDocument(path.c_str(), registry.prototypes(), &status);
    ASSERT_EQ(read.count, 1);
    // The caller owns the filters that were read, whereas the list written above just points to
    // the filter on the stack.
    std::unique_ptr<ImageMod> copy(read[0]);
    EXPECT_EQ(status, kDocumentRead);
    EXPECT_EQ(copy->choiceAt(3), 1);
    expectRow(*copy, kSliders, 10, 20, 30, "sliders");
    expectRow(*copy, kRedRow, 80, 10, 10, "red row");
    expectRow(*copy, kGreenRow, 10, 20, 30, "green row");
    EXPECT_TRUE(copy->equals(filter));
}

// Checks the names, ranges and defaults of the two settings, the strength at position 0 and the
// hue in degrees at position 1, and that a clone keeps the version.
TEST(ImageModFilteredBW, SettingsAndTitle)
{
    ImageModFilteredBW filter;
    EXPECT_EQ(filter.name, GrowString("Filtered B+W"));
    EXPECT_EQ(filter.title(), GrowString("Filtered\n B+W"));
    EXPECT_EQ(filter.description, GrowString("Create a greyscale image while filtering for selected hues."));
    ASSERT_EQ(filter.variables.count, 2);
    EXPECT_EQ(filter.floatAt(0), 100.0f);
    EXPECT_EQ(filter.variableAt(0)->floatData()->maximum, 100.0f);
    EXPECT_EQ(filter.variableAt(1)->name, GrowString("Hue"));
    EXPECT_EQ(filter.variableAt(1)->shownLabel(), GrowString("Filter Hue"));
    EXPECT_EQ(filter.floatAt(1), 180.0f);
    EXPECT_EQ(filter.variableAt(1)->floatData()->maximum, 360.0f);
    ASSERT_EQ(filter.animators.count, 1);
    // A cast to a reference throws std::bad_cast for an animator of another kind, which the test
    // framework reports as a failure.
    EXPECT_EQ(dynamic_cast<const ImageModVarAnimatorFloat&>(*filter.animators[0]).cycleFrames, 59);
    filter.setVersion(3);
    std::unique_ptr<ImageMod> copy(filter.clone());
    EXPECT_EQ(copy->version, 3);
    EXPECT_TRUE(copy->equals(filter));
}

TEST(ImageModFilteredBW, GreyThroughTheFilterHue)
{
    ImageModFilteredBW filter;
    struct Case
    {
        const char* what;
        float amount, hue;
        std::initializer_list<float> in;
        std::initializer_list<float> floatOut;
        std::initializer_list<int> byteOut;
    };
    // For orange glass 120 is 90 * 2/3 + 180 * 1/3: hue 30 is full red with half green, and the
    // weights are brought to a sum of one. In the last case 139.44 is 255 times the root of 0.299,
    // the weight of red.
    const Case cases[] = {
        // Cyan glass, the default: red turns black, cyan white.
        {"red", 100, 180, {255, 0, 0, 4}, {0, 0, 0, 4}, {0, 0, 0, 4}},
        {"cyan", 100, 180, {0, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {"white", 100, 180, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {"red glass copies red", 100, 0, {200, 100, 50}, {200, 200, 200}, {200, 200, 200}},
        {"orange glass", 100, 30, {90, 180, 30}, {120, 120, 120}, {120, 120, 120}},
        // Amount 0 makes the grey first: the root of the weighted squares, whatever the hue.
        {"all grey first", 0, 240, {255, 0, 0}, {139.44f, 139.44f, 139.44f}, {139, 139, 139}},
    };
    for (const Case& c : cases) {
        // One filter serves all cases, so both settings are written each time and nothing is left
        // over from the case before.
        filter.variableAt(0)->ensureFloat()->value = c.amount;
        filter.variableAt(1)->ensureFloat()->value = c.hue;
        expectSamples(rendered(filter, pixel<FloatImage>(c.in)), c.floatOut, 0.01f, c.what);
        expectSamples(rendered(filter, pixel<ByteImage>(c.in)), c.byteOut, c.what);
    }

    // The mask limits both steps: where it is 0 nothing changes.
    filter.variableAt(0)->ensureFloat()->value = 40.0f;
    LeftHalfMask mask;
    const FilterRenderContext ctx = masked(&mask);
    // Two pixels side by side: samples 0 to 3 lie in the masked-in left half, samples 4 to 7 in
    // the right half where the weight is 0.
    const FloatImage floats = picture<FloatImage>(4, 2, 1);
    const FloatImage out = rendered(filter, floats, &ctx);
    const FloatImage all = rendered(filter, floats);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out.buffer[k], all.buffer[k]) << k;
        EXPECT_EQ(out.buffer[4 + k], floats.buffer[4 + k]) << k;
    }
    // Red equals green in the filtered pixel, which shows that the left half really turned grey.
    EXPECT_EQ(out.buffer[0], out.buffer[1]);
}
