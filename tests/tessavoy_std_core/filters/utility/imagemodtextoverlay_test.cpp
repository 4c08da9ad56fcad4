/*
 * Tests a filter that lays out and draws text over an image, and a notes filter that leaves the
 * image alone. A test writes values into the filter's variables, calls variableChanged with an
 * index where the filter has to react, and then checks either the geometry from layoutText or the
 * rendered pixels. The system fonts, the recent fonts and the last font are shared by the filter
 * instances and guarded by fontListLock, so a font committed through one filter shows up outside
 * it.
 */
#include "filters/utility/imagemodtextoverlay.h"

#include "filters/engine/blendmodes.h"
#include "filters/utility/imagemodnotes.h"
#include "fonttestsupport.h"
#include "overlaytestsupport.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using overlaytest::Box;
using overlaytest::changedBox;
using overlaytest::flatImage;

constexpr char kRoman[] = "Bitstream Vera Sans Roman";
constexpr char kBold[] = "Bitstream Vera Sans Bold";

// Installs the test fonts before each test, so the font names and the measured text do not depend
// on what the machine has. The helpers imitate what the panel does to a filter's variables.
class TextOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override { fonttest::installVeraFonts(); }

    // The text is stored first and variable 0 reported afterwards, so that the filter reacts to
    // the new text and not the old one.
    static void setText(ImageModTextOverlay& filter, const char* text)
    {
        filter.editTextVariable->buttonData()->storedText = GrowString(text);
        filter.variableChanged(0);
    }
    // Gives the position in the shown list, where recent fonts stand before the system ones. The
    // same font therefore moves down as recent fonts are added, and an index must not be kept
    // across a commit.
    static int entry(const ImageModTextOverlay& filter, const char* name)
    {
        return filter.fontVariable->choiceData()->nameLists[0].indexOf(GrowString(name));
    }
    // The user commits the entry of that name, as the main window does.
    static void commit(ImageModTextOverlay& filter, const char* name)
    {
        ImageModVariableDataChoice& font = *filter.fontVariable->choiceData();
        // Equal indexes mark a committed choice. A hover leaves secondIndex at -1, and the filter
        // then adds nothing to the recent fonts.
        font.selectedIndex = font.secondIndex = entry(filter, name);
        filter.variableChanged(1);
    }
    // Sets the index without calling variableChanged. That is enough for layout and drawing, which
    // read the value when they run, and it keeps a chosen font out of the recent list.
    static void choose(ImageModVariable* choice, int index) { choice->ensureChoice()->selectedIndex = index; }
    static void set(ImageModVariable* v, float value) { v->ensureFloat()->value = value; }

    // Copies the names while holding the lock, so the result stays valid if the list changes
    // later. The caller must not hold fontListLock already, because a std::mutex cannot be locked
    // twice by one thread.
    static std::vector<std::string> recent()
    {
        std::lock_guard<std::mutex> lock(fontListLock);
        std::vector<std::string> names;
        for (const GrowString& name : favoriteFontNames())
            names.emplace_back(name.c_str());
        return names;
    }
};

TEST_F(TextOverlayTest, DefaultsCentreOneLineInTheInsetRectangle)
{
    ImageModTextOverlay text;
    EXPECT_EQ(text.fontVariable->choiceText(), GrowString(fonttest::kFamily) + " Bold");
    // The separator stands after the recent fonts, so 0 means that there are none yet.
    EXPECT_EQ(text.fontVariable->choiceData()->separatorIndex, 0);
    EXPECT_EQ(*text.editTextVariable->label, GrowString("Lorem ipsum dolor sit amet"));
    choose(text.fontVariable, entry(text, kRoman));
    setText(text, "Tindralux");
    ImageModTextOverlay::TextLayout layout;
    ASSERT_TRUE(text.layoutText(1200, 800, 1.0f, nullptr, layout));
    EXPECT_EQ(layout.rectangle.left, 50);
    EXPECT_EQ(layout.rectangle.top, 50);
    EXPECT_EQ(layout.rectangle.right, 1150);
    EXPECT_EQ(layout.rectangle.bottom, 750);
    EXPECT_FLOAT_EQ(layout.size, 100.0f);
    ASSERT_EQ(layout.lines, (std::vector<std::string>{"Tindralux"}));
    // The rectangle's middle is row 400, and a single centred line has its baseline half the size
    // below it: 400 + 50 = 450.
    EXPECT_FLOAT_EQ(layout.baselines[0], 450.0f);
    EXPECT_FLOAT_EQ(layout.x[0], 50.0f + (1100.0f - layout.widths[0]) * 0.5f);

    // The designed text wraps at 1100 pixels; every line within it.
    setText(text, "Lorem ipsum dolor sit amet");
    ImageModTextOverlay::TextLayout lorem;
    ASSERT_TRUE(text.layoutText(1200, 800, 1.0f, nullptr, lorem));
    ASSERT_GT(lorem.lines.size(), 1u);
    for (float w : lorem.widths)
        EXPECT_LE(w, 1100.0f);
}

TEST_F(TextOverlayTest, AlignmentPlacesTheLines)
{
    ImageModTextOverlay text;
    // One plain line feed and one carriage return with line feed: each must count as a single
    // break, giving three lines and no empty one.
    setText(text, "one\ntwo\r\nthree");
    choose(text.alignmentVariable, 2); // Left Bottom
    ImageModTextOverlay::TextLayout layout;
    ASSERT_TRUE(text.layoutText(1200, 800, 1.0f, nullptr, layout));
    ASSERT_EQ(layout.lines.size(), 3u);
    // Bottom alignment puts the last baseline on the rectangle's bottom edge, and the earlier
    // lines are stepped upwards from there.
    EXPECT_EQ(layout.baselines[2], 750.0f);
    EXPECT_FLOAT_EQ(layout.baselines[2] - layout.baselines[1], layout.lineStep);
    EXPECT_EQ(layout.x[1], 50.0f);
    choose(text.alignmentVariable, 6); // Right Top
    // Starts again from an empty layout, so the checks below cannot be met by lines left from the
    // first call.
    layout = {};
    ASSERT_TRUE(text.layoutText(1200, 800, 1.0f, nullptr, layout));
    // Top alignment puts the first baseline one text size below the edge: 50 + 100 = 150.
    EXPECT_EQ(layout.baselines[0], 150.0f);
    EXPECT_FLOAT_EQ(layout.x[2], 1150.0f - layout.widths[2]);
}

TEST_F(TextOverlayTest, DrawsTheTextAndOnlyNearIt)
{
    ImageModTextOverlay text;
    setText(text, "Tindralux");
    const FloatImage black = flatImage<FloatImage>(1200, 800, 3, 0.0f);
    const FloatImage out = filtertest::rendered(text, black);
    const Box box = changedBox(out, black);
    EXPECT_GT(box.left, 50);
    EXPECT_LT(box.right, 1150);
    // The baseline is at 450 and the size is 100. None of these letters hangs below the baseline,
    // so the ink may end only a few rows under it.
    EXPECT_GT(box.top, 450 - 140);
    EXPECT_LE(box.bottom, 460);
    float brightest = 0.0f;
    for (std::size_t i = 0; i < out.sampleCount(); ++i)
        brightest = std::max(brightest, out.buffer[i]);
    EXPECT_NEAR(brightest, 255.0f, 1e-3f); // the layer's 255 x 0.003921569 is a hair above 1
    // The 8-bit render inks the same place.
    const ByteImage bytes = flatImage<ByteImage>(1200, 800, 3, 0.0f);
    EXPECT_EQ(changedBox(filtertest::rendered(text, bytes), bytes), box);
    // A mask of weight 0 keeps the image.
    filtertest::FlatMask none(0.0f);
    const FilterRenderContext ctx = filtertest::masked(&none);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(text, black, &ctx), black));
    // A font no longer installed draws nothing.
    {
        std::lock_guard<std::mutex> lock(fontListLock);
        // No font was committed in this test, so no recent entries stand in front and the position
        // in the shown list is also the index into the system names.
        systemFontNames()[entry(text, kBold)] = GrowString("Removed Font");
    }
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(text, black), black));
}

TEST_F(TextOverlayTest, OpacityMaskKeepsAlphaOnlyUnderTheText)
{
    ImageModTextOverlay text;
    setText(text, "Tindralux");
    choose(text.blendModeVariable, kBlendOpacityMask);
    const FloatImage rgb = filtertest::picture<FloatImage>(3, 600, 400);
    // Without an alpha channel the mode has nothing to keep or clear, so the image must come back
    // bit for bit.
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(text, rgb), rgb));
    const FloatImage rgba = flatImage<FloatImage>(600, 400, 4, 200.0f);
    const FloatImage out = filtertest::rendered(text, rgba);
    // The first pixel is in the corner, far from the centred text, so its alpha is cleared.
    EXPECT_EQ(out.buffer[3], 0.0f);
    float kept = 0.0f;
    // Starting at 3 and stepping by 4 reads only the alpha samples. The highest of them lies
    // inside a letter, where alpha is kept.
    for (std::size_t i = 3; i < out.sampleCount(); i += 4)
        kept = std::max(kept, out.buffer[i]);
    EXPECT_GT(kept, 190.0f);
}

TEST_F(TextOverlayTest, ShadowsNeedStrengthAndRadius)
{
    ImageModTextOverlay text;
    setText(text, "Tindralux");
    const FloatImage grey = flatImage<FloatImage>(600, 400, 3, 128.0f);
    const FloatImage plain = filtertest::rendered(text, grey);
    set(text.shadowStrengthVariable, 80.0f);
    set(text.shadowRadiusVariable, 0.0f);
    // Strength alone draws no shadow: with a radius of 0 the result equals the plain render.
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(text, grey), plain));
    set(text.shadowRadiusVariable, 20.0f);
    const FloatImage shadowed = filtertest::rendered(text, grey);
    const Box inked = changedBox(plain, grey);
    const Box halo = changedBox(shadowed, grey);
    // Both boxes are measured against the same grey input, so a larger one means that the shadow
    // reaches beyond the letters.
    EXPECT_LT(halo.left, inked.left);
    EXPECT_GT(halo.bottom, inked.bottom);
    // Settings far beyond their sliders are bounded before FreeType and the blur.
    set(text.shadowRadiusVariable, 1.0e30f);
    set(text.sizeVariable, 1.0e9f);
    const FloatImage huge = filtertest::rendered(text, flatImage<FloatImage>(120, 80, 3, 128.0f));
    // Written as two comparisons because both are false for NaN, so the check catches that too.
    // The small excess over 255 allows for the rounding of the layer's scale.
    for (std::size_t i = 0; i < huge.sampleCount(); ++i)
        ASSERT_TRUE(huge.buffer[i] >= 0.0f && huge.buffer[i] <= 255.001f) << i;
}

TEST_F(TextOverlayTest, CommittedFontsLeadTheListOnceEach)
{
    ImageModTextOverlay text;
    const int roman = entry(text, kRoman);
    commit(text, kRoman);
    EXPECT_EQ(recent(), (std::vector<std::string>{kRoman}));
    EXPECT_STREQ(lastFontName().c_str(), kRoman);
    ImageModVariableDataChoice& font = *text.fontVariable->choiceData();
    EXPECT_EQ(font.separatorIndex, 1);
    // The commit puts one recent entry in front, which moves the system entries down by one. The
    // index has to follow, or the selection would land on the neighbouring font.
    EXPECT_EQ(font.selectedIndex, roman + 1); // the same system entry, one further down
    EXPECT_EQ(font.secondIndex, font.selectedIndex);
    EXPECT_TRUE(text.takeLayoutChanged());
    // Reading the flag clears it, so one change leads to one rebuild of the panel.
    EXPECT_FALSE(text.takeLayoutChanged());

    commit(text, kBold);
    EXPECT_EQ(recent(), (std::vector<std::string>{kBold, kRoman}));
    // Choosing a recent entry moves it to the front; both indexes follow it.
    ImageModVariableDataChoice& after = *text.fontVariable->choiceData();
    after.selectedIndex = after.secondIndex = 1; // Roman among the recent
    text.variableChanged(1);
    EXPECT_EQ(recent(), (std::vector<std::string>{kRoman, kBold}));
    EXPECT_EQ(text.fontVariable->choiceText(), GrowString(kRoman));
    EXPECT_EQ(text.fontVariable->secondaryChoiceText(), GrowString(kRoman));
    // A hover changes the last font to none and adds nothing.
    after.selectedIndex = 3;
    after.secondIndex = -1;
    text.variableChanged(1);
    EXPECT_STREQ(lastFontName().c_str(), "");
    EXPECT_EQ(recent().size(), 2u);

    // The eleventh distinct font pushes the oldest out.
    for (int i = 0; i < 10; ++i)
        text.addRecentFont(GrowString(("Font " + std::to_string(i)).c_str()));
    const std::vector<std::string> names = recent();
    // Two names were there already, so ten more make twelve. The list holds ten, newest first, and
    // both Roman and Bold have dropped out.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "Font 9");
    EXPECT_EQ(names.back(), "Font 0");
    // Ten recent fonts and the three system fonts.
    EXPECT_EQ(text.fontVariable->choiceData()->entryCount(), 13);
}

TEST_F(TextOverlayTest, CopiesOfThePrototypeTakeTheLastFont)
{
    ImageModTextOverlay prototype;
    prototype.fromCatalogue = true;
    {
        std::lock_guard<std::mutex> lock(fontListLock);
        lastFontName() = GrowString(kRoman);
    }
    std::unique_ptr<ImageMod> copy(prototype.clone());
    // clone is followed by copySettingsFrom, and after both steps the copy of a catalogue
    // prototype has the last font instead of the prototype's own.
    copy->copySettingsFrom(prototype);
    auto& text = static_cast<ImageModTextOverlay&>(*copy);
    EXPECT_EQ(text.fontVariable->choiceText(), GrowString(kRoman));
    // A copy of a tile keeps the tile's font.
    choose(text.fontVariable, entry(text, kBold));
    std::unique_ptr<ImageMod> again(text.clone());
    again->copySettingsFrom(text);
    // The last font is still Roman here, so Bold can only have come from the copied tile.
    EXPECT_EQ(static_cast<ImageModTextOverlay&>(*again).fontVariable->choiceText(), GrowString(kBold));
}

TEST_F(TextOverlayTest, OneAdvancedSettingShowsAtATime)
{
    ImageModTextOverlay text;
    ASSERT_EQ(text.advancedVariable->choiceData()->entryCount(), 6);
    EXPECT_TRUE(text.alignmentVariable->shownInPanel);
    EXPECT_FALSE(text.opacityVariable->shownInPanel);
    choose(text.advancedVariable, 2);
    // Index 4 reports the advanced choice; on it the filter shows the chosen setting, hides the
    // others and flags the panel's layout as changed.
    text.variableChanged(4);
    EXPECT_TRUE(text.takeLayoutChanged());
    for (int i = 0; i < text.advancedVariables.count; ++i)
        EXPECT_EQ(text.advancedVariables[i]->shownInPanel, i == 2) << i;
}

TEST_F(TextOverlayTest, InstancesOnTwoThreadsDrawAsOneAfterTheOther)
{
    ImageModTextOverlay first;
    ImageModTextOverlay second;
    setText(first, "First line of text");
    setText(second, "Another");
    choose(second.fontVariable, entry(second, kRoman));
    choose(second.alignmentVariable, 0);
    const FloatImage picture = filtertest::picture<FloatImage>(3, 800, 500);
    // The serial renders come first and serve as the reference for the threaded ones.
    const FloatImage serialFirst = filtertest::rendered(first, picture);
    const FloatImage serialSecond = filtertest::rendered(second, picture);
    for (int round = 0; round < 3; ++round) {
        FloatImage a = picture;
        FloatImage b = picture;
        // Each thread has its own filter and its own image, so a difference could only come from
        // state the instances share, such as the fonts. The lambdas hold references, so both
        // threads must be joined before the images are compared or go out of scope.
        std::thread one([&] { first.processFloat(a, nullptr); });
        std::thread two([&] { second.processFloat(b, nullptr); });
        one.join();
        two.join();
        EXPECT_TRUE(filtertest::identical(a, serialFirst));
        EXPECT_TRUE(filtertest::identical(b, serialSecond));
    }
}

TEST(NotesTest, TheButtonShowsItsTextAsHelpAndNothingIsDrawn)
{
    ImageModNotes notes;
    EXPECT_EQ(notes.stage(), kStageOutput);
    EXPECT_FALSE(notes.placedOnImage());
    EXPECT_EQ(notes.editVariable->helpText, GrowString("Notes"));
    EXPECT_EQ(notes.editVariable->controlStyle, 13);
    notes.editVariable->buttonData()->storedText = GrowString("Shot on film");
    // Reporting the button copies its stored text into the help text, replacing the initial
    // "Notes".
    notes.variableChanged(0);
    EXPECT_EQ(notes.editVariable->helpText, GrowString("Shot on film"));
    std::unique_ptr<ImageMod> copy(notes.clone());
    copy->copySettingsFrom(notes);
    // The copy shows the text without a variableChanged of its own, so copying the settings has to
    // bring the help text along.
    EXPECT_EQ(static_cast<ImageModNotes&>(*copy).editVariable->helpText, GrowString("Shot on film"));
    const FloatImage picture = filtertest::picture<FloatImage>(3);
    EXPECT_TRUE(filtertest::identical(filtertest::rendered(notes, picture), picture));
}

} // namespace
