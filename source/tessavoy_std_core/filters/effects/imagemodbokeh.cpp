/*
 * Scatters soft light discs or textured lights over a picture, placed by hashed draws and tested
 * against a small analysis copy. One of the analysis methods must run first, as it stores the copy
 * and its scale in the object; layout then turns them and the variables into a plan of size, edge
 * and light elements. The drawing template builds one shared element image from that plan and
 * draws it once for each light that lands on the picture. Layout itself changes nothing in the
 * object, so equal inputs give equal plans.
 */
#include "filters/effects/imagemodbokeh.h"

#include "filters/engine/blur.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/pixelops.h"
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The red, green and blue samples of the 8-bit analysis copy at (x, y), the position
// held to the picture; a grey copy repeats its one sample.
void analysisPixel(const IntImage& image, int x, int y, int rgb[3])
{
    // Callers may pass positions outside the copy, as the probes do near its border. The copy must
    // hold at least one pixel, which layout checks beforehand, since a range ending at -1 is not
    // valid for std::clamp.
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    // The index is computed in size_t so that the products do not overflow int on large copies.
    const uint8_t* p = image.data8() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                        static_cast<std::size_t>(x)) * static_cast<std::size_t>(image.channels);
    const bool grey = image.colorChannels < 3;
    for (int k = 0; k < 3; ++k)
        rgb[k] = p[grey ? 0 : k];
}

// One probe of the "Blurred Areas" test: a step of 10 at the analysis scale, in whole
// analysis pixels (the ceiling).
int probeStep(float offset, float analysisScale)
{
    // The ceiling is not symmetric: at an analysis scale of 3, an offset of 10 gives 6.67 and so
    // 7, while -10 gives -6.
    return saturateToInt(std::ceil(offset * (2.0f / analysisScale)));
}

template <typename Image>
void drawLights(const ImageModBokeh& bokeh, Image& image, const FilterRenderContext* ctx)
{
    if (!image.buffer)
        return;
    const BokehLayout plan = bokeh.layout(image.width, image.height, image.scale, ctx);
    // The flag stays unset when layout leaves early, and the other plan values must not be used
    // then.
    if (!plan.draws)
        return;
    std::unique_ptr<ByteImage> shared;
    if (plan.useDiscs) {
        // The disc takes its inner and outer radii in whole pixels: size 101 gives 50.5, cut to
        // 50.
        const double half = plan.size * 0.5;
        shared.reset(discElementImage(plan.size, static_cast<int>(plan.innerRatio * half), static_cast<int>(half),
                                      1.0f, 0.0f));
    } else {
        shared.reset(pictureElementImage(bokehTexture(), plan.size));
        const float sharp = static_cast<float>(plan.size) * 0.1f;
        // A tenth of the size is allowed as edge before any blur is added: for size 100 and edge
        // 25 the radius is 25 - 10 = 15.
        if (shared && plan.edge > sharp)
            blurImageByte(*shared, 0, plan.edge - sharp, 1.0f);
    }
    // If no element image could be made, the pass runs with no lights, so the callback may use
    // shared without a test.
    const int count = shared ? static_cast<int>(plan.elements.size()) : 0;
    runLightPass(image, count, [&](int i, std::mutex& passLock) {
        const LightElement& light = plan.elements[static_cast<std::size_t>(i)];
        // Lights lying wholly elsewhere are dropped before an element image is constructed for
        // them. This matters for regions, as the plan covers the full picture.
        if (!lightElementLands(image.width, image.height, light.x, light.y, plan.size))
            return;
        ByteImage element(*shared);
        // The lock comes from runLightPass and is handed on; nothing in this callback takes it.
        drawLightElement(image, element, light, ctx, passLock);
    });
}

} // namespace

// Layout reads the variables by position: 0 Amount, 1 Density, 2 Custom Coloring, 3 Positioning, 4
// the variation. New ones must go at the end or those indexes must change too.
ImageModBokeh::ImageModBokeh() : ImageMod(GrowString("Bokeh Lights"), GrowString(""))
{
    secondsPerFrame = 1.0f;
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(0.5f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable(GrowString("Density")).setFloat(0.5f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    addVariable(ImageModVariable(GrowString("Custom Coloring")).setColorValue(0.0f, 0.0f, 0.0f, 255.0f));
    // Layout compares the chosen index with kBlurredAreas and kHighlights, so the order of these
    // names has to match the constants; the remaining choice accepts every candidate.
    const GrowArray<GrowString> placements{GrowString("Blurred Areas"), GrowString("Highlights"),
                                           GrowString("Whole Image")};
    ImageModVariable* positioning =
        addVariable(ImageModVariable(GrowString("Positioning")).setChoice(placements, kBlurredAreas));
    ImageModVariable* variation = addVariationVariable(*this);
    addFloatAnimatorFrames(variation, GrowString("0 310.739"), framesInSeconds(30.0));
    addFloatAnimatorFrames(positioning, GrowString("0 1 2"), framesInSeconds(3.0));
    setDescription(GrowString("Draw blurred points of light across your image, simulating camera bokeh."));
}

ImageMod* ImageModBokeh::clone() const
{
    ImageMod* copy = new ImageModBokeh();
    // Only the version is carried over here; the variables start at the constructor's values.
    copy->setVersion(version);
    return copy;
}

void ImageModBokeh::processAnalysisFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // Replaces the copy that layout tests candidates against. Its scale is kept with it because
    // the probe distances depend on it.
    image.toIntImage(analysisImage);
    const RenderRegion* region = contextRegion(ctx);
    analysisScale = region ? region->scale : image.scale;
}

void ImageModBokeh::processAnalysisByte(ByteImage& image, const FilterRenderContext* ctx)
{
    byteImageToIntImage(image, analysisImage);
    const RenderRegion* region = contextRegion(ctx);
    analysisScale = region ? region->scale : image.scale;
}

void ImageModBokeh::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    drawLights(*this, image, ctx);
}

void ImageModBokeh::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    drawLights(*this, image, ctx);
}

BokehLayout ImageModBokeh::layout(int width, int height, float imageScale, const FilterRenderContext* ctx) const
{
    BokehLayout plan;
    const float amount = floatAt(0); // 0 when it holds no Float
    const int aw = analysisImage.width;
    const int ah = analysisImage.height;
    // Without an amount or a filled 8-bit copy there is nothing to place; the plan goes back with
    // its draws flag not set.
    if (amount == 0.0f || aw <= 0 || ah <= 0 || !analysisImage.data || analysisImage.depth != IntImage::Depth8)
        return plan;

    const LightVariation variation(floatAt(4));
    const int o = variation.whole;
    // A negative fraction is wrapped into the positive range, so -0.25 becomes 0.75. The fraction
    // drives the diameter, while the whole part seeds the hashed draws.
    const float frac = variation.fraction < 0.0f ? variation.fraction + 1.0f : variation.fraction;
    const RenderRegion* region = contextRegion(ctx);
    const float scale = usablePixelScale(region ? region->scale : imageScale);
    float cx, cy;
    visibleCenter(cx, cy, width, height, region);
    float fw = static_cast<float>(width);
    float fh = static_cast<float>(height);
    // Lights are laid out over the full picture with its crop margins, and these offsets later
    // move them into the region's coordinates. Without a region both stay 0.
    std::int64_t offX = 0;
    std::int64_t offY = 0;
    if (region) {
        // The sum is made in 64 bits so that large sizes and crops cannot overflow int.
        fw = static_cast<float>(static_cast<std::int64_t>(region->fullWidth) + region->cropLeft + region->cropRight) *
             scale / scale;
        fh = static_cast<float>(static_cast<std::int64_t>(region->fullHeight) + region->cropTop + region->cropBottom) *
             scale / scale;
        offX = region->offsetX;
        offY = region->offsetY;
    }
    // Converts analysis pixels to render pixels: a full width of 4000 over a copy 500 wide gives
    // 8. The same factor serves both axes.
    const float k = fw / static_cast<float>(aw);

    // Every light's diameter: from 0.06 to 0.3 of the copy's mean side.
    const float base = static_cast<float>(aw + ah) * 0.5f;
    // For a 600 x 400 copy the base is 500; a fraction of 0.5 gives 500 x 0.3 x 0.6 = 90 analysis
    // pixels, or 720 render pixels with k = 8.
    const float ra = base * 0.3f * (0.8f * frac + 0.2f);
    const int size = saturateToInt(ra * k);
    if (size <= 0)
        return plan;
    plan.draws = true;
    plan.size = size;
    plan.base = base;
    const float sizeF = static_cast<float>(size);
    // The cap at a quarter of the size keeps the inner ratio at 0.75 or more.
    plan.edge = std::min((0.75f * std::pow(noiseHashUnit(seedSum(o, -1414)), 0.75f) + 0.25f) * base * 0.03f * k,
                         sizeF * 0.25f);
    plan.innerRatio = (sizeF - plan.edge) / sizeF;

    // Enough candidates to cover the picture twice; Density above 1 (or no number, from
    // a document) never asks for more.
    const int count0 = saturateToInt(2.0f * fw * fh / (sizeF * sizeF));
    plan.candidates = count0;
    const float density = floatAt(1);
    const float wanted = density * density * static_cast<float>(count0);
    const int target = wanted >= static_cast<float>(count0) ? count0 : wanted > 0.0f ? static_cast<int>(wanted) : 0;

    // The factor brings the hash to degrees: a hash of 2^30 gives 180.
    const float baseHue = static_cast<float>(noiseHash(seedSum(o, -453671))) * 360.0f * kTwoToMinus31;
    const LightDraws draws(o);
    const LightColorPull pull(colorAt(2));
    plan.useDiscs = draws.useDiscs;
    const int positioning = choiceAt(3);
    const int probes[5][2] = {
        {0, 0},
        {0, probeStep(10.0f, analysisScale)},
        {probeStep(10.0f, analysisScale), 0},
        {0, probeStep(-10.0f, analysisScale)},
        {probeStep(-10.0f, analysisScale), 0},
    };

    // Shared by every light.
    const bool ringClip = 2.0f * noiseHashUnit(seedOf(o * 23513.0 - 410.0)) != 0.0f;
    const float outer = sizeF * 0.5f;
    const float inner = plan.innerRatio * sizeF * 0.5f;
    const float cornerX = fw - cx;
    const float cornerY = fh - cy;
    const float corner = std::sqrt(cornerX * cornerX + cornerY * cornerY);
    // The divisor is drawn once, so all lights of one variation share the strength of the push.
    const float pushDivisor = 3.0f + 5.0f * noiseHashUnit(seedOf(o * 34.0 + 5429.0));
    // The grid is wider and higher than the copy by a full diameter on each side, once ra is
    // subtracted from the cell position. Lights can therefore be centred outside the picture and
    // reach into it.
    const int gridWidth = saturateToInt(static_cast<float>(aw) + 2.0f * ra);
    const int gridHeight = saturateToInt(static_cast<float>(ah) + 2.0f * ra);
    const float gridCells = static_cast<float>(static_cast<std::int64_t>(gridHeight) * gridWidth);

    int lumThreshold = 250;
    std::int64_t diffThreshold = 5;
    // Each property has its own seed chain: sB the position, sC the hue, sD the hue rate, sE the
    // opacity and sF the saturation.
    int sB = seedSum(o, 435267);
    int sC = seedSum(o, 2425);
    int sD = seedSum(o, 999);
    int sE = seedSum(o, 13);
    int sF = seedSum(o, -6711);
    plan.elements.reserve(static_cast<std::size_t>(target));
    // Every count0 candidates the tests relax, until every candidate passes: after 25
    // steps no luminance fails, after 16 no difference.
    for (std::int64_t j = 0; static_cast<int>(plan.elements.size()) < target; ++j) {
        if (j > 0 && j % count0 == 0) {
            lumThreshold -= 10;
            // The largest possible difference is 3 x 255 x 255 = 195075; sixteen doublings of 5
            // give 327680, which passes it. The cap stops further doublings from overflowing.
            diffThreshold = std::min<std::int64_t>(diffThreshold * 2, std::int64_t(1) << 40);
        }
        const int cell = saturateToInt(gridCells * static_cast<float>(noiseHash(sB)) * kTwoToMinus31);
        // One number yields both coordinates: with a grid 100 wide, cell 1234 is column 34 and row
        // 12.34, and ra is then taken off each.
        const int ax = saturateToInt(static_cast<float>(cell % gridWidth) - ra);
        const int ay = saturateToInt(static_cast<float>(cell) / static_cast<float>(gridWidth) - ra);
        const int cellX = saturateToInt(static_cast<float>(ax) * k);
        const int cellY = saturateToInt(static_cast<float>(ay) * k);
        float hue = draws.hue(sC, baseHue);

        // Candidates in the margin are judged by a pixel near the closest border. On a copy one
        // pixel wide this gives 1, which analysisPixel brings back to 0.
        const int bx = ax < 1 ? 1 : std::min(ax, aw - 1);
        const int by = ay < 1 ? 1 : std::min(ay, ah - 1);
        bool accepted = true;
        if (positioning == kHighlights) {
            int rgb[3];
            analysisPixel(analysisImage, bx, by, rgb);
            accepted = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] >= lumThreshold;
        } else if (positioning == kBlurredAreas) {
            int reference[3];
            analysisPixel(analysisImage, bx, by, reference);
            // The four neighbours must all resemble the centre, and the first failure ends the
            // test. At the initial threshold of 5, differences of 1, 2 and 0 just pass, while a
            // single difference of 3 gives 9 and fails.
            for (int probe = 1; probe < 5 && accepted; ++probe) {
                int rgb[3];
                analysisPixel(analysisImage, bx + probes[probe][0], by + probes[probe][1], rgb);
                std::int64_t difference = 0;
                for (int c = 0; c < 3; ++c)
                    difference += (rgb[c] - reference[c]) * (rgb[c] - reference[c]);
                accepted = difference <= diffThreshold;
            }
        }

        if (accepted) {
            LightElement light;
            light.x = static_cast<float>(cellX - offX);
            light.y = static_cast<float>(cellY - offY);
            float saturation = 0.8f * std::pow(noiseHashUnit(sF), 0.9f) + 0.2f;
            pull.apply(hue, saturation);
            light.hue = hue;
            light.saturation = saturation;
            // The shared seed equals the starting value of sD, so with sharedRate set all lights
            // turn at the rate of the first candidate; otherwise each has its own.
            light.hueRate =
                static_cast<float>(noiseHash(draws.sharedRate ? seedSum(o, 999) : sD)) * 240.0f * kTwoToMinus31 - 120.0f;
            light.opacity = (0.9f * noiseHashUnit(sE) + 0.1f) * amount;
            light.squash = 1.0f;
            light.ringClip = ringClip;
            light.outerRadius = outer;
            light.innerRadius = inner;
            // The clipping circle is pushed outward from the centre, more for lights far
            // from it; a light on the centre keeps its own.
            const float fromX = light.x - cx;
            const float fromY = light.y - cy;
            const float d = std::sqrt(fromX * fromX + fromY * fromY);
            light.ringX = light.x;
            light.ringY = light.y;
            // The test also avoids dividing by a zero distance. For size 100, a light halfway to
            // the corner distance and a divisor of 5, the push is 100 x 0.5 / 5 = 10 pixels.
            if (d > 0.0f) {
                const float push = sizeF / corner * d / pushDivisor;
                light.ringX += push * fromX / d;
                light.ringY += push * fromY / d;
            }
            plan.elements.push_back(light);
        }
        // The seeds advance for rejected candidates too. Otherwise the same position would be
        // tried again until the thresholds had relaxed enough, and a candidate's draws would
        // depend on how many before it had passed.
        sB = seedSum(sB, 10);
        sC = seedSum(sC, 17);
        sD = seedSum(sD, 424);
        sF = seedSum(sF, 5);
        sE = seedSum(sE, -8);
    }
    return plan;
}
