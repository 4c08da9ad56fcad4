/*
 * Looks up a pixel's luminance in the curve setting and returns the result as its weight. The four
 * weight methods fetch the curve from the settings when called and pass it to shared templates, so
 * 8-bit and float images take the same path and no preparation step is needed. Presets work
 * through variableChanged, which rewrites the same curve from a text in the table; the weights
 * therefore know nothing of presets.
 */
#include "filters/engine/imagemodluminanceselector.h"

#include "filters/engine/pixelops.h"
#include "utilities/curve.h"

#include <cstddef>

namespace {

enum Setting { kCurve, kPresets };

constexpr int kLuminanceCurveStyle = 9;

// The curve text holds the points as pairs of position and weight, so "0 1 .1666 1 .3333 0" stays
// at 1 up to .1666 and reaches 0 at .3333.
struct Preset
{
    const char* name;
    const char* curve;
};

// In the order of the "Presets" list after its first entry, "Load Preset...".
const Preset kPresetCurves[] = {
    { "Shadows I", "0 1 .1666 1 .3333 0 .5 0 1 0" },
    { "Shadows II", "0 1 .2222 1 .4444 0 .6666 0 1 0" },
    { "Shadows III", "0 1 .25 1 .375 0 .625 0 1 0" },
    { "Midtones I", "0 0 .1666 0 .3333 1 .5 1 .6666 1 .8333 0 1 0" },
    { "Midtones II", "0 0 .2222 0 .4444 1 .5 1 .5555 1 .7777 0 1 0" },
    { "Midtones III", "0 0 .25 0 .375 1 .5 1 .625 1 .75 0 1 0" },
    { "Highlights I", "0 0 .5 0 .6666 0 .8333 1 1 1" },
    { "Highlights II", "0 0 .3333 0 .5555 0 .7777 1 1 1" },
    { "Highlights III", "0 0 .375 0 .625 0 .75 1 1 1" },
};
// Taken from the table's size, so the range check in variableChanged follows when a preset is
// added; the constructor builds the list from the same table.
constexpr int kPresetCount = static_cast<int>(sizeof(kPresetCurves) / sizeof(kPresetCurves[0]));

// The curve at the pixel's luminance as a fraction; no curve selects nothing.
template <typename Sample>
inline float luminanceWeight(const Curve* curve, const Sample* p, int channels)
{
    // Luminance on 0..255 is scaled to 0..1 for the lookup: 51 becomes 0.2.
    return curve ? curve->lookup(pixelLuminance(p, channels) * 0.003921569f) : 0.0f;
}

template <typename Sample>
float pixelWeight(const Curve* curve, const ImageBuffer<Sample>& image, int x, int y)
{
    return luminanceWeight(curve, image.row(y) + static_cast<std::size_t>(x) * image.channels, image.channels);
}

template <typename Sample>
void rowWeights(const Curve* curve, const ImageBuffer<Sample>& image, int y, float* weights)
{
    const int channels = image.channels;
    const Sample* p = image.row(y);
    for (int x = 0; x < image.width; ++x, p += channels)
        weights[x] = luminanceWeight(curve, p, channels);
}

} // namespace

ImageModLuminanceSelector::ImageModLuminanceSelector(const Curve& curve)
    : ImageModSelector(GrowString("Luminance Mask"), GrowString("Luminance Mask"))
{
    addVariable(ImageModVariable("Curve").setCurve(curve))->controlStyle = kLuminanceCurveStyle;
    GrowArray<GrowString> presets { GrowString("Load Preset...") };
    for (const Preset& preset : kPresetCurves)
        presets.append(GrowString(preset.name));
    addVariable(ImageModVariable("Presets").setChoice(presets, 0));
    addPreviewColorVariable();
    setDescription(GrowString("Place to the left of a tile (or nested group of tiles) to make that tile only affect "
                              "specific luminance (brightness) ranges. Use the presets dropdown for common tone "
                              "ranges."));
}

ImageMod* ImageModLuminanceSelector::clone() const
{
    // The copy starts from the default curve, not from this selector's own; its settings have to
    // be copied separately.
    return new ImageModLuminanceSelector(Curve(GrowString(kDefaultCurve)));
}

void ImageModLuminanceSelector::variableChanged(int index)
{
    if (index != kPresets)
        return;
    ImageModVariableDataChoice* choice = variableAt(kPresets)->ensureChoice();
    // The entry must be read before the list is reset on the next line. The reset happens for any
    // entry, even one outside the table, which then leaves the curve as it was.
    const int entry = choice->selectedIndex;
    choice->selectedIndex = 0;
    Curve* curve = variableAt(kCurve)->curve();
    // Entry 0 is the "Load Preset..." title, hence the shift by one: entry 4 loads
    // kPresetCurves[3], "Midtones I".
    if (entry >= 1 && entry <= kPresetCount && curve)
        curve->setFromString(GrowString(kPresetCurves[entry - 1].curve));
}

float ImageModLuminanceSelector::maskWeightByte(const ByteImage& image, int x, int y, const RenderRegion*) const
{
    return pixelWeight(curveAt(kCurve), image, x, y);
}

float ImageModLuminanceSelector::maskWeightFloat(const FloatImage& image, int x, int y, const RenderRegion*) const
{
    return pixelWeight(curveAt(kCurve), image, x, y);
}

// The curve is fetched once for the row here, where the single-pixel methods fetch it for each
// pixel. The caller provides room for image.width weights.
void ImageModLuminanceSelector::maskWeightsByte(const ByteImage& image, int y, const RenderRegion*,
                                                float* weights) const
{
    rowWeights(curveAt(kCurve), image, y, weights);
}

void ImageModLuminanceSelector::maskWeightsFloat(const FloatImage& image, int y, const RenderRegion*,
                                                 float* weights) const
{
    rowWeights(curveAt(kCurve), image, y, weights);
}
