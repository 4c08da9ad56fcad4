/*
 * Computes the settings of a Discolor from two numbers and hands the image to it, keeping no state
 * between calls. Both process methods go through lightLeakDiscolor, so float and byte images get
 * the same tint.
 */
#include "filters/effects/imagemodlightleak.h"

#include "filters/effects/lightelements.h"
#include "platform/random.h"

#include <cmath>

ImageModLightleak::ImageModLightleak() : ImageMod(GrowString("Lightleak"), GrowString("Light Leak"))
{
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0, 100));
    ImageModVariable* variation = addVariationVariable(*this);
    addFloatAnimatorFrames(variation, GrowString("0 2000"), framesInSeconds(100.0));
    setDescription(GrowString("Discolors your film in oranges and purples where a poorly-made camera accidentally "
                              "lets light in."));
}

ImageMod* ImageModLightleak::clone() const
{
    // The copy starts from the constructor's values for Amount and Variation.
    return new ImageModLightleak();
}

void ImageModLightleak::remix()
{
    if (ImageModVariable* v = variableAt(1))
        v->ensureFloat()->value = static_cast<float>(nextRandom() % 10000 - 5000);
}

ImageModDiscolor lightLeakDiscolor(float amount, float variation)
{
    // c is the common phase of the cosines below and also the Discolor's offset. Their differing
    // rates keep colour, strength and stretch from moving in step.
    const float c = static_cast<float>(usableVariation(variation)) + 248.75f;
    const double d = c;
    // The ranges keep the tint warm: red 220 to 255, green 125 to 200, blue 80 to 200. At c = 0
    // the colour is (255, 200, 200).
    const ColorRGBA color(static_cast<float>(std::cos(d * 0.08105308810215502) * 17.5 + 237.5),
                          static_cast<float>(std::cos(d * 0.06000441866188032) * 37.5 + 162.5),
                          static_cast<float>(std::cos(d * 0.033740705144660564) * 60.0 + 140.0), 255.0f);
    // Strength swings between 0.5 and 0.9 of the Amount.
    const float strength =
        static_cast<float>(std::cos(d * 0.029405306921233814) * static_cast<double>(0.2f) + static_cast<double>(0.7f)) *
        amount;
    const float stretch =
        static_cast<float>(std::cos(d * 0.044673449142009804) * static_cast<double>(0.115f) + static_cast<double>(0.185f));
    return ImageModDiscolor(strength, c, color, 1.45f, stretch);
}

void ImageModLightleak::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    // Zero Amount returns before a Discolor is built, leaving the samples untouched.
    if (amount == 0.0f)
        return;
    lightLeakDiscolor(amount, floatAt(1)).processFloat(image, ctx);
}

void ImageModLightleak::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    const float amount = floatAt(0);
    if (amount == 0.0f)
        return;
    lightLeakDiscolor(amount, floatAt(1)).processByte(image, ctx);
}
