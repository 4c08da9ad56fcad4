/*
 * Draws the single elements of light effects, such as flares and bokeh, onto a picture. An element
 * starts as a square byte image, either scaled from a cached texture or painted as a disc; drawing
 * recolours it in place by hue and brightness, weights it by opacity, mask and clipping ring, and
 * adds it to the target under the caller's lock. Small helpers derive hues and variations from
 * seeds and pull them toward a chosen colour. Float targets are clamped by a last step once the
 * elements are in.
 */
#include "filters/effects/lightelements.h"

#include "filters/engine/blendmodes.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "media/multiimageloadersaver.h"
#include "utilities/imagetransforms.h"
#include "utilities/sampleconvert.h"
#include "utilities/startupglobals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The element's recoloured sample before its weight: trunc(c x 255) of the six-sector
// HSV conversion of hue h (degrees), saturation s and value v.
inline void hsvChannels(float h, float s, float v, float out[3])
{
    // Hue 90 with s = v = 1 gives sector 1 and f = 0.5, so q = 0.5 and the result is 127, 255, 0.
    // The final branch takes sector 5 and also whatever lies outside 0 to 5, so the hue should be
    // wrapped beforehand.
    const float sector = std::floor(h * (1.0f / 60.0f));
    const float f = h / 60.0f - sector;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    float r, g, b;
    if (sector == 0.0f) {
        r = v, g = t, b = p;
    } else if (sector == 1.0f) {
        r = q, g = v, b = p;
    } else if (sector == 2.0f) {
        r = p, g = v, b = t;
    } else if (sector == 3.0f) {
        r = p, g = q, b = v;
    } else if (sector == 4.0f) {
        r = t, g = p, b = v;
    } else {
        r = v, g = p, b = q;
    }
    out[0] = std::trunc(r * 255.0f);
    out[1] = std::trunc(g * 255.0f);
    out[2] = std::trunc(b * 255.0f);
}

// Per brightness level b of an element pixel: V = b / 255 (in double, stored as float)
// and the grey of a colourless element, trunc(V x 255).
struct ElementLevels
{
    ElementLevels()
    {
        for (int b = 0; b < 256; ++b) {
            value[b] = static_cast<float>(static_cast<double>(b) * (1.0 / 255.0));
            grey[b] = std::trunc(value[b] * 255.0f);
        }
    }
    float value[256];
    float grey[256];
};

const ElementLevels& elementLevels()
{
    // Built once, on the first call; the language makes other threads wait until the tables are
    // filled.
    static const ElementLevels levels;
    return levels;
}

// fmodf(h, 360) without the division for the hues an element meets (above -360 and
// below 720), where subtracting 360 once is exact.
inline float wrapHue(float h)
{
    // The sign is kept as fmod keeps it: -30 stays -30, while 450 becomes 90. A hue that is no
    // number fails both tests and reaches fmod.
    if (h > -360.0f && h < 360.0f)
        return h;
    if (h >= 360.0f && h < 720.0f)
        return h - 360.0f;
    return std::fmod(h, 360.0f);
}

// Offsets from the clipping circle's centre, limited so that their squares add up
// without overflow; anything that far lies outside every circle.
inline std::int64_t ringOffset(float v)
{
    // Two squares of 2^30 add up to 2^61, which fits 64 bits, while one alone already exceeds any
    // squared radius held as an int.
    constexpr int kFar = 1 << 30;
    return std::clamp(saturateToInt(v), -kFar, kFar);
}

// The element's top-left corner on the target as the addition places it.
struct ElementCorner
{
    // The half size is a whole-number division: size 5 at x = 10 gives a left edge of 8. Corners
    // are truncated toward zero and kept as doubles, so a huge position is not forced into an int
    // before lands has been asked.
    ElementCorner(float x, float y, int size)
        : tx(x - static_cast<float>(size / 2)), ty(y - static_cast<float>(size / 2)),
          left(std::trunc(static_cast<double>(tx))), top(std::trunc(static_cast<double>(ty)))
    {
    }
    // Wholly outside (or nowhere, for a position that is no number) it changes nothing.
    bool lands(int width, int height, int size) const
    {
        // With size 10, a left edge of -10 misses and -9 still covers one column. Comparisons with
        // a NaN are false, which rejects such positions.
        return size > 0 && left + size > 0.0 && left < width && top + size > 0.0 && top < height;
    }

    // Members are initialised in declaration order, so tx and ty must stay ahead of left and top,
    // which are computed from them.
    float tx;
    float ty;
    double left;
    double top;
};

template <typename Image>
void drawElement(Image& target, ByteImage& element, const LightElement& e, const FilterRenderContext* ctx,
                 std::mutex& passLock)
{
    const int l = element.width;
    // Only square elements with at least three channels are drawn; the hue and centre arithmetic
    // below uses one side length for both axes.
    if (element.height != l || element.channels < 3 || !element.buffer || !target.buffer)
        return;
    const int half = l / 2;
    const ElementCorner corner(e.x, e.y, l);
    if (!corner.lands(target.width, target.height, l))
        return;
    // From here on every position is a small number.
    const float tx = corner.tx;
    const float ty = corner.ty;
    const double left = corner.left;
    const double top = corner.top;

    const ImageModSelector* mask = contextMask(ctx);
    const RenderRegion* region = contextRegion(ctx);
    // The ring fades linearly in squared distance. Radii 10 and 20 give 100 and 400, so a pixel at
    // squared distance 250 keeps 1 - 150 / 300 = 0.5 of its weight. With equal radii no distance
    // falls between the two limits, so the zero span is never divided by.
    const std::int64_t o2 = saturateToInt(e.outerRadius * e.outerRadius);
    const std::int64_t i2 = saturateToInt(e.innerRadius * e.innerRadius);
    const float ringSpan = static_cast<float>(o2 - i2);
    const float area = static_cast<float>(static_cast<std::int64_t>(l) * l);
    // The extra turn lifts a negative start hue, for example -30 to 330; wrapHue takes any surplus
    // off again.
    const float hueStart = e.hue + 360.0f;
    const std::size_t channels = static_cast<std::size_t>(element.channels);

    const ElementLevels& levels = elementLevels();
    for (int i = 0; i < l; ++i) {
        uint8_t* p = element.row(i);
        const std::int64_t di = i - half;
        const float rowY = ty + static_cast<float>(i);
        const int yy = static_cast<int>(rowY);
        // Mask weights are looked up only inside the target. Positions between -1 and 0 truncate
        // to 0, hence the test against -1 rather than 0.
        const bool rowMasked = mask && rowY > -1.0f && yy < target.height;
        const std::int64_t ringDy = e.ringClip ? ringOffset(rowY - e.ringY) : 0;
        for (int j = 0; j < l; ++j, p += channels) {
            // Only the brightest channel of the element counts; its own hue and saturation are
            // replaced.
            const int level = std::max({p[0], p[1], p[2]});
            if (level == 0)
                continue; // black stays black whatever its weight
            const float v = levels.value[level];
            float c[3];
            if (e.saturation == 0.0f) {
                c[0] = c[1] = c[2] = levels.grey[level];
            } else {
                const std::int64_t dj = j - half;
                // The hue shifts with squared distance from the centre relative to the element's
                // area: at size 100, a pixel 50 away on an axis adds 2500 / 10000 = 0.25 of
                // hueRate.
                const float h = wrapHue(static_cast<float>(di * di + dj * dj) / area * e.hueRate + hueStart);
                hsvChannels(h, e.saturation, v, c);
            }

            float w = e.opacity;
            const float columnX = tx + static_cast<float>(j);
            if (rowMasked && columnX > -1.0f && static_cast<int>(columnX) < target.width) {
                if constexpr (std::is_same_v<Image, FloatImage>)
                    w *= mask->maskWeightFloat(target, static_cast<int>(columnX), yy, region);
                else
                    w *= mask->maskWeightByte(target, static_cast<int>(columnX), yy, region);
            }
            if (e.ringClip) {
                const std::int64_t dx = ringOffset(columnX - e.ringX);
                const std::int64_t d2 = dx * dx + ringDy * ringDy;
                if (d2 > o2)
                    w = 0.0f;
                else if (d2 > i2)
                    w *= 1.0f - static_cast<float>(d2 - i2) / ringSpan;
            }
            for (int k = 0; k < 3; ++k)
                p[k] = saturateToByte(c[k] * w);
        }
    }

    // The element is prepared before locking and the target is written only under the lock, so all
    // draws into one target must share the same mutex.
    std::lock_guard<std::mutex> hold(passLock);
    addImageAt(target, element, static_cast<int>(left), static_cast<int>(top));
}

} // namespace

double usableVariation(float value)
{
    // A NaN fails the comparison with itself and becomes 0. The limits keep the later cast to int
    // within range.
    return value == value ? std::clamp(static_cast<double>(value), -2147483647.0, 2147483647.0) : 0.0;
}

LightVariation::LightVariation(float value)
{
    const double v = usableVariation(value);
    // Truncation gives both parts the sign of the value: -2.75 splits into -2 and -0.75.
    whole = static_cast<int>(v);
    fraction = static_cast<float>(v - whole);
}

LightDraws::LightDraws(int o)
{
    // Squaring the draw favours narrow hue spreads: 0.5 gives 36 degrees, not 72. The floor keeps
    // the spread above zero.
    const float u = noiseHashUnit(seedSum(o, -46639));
    spread = std::max(144.0f * u * u, 0.05f);
    // Any non-zero draw counts: the largest hashes round up to 1.0 as floats.
    useDiscs = static_cast<int>(2.0f * noiseHashUnit(seedOf(o * 1.41 + 1527.0))) != 0;
    sharedRate = 2.0f * noiseHashUnit(seedOf(o * 56.56 - 9009.0)) != 0.0f;
}

float LightDraws::hue(int seed, float baseHue) const
{
    // A hash of 0 gives baseHue - spread and one of 2^30 gives baseHue itself. The result can be
    // negative, which drawElement allows for.
    return std::fmod(static_cast<float>(noiseHash(seed)) * spread * kTwoToMinus30 - spread + baseHue, 360.0f);
}

LightColorPull::LightColorPull(const ColorRGBA& color)
{
    // Black switches the pull off, so apply then leaves the element untouched.
    on = color.r > 0.0f || color.g > 0.0f || color.b > 0.0f;
    const float rgb[3] = {color.r, color.g, color.b};
    rgbToHsvUnchecked(rgb, hue, saturation, value);
}

void LightColorPull::apply(float& elementHue, float& elementSaturation) const
{
    if (!on)
        return;
    // The colour's value is the share of the pull. Less than half a turn apart, the hues mix
    // directly: 100 pulled toward 40 at 0.5 gives 70.
    const float d = hue - elementHue;
    if (std::fabs(d) < 180.0f) {
        elementHue = elementHue + d * value;
    } else {
        // Otherwise the lower hue is raised by a turn so the mix crosses 0 the short way: from 10
        // toward 350 at 0.5 runs from 370 to 360, which wraps to 0.
        float towards = hue;
        float from = elementHue;
        if (towards < from)
            towards += 360.0f;
        else
            from += 360.0f;
        elementHue = std::fmod((towards - from) * value + from, 360.0f);
    }
    elementSaturation = (1.0f - value) * elementSaturation + value * saturation;
}

const ByteImage& LightTextureCache::picture()
{
    std::lock_guard<std::mutex> hold(lock);
    if (!tried) {
        // Set before loading, so a failed decode is not repeated on every call. Callers arriving
        // during the first load wait on the lock.
        tried = true;
        MultiImageLoaderSaver loader;
        if (!loader.loadByteImage(GrowString(path), loaded, false))
            loaded.resize(0, 0); // a failed decode leaves no pixels to draw
    }
    return loaded;
}

const ByteImage& lensFlareTexture()
{
    // The static cache delays decoding until first use and keeps the returned reference valid
    // between calls.
    static LightTextureCache cache(lensFlareTextureLock);
    return cache.picture();
}

const ByteImage& bokehTexture()
{
    static LightTextureCache cache(bokehTextureLock);
    return cache.picture();
}

bool lightElementLands(int width, int height, float x, float y, int size)
{
    // Shares ElementCorner with drawElement, so a caller can skip building an element that drawing
    // would reject.
    return ElementCorner(x, y, size).lands(width, height, size);
}

ByteImage* pictureElementImage(const ByteImage& texture, int size)
{
    if (!texture.buffer || size <= 0)
        return nullptr;
    return transformByteImage(texture, size, size, nullptr, 0.0f, nullptr, nullptr, true);
}

ByteImage* discElementImage(int size, int innerRadius, int outerRadius, float squash, float degrees)
{
    if (size <= 0)
        return nullptr;
    // The caller owns the returned image; a null result means a non-positive size or no pixel
    // memory.
    auto* image = new ByteImage(size, size, 3);
    if (!image->buffer) {
        delete image;
        return nullptr;
    }
    // Whatever the spot leaves uncovered must be black, because drawElement passes over level 0.
    image->fill(0.0f);
    // The spot stretches along its y axis before turning, which puts that axis along
    // (sin d, cos d): d = a + 90 lays it along the flare line.
    image->paintEllipticalSpot(innerRadius, outerRadius, 0.0f, squash, degrees + 90.0f);
    return image;
}

void drawLightElement(FloatImage& target, ByteImage& element, const LightElement& light,
                      const FilterRenderContext* ctx, std::mutex& passLock)
{
    drawElement(target, element, light, ctx, passLock);
}

void drawLightElement(ByteImage& target, ByteImage& element, const LightElement& light,
                      const FilterRenderContext* ctx, std::mutex& passLock)
{
    drawElement(target, element, light, ctx, passLock);
}

void finishLightPass(FloatImage& target)
{
    if (!target.buffer)
        return;
    // Takes no lock, so it has to run after the last element has been added.
    parallelFor(0, target.height, [&](int y) { clampSamples(target.row(y), target.rowLength(), 0.0f, 255.0f); });
}
