/*
 * Stores the crop settings and works out the margins that apply to a source of a given size.
 * cropMarginsForSize copies the stored fractions, limits each axis so that a pixel remains, then
 * trims one axis evenly to reach the chosen aspect. The stored settings are not altered by this,
 * so the same crop can be evaluated for different sizes.
 */
#include "filters/utility/imagemodcrop.h"

namespace {

// Scales the two margins of one axis down so that at least one of `size` pixels stays;
// a margin that is no number counts as 0.
void keepOnePixel(float& first, float& second, int size)
{
    if (!(first >= 0.0f))
        first = 0.0f;
    if (!(second >= 0.0f))
        second = 0.0f;
    // For size 100 the limit is 0.99, so margins 0.8 and 0.6 shrink to about 0.566 and 0.424,
    // keeping their proportion. For size 1 or less both become 0.
    const float limit = size > 1 ? 1.0f - 1.0f / static_cast<float>(size) : 0.0f;
    const float total = first + second;
    if (total > limit) {
        first = first / total * limit;
        second = second / total * limit;
    }
}

ImageModVariable marginVariable(const char* name)
{
    ImageModVariable v(name, false);
    v.setFloat(0.0f, 0.0f, 1.0f, true, true);
    return v;
}

} // namespace

ImageModCrop::ImageModCrop()
    : ImageMod(GrowString("Crop"), GrowString("Crop"))
{
    tags.append(kTagCrop);
    setDescription(GrowString("Crop the image by dragging the edges and corners of the crop indicator. Apply minor "
                              "rotation/straightening using the rotation slider. Cropping will always be applied "
                              "before any image adjustments or styles."));
    straightenVariable = addVariable(ImageModVariable("Straighten").setFloat(0.0f, -180.0f, 180.0f, true, true));
    ImageModVariableDataFloat* angle = straightenVariable->floatData();
    angle->sliderMinimum = -15.0f;
    angle->sliderMaximum = 15.0f;
    // These four must directly follow "Straighten", since cropMarginsForSize reads them at
    // positions 1 to 4.
    for (const char* name : {"cp0", "cp1", "cp2", "cp3"})
        addVariable(marginVariable(name));
    aspectVariable = aspect.aspectVariable;
    customAspectVariable = aspect.customVariable;
    borrowVariable(aspectVariable);
    borrowVariable(customAspectVariable);
    addVariable(ImageModVariable("Apply").setButton(0));
    addVariable(ImageModVariable("Cancel").setButton(1));
}

void ImageModCrop::cropMarginsForSize(int width, int height, float m[4]) const
{
    for (int i = 0; i < 4; ++i)
        m[i] = floatAt(1 + i);
    keepOnePixel(m[0], m[1], width);
    keepOnePixel(m[2], m[3], height);
    // A ratio that is not positive imposes no aspect, and the limited margins stand as they are.
    float r = aspect.ratioForChoice(aspectVariable->choiceText());
    if (!(r > 0.0f) || width <= 0 || height <= 0)
        return;
    const float kw = 1.0f - (m[0] + m[1]);
    const float kh = 1.0f - (m[2] + m[3]);
    const float a = static_cast<float>(static_cast<double>(kw) * width) / static_cast<float>(static_cast<double>(kh) * height);
    // A wide ratio is turned upright for an upright crop, so 3:2 acts as 2:3. The reverse is not
    // done: an upright ratio stays upright on a wide crop.
    if (a < 1.0f && r > 1.0f)
        r = 1.0f / r;
    // A full 1200 x 800 source has a = 1.5. With r = 1 each side margin grows by (1 - 1 / 1.5) /
    // 2, about 0.167, which leaves 800 x 800.
    if (r < a) {
        const float e = (kw - kw / a * r) * 0.5f;
        m[0] += e;
        m[1] += e;
    } else if (r > a) {
        const float g = (kh - kh * a / r) * 0.5f;
        m[2] += g;
        m[3] += g;
    }
}

float ImageModCrop::straightenAngle() const
{
    return straightenVariable->floatValue();
}

void ImageModCrop::copySettingsDirect(const ImageMod& source)
{
    // The qualified call runs the base copy even in a class that overrides copySettingsFrom.
    ImageMod::copySettingsFrom(source);
}
