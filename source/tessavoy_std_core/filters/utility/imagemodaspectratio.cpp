/*
 * Shrinks an output size to a chosen width/height ratio. ratioForChoice looks up the selected
 * choice text, and outputSize applies the ratio it gives. variableChanged shows the custom number
 * while "Custom" is chosen and raises layoutChanged, which takeLayoutChanged reports once and
 * clears.
 */
#include "filters/utility/imagemodaspectratio.h"

#include <cstring>

namespace {

constexpr int kNumberBoxStyle = 4;

struct Preset
{
    const char* name;
    float ratio;
};

// In the order of the "Aspect" choice; "None" and "Custom" have no fixed ratio.
constexpr Preset kPresets[] = {
    {"None", 0.0f},          {"Square", 1.0f}, {"7:6", 7.0f / 6.0f}, {"5:4", 1.25f},   {"4:3", 4.0f / 3.0f},
    {"7:5", 1.4f},           {"3:2", 1.5f},    {"16:10", 1.6f},      {"5:3", 5.0f / 3.0f}, {"16:9", 16.0f / 9.0f},
    {"1.85:1", 1.85f},       {"2:1", 2.0f},    {"2.39:1", 2.39f},    {"Custom", 0.0f},
};

} // namespace

ImageModAspectRatio::ImageModAspectRatio()
    : ImageModSize2(GrowString("Aspect Ratio"), GrowString("Aspect Ratio"))
{
    setDescription(GrowString("Specify the desired final aspect ratio for the output image."));
    for (const Preset& p : kPresets)
        presetNames.append(GrowString(p.name));
    // "Custom" has to stay the last preset: this index and variableChanged find it by position,
    // while ratioForChoice goes by name.
    customIndex = presetNames.count - 1;
    aspectVariable = addVariable(ImageModVariable("Aspect").setChoice(presetNames, 0));
    aspectVariable->hoverPreview = false;
    customVariable = addVariable(ImageModVariable("Custom Aspect").setFloat(1.0f, 0.0f, 0.0f, true, false));
    customVariable->controlStyle = kNumberBoxStyle;
    customVariable->shownInPanel = false;
}

float ImageModAspectRatio::ratioForChoice(const GrowString& name) const
{
    if (name == GrowString("Custom"))
        return customVariable->floatValue();
    for (const Preset& p : kPresets)
        if (name == GrowString(p.name))
            return p.ratio;
    return 0.0f;
}

float ImageModAspectRatio::selectedRatio() const
{
    return ratioForChoice(aspectVariable->choiceText());
}

void ImageModAspectRatio::copySettingsDirect(const ImageMod& source)
{
    // The qualified call runs the base copy even in a class that overrides copySettingsFrom.
    ImageMod::copySettingsFrom(source);
}

void ImageModAspectRatio::variableChanged(int index)
{
    if (variableAt(index) != aspectVariable || !aspectVariable->choiceData())
        return;
    if (aspectVariable->choiceIndex() == aspectVariable->choiceData()->entryCount() - 1) {
        customVariable->shownInPanel = true;
        layoutChanged = true;
    } else if (customVariable->shownInPanel) {
        customVariable->shownInPanel = false;
        layoutChanged = true;
    }
}

bool ImageModAspectRatio::takeLayoutChanged()
{
    const bool changed = layoutChanged;
    layoutChanged = false;
    return changed;
}

void ImageModAspectRatio::outputSize(float w, float h, float& resultWidth, float& resultHeight) const
{
    resultWidth = w;
    resultHeight = h;
    float r = selectedRatio();
    if (r > 0.0f) {
        // For a portrait input 4:3 becomes 0.75, so 1000 x 2000 gives 1000 x 1333.3. On 2000 x
        // 1000 the matching height of 1500 does not fit, so the width shrinks to 1333.3 instead.
        // At most one side shrinks and neither grows; a ratio of 0 leaves the size alone.
        if (h > w)
            r = 1.0f / r;
        if (w / r < h)
            resultHeight = w / r;
        else if (h * r < w)
            resultWidth = h * r;
    }
}
