/*
 * Weighs a colour by how far its hue lies inside the selected bands, then lowers the result for
 * weak saturation or value. The constructor fills ranges and the choice's names side by side from
 * one table, so a selected index addresses both. Before a render, prepareSelection copies the
 * valid indices to selected, and colorWeight loops over that list; an empty one gives 0.
 */
#include "filters/engine/imagemodhueselector.h"

#include "utilities/colormath.h"

#include <algorithm>

namespace {

struct NamedBand
{
    const char* name; // the text of the band's RGB colour
    HueRange range;
};

const NamedBand kBands[ImageModHueSelector::kBandCount] = {
    { "255 0 0", { -60.0f, -10.0f, 0.0f, 50.0f } },
    { "255 127 0", { -25.0f, 30.0f, 40.0f, 80.0f } },
    { "255 255 0", { 20.0f, 45.0f, 65.0f, 110.0f } },
    { "0 255 0", { 50.0f, 75.0f, 150.0f, 205.0f } },
    { "0 255 255", { 135.0f, 175.0f, 195.0f, 220.0f } },
    { "0 0 255", { 180.0f, 205.0f, 260.0f, 300.0f } },
    { "255 0 255", { 250.0f, 290.0f, 310.0f, 350.0f } },
};

constexpr int kHueChoiceStyle = 12;

// With the band -60, -10, 0, 50, a hue of 25 gets the ease of (50 - 25) / 50 = 0.5. A ramp of zero
// width never divides by zero, since no hue passes the checks that lead to it.
float bandWeight(const HueRange& band, float h)
{
    if (!(h >= band.start) || h > band.end)
        return 0.0f;
    if (h < band.fullStart)
        return powerEaseInOut((h - band.start) / (band.fullStart - band.start), 2.0f);
    if (h > band.fullEnd)
        return h == band.fullStart ? 1.0f : powerEaseInOut((band.end - h) / (band.end - band.fullEnd), 2.0f);
    return 1.0f;
}

// 1 - (1 - 2a)^2 below a = 0.5, 1 from there on.
inline float damping(float a)
{
    return pivotPowerCurve(2.0f * a, 0.0f, 2.0f, 2.0f);
}

} // namespace

ImageModHueSelector::ImageModHueSelector()
    : ImageModColorRangeSelector(GrowString("Hue Mask"), GrowString("Hue Mask"))
{
    ImageModVariable hue("Hue");
    ImageModVariableDataMultiChoice* choice = hue.ensureMultiChoice();
    choice->names.clear();
    for (const NamedBand& band : kBands) {
        ranges.append(band.range);
        choice->names.append(GrowString(band.name));
    }
    choice->selectedIndices = { 0 };
    hue.controlStyle = kHueChoiceStyle;
    addVariable(hue);
    addPreviewColorVariable();
    setDescription(GrowString("Place to the left of a tile (or nested group of tiles) to make that tile only affect "
                              "selected hues."));
}

ImageMod* ImageModHueSelector::clone() const
{
    return new ImageModHueSelector();
}

// Selections that name no band (a document can carry them) are left out.
void ImageModHueSelector::prepareSelection()
{
    // Emptied first, or the selection of an earlier render would add to this one.
    selected.clear();
    if (const ImageModVariableDataMultiChoice* choice = valueAt<ImageModVariableDataMultiChoice>(0))
        for (int index : choice->selectedIndices)
            if (index >= 0 && index < ranges.count)
                selected.append(index);
}

void ImageModHueSelector::prepareMask(const FloatImage&, const FilterRenderContext&)
{
    prepareSelection();
}

void ImageModHueSelector::prepareMaskByte(const ByteImage&, const FilterRenderContext&)
{
    prepareSelection();
}

float ImageModHueSelector::colorWeight(const float* rgb) const
{
    float h, s, v;
    rgbToHsv(rgb, h, s, v);
    float sum = 0.0f;
    for (int index : selected) {
        sum += bandWeight(ranges[index], h);
        // Hue 330 misses the band -60 to 50, but 330 - 360 = -30 lies on its rising side. Starting
        // at 290 loses nothing with the table's bands: 289 would become -71, below the lowest
        // start of -60.
        if (h >= wrapThreshold)
            sum += bandWeight(ranges[index], h - 360.0f);
    }
    float w = std::min(sum, 1.0f);
    // A saturation of 0.25 scales the weight by 1 - 0.5^2 = 0.75, and a value of 0.25 by the same
    // again, 0.5625 together.
    if (s < 0.5f)
        w *= damping(s);
    if (v < 0.5f)
        w *= damping(v);
    return w;
}
