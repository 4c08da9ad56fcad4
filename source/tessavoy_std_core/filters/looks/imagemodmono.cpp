/*
 * Turns a picture grey in one of two ways, chosen by version in recipe. Version 2 goes to
 * greyPass, which builds one GreyWeights from Variation and Amount and then reads it from all rows
 * at once; other versions chain three ready-made filters. In both, Amount sets how much of the
 * original colour is left.
 */
#include "filters/looks/imagemodmono.h"

#include "filters/looks/imagemodcolorcross.h"
#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodsaturation.h"
#include "platform/parallel.h"

#include <cmath>
#include <type_traits>

using namespace lookrecipe;

namespace {

// Version 2's pass: channel weights from Variation, normalised by their luminance sum
// held in 0.01 .. 1, so the gain k is at most 100.
struct GreyWeights
{
    float red;
    float green;
    float blue;
    float gain; // k
    float keep; // 1 - a
    float a;

    // Each weight is a cosine brought to 0 .. 1, with its own speed and offset so the channels
    // drift apart. The gain undoes the overall darkening: with all weights at 0.5, m is 0.5 and
    // the gain 2.
    GreyWeights(float v, float amount)
    {
        red = static_cast<float>((cosAt(v + 3.0f, 0.1884955593) + 1) * 0.5);
        green = static_cast<float>((cosAt(v + 4.0f, 0.10053096645802813) + 1) * 0.5);
        blue = static_cast<float>((cosAt(v + 5.0f, 0.15079645343211248) + 1) * 0.5);
        float m = static_cast<float>(green * 0.59 + red * 0.3 + blue * 0.11);
        // Written as a negated test so that NaN also ends up at 0.01; a plain m < 0.01f would let
        // it through to the division.
        if (!(m >= 0.01f))
            m = 0.01f;
        else if (m > 1.0f)
            m = 1.0f;
        gain = 1.0f / m;
        keep = 1.0f - amount;
        a = amount;
    }

    // The weighted luminance of one pixel (the first sample alone below three channels).
    template <typename Sample>
    float luminance(const Sample* p, int channels) const
    {
        // These factors differ slightly from the ones behind m, so white need not come out at
        // exactly 255: with blue alone weighted, 255 * 0.114 / 0.11 is about 264. The limit in
        // mixed takes care of that.
        if constexpr (std::is_same_v<Sample, float>) {
            if (channels < 3)
                return p[0] * red;
            return static_cast<float>(static_cast<double>(p[0] * red) * 0.299 +
                                      static_cast<double>(p[1] * green) * 0.587 +
                                      static_cast<double>(p[2] * blue) * 0.114);
        } else {
            // Truncated as floats: a weight that is not a number (a stored Variation)
            // never reaches an integer conversion.
            const float r = std::trunc(p[0] * red);
            if (channels < 3)
                return r;
            const float g = std::trunc(p[1] * green);
            const float b = std::trunc(p[2] * blue);
            return static_cast<float>(r * 0.299 + g * 0.587 + b * 0.114);
        }
    }

    // x (1 - a) + D held to 0 .. 255 (NaN 0).
    float mixed(float x, float d) const
    {
        const float out = x * keep + d;
        // NaN fails this test and becomes 0, which keeps the later conversion to uint8_t defined.
        if (!(out >= 0.0f))
            return 0.0f;
        return out > 255.0f ? 255.0f : out;
    }
};

template <typename Image>
void greyPass(Image& image, float v, float a)
{
    // An image with no buffer has no rows to walk, so it is left as it is.
    if (!image.buffer)
        return;
    const GreyWeights w(v, a);
    const int channels = image.channels;
    // One or two channels: the first is written; three or more: the first three. Further samples,
    // such as alpha, keep their values.
    const int written = channels < 3 ? 1 : 3;
    // Rows can run in parallel because each call writes its own row and w is constant.
    parallelFor(0, image.height, [&](int y) {
        auto* p = image.row(y);
        for (int x = 0; x < image.width; ++x, p += channels) {
            // Must be computed before the inner loop, which overwrites the samples it reads. For a
            // float pixel of 100, 100, 100 with weights 0.5 and Amount 0.5, the luminance is 50, d
            // is 50, and mixed gives 100 * 0.5 + 50 = 100.
            const float d = w.luminance(p, channels) * w.gain * w.a;
            for (int k = 0; k < written; ++k) {
                const float out = w.mixed(p[k], d);
                if constexpr (std::is_same_v<Image, FloatImage>)
                    p[k] = out;
                else
                    p[k] = static_cast<uint8_t>(out);
            }
        }
    });
}

} // namespace

ImageModMono::ImageModMono()
    : ImageModStyle("Mono", "Smoothly filtered black and white, for those times when less is more.", 2)
{ }

ImageMod* ImageModMono::clone() const
{
    // The constructor takes no version and sets 2, so a copy of an older look needs setVersion to
    // keep its recipe.
    ImageModMono* copy = new ImageModMono();
    copy->setVersion(version);
    return copy;
}

template <typename Image>
void ImageModMono::recipe(Image& image, const FilterRenderContext* ctx) const
{
    const float a = amount();
    if (leavesImage(a))
        return;
    const float v = variation();

    if (version == 2) {
        greyPass(image, v, a);
        return;
    }

    apply(ImageModColorcross(a, static_cast<float>(static_cast<double>(v) + 970.699)), image, ctx);
    apply(ImageModSaturation(1.0f - a, 1), image, ctx);
    // The factor lies in 1 .. 1.2 at Amount 1, so contrast is not lowered, and the pivot moves
    // between 43 and 93. Both follow Variation directly, without an offset.
    apply(ImageModLuminanceContrast(
              (static_cast<float>(cosAt(v, 0.10838494809552812, 1.725000023841858) * 0.10000000149011612) +
               0.100000024f) * a + 1.0f,
              static_cast<float>(cosAt(v, 0.13320352138146505, 2.119999885559082) * 25 + 5) + 63.0f),
          image, ctx);
}

void ImageModMono::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}

void ImageModMono::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    recipe(image, ctx);
}
