/*
 * Pins down the exposure filter and its legacy gamma relative, in float and 8-bit, mostly by exact
 * comparison. Exposure bends the channels with a power curve and then pulls colours toward the
 * grey of the bent pixel; a mask weight w first turns the amount a into (a - 1) x w + 1, so weight
 * 0 means no change. The small mask classes supply known weights through a render context, and
 * masked renders are compared with pixels computed one at a time. The gamma tests cover its two
 * curve versions, its disregard of the mask, and the version a document gives it.
 */
#include "filters/tone/imagemodexposure.h"

#include "filters/engine/filterdocument.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodbitmapselector.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/imagemodselectorpointerarray.h"
#include "filters/engine/pixelops.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A mask of one weight everywhere.
class ConstantMask : public ImageModSelector
{
public:
    // The clone takes the weight along, so a copied mask still answers with the same number.
    explicit ConstantMask(float w) : ImageModSelector(GrowString("Constant Mask"), GrowString("")), weight(w) {}
    ImageMod* clone() const override { return new ConstantMask(weight); }
    float maskWeightFloat(const FloatImage&, int, int, const RenderRegion*) const override { return weight; }
    float maskWeightByte(const ByteImage&, int, int, const RenderRegion*) const override { return weight; }
    float weight;
};

// A mask that lets only the left half of the image through.
class LeftHalfMask : public ImageModSelector
{
public:
    // The halves come from integer division: at the 13 columns of picture(), 13 / 2 = 6, so
    // columns 0 to 5 get weight 1 and columns 6 to 12 get 0.
    LeftHalfMask() : ImageModSelector(GrowString("Left Half"), GrowString("")) {}
    ImageMod* clone() const override { return new LeftHalfMask; }
    float maskWeightFloat(const FloatImage& image, int x, int, const RenderRegion*) const override
    {
        return x < image.width / 2 ? 1.0f : 0.0f;
    }
    float maskWeightByte(const ByteImage& image, int x, int, const RenderRegion*) const override
    {
        return x < image.width / 2 ? 1.0f : 0.0f;
    }
};

// A weight that changes along both axes, asked pixel by pixel.
class GridMask : public ImageModSelector
{
public:
    GridMask() : ImageModSelector(GrowString("Grid Mask"), GrowString("")) {}
    ImageMod* clone() const override { return new GridMask; }
    float maskWeightFloat(const FloatImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    float maskWeightByte(const ByteImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    // Weights run from 0 to 1 in tenths. A step right adds 7 and a step down adds 3 modulo 11, so
    // direct neighbours never share a weight: (0, 0) gives 0, (1, 0) gives 0.7 and (2, 0) gives
    // 0.3.
    static float at(int x, int y) { return static_cast<float>((x * 7 + y * 3) % 11) / 10.0f; }
};

// Samples start 7, 60, 113, 166, 219, 16. Because 53 is odd, the sequence visits all 256 levels
// before it repeats, so the 273 samples of a three-channel picture include both ends of the range.
// Float pictures get the same whole numbers.
template <typename Image>
Image picture(int channels)
{
    Image image(13, 7, channels);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<uint8_t>((i * 53 + 7) % 256);
    return image;
}

// Compares bits and not values, alpha included, so even a rounding difference in the last place
// fails. The count is checked first, which keeps memcmp inside both buffers.
template <typename Image>
bool identical(const Image& a, const Image& b)
{
    return a.sampleCount() == b.sampleCount() &&
           std::memcmp(a.buffer, b.buffer, a.sampleCount() * sizeof(*a.buffer)) == 0;
}

// The context keeps the bare pointer. The masks here live on the stack of the test, so they must
// be declared before the context and outlive the renders that use it.
FilterRenderContext masked(ImageModSelector* mask)
{
    FilterRenderContext ctx;
    ctx.mask = mask;
    return ctx;
}

} // namespace

TEST(ImageModExposure, SettingsIdentityAndClone)
{
    ImageModExposure exposure(0.7f);
    EXPECT_EQ(exposure.name, GrowString("Exposure"));
    EXPECT_EQ(exposure.displayTitle, GrowString("Exposure"));
    EXPECT_EQ(exposure.description, GrowString("Adjust exposure, which affects the brightness of an image."));
    ASSERT_EQ(exposure.variables.count, 1);
    const ImageModVariableDataFloat* amount = exposure.variableAt(0)->floatData();
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(exposure.variableAt(0)->name, GrowString("Amount"));
    EXPECT_EQ(amount->value, 0.7f);
    EXPECT_EQ(exposure.amountVariable(), exposure.variableAt(0));
    EXPECT_EQ(exposure.animators.count, 1);
    EXPECT_EQ(exposure.version, 1);

    // clone() gives a filter of the same kind at the default Amount of 1, not a full duplicate.
    // The 0.7 arrives only with copySettingsFrom, so code that needs a true copy has to make both
    // calls.
    std::unique_ptr<ImageMod> copy(exposure.clone());
    EXPECT_EQ(copy->floatAt(0), 1.0f);
    copy->copySettingsFrom(exposure);
    EXPECT_EQ(copy->floatAt(0), 0.7f);
    EXPECT_TRUE(copy->equals(exposure));

    // The legacy filter shows the same title as the exposure filter but keeps the name "Gamma",
    // which is the name its documents use to refer to it. It starts at version 2, and unlike the
    // exposure filter it has no animator.
    ImageModGammaLegacy gamma(0.4f);
    EXPECT_EQ(gamma.name, GrowString("Gamma"));
    EXPECT_EQ(gamma.displayTitle, GrowString("Exposure"));
    EXPECT_EQ(gamma.version, 2);
    EXPECT_EQ(gamma.animators.count, 0);
    EXPECT_EQ(gamma.floatAt(0), 0.4f);
    std::unique_ptr<ImageMod> gammaCopy(gamma.clone());
    EXPECT_EQ(gammaCopy->version, 2);
    EXPECT_EQ(gammaCopy->floatAt(0), 1.0f);
}

TEST(ImageModExposure, AmountOneIsBitIdenticalWithOrWithoutMask)
{
    // A weight strictly between 0 and 1 is used because it must make no difference here: (1 - 1) x
    // 0.3 + 1 is exactly 1.
    ConstantMask mask(0.3f);
    const FilterRenderContext ctx = masked(&mask);
    for (int channels : {1, 3, 4}) {
        ImageModExposure exposure(1.0f);
        const FloatImage before = picture<FloatImage>(channels);
        FloatImage plain = before, withMask = before;
        exposure.processFloat(plain, nullptr);
        exposure.processFloat(withMask, &ctx);
        EXPECT_TRUE(identical(plain, before));
        EXPECT_TRUE(identical(withMask, before));
        const ByteImage bytesBefore = picture<ByteImage>(channels);
        ByteImage bytes = bytesBefore;
        exposure.processByte(bytes, &ctx);
        EXPECT_TRUE(identical(bytes, bytesBefore));
    }
}

TEST(ImageModExposure, MaskScalesTheStrength)
{
    // The amounts lie on both sides of the neutral 1 and include the two ends, 0 and 2, where the
    // power curve turns into a step.
    for (float amount : {0.0f, 0.3f, 0.6f, 1.5f, 2.0f}) {
        ImageModExposure exposure(amount);
        const FloatImage before = picture<FloatImage>(4);
        FloatImage unmasked = before;
        exposure.processFloat(unmasked, nullptr);

        // Weight 0 has to give back the untouched input and weight 1 the unmasked result, bit for
        // bit, so a mask edge leaves no seam against areas without a mask.
        ConstantMask none(0.0f), full(1.0f);
        FloatImage zero = before, one = before;
        const FilterRenderContext zeroCtx = masked(&none), oneCtx = masked(&full);
        exposure.processFloat(zero, &zeroCtx);
        exposure.processFloat(one, &oneCtx);
        EXPECT_TRUE(identical(zero, before)) << amount;
        EXPECT_TRUE(identical(one, unmasked)) << amount;

        const ByteImage bytesBefore = picture<ByteImage>(3);
        ByteImage bytesUnmasked = bytesBefore, bytesZero = bytesBefore, bytesOne = bytesBefore;
        exposure.processByte(bytesUnmasked, nullptr);
        exposure.processByte(bytesZero, &zeroCtx);
        exposure.processByte(bytesOne, &oneCtx);
        EXPECT_TRUE(identical(bytesZero, bytesBefore)) << amount;
        EXPECT_TRUE(identical(bytesOne, bytesUnmasked)) << amount;
        // Without this check, a filter that did nothing would pass the comparisons above.
        if (amount != 1.0f) {
            EXPECT_FALSE(identical(bytesUnmasked, bytesBefore)) << amount;
        }
    }
    // Half strength: Amount 0.5 behind weight 0.5 is Amount 0.75.
    ImageModExposure half(0.5f), direct(0.75f);
    ConstantMask mid(0.5f);
    const FilterRenderContext midCtx = masked(&mid);
    FloatImage a = picture<FloatImage>(3), b = picture<FloatImage>(3);
    half.processFloat(a, &midCtx);
    direct.processFloat(b, nullptr);
    // Exact equality is fair here because (0.5 - 1) x 0.5 + 1 = 0.75 involves only numbers that
    // binary floats hold without rounding.
    EXPECT_TRUE(identical(a, b));
}

// Each pixel of a masked render equals that pixel alone behind its own weight, whatever
// rows and chunks the image is cut into.
TEST(ImageModExposure, MaskedRenderMatchesEachPixelByItself)
{
    GridMask grid;
    ImageModBitmapSelector baked;
    baked.bitmap = new FloatImage(37, 11, 1);
    // The bitmap uses the grid pattern with x and y swapped and squeezed into 0.25 to 0.75, so the
    // two masks disagree from pixel to pixel. At x = 2, y = 0 the grid gives 0.3 and the bitmap
    // 0.6 x 0.5 + 0.25 = 0.55. A mix-up of rows and columns in either one would show.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x)
            baked.bitmap->row(y)[x] = GridMask::at(y, x) * 0.5f + 0.25f;
    ImageModSelectorPointerArray combined(GrowArray<ImageModSelector*> { &baked, &grid });
    const FilterRenderContext ctx = masked(&combined);
    for (float amount : {0.3f, 1.6f}) {
        ImageModExposure exposure(amount);
        FloatImage floats(37, 11, 4);
        ByteImage bytes(37, 11, 3);
        for (std::size_t i = 0; i < floats.sampleCount(); ++i)
            floats.buffer[i] = static_cast<float>((i * 53 + 7) % 256);
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
            bytes.buffer[i] = static_cast<uint8_t>((i * 29 + 3) % 256);
        // The originals are kept because the filter overwrites its input, and the single pixels
        // below must start from unprocessed samples.
        const FloatImage floatsBefore = floats;
        const ByteImage bytesBefore = bytes;
        exposure.processFloat(floats, &ctx);
        exposure.processByte(bytes, &ctx);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x) {
                // A one-pixel image has only the position (0, 0), so the position-dependent masks
                // can't be used on it directly. The weight is looked up at (x, y) in the full
                // picture and carried over as a constant. Both pictures are 37 x 11, so the byte
                // pixel can use the same weight.
                ConstantMask own(combined.maskWeightFloat(floatsBefore, x, y, nullptr));
                const FilterRenderContext ownCtx = masked(&own);
                FloatImage pixel(1, 1, 4);
                std::memcpy(pixel.buffer, floatsBefore.row(y) + x * 4, 4 * sizeof(float));
                exposure.processFloat(pixel, &ownCtx);
                EXPECT_EQ(std::memcmp(pixel.buffer, floats.row(y) + x * 4, 4 * sizeof(float)), 0)
                    << amount << " at " << x << "," << y;
                ByteImage bytePixel(1, 1, 3);
                std::memcpy(bytePixel.buffer, bytesBefore.row(y) + x * 3, 3);
                exposure.processByte(bytePixel, &ownCtx);
                EXPECT_EQ(std::memcmp(bytePixel.buffer, bytes.row(y) + x * 3, 3), 0)
                    << amount << " at " << x << "," << y;
            }
        // Guards against a filter that leaves the picture and the single pixels alike untouched.
        EXPECT_FALSE(identical(floats, floatsBefore)) << amount;
    }
}

TEST(ImageModExposure, AmountZeroGivesTheGreyOfThePoweredPixel)
{
    FloatImage image(4, 1, 4);
    // Four pixels with alpha last. At Amount 0 the power step sends anything below 255 to 0 and
    // keeps 255, so even 254.9 becomes 0. The alphas 9, 80, 255 and 1 must come through as they
    // are.
    const float samples[16] = {255, 100, 50, 9, 100, 100, 100, 80, 255, 255, 255, 255, 254.9f, 0, 255, 1};
    std::copy(samples, samples + 16, image.buffer);
    ImageModExposure exposure(0.0f);
    exposure.processFloat(image, nullptr);
    // The expected greys are summed in double and narrowed to float once at the end, because the
    // comparison below is exact. The first pixel becomes 0.299 x 255 = 76.245 in its three colour
    // channels.
    const float redGrey = static_cast<float>(0.299 * 255.0);       // (255, 0, 0) after the power step
    const float purpleGrey = static_cast<float>((0.299 * 0.0 + 0.587 * 0.0) + 0.114 * 255.0); // (0, 0, 255)
    const float expected[16] = {redGrey, redGrey, redGrey, 9, 0, 0, 0, 80, 255, 255, 255, 255,
                                purpleGrey, purpleGrey, purpleGrey, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.buffer[i], expected[i]) << i;

    ByteImage bytes(2, 1, 3);
    // The second pixel becomes (0, 0, 255) after the power step, so blue alone decides its grey.
    const uint8_t byteSamples[6] = {255, 255, 255, 254, 128, 255};
    std::copy(byteSamples, byteSamples + 6, bytes.buffer);
    exposure.processByte(bytes, nullptr);
    EXPECT_EQ(bytes.buffer[0], 255);
    EXPECT_EQ(bytes.buffer[2], 255);
    EXPECT_EQ(bytes.buffer[3], 29); // 0.114 * 255 = 29.07
    EXPECT_EQ(bytes.buffer[4], 29);
}

TEST(ImageModExposure, PowerStepAndColourPull)
{
    // A grey pixel has nothing to pull: the power step alone, 255 (64/255)^2 at 0.5.
    FloatImage grey(1, 1, 3);
    // (64 / 255)^2 is about 0.063, and times 255 that is 16.0627. Red and blue are compared
    // exactly afterwards, since a grey pixel must not pick up a tint.
    grey.buffer[0] = grey.buffer[1] = grey.buffer[2] = 64.0f;
    ImageModExposure darker(0.5f);
    darker.processFloat(grey, nullptr);
    EXPECT_NEAR(grey.buffer[0], 16.0627f, 1e-4);
    EXPECT_EQ(grey.buffer[0], grey.buffer[2]);

    ByteImage byteGrey(1, 1, 3);
    // Darkening 128 gives 255 x (128 / 255)^2 = 64.25, stored as 64. Brightening 127 works on the
    // distance from white: 255 x (1 - (128 / 255)^2) = 190.75, stored as 191.
    std::memset(byteGrey.buffer, 128, 3);
    darker.processByte(byteGrey, nullptr);
    EXPECT_EQ(byteGrey.buffer[0], 64);
    ImageModExposure brighter(1.5f);
    std::memset(byteGrey.buffer, 127, 3);
    brighter.processByte(byteGrey, nullptr);
    EXPECT_EQ(byteGrey.buffer[1], 191);

    // A colour pixel keeps 0.5^0.4 of its difference from the powered grey.
    FloatImage colour(1, 1, 3);
    colour.buffer[0] = 200;
    colour.buffer[1] = 100;
    colour.buffer[2] = 50;
    // The power step runs on a copy, since both the grey and the differences are measured after
    // it. (200, 100, 50) becomes about (156.86, 39.22, 9.80) with luminance 71.04. The kept share
    // 0.5^0.4 is about 0.758, so red ends near 71.04 + 0.758 x 85.82 = 136.08.
    FloatImage powered = colour;
    exposurePowerFloat(powered, powered.buffer, 0.5f);
    const float lum = pixelLuminance(powered.buffer, 3);
    darker.processFloat(colour, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(colour.buffer[k] - lum, std::pow(0.5f, 0.4f) * (powered.buffer[k] - lum), 1e-4);
}

TEST(ImageModGammaLegacy, VersionsAtTheEnds)
{
    struct Case
    {
        int version;
        float amount;
        float in, out;
    };
    // At Amount 2 version 1 raises to the power 0, which makes even black white, while version 2
    // keeps 0 black and lifts everything from 1 upward to 255. At Amount 0 white stays white in
    // both versions. The inputs are whole numbers from 0 to 255, so the same rows serve the byte
    // image.
    const Case cases[] = {
        {2, 2.0f, 0.0f, 0.0f},     {2, 2.0f, 1.0f, 255.0f}, {2, 2.0f, 254.0f, 255.0f}, {1, 2.0f, 0.0f, 255.0f},
        {1, 2.0f, 128.0f, 255.0f}, {2, 0.0f, 255.0f, 255.0f}, {2, 0.0f, 254.0f, 0.0f}, {1, 0.0f, 255.0f, 255.0f},
        {2, 1.0f, 77.0f, 77.0f},
    };
    for (const Case& c : cases) {
        ImageModGammaLegacy gamma(c.amount);
        gamma.setVersion(c.version);
        FloatImage image(1, 1, 4);
        image.buffer[0] = image.buffer[1] = image.buffer[2] = c.in;
        image.buffer[3] = 33.0f;
        gamma.processFloat(image, nullptr);
        EXPECT_EQ(image.buffer[0], c.out) << c.version << " " << c.amount << " " << c.in;
        EXPECT_EQ(image.buffer[3], 33.0f);
        ByteImage bytes(1, 1, 4);
        bytes.buffer[0] = bytes.buffer[1] = bytes.buffer[2] = static_cast<uint8_t>(c.in);
        bytes.buffer[3] = 33;
        gamma.processByte(bytes, nullptr);
        EXPECT_EQ(bytes.buffer[1], static_cast<uint8_t>(c.out)) << c.version << " " << c.amount << " " << c.in;
        EXPECT_EQ(bytes.buffer[3], 33);
    }
}

TEST(ImageModGammaLegacy, CurvesByVersionAndNoColourPull)
{
    // Below Amount 1 the two versions share one curve, so the same expectations hold for both.
    ImageModGammaLegacy gamma(0.5f);
    for (int version : {1, 2}) {
        gamma.setVersion(version);
        FloatImage image(1, 1, 3);
        image.buffer[0] = 64.0f;
        image.buffer[1] = 200.0f;
        image.buffer[2] = 0.0f;
        gamma.processFloat(image, nullptr);
        EXPECT_NEAR(image.buffer[0], 16.0627f, 1e-3) << version;
        // A channel depends on itself alone: 200 becomes 156.86 next to 64 and 0, with nothing
        // drawn toward a common grey. The exposure filter would pull such a pixel toward its
        // luminance.
        EXPECT_NEAR(image.buffer[1], 255.0f * std::pow(200.0f / 255.0f, 2.0f), 1e-3) << version;
        EXPECT_EQ(image.buffer[2], 0.0f);
    }
    // Brightening: version 1 raises to 2 - a, version 2 inverts with 1 / (2 - a).
    ImageModGammaLegacy bright(1.5f);
    bright.setVersion(1);
    ByteImage v1(1, 1, 3);
    std::memset(v1.buffer, 64, 3);
    bright.processByte(v1, nullptr);
    // The version 1 byte result is cut down, not rounded: 127.75 gives 127. Version 2 below gives
    // 191 from 190.75, so swapping the conversions would change pictures by one level.
    EXPECT_EQ(v1.buffer[0], 127); // 255 * sqrt(64/255) = 127.75
    bright.setVersion(2);
    ByteImage v2(1, 1, 3);
    std::memset(v2.buffer, 127, 3);
    bright.processByte(v2, nullptr);
    EXPECT_EQ(v2.buffer[0], 191);
}

TEST(ImageModGammaLegacy, IgnoresTheMask)
{
    // Rendering with the half mask and with no context at all must agree, which shows that the
    // weights never enter the legacy filter's result.
    ImageModGammaLegacy gamma(0.5f);
    LeftHalfMask mask;
    const FilterRenderContext ctx = masked(&mask);
    FloatImage image = picture<FloatImage>(3), plain = picture<FloatImage>(3);
    gamma.processFloat(image, &ctx);
    gamma.processFloat(plain, nullptr);
    EXPECT_TRUE(identical(image, plain));

    // The exposure filter honours the same mask: the right half stays.
    ImageModExposure exposure(0.5f);
    const FloatImage before = picture<FloatImage>(3);
    FloatImage half = before;
    exposure.processFloat(half, &ctx);
    for (int x = 0; x < half.width; ++x) {
        // Picks the second channel in row 3, the middle of the 7 rows, and walks it across the
        // mask edge at column 6.
        const std::size_t i = static_cast<std::size_t>(3 * half.width + x) * 3 + 1;
        if (x < half.width / 2) {
            EXPECT_NE(half.buffer[i], before.buffer[i]) << x;
        } else {
            EXPECT_EQ(half.buffer[i], before.buffer[i]) << x;
        }
    }
}

// Older documents carry no version: the filter they give brightens by the power 2 - a,
// while one made here keeps the inverted curve.
TEST(ImageModGammaLegacy, DocumentWithoutVersionGivesTheOlderCurve)
{
    GrowArray<ImageMod*> catalogue;
    // The prototype has version 2 and Amount 1. A filter read from a document must take Amount
    // from the text and fall back to version 1 when none is given, not inherit the prototype's
    // version.
    catalogue.append(new ImageModGammaLegacy(1.0f));
    struct Case
    {
        const char* mod;
        int version;
        uint8_t out; // from 0 at Amount 2
    };
    // Black at Amount 2 tells the curves apart most clearly: 0 raised to the power 0 gives 255 in
    // version 1, and the inverted curve leaves 0 in version 2.
    const Case cases[] = {
        {"<mod name=\"Gamma\"><var name=\"Amount\" type=\"float\">2</var></mod>", 1, 255},
        {"<mod name=\"Gamma\" version=\"2\"><var name=\"Amount\" type=\"float\">2</var></mod>", 2, 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<filter version=\"4\">") + c.mod + "</filter>\n";
        // Starts at -1 so that a 0 afterwards proves the reader set it.
        int status = -1;
        GrowArray<ImageMod*> read = readFilterDocumentText(text.c_str(), text.size(), catalogue, &status);
        EXPECT_EQ(status, 0) << c.mod;
        ASSERT_EQ(read.count, 1) << c.mod;
        EXPECT_EQ(read[0]->version, c.version) << c.mod;
        ByteImage bytes(1, 1, 3);
        std::memset(bytes.buffer, 0, 3);
        read[0]->processByte(bytes, nullptr);
        EXPECT_EQ(bytes.buffer[0], c.out) << c.mod;
        // The filters that were read are separate objects owned by the caller. They are freed here
        // in each round, while the catalogue stays in use for the next document and is freed after
        // the loop.
        for (ImageMod* filter : read)
            delete filter;
    }
    for (ImageMod* filter : catalogue)
        delete filter;
}

// Masks weigh whole areas alike: runs of one weight long enough for the 8-bit level
// tables give what each pixel's own exposure shift gives.
TEST(ImageModExposure, WideAreasOfOneWeightMatchEachPixelByItself)
{
    class BandMask : public ImageModSelector
    {
    public:
        BandMask() : ImageModSelector(GrowString("Band Mask"), GrowString("")) {}
        ImageMod* clone() const override { return new BandMask; }
        float maskWeightFloat(const FloatImage&, int x, int, const RenderRegion*) const override { return at(x); }
        float maskWeightByte(const ByteImage&, int x, int, const RenderRegion*) const override { return at(x); }
        // The bands are 150 pixels each at 0, 0.35 and 1, then a single pixel at 0.5, then 149 at
        // 0.8. The lone pixel checks that a run of length one between two long runs gets its own
        // weight and not a neighbour's.
        static float at(int x) { return x < 150 ? 0.0f : x < 300 ? 0.35f : x < 450 ? 1.0f : x < 451 ? 0.5f : 0.8f; }
    };
    BandMask bands;
    const FilterRenderContext ctx = masked(&bands);
    for (float amount : {0.3f, 1.6f}) {
        ImageModExposure exposure(amount);
        FloatImage floats(600, 3, 3);
        ByteImage bytes(600, 3, 4);
        // The added 0.25 keeps the float samples off whole levels, so a table of 256 entries could
        // not give the right float result.
        for (std::size_t i = 0; i < floats.sampleCount(); ++i)
            floats.buffer[i] = static_cast<float>((i * 53 + 7) % 256) + 0.25f;
        for (std::size_t i = 0; i < bytes.sampleCount(); ++i)
            bytes.buffer[i] = static_cast<uint8_t>((i * 29 + 3) % 256);
        FloatImage expectedFloats = floats;
        ByteImage expectedBytes = bytes;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 600; ++x) {
                // This is the mask rule written out: Amount 0.3 behind weight 0.35 gives -0.7 x
                // 0.35 + 1 = 0.755. The result is compared bit for bit, so the order of the
                // operations matters as well as the formula.
                const float e = (amount - 1.0f) * BandMask::at(x) + 1.0f;
                exposureShiftFloat(expectedFloats, expectedFloats.row(y) + 3 * x, e);
                exposureShiftByte(expectedBytes, expectedBytes.row(y) + 4 * x, e);
            }
        exposure.processFloat(floats, &ctx);
        exposure.processByte(bytes, &ctx);
        EXPECT_TRUE(identical(floats, expectedFloats)) << amount;
        EXPECT_TRUE(identical(bytes, expectedBytes)) << amount;
    }
}
