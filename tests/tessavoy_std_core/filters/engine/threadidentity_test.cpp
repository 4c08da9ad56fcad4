// The render results do not depend on how many threads share the work: Exposure, the
// blur, legacy Gamma, the cached stack render, the conversions and the output render of
// a 600 x 400 photo give the same pixels under 1, 3 and 15 worker threads, and those
// pixels are the ones recorded below (fingerprints of the images made before the
// kernels were restructured for speed). So do the tone and colour kernels that once
// walked the picture on one thread and now run their rows in parallel.

#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/outputrender.h"
#include "filters/engine/processedimagestate.h"
#include "exporttray.h"
#include "filters/colour/imagemodcolorcorrector.h"
#include "filters/colour/imagemodcolorfilter.h"
#include "filters/colour/imagemodcolorize.h"
#include "filters/colour/imagemoddye.h"
#include "filters/colour/imagemodrgbswap.h"
#include "filters/colour/imagemodselectivecolor.h"
#include "filters/colour/imagemodtint.h"
#include "filters/colour/imagemodwhitebalance.h"
#include "filters/tone/imagemodcomponentcurve.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodlabcurves.h"
#include "filters/tone/imagemodrgbcurves.h"
#include "filters/tone/imagemodshadows.h"
#include "utilities/curve.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include <gtest/gtest.h>

#pragma push_macro("emit")
#undef emit
#include <tbb/global_control.h>
#pragma pop_macro("emit")

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Draws a synthetic picture from integer arithmetic, sends it through a filter or an engine
// routine, and reduces the resulting samples to one 64-bit hash that must equal a literal in a
// table. Two tables feed the two tests: one holds closures that return a finished hash, the other
// holds a filter factory plus the kind of picture to run it on. A test caps TBB's parallelism,
// builds its table and renders it row by row. Renders share no filters or pictures, so the hashes
// depend neither on the order of the rows nor on an earlier thread count.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// A photo-like picture: smooth gradients with fractional levels, texture from a fixed
// generator, and a few pixels at exactly 0 and 255.
FloatImage photo(int channels)
{
    FloatImage image(kWidth, kHeight, channels);
    // The fixed seed makes the grain repeatable, and the unsigned arithmetic wraps modulo 2^32 by
    // definition. One value is drawn per sample, in row, pixel, channel order, so the channel
    // count decides which grain a pixel gets. The drawing loop must therefore stay serial.
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        float* p = image.row(y);
        for (int x = 0; x < kWidth; ++x, p += channels) {
            for (int k = 0; k < channels; ++k) {
                state = state * 1664525u + 1013904223u;
                // Works in hundredths of a level: smooth is 0..19999 and the grain, taken from the
                // top byte, adds 0..255, so the gradients end at 202.54. For x = 100, y = 10, k =
                // 0 it is 12300 + 1450 = 13750, and a grain of 200 gives 139.5. Both factors stay
                // positive for k up to 3.
                const int smooth = (x * (3 + k) * 41 + y * (5 - k) * 29) % 20000;
                const int grain = static_cast<int>(state >> 24) % 1500;
                p[k] = static_cast<float>((smooth + grain) % 25500) / 100.0f;
            }
            // Replaces the gradient already written to the fourth channel with a diagonal ramp
            // over 0..255. The generator has still advanced for that channel, so moving this into
            // the loop in place of the draw would shift the grain of the pixels that follow.
            if (channels == 4)
                p[3] = static_cast<float>((x + y) % 256);
            // The exact black and white samples go in last, so the gradient can't overwrite them.
            // At (0, 0) both conditions hold: a colour picture gets red 0 and green 255, while a
            // grey one has a single sample, where the later 255 wins.
            if ((x * 7 + y) % 101 == 0)
                p[0] = 0.0f;
            if ((x + y * 5) % 89 == 0)
                p[channels > 1 ? 1 : 0] = 255.0f;
        }
    }
    return image;
}

// Starts from the same float picture and lets the engine's own conversion turn it into bytes. A
// change in that conversion therefore shows up in the 8-bit cases too, even when their filter is
// unchanged.
ByteImage bytePhoto(int channels)
{
    ByteImage image;
    image.assignFromFloat(photo(channels));
    return image;
}

// FNV-1a over the samples: a fingerprint of the exact bits.
std::uint64_t fingerprint(const void* data, std::size_t bytes)
{
    // Starts from the FNV offset basis, which is also the result for zero bytes. Each byte is
    // xored in before the multiplication by the FNV prime, modulo 2^64, so the order of the bytes
    // matters. Floats are hashed by representation: a difference in the last bit, or -0.0 in place
    // of 0.0, gives another hash, and the recorded values assume the byte order of the machine.
    std::uint64_t h = 14695981039346656037ull;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Turns the sample count into bytes (four per float, one per 8-bit sample) and mixes the size into
// the high bits. The same samples arranged as 400 x 600 instead of 600 x 400 thus give a different
// value.
template <typename Image>
std::uint64_t fingerprint(const Image& image)
{
    return fingerprint(image.buffer, image.sampleCount() * sizeof(*image.buffer)) ^
           (static_cast<std::uint64_t>(image.width) << 48) ^ (static_cast<std::uint64_t>(image.height) << 32);
}

// Being no template, this overload is preferred for an IntImage, whose samples may be 8 or 16 bits
// wide, so the length comes from byteCount(). The channel count goes into the low bits as well,
// which tells layouts apart.
std::uint64_t fingerprint(const IntImage& image)
{
    return fingerprint(image.data, image.byteCount()) ^ (static_cast<std::uint64_t>(image.width) << 48) ^
           (static_cast<std::uint64_t>(image.height) << 32) ^ static_cast<std::uint64_t>(image.channels);
}

// A weight that changes along both axes.
class WaveMask : public ImageModSelector
{
public:
    WaveMask() : ImageModSelector(GrowString("Wave Mask"), GrowString("")) {}
    ImageMod* clone() const override { return new WaveMask; }
    // Both queries ignore the picture and the region, so a pixel has the same weight in float and
    // in 8 bits. They touch no shared state, so parallel rows may call them at once.
    float maskWeightFloat(const FloatImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    float maskWeightByte(const ByteImage&, int x, int y, const RenderRegion*) const override { return at(x, y); }
    // The remainder runs from 0 to 96, so dividing by 96 reaches both 0 and 1 exactly. For x = 10,
    // y = 5 it is 165 % 97 = 68, a weight of about 0.71.
    static float at(int x, int y) { return static_cast<float>((x * 13 + y * 7) % 97) / 96.0f; }
};

// The choice has to be made with if constexpr: the two generators return different types, and the
// branch not taken is discarded when the template is instantiated.
template <typename Image>
Image photoOf(int channels)
{
    if constexpr (std::is_same_v<Image, ByteImage>)
        return bytePhoto(channels);
    else
        return photo(channels);
}

// These two overloads let the templates below run a filter on either picture type; the type of the
// image picks processFloat or processByte at compile time.
void process(ImageMod& filter, FloatImage& image, const FilterRenderContext* ctx) { filter.processFloat(image, ctx); }
void process(ImageMod& filter, ByteImage& image, const FilterRenderContext* ctx) { filter.processByte(image, ctx); }

// The filter works in place on a fresh picture. Without a mask it receives a null context rather
// than a context with an empty mask, so that path is covered as well. The mask and the context are
// locals that outlive the call, since the context only points to the mask.
template <typename Image>
std::uint64_t exposure(float amount, int channels, bool withMask)
{
    Image image = photoOf<Image>(channels);
    ImageModExposure filter(amount);
    WaveMask mask;
    FilterRenderContext ctx;
    ctx.mask = &mask;
    process(filter, image, withMask ? &ctx : nullptr);
    return fingerprint(image);
}

// The version is set after construction and before processing, so the render follows the version
// asked for and not the constructor's default.
template <typename Image>
std::uint64_t gammaLegacy(float amount, int version)
{
    ImageModGammaLegacy gamma(amount);
    gamma.version = version;
    Image image = photoOf<Image>(3);
    process(gamma, image, nullptr);
    return fingerprint(image);
}

// Calls the engine's blur functions directly, with no filter or context around them, and hashes
// the picture they changed in place.
template <typename Image>
std::uint64_t blur(int channels, int method, float radius, float mix)
{
    Image image = photoOf<Image>(channels);
    if constexpr (std::is_same_v<Image, ByteImage>)
        blurImageByte(image, method, radius, mix);
    else
        blurImageFloat(image, method, radius, mix);
    return fingerprint(image);
}

// Four filters, the last one changed between renders: the third render restores the
// cache after filter 3. With a legacy Gamma tile in place of the second filter.
template <typename Image>
std::uint64_t cachedStack(bool withGamma)
{
    // This vector owns the filters, while the list below only borrows their pointers. Declared
    // first, it is destroyed last, after the list and the render state that were given those
    // pointers.
    std::vector<std::unique_ptr<ImageMod>> filters;
    filters.emplace_back(new ImageModExposure(0.9f));
    if (withGamma)
        filters.emplace_back(new ImageModGammaLegacy(1.2f));
    else
        filters.emplace_back(new ImageModExposure(1.2f));
    filters.emplace_back(new ImageModExposure(0.8f));
    filters.emplace_back(new ImageModExposure(1.1f));
    GrowArray<ImageMod*> list;
    for (auto& f : filters)
        list.append(f.get());
    // One state serves all three renders. Creating it inside the loop would leave nothing cached
    // to restore.
    ProcessedImageState state(true, 256);
    Image source = photoOf<Image>(3);
    Image target;
    std::uint64_t h = 0;
    // The first value equals the one the last filter was built with. The later ones touch only
    // that filter, so the results of the three before it stay valid between renders.
    for (float last : {1.1f, 0.7f, 0.75f}) {
        filters[3]->variableAt(0)->ensureFloat()->value = last;
        state.start(list, &source, &target, 0, nullptr);
        // Multiplying by 31 before adding keeps the order of the renders: the sum is 961 * first +
        // 31 * second + third, modulo 2^64, so swapping two differing results shows.
        h = h * 31 + fingerprint(target);
    }
    // The state gets the source through a non-const pointer. Mixing in its hash after the renders
    // makes a render that writes to its source change the result.
    return h ^ fingerprint(source);
}

// Fills the picture with noise over the full range of the depth. The samples come from the top
// bits of the generator, because the low bits of such a generator repeat after short periods. With
// one draw per sample at either depth, an 8-bit sample is the high byte of its 16-bit counterpart
// in the same layout.
IntImage intPhoto(int layout, int depth)
{
    IntImage image(kWidth, kHeight, layout, depth);
    std::uint32_t state = 777;
    const std::size_t n = image.sampleCount();
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        if (depth == IntImage::Depth16)
            image.data16()[i] = static_cast<std::uint16_t>(state >> 16);
        else
            image.data8()[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

std::uint64_t fromInt(int layout, int depth)
{
    FloatImage image;
    image.fromIntImage(intPhoto(layout, depth));
    return fingerprint(image);
}

// The output starts with no pixels and only a depth, so the conversion has to give it its size.
// The hash covers width, height and channel count too, and so notices a change there.
std::uint64_t toInt(int channels, int depth)
{
    IntImage out(0, 0, IntImage::RGB, depth);
    photo(channels).toIntImage(out);
    return fingerprint(out);
}

// Crop with 3 degrees of straightening, Exposure 1.3 and a maximum size, into an 8- or
// 16-bit output image.
std::uint64_t outputRender(int depth, float maximum)
{
    // The table passes a maximum of 256, below both sides of the photo, and one of 2048, above
    // both. The tray must stay alive during the call, because its list is what gets rendered.
    const FloatImage source = photo(3);
    const ExportTray tray(maximum);
    IntImage output(0, 0, IntImage::RGB, depth);
    renderToOutputImage(source, output, 0, 0, tray.list, false, nullptr);
    return fingerprint(output);
}

// The closure does the whole job, from drawing the picture to hashing the result, and runs only
// when a test calls it. That lets renders with quite different parameters sit in one table.
struct Case
{
    const char* name;
    std::function<std::uint64_t()> render;
    std::uint64_t expected;
};

// The recorded values depend on the generators above as much as on the code under test: a change
// to the picture size, a seed or a gradient invalidates them even if no filter has changed.
std::vector<Case> cases()
{
    return {
        {"exposure float darken", [] { return exposure<FloatImage>(0.6f, 3, false); }, 0x6c308295fe87c1ffull},
        {"exposure float brighten rgba", [] { return exposure<FloatImage>(1.3f, 4, false); }, 0xe34879e996db75eaull},
        {"exposure float grey", [] { return exposure<FloatImage>(0.45f, 1, false); }, 0xeac13b51100d0b24ull},
        {"exposure float masked", [] { return exposure<FloatImage>(0.6f, 3, true); }, 0xee8ed85a1ee4d608ull},
        {"exposure float masked brighten", [] { return exposure<FloatImage>(1.7f, 4, true); }, 0x8a699f216a2f6e68ull},
        {"exposure byte darken", [] { return exposure<ByteImage>(0.6f, 3, false); }, 0xe84a228461128f4full},
        {"exposure byte brighten rgba", [] { return exposure<ByteImage>(1.3f, 4, false); }, 0xcf702563cc3df58eull},
        {"exposure byte zero", [] { return exposure<ByteImage>(0.0f, 3, false); }, 0xfef8e32eecfc4915ull},
        {"exposure byte masked", [] { return exposure<ByteImage>(0.6f, 3, true); }, 0xf671ea0ef93e852bull},
        {"exposure byte masked brighten", [] { return exposure<ByteImage>(1.4f, 4, true); }, 0xdc36ac0ad9b3f83bull},
        {"gamma v2 float", [] { return gammaLegacy<FloatImage>(0.7f, 2); }, 0x55bbd1ad6463a833ull},
        {"gamma v1 float", [] { return gammaLegacy<FloatImage>(1.4f, 1); }, 0xa317982e30200b77ull},
        {"gamma v2 byte", [] { return gammaLegacy<ByteImage>(1.6f, 2); }, 0x9087fca5cd705dedull},
        {"gaussian blur 20", [] { return blur<FloatImage>(3, BlurGaussian, 20.0f, 1.0f); }, 0xe3f671b0c1ed02a6ull},
        {"box blur mixed", [] { return blur<FloatImage>(3, BlurBox, 6.5f, 0.6f); }, 0xeb37c23b6b8a16bfull},
        {"gaussian blur byte", [] { return blur<ByteImage>(4, BlurGaussian, 20.0f, 1.0f); }, 0xd364e97489219959ull},
        {"cached stack", [] { return cachedStack<FloatImage>(false); }, 0x750579c570bfe7faull},
        {"cached stack with gamma", [] { return cachedStack<FloatImage>(true); }, 0x9ed594939ffb365dull},
        {"cached stack byte", [] { return cachedStack<ByteImage>(false); }, 0x80139adba8cdf77cull},
        {"from 8-bit rgb", [] { return fromInt(IntImage::RGB, IntImage::Depth8); }, 0x6931796221e6f549ull},
        {"from 8-bit rgba", [] { return fromInt(IntImage::RGBA, IntImage::Depth8); }, 0xa5f0bd26c25f1bdeull},
        {"from 16-bit rgb", [] { return fromInt(IntImage::RGB, IntImage::Depth16); }, 0x579f38442f05d1d6ull},
        {"from 16-bit grey", [] { return fromInt(IntImage::Grey, IntImage::Depth16); }, 0x13f2948d3ba91c71ull},
        {"to 8-bit", [] { return toInt(3, IntImage::Depth8); }, 0x63751897ea2462a0ull},
        {"to 16-bit rgba", [] { return toInt(4, IntImage::Depth16); }, 0xecc7b6cb7cce7b40ull},
        {"output render 16-bit", [] { return outputRender(IntImage::Depth16, 256.0f); }, 0x8ed7fba91262ba2full},
        {"output render 8-bit", [] { return outputRender(IntImage::Depth8, 2048.0f); }, 0xc1801fa3bec2d9dcull},
    };
}

// Writes straight to variable 0, so it suits only filters that keep their amount there. It returns
// the same pointer and leaves ownership with the caller, which lets a factory return the call
// directly.
ImageMod* withAmount(ImageMod* filter, float amount)
{
    filter->variableAt(0)->ensureFloat()->value = amount;
    return filter;
}

// The amount is written after the version is set, so it is the requested value that reaches the
// render, whatever the switch does to the variables.
ImageMod* highlights(float amount, int version)
{
    auto* filter = new ImageModHighlights();
    filter->setVersion(version);
    return withAmount(filter, amount);
}

ImageMod* shadowsV1(float amount)
{
    auto* filter = new ImageModShadows(amount);
    filter->setVersion(1);
    return filter;
}

// The three colours all differ, so no two of these arguments can change places unnoticed by the
// compiler and still mean the same call.
ImageMod* colorCorrector(float amount)
{
    return new ImageModColorCorrector(amount, ColorRGBA(0, 40, 200, 255), ColorRGBA(200, 90, 40, 255),
                                      ColorRGBA(255, 230, 0, 255));
}

ImageMod* rgbSwap()
{
    return new ImageModRGBSwap(ColorRGBA(0, 0, 255, 255), ColorRGBA(40, 255, 0, 255), ColorRGBA(255, 30, 0, 255));
}

// The string lists x y pairs from 0 to 1. The point (.25, .18) lies below the diagonal and (.75,
// .85) above it, which darkens the low levels and lifts the high ones.
Curve sCurve()
{
    return Curve(GrowString("0 0 .25 .18 .75 .85 1 1"));
}

// The S curve on L, the two given on a and b.
ImageMod* labCurves(const char* a, const char* b)
{
    // For a and b, "0 0 1 1" is the plain diagonal, which leaves the level as it is, while "0 .1 1
    // .9" is a line of slope 0.8 that pulls both ends inward.
    return new ImageModLabCurves(sCurve(), Curve(GrowString(a)), Curve(GrowString(b)));
}

// Shared by several filters in the second table, so changing it alters the expected values of all
// the rows that use it.
constexpr ColorRGBA kOrange(255.0f, 140.0f, 20.0f, 255.0f);

// Selective Saturation about orange: Tolerance 40 (a band of 72 degrees, fading to 108).
ImageMod* selectiveSaturation(float saturation)
{
    auto* filter = new ImageModSelectiveColor(kOrange);
    // The variables are addressed by position, 1 for the tolerance and 2 for the saturation.
    // Reordering them in the filter would still compile but would set the wrong ones.
    filter->variableAt(1)->ensureFloat()->value = 40.0f;
    filter->variableAt(2)->ensureFloat()->value = saturation;
    return filter;
}

// A kernel that once ran serially: a fresh photo of the sample type and channel count
// through the filter, with the wave mask or without a context.
struct SerialCase
{
    const char* name;
    // A factory instead of a finished filter, so that a render gets a new one and nothing it
    // stored under one thread count can reach the next. The raw pointer returned belongs to the
    // caller.
    std::function<ImageMod*()> make;
    bool bytes;
    int channels;
    bool withMask;
    std::uint64_t expected;

    template <typename Image>
    std::uint64_t render() const
    {
        // Takes over the pointer from the factory and frees the filter when the render returns.
        const std::unique_ptr<ImageMod> filter(make());
        Image image = photoOf<Image>(channels);
        WaveMask mask;
        FilterRenderContext ctx;
        ctx.mask = &mask;
        // The context always holds the mask, but the filter sees it only if the case asks for one;
        // otherwise it gets a null context.
        process(*filter, image, withMask ? &ctx : nullptr);
        return fingerprint(image);
    }
    // Turns the run-time flag into the compile-time picture type. A plain render() call lands
    // here, because the template's type can't be deduced without arguments.
    std::uint64_t render() const { return bytes ? render<ByteImage>() : render<FloatImage>(); }
};

constexpr bool F = false; // float picture
constexpr bool B = true;  // 8-bit picture

// Each in float and 8 bits, with a mask where it takes one, on colour pictures with and
// without alpha and on grey ones.
std::vector<SerialCase> serialKernelCases()
{
    // The columns are name, factory, sample type, channels, mask and expected hash. Masks are used
    // for highlights, shadows and luminance contrast only. The shadows rows marked v2 rely on the
    // version a new filter starts with, so changing that default would alter them.
    return {
        {"highlights v2 float", [] { return highlights(1.6f, 2); }, F, 3, false, 0xe2e046ef382e9e98ull},
        {"highlights v2 byte masked", [] { return highlights(0.3f, 2); }, B, 4, true, 0xf73b073b111f4776ull},
        {"shadows v2 float masked", [] { return new ImageModShadows(0.4f); }, F, 4, true, 0x65aed1b98cf4b3e3ull},
        {"shadows v2 byte", [] { return new ImageModShadows(1.7f); }, B, 3, false, 0xba4f02a8eb724e9bull},
        {"shadows v2 grey", [] { return new ImageModShadows(1.7f); }, F, 1, false, 0x9a55f0108007bfaeull},
        {"highlights v1 float", [] { return highlights(1.5f, 1); }, F, 3, false, 0xf7136a0446814aa4ull},
        {"shadows v1 float masked", [] { return shadowsV1(0.2f); }, F, 3, true, 0xc615b6860bcd898cull},
        {"shadows v1 byte", [] { return shadowsV1(1.8f); }, B, 4, false, 0xd0434149151959beull},
        {"lab curves float", [] { return labCurves("0 .05 1 .95", "0 .1 1 .9"); }, F, 3, false, 0xe2843dcbb9e79ac3ull},
        {"lab curves byte rgba", [] { return labCurves("0 0 1 1", "0 .2 1 .7"); }, B, 4, false, 0xadbbf8434bf189d8ull},
        {"lab curves grey", [] { return labCurves("0 0 1 1", "0 0 1 1"); }, F, 1, false, 0x2f8d3484f52cbce5ull},
        {"luminance contrast float", [] { return new ImageModLuminanceContrast(1.4f, 90.0f); },
         F, 3, false, 0x811b30d50895b14full},
        {"luminance contrast float masked", [] { return new ImageModLuminanceContrast(0.6f, 140.0f); },
         F, 4, true, 0x99a78cc149406c67ull},
        {"luminance contrast byte masked", [] { return new ImageModLuminanceContrast(1.7f, 90.0f); },
         B, 3, true, 0x42a45cb06ef70264ull},
        {"luminance contrast byte grey", [] { return new ImageModLuminanceContrast(0.5f, 60.0f); },
         B, 1, false, 0x508a936b15aae995ull},
        {"rgb curve float rgba", [] { return new ImageModRGBCombinedCurve(0.7f, sCurve()); },
         F, 4, false, 0xef25a0dcd762cb94ull},
        {"rgb curve byte", [] { return new ImageModRGBCombinedCurve(1.0f, sCurve()); },
         B, 3, false, 0x35131796c63bde14ull},
        {"luminance curve float", [] { return new ImageModLuminanceCurve(0.8f, sCurve()); },
         F, 3, false, 0x1b1e15ba0f3db2b6ull},
        {"luminance curve byte rgba", [] { return new ImageModLuminanceCurve(1.0f, sCurve()); },
         B, 4, false, 0xc3501545e238ad10ull},
        {"luminance curve grey", [] { return new ImageModLuminanceCurve(0.6f, sCurve()); },
         B, 1, false, 0xf4fc71fe19aa6f4cull},
        {"colorize float", [] { return withAmount(new ImageModColorize(kOrange), 0.7f); },
         F, 3, false, 0x7e1422ecd42ba98eull},
        {"colorize byte rgba", [] { return withAmount(new ImageModColorize(kOrange), 0.4f); },
         B, 4, false, 0xee148735a86887c7ull},
        {"color correction float", [] { return colorCorrector(1.0f); }, F, 4, false, 0x1937e43e47ace90full},
        {"color correction byte", [] { return colorCorrector(0.6f); }, B, 3, false, 0x5a250c12b6b5c631ull},
        {"rgb swap float", [] { return rgbSwap(); }, F, 3, false, 0xf9bee3d2c38a0824ull},
        {"rgb swap byte rgba", [] { return rgbSwap(); }, B, 4, false, 0x804f4b840da54968ull},
        {"color filter float", [] { return new ImageModColorFilter(0.6f, kOrange); },
         F, 3, false, 0xf99c90c51450cafull},
        {"color filter byte", [] { return new ImageModColorFilter(0.9f, kOrange); },
         B, 4, false, 0x7c1ea0677e3aa9d6ull},
        {"tint float rgba", [] { return withAmount(new ImageModTint(kOrange), 0.35f); },
         F, 4, false, 0xaadaeef9ea713a2cull},
        {"tint byte", [] { return withAmount(new ImageModTint(kOrange), 0.35f); }, B, 3, false, 0x781c9c0bb2073e1cull},
        {"dye v2 float", [] { return new ImageModDye(2, 0.8f, kOrange); }, F, 3, false, 0x3115a9fb190781ecull},
        {"dye v2 byte rgba", [] { return new ImageModDye(2, 0.5f, kOrange); }, B, 4, false, 0x9294af7653685e01ull},
        {"dye v1 float", [] { return new ImageModDye(1, 0.8f, kOrange); }, F, 4, false, 0x2cbf1d8b70bd5829ull},
        {"white balance float", [] { return withAmount(new ImageModWhiteBalance(kOrange), 0.6f); },
         F, 3, false, 0x21510ccb344abf2full},
        {"white balance byte rgba", [] { return withAmount(new ImageModWhiteBalance(kOrange), 0.6f); },
         B, 4, false, 0x90f9e1bd5923cb46ull},
        {"dye v1 byte", [] { return new ImageModDye(1, 0.5f, kOrange); }, B, 3, false, 0xa92aefe535d7def2ull},
        {"selective saturation float", [] { return selectiveSaturation(0.2f); }, F, 3, false, 0xda60db85a39b84f5ull},
        {"selective saturation byte rgba", [] { return selectiveSaturation(1.6f); }, B, 4, false,
         0x1aadc1468cc9a9f4ull},
    };
}

} // namespace

// All thread counts are held to the same literal, so a pass shows both that they agree with one
// another and that the pixels match the recorded ones.
TEST(ThreadIdentity, PixelsAreTheRecordedOnesUnderOneThreeAndFifteenThreads)
{
    for (const std::size_t threads : {1u, 3u, 15u}) {
        // The limit lasts as long as this object, so it must be alive while the cases render and
        // is lifted at the end of the pass. It is a ceiling that includes the calling thread: 1
        // leaves no workers, and at 15 TBB may still use fewer.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        for (const Case& c : cases()) {
            // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, so one run
            // names every case that differs.
            EXPECT_EQ(c.render(), c.expected) << c.name << " under " << threads << " threads";
        }
    }
}

TEST(ThreadIdentity, OnceSerialKernelsGiveTheRecordedPixelsUnderOneThreeAndFifteenThreads)
{
    for (const std::size_t threads : {1u, 3u, 15u}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        for (const SerialCase& c : serialKernelCases()) {
            // Kept in a variable so that the message can show the hash without rendering again. It
            // is printed as a hexadecimal literal, the form the table uses, and std::hex comes
            // after the thread count so that the count stays decimal.
            const std::uint64_t got = c.render();
            EXPECT_EQ(got, c.expected) << c.name << " under " << threads << " threads: 0x" << std::hex << got << "ull";
        }
    }
}
