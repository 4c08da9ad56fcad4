/*
 * Draws the flare in two stages: layout() turns the variables and render context into a plan of
 * element sizes, places and colours, and drawFlare() paints that plan through the shared light
 * pass. The float and byte entry points run the same template, so both sample types get the same
 * geometry. The plan is finished before the pass starts and is read without change while elements
 * are drawn. Random-looking values are hashes of the whole part of the Variation plus an offset,
 * so the order in which elements are drawn does not affect them.
 */
#include "filters/effects/imagemodlensflare.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kHandleInPixels = 14;
constexpr int kHandleAsFractions = 15;

template <typename Image>
void drawFlare(const ImageModLensFlare& flare, Image& image, const FilterRenderContext* ctx)
{
    if (!image.buffer)
        return;
    const LensFlareLayout plan = flare.layout(image.width, image.height, image.scale, ctx);
    if (!plan.draws)
        return;
    // The aperture picture is fetched once, before the pass, and left alone when discs are drawn,
    // so the pointer is null exactly when the disc branch below is taken.
    const ByteImage* texture = plan.useDiscs ? nullptr : &lensFlareTexture();
    const int count = static_cast<int>(plan.elements.size());
    runLightPass(image, count, [&](int i, std::mutex& passLock) {
        const LensFlareElement& e = plan.elements[static_cast<std::size_t>(i)];
        // The landing test comes first because building an element image is wasted work when the
        // element misses the image.
        if (!lightElementLands(image.width, image.height, e.light.x, e.light.y, e.size))
            return;
        // Both disc radii are cut to whole pixels. With size 101 and a core ratio of 0.9, half is
        // 50.5, the outer radius 50 and the core 45.
        const double half = e.size * 0.5;
        const std::unique_ptr<ByteImage> element(
            plan.useDiscs ? discElementImage(e.size, static_cast<int>(plan.coreRatio * half), static_cast<int>(half),
                                             e.light.squash, plan.angle)
                          : pictureElementImage(*texture, e.size));
        // An element without an image is skipped and the others are still drawn.
        if (element)
            drawLightElement(image, *element, e.light, ctx, passLock);
    });
}

} // namespace

ImageModLensFlare::ImageModLensFlare() : ImageMod(GrowString("Lens Flare"), GrowString(""))
{
    ImageModVariable* amount = addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(0.5f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    ImageModVariable* variation = addVariationVariable(*this);
    addVariable(ImageModVariable(GrowString("Handle")).setPixel(0.0f, 0.0f, true, true));
    addVariable(ImageModVariable(GrowString("Custom Coloring")).setColorValue(0.0f, 0.0f, 0.0f, 255.0f));
    addFloatAnimatorFrames(variation, GrowString("-2444.999 -2440.0"), framesInSeconds(7.5));
    addFloatAnimatorFrames(amount, GrowString(".50 .25 .50"), framesInSeconds(1.3));
    setDescription(GrowString("Draw an adjustable lens flare on the image, as appears when a camera is pointed at a "
                              "bright point of light."));
    // This must follow the addVariable calls: setVersion looks up variable 2 to set its control
    // style and would find no handle earlier.
    setVersion(2);
}

// Changes how the handle is shown and how layout() reads it. The stored point is not converted, so
// a caller switching versions on a placed handle must supply new coordinates.
void ImageModLensFlare::setVersion(int v)
{
    version = v;
    if (ImageModVariable* handle = variableAt(2))
        handle->controlStyle = v == 1 ? kHandleInPixels : kHandleAsFractions;
}

ImageMod* ImageModLensFlare::clone() const
{
    // The copy starts with the constructor's variable values; the version is the one setting
    // carried over here.
    auto* copy = new ImageModLensFlare();
    copy->setVersion(version);
    return copy;
}

void ImageModLensFlare::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    drawFlare(*this, image, ctx);
}

void ImageModLensFlare::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    drawFlare(*this, image, ctx);
}

LensFlareLayout ImageModLensFlare::layout(int width, int height, float imageScale, const FilterRenderContext* ctx) const
{
    LensFlareLayout plan;
    const float amount = floatAt(0); // 0 when it holds no Float
    const ImageModVariableDataPixel* handle = valueAt<ImageModVariableDataPixel>(2);
    // These early returns leave plan.draws false, which drawFlare takes as nothing to do.
    if (amount == 0.0f || !handle || handle->points.count < 1)
        return plan;
    plan.draws = true;

    // The whole part seeds the hashes, while the fraction enters through the base hue alone.
    // Between two whole Variations the elements therefore keep their places and sizes as the
    // colours turn.
    const LightVariation variation(floatAt(1));
    const int o = variation.whole;
    const RenderRegion* region = contextRegion(ctx);
    float visibleWidth = static_cast<float>(width);
    float visibleHeight = static_cast<float>(height);
    if (region) {
        // Widening the first operand makes the whole subtraction run in 64 bits before the result
        // becomes a float.
        visibleWidth = static_cast<float>(static_cast<std::int64_t>(region->fullWidth) - region->frameRight -
                                          region->frameLeft);
        visibleHeight = static_cast<float>(static_cast<std::int64_t>(region->fullHeight) - region->frameBottom -
                                           region->frameTop);
    }
    const LightColorPull pull(colorAt(3));
    const float scale = usablePixelScale(region ? region->scale : imageScale);

    // The handle in pixels of the image being rendered.
    float hx = handle->points[0].x;
    float hy = handle->points[0].y;
    // Fractions are first brought to the units version 1 stores, so the division by scale below
    // serves both. At scale 2, a version 1 handle of 400 becomes 200; a fraction of 0.25 on an
    // uncropped width of 1000 becomes 500, then 250.
    if (version > 1) {
        if (region) {
            hx *= static_cast<float>(static_cast<std::int64_t>(region->fullWidth) + region->cropLeft +
                                     region->cropRight) * scale;
            hy *= static_cast<float>(static_cast<std::int64_t>(region->fullHeight) + region->cropTop +
                                     region->cropBottom) * scale;
        } else {
            hx *= static_cast<float>(width) * scale;
            hy *= static_cast<float>(height) * scale;
        }
    }
    hx /= scale;
    hy /= scale;
    if (region) {
        // Moves the handle from the uncropped picture's origin to that of the rendered part. It
        // may end up outside the part, even negative, and still steers the flare.
        hx = hx - static_cast<float>(region->offsetX) - static_cast<float>(region->cropLeft);
        hy = hy - static_cast<float>(region->offsetY) - static_cast<float>(region->cropTop);
    }
    plan.handleX = hx;
    plan.handleY = hy;

    float cx, cy;
    visibleCenter(cx, cy, width, height, region);
    // The mirror point lies as far beyond the centre as the handle lies before it: handle 100 and
    // centre 250 give 400.
    const float mx = cx + (cx - hx);
    const float my = cy + (cy - hy);
    const float dx = cx - hx;
    const float dy = cy - hy;
    double cosine = static_cast<double>(dx) / std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // A handle on the centre gives 0 / 0: the flare then points back (180 degrees).
    cosine = cosine >= -1.0 ? std::min(cosine, 1.0) : -1.0;
    // acos yields 0 to 180 degrees, so the side comes from dy. Image y grows downwards: a centre
    // right of and below the handle by equal amounts gives 45, turned into -45.
    double angle = std::acos(cosine) * 57.295779513082195;
    if (dy > 0.0f)
        angle = -angle;
    plan.angle = static_cast<float>(angle);

    const int count = saturateToInt(static_cast<float>(noiseHash(o)) * (7.0f * kTwoToMinus31) + 4.0f);
    plan.baseHue = std::fmod(variation.fraction * 240.0f + 180.0f, 360.0f);
    const LightDraws draws(o);
    // The largest element is a tenth to the whole of half the shorter visible side. For 1000 x 800
    // and a draw of 0.5 that is 400 x 0.55 = 220.
    const int maxSize = saturateToInt(
        static_cast<double>(saturateToInt(std::min(visibleWidth, visibleHeight) * 0.5f)) *
        (0.9 * static_cast<double>(noiseHashUnit(seedSum(o, 43672))) + 0.1));
    const float sizeSpread = 0.7f * noiseHashUnit(seedSum(o, 546)) + 0.3f;
    plan.coreRatio = 0.09f * noiseHashUnit(seedSum(o, -1414)) + 0.85f;
    plan.useDiscs = draws.useDiscs;
    const float invCentre = 1.0f / std::sqrt(cx * cx + cy * cy);
    const double lineScale = 2.0 / (static_cast<double>(visibleWidth) + visibleHeight);

    plan.elements.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        LensFlareElement& e = plan.elements[static_cast<std::size_t>(i)];
        LightElement& light = e.light;
        // Each property below has its own seed offset and stride per element. Changing one, or the
        // count of draws behind it, changes the look of flares already saved.
        const std::int64_t step = i;
        e.size = saturateToInt(static_cast<float>(maxSize) - noiseHashUnit(seedSum(o, 16509 + 3 * step)) *
                                                                 (static_cast<float>(maxSize) * sizeSpread));
        // t places the element on the line: 0 is the handle, 0.5 the centre, 1 the mirror point.
        const float t = noiseHashUnit(seedSum(o, 435267 + 10 * step));
        light.x = hx + (mx - hx) * t;
        light.y = hy + (my - hy) * t;
        light.hue = draws.hue(seedSum(o, 2425 + 17 * step), plan.baseHue);
        // With a shared rate the seed ignores the element index, so the whole flare gets one hue
        // rate; otherwise the seeds lie 424 apart.
        const int rateSeed = draws.sharedRate ? seedSum(o, 999) : seedSum(o, 999 + 424 * step);
        light.hueRate = static_cast<float>(noiseHash(rateSeed)) * 200.0f * kTwoToMinus31 - 100.0f;
        light.opacity = (0.9f * noiseHashUnit(seedSum(o, 13 - 8 * step)) + 0.1f) * amount;
        light.saturation = 0.8f * std::pow(noiseHashUnit(seedSum(o, -6711 + 5 * step)), 0.9f) + 0.2f;
        // The colour pull takes both hue and saturation, so it has to run after both are drawn.
        pull.apply(light.hue, light.saturation);
        const float fromCentre = std::sqrt((light.x - cx) * (light.x - cx) + (light.y - cy) * (light.y - cy));
        const float squashSeed = noiseHashUnit(seedOf(i * 4.67 + seedSum(o, 206)));
        // Squash is 1 at the centre and falls with distance from it. A draw of 0.2 gives 0.68, so
        // at half the reference distance squash is 1 - 0.5 x 0.32 = 0.84. Draws above about 0.69
        // reach the cap and keep it at 1 anywhere.
        light.squash = 1.0f - invCentre * fromCentre * (1.0f - std::min(1.0f, 0.65f * squashSeed + 0.55f));
        light.ringClip = 2.0f * noiseHashUnit(seedSum(o, -3 + 5400 * step)) != 0.0f;
        light.outerRadius =
            (noiseHashUnit(seedOf(seedSum(o, 98644) - i * 33.34)) + 1.0f) * static_cast<float>(e.size) * 0.5f;
        light.innerRadius = light.outerRadius * plan.coreRatio;
        const double k = light.outerRadius * 1.5 * lineScale;
        // The factor on t runs from 1 - k to 1 + k, so larger rings may stray further from their
        // element along the line. An outer radius of 132 in a 1000 x 800 view gives k = 0.22; a
        // hash of 2^30 leaves the ring on its element.
        const double s = t * (noiseHash(seedSum(o, 644 + 207 * step)) * k * static_cast<double>(kTwoToMinus30) + 1.0 - k);
        light.ringX = static_cast<float>(hx + (mx - hx) * s);
        light.ringY = static_cast<float>(hy + (my - hy) * s);
    }
    return plan;
}
