/*
 * Runs six colour filters through shared tables, first as built with settings that leave a picture
 * unchanged, then with one pixel and its expected result for the float and the 8-bit kernel. The
 * tables own their filters, and the loops reach them through the common base class, so a new
 * filter needs a row rather than a new test. Separate tests cover what the tables can't show: the
 * shortcut of the RGB swap, pictures of one channel, and the version a dye filter hands to its
 * clone.
 */
#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorize.h"
#include "filters/colour/imagemoddye.h"
#include "filters/colour/imagemodrgbswap.h"
#include "filters/colour/imagemodtint.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace filtertest;

namespace {

const ColorRGBA kRed(255, 0, 0, 255);
const ColorRGBA kGreen(0, 255, 0, 255);
const ColorRGBA kBlue(0, 0, 255, 255);
const ColorRGBA kBlack(0, 0, 0, 255);

} // namespace

// The older filters: ids, descriptions and the defaults of their clones.
TEST(OlderColourFilters, IdentityAndDefaults)
{
    struct Case
    {
        std::unique_ptr<ImageMod> filter;
        const char* id;
        const char* description;
        int variables;
    };
    // The constructor arguments matter: they have to match the defaults of the clone and also
    // leave pictures unchanged, because the loop checks both for every row.
    Case cases[] = {
        {std::make_unique<ImageModColorize>(kRed), "Colorize",
         "Adjust the color of the image by adding or subtracting RGB values. Compare this result with Color Filter, "
         "Dye, and Tint.",
         2},
        {std::make_unique<ImageModTint>(kRed), "Tint",
         "Tint the image by overlaying the selected color. Compare this result with Color Filter and Dye.", 2},
        {std::make_unique<ImageModColorFilter>(0.0f, ColorRGBA(255, 127, 127, 255)), "Color Filter",
         "Filter the image with the selected color. Compare this result with Tint and Dye.", 2},
        {std::make_unique<ImageModDye>(2, 0.0f, kRed), "Dye",
         "Dye the image with the selected color, preserving detail. Compare this result with Color Filter and Tint.",
         2},
        {std::make_unique<ImageModRGBSwap>(kRed, kGreen, kBlue), "RGB Swap",
         "Separately replace red, green, and blue with the selected colors.", 3},
        {std::make_unique<ImageModColorCorrector>(1.0f, kBlack, kBlack, kBlack), "Color Correction",
         "Separately adjust the color of highlights, midtones, and shadows.", 4},
    };
    const FloatImage floats = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(3);
    for (Case& c : cases) {
        ImageMod& filter = *c.filter;
        EXPECT_EQ(filter.name, GrowString(c.id));
        EXPECT_EQ(filter.displayTitle, GrowString(c.id));
        EXPECT_EQ(filter.description, GrowString(c.description)) << c.id;
        EXPECT_EQ(filter.variables.count, c.variables) << c.id;
        EXPECT_EQ(filter.animators.count, 0) << c.id;
        // clone() returns a raw pointer that the caller owns, hence the unique_ptr around it.
        std::unique_ptr<ImageMod> copy(filter.clone());
        EXPECT_TRUE(copy->equals(filter)) << c.id;
        // As built for the catalogue they change nothing.
        EXPECT_TRUE(identical(rendered(filter, floats), floats)) << c.id;
        // The float picture has four channels and the byte picture three, so the two kernels are
        // also run on different layouts.
        EXPECT_TRUE(identical(rendered(filter, bytes), bytes)) << c.id;
    }
    ImageModColorCorrector corrector(1.0f, kBlack, kBlack, kBlack);
    EXPECT_FALSE(corrector.variableAt(0)->shownInPanel);
    EXPECT_TRUE(corrector.variableAt(1)->shownInPanel);
}

// One pixel through each filter; none reads the mask it is given.
TEST(OlderColourFilters, OnePixelEach)
{
    // The arrays behind the initializer lists live as long as the cases array, because the rows
    // are initialised in place. A Case returned from a helper function would be left with dangling
    // lists.
    struct Case
    {
        const char* what;
        std::unique_ptr<ImageMod> filter;
        std::initializer_list<float> in;
        std::initializer_list<float> floatOut;
        std::initializer_list<int> byteOut;
    };
    // The numbers can be retraced. Tint at 0.5 gives 100 x 0.5 + 255 x 0.5 = 177.5 for red and 50
    // for the rest. Colorize fits a shift by half the colour's distance from its own mean of 85:
    // 100 + 85 = 185 and 100 - 42.5 = 57.5. Dye version 2 puts the largest sample, 150, into red,
    // while version 1 has the luminance there: 0.299 x 50 + 0.587 x 100 + 0.114 x 150 = 90.75. The
    // corrector's byte result is 177 and not 178, which fits truncating after each of three steps
    // of 25.5: 255, 229, 203, 177.
    Case cases[] = {
        {"colorize", std::make_unique<ImageModColorize>(kRed), {100, 100, 100, 3}, {185, 57.5f, 57.5f, 3},
         {185, 57, 57, 3}},
        {"tint", std::make_unique<ImageModTint>(kRed), {100, 100, 100, 3}, {177.5f, 50, 50, 3}, {177, 50, 50, 3}},
        {"color filter", std::make_unique<ImageModColorFilter>(1.0f, ColorRGBA(255, 127, 127.5f, 255)),
         {100, 100, 100, 3}, {255, 99.6078f, 100, 3}, {255, 99, 100, 3}},
        {"dye blend", std::make_unique<ImageModDye>(2, 1.0f, kRed), {50, 100, 150, 3}, {150, 0, 0, 3},
         {150, 0, 0, 3}},
        {"dye colorize", std::make_unique<ImageModDye>(1, 1.0f, kRed), {50, 100, 150, 3}, {90.75f, 32.30f, 32.30f, 3},
         {90, 32, 32, 3}},
        {"swap red and blue", std::make_unique<ImageModRGBSwap>(kBlue, kGreen, kRed), {10, 100, 200, 3},
         {200, 100, 10, 3}, {200, 100, 10, 3}},
        // Red and green both become red: D = 0.5.
        {"swap halves", std::make_unique<ImageModRGBSwap>(kRed, kRed, kBlue), {255, 255, 255, 3}, {255, 0, 127.5f, 3},
         {255, 0, 127, 3}},
        {"swap to black", std::make_unique<ImageModRGBSwap>(kBlack, kBlack, kBlack), {255, 255, 255, 3}, {0, 0, 0, 3},
         {0, 0, 0, 3}},
        // White weighs 1 for the highlights alone; their shift is applied three times.
        {"corrector", std::make_unique<ImageModColorCorrector>(1.0f, kBlack, kBlack, kRed), {255, 255, 255, 3},
         {255, 178.5f, 178.5f, 3}, {255, 177, 177, 3}},
    };
    // A mask of zero would give back the input if a filter applied it, so a row whose output
    // differs from its input also proves that the mask is ignored.
    FlatMask mask(0.0f);
    const FilterRenderContext ctx = masked(&mask);
    for (Case& c : cases) {
        // These two constructors take only a colour and leave the filter without effect, so the
        // strength of one half that their rows assume is set here.
        if (c.filter->name == GrowString("Colorize") || c.filter->name == GrowString("Tint"))
            c.filter->variableAt(0)->ensureFloat()->value = 0.5f;
        FloatImage floats = pixel<FloatImage>(c.in);
        c.filter->processFloat(floats, &ctx);
        expectSamples(floats, c.floatOut, 0.01f, c.what);
        ByteImage bytes = pixel<ByteImage>(c.in);
        c.filter->processByte(bytes, &ctx);
        expectSamples(bytes, c.byteOut, c.what);
    }
}

// The swap's shortcut needs the identity colours with full alpha; anything else goes
// through the matrix, which clamps.
TEST(ImageModRGBSwap, IdentityShortcutNeedsFullAlpha)
{
    ImageModRGBSwap identity(kRed, kGreen, kBlue);
    const FloatImage outOfRange = pixel<FloatImage>({300, -5, 100, 9});
    // The samples 300 and -5 survive only because the matrix is skipped; going through it would
    // clamp them.
    EXPECT_TRUE(identical(rendered(identity, outOfRange), outOfRange));
    // One step less alpha on a single colour is enough to lose the shortcut. The colours still map
    // onto themselves, so 100 stays, and the clamping to 255 and 0 is what shows that the matrix
    // ran.
    ImageModRGBSwap translucent(ColorRGBA(255, 0, 0, 254), kGreen, kBlue);
    FloatImage passed = rendered(translucent, outOfRange);
    expectSamples(passed, {255, 0, 100, 9}, 1e-3f, "pass");
}

// Pictures without three colour channels are left alone by the filters that mix the
// channels of a pixel.
TEST(OlderColourFilters, OneChannelPicturesStay)
{
    ImageModRGBSwap swap(kBlue, kGreen, kRed);
    ImageModColorCorrector corrector(1.0f, kRed, kGreen, kBlue);
    ImageModTint tint(kRed);
    // A tint as constructed changes nothing, so without this it would pass the one-channel checks
    // for the wrong reason and fail the three-channel one.
    tint.variableAt(0)->ensureFloat()->value = 1.0f;
    ImageMod* const filters[] = {&swap, &corrector, &tint};
    const FloatImage floats = picture<FloatImage>(1);
    const ByteImage bytes = picture<ByteImage>(1);
    for (ImageMod* filter : filters) {
        EXPECT_TRUE(identical(rendered(*filter, floats), floats)) << filter->name.c_str();
        EXPECT_TRUE(identical(rendered(*filter, bytes), bytes)) << filter->name.c_str();
        // The counter-check: the same settings do change a picture of three channels, so the
        // equalities above come from the channel count and not from an idle filter.
        EXPECT_FALSE(identical(rendered(*filter, picture<FloatImage>(3)), picture<FloatImage>(3)))
            << filter->name.c_str();
    }
}

TEST(ImageModDye, KeepsItsConstructorsVersion)
{
    ImageModDye dye(1, 0.3f, ColorRGBA(0, 128, 255, 255));
    EXPECT_EQ(dye.version, 1);
    // The version goes over to the clone but the amount does not: 0.3 falls back to 0.
    std::unique_ptr<ImageMod> copy(dye.clone());
    EXPECT_EQ(copy->version, 1);
    EXPECT_EQ(copy->floatAt(0), 0.0f);
    ImageModDye catalogue(2, 0.0f, kRed);
    EXPECT_EQ(catalogue.version, 2);
}
