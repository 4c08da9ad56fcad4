#pragma once

// What the lens flare and the bokeh lights share: the integer hash behind all their
// randomness, the record of one light element, the aperture picture each of them keeps
// once per process, the element images (the picture scaled, or a soft disc), and the
// drawing of the elements onto the picture.
//
// A light element is a small square image of which only the brightness counts. It is
// recoloured with a hue that turns from its centre outwards, cut by a soft clipping
// circle, weighted by the mask and added onto the picture. The elements of one pass are
// drawn in parallel, each on its own image; only the additions onto the picture are
// serialised, and since they add, the result does not depend on their order (8-bit sums
// saturate; float sums differ only by rounding). The float pass then clamps the whole
// picture to 0..255.

#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/colormath.h"
#include "utilities/floatimage.h"

#include <cstdint>
#include <mutex>
#include <vector>

class ImageMod;
class ImageModVariable;
struct FilterRenderContext;

constexpr float kTwoToMinus30 = 0x1p-30f;
constexpr float kTwoToMinus31 = 0x1p-31f;

// A 31-bit hash of n (the noise lattice's hash), and the same as a float in [0, 1].
inline int noiseHash(int n)
{
    return static_cast<int>(latticeHash(static_cast<std::uint32_t>(n)));
}
inline float noiseHashUnit(int n)
{
    return static_cast<float>(noiseHash(n)) * kTwoToMinus31;
}

// Seeds derived from the variation number o: sums wrap in 32 bits, and a seed formed
// from a product (o x 1.41 + 1527, say) is taken in 64 bits and wrapped.
inline int seedSum(int a, std::int64_t b)
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) + b));
}
inline int seedOf(double v)
{
    if (!(v > -9.0e18 && v < 9.0e18))
        return 0; // beyond what any variation makes
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v)));
}

// A "Variation" value as the lights take it: limited to +-(2^31 - 1), no number as 0,
// so that its whole part fits an int. Ordinary values stay as they are.
double usableVariation(float value);

// Its whole part o and fraction = value - o, which keeps the value's sign.
struct LightVariation
{
    explicit LightVariation(float value);

    int whole;
    float fraction;
};

// What both light filters draw once per render from the variation number o: how far
// the element hues spread about the base hue, whether the elements are drawn discs
// rather than the aperture picture, and whether they all turn their hue at one rate.
struct LightDraws
{
    explicit LightDraws(int o);
    // An element's hue from its seed: the base hue +- the spread.
    float hue(int seed, float baseHue) const;

    float spread;
    bool useDiscs;
    bool sharedRate;
};

// One light element: its centre and the soft clipping circle in pixels of the image
// being rendered, its hue (degrees) and how far the hue turns per unit of normalised
// squared distance from the centre, its strength and saturation on 0..1.
struct LightElement
{
    float x = 0.0f;
    float y = 0.0f;
    float hue = 0.0f;
    float hueRate = 0.0f;
    float opacity = 0.0f;
    float saturation = 0.0f;
    float squash = 1.0f; // the x scale of a drawn disc along the flare line
    bool ringClip = false;
    float ringX = 0.0f;
    float ringY = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
};

// The pull of the elements toward the "Custom Coloring": on when the colour is not black,
// its value the strength with which hue and saturation turn toward the colour's.
struct LightColorPull
{
    explicit LightColorPull(const ColorRGBA& color);
    // The hue turns along the shorter arc of the hue circle.
    void apply(float& hue, float& saturation) const;

    bool on = false;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
};

// The built-in aperture picture: 1000 x 1000, RGB, one soft seven-sided shape in red on
// black, drawn by the skin generator.
constexpr const char* kAperturePicturePath = ":/img/lens_aperture.png";

// A picture decoded once per process under its lock: the first call decodes it (from
// the resources, in memory), later calls return the same picture without decoding. A
// picture that cannot be decoded stays empty (no pixels) and is not tried again.
class LightTextureCache
{
public:
    explicit LightTextureCache(std::mutex& lock, const char* path = kAperturePicturePath) : lock(lock), path(path) {}
    LightTextureCache(const LightTextureCache&) = delete;
    LightTextureCache& operator=(const LightTextureCache&) = delete;

    // Never changed once returned, so callers read it without the lock.
    const ByteImage& picture();

private:
    std::mutex& lock;
    const char* path;
    bool tried = false;
    ByteImage loaded;
};

// The two filters' own copies of the aperture picture, under lensFlareTextureLock and
// bokehTextureLock.
const ByteImage& lensFlareTexture();
const ByteImage& bokehTexture();

// An element image of side size: the whole texture scaled by the nearest pixel, or null
// when the texture has no pixels or size is not positive. The caller frees it with
// deleteImage.
ByteImage* pictureElementImage(const ByteImage& texture, int size);
// A soft disc of side size: 190 in red inside the inner radius, falling linearly in
// squared distance to 0 at the outer one; along the direction (cos a, -sin a) of the
// angle a in degrees (y pointing down) both radii are multiplied by squash. Null when
// size is not positive.
ByteImage* discElementImage(int size, int innerRadius, int outerRadius, float squash, float degrees);

// Whether an element image of side size centred at (x, y) lands on a width x height
// picture at all; false for a position that is no number.
bool lightElementLands(int width, int height, float x, float y, int size);

// Shades the element image in place for the element (hue, saturation, strength, mask
// weight, clipping circle) and adds it onto the target with its centre at the element's
// place, holding passLock for the addition. An element wholly outside the target changes
// nothing. Mask weights are asked only for pixels inside the target.
void drawLightElement(FloatImage& target, ByteImage& element, const LightElement& light,
                      const FilterRenderContext* ctx, std::mutex& passLock);
void drawLightElement(ByteImage& target, ByteImage& element, const LightElement& light,
                      const FilterRenderContext* ctx, std::mutex& passLock);

// The pass: draw(i, passLock) for every element index in parallel, then, on a float
// picture, every sample clamped to 0..255.
void finishLightPass(FloatImage& target);
inline void finishLightPass(ByteImage&) {}

template <typename Image, typename Draw>
void runLightPass(Image& target, int count, const Draw& draw)
{
    std::mutex passLock;
    parallelFor(0, count, [&](int i) { draw(i, passLock); });
    finishLightPass(target);
}
