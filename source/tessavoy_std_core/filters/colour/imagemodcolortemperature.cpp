#include "filters/colour/imagemodcolortemperature.h"

#include "filters/colour/imagemodcolorizecurve.h"
#include "utilities/curve.h"

#include <cmath>
#include <memory>

namespace {

// The coloring-curve filter of one render, or null when the slider changes nothing.
std::unique_ptr<ImageModColorizeCurve> temperatureFilter(float a, int version)
{
    if (a == 0.0f)
        return nullptr;
    const char* curve;
    ColorRGBA color;
    float amount;
    if (version == 3 || version == 4) {
        // Above 0.5 toward the warm orange for warm settings, its mirror below 0.5 (toward
        // the inverse, a cool blue) for cool ones; 0.5 at black and white.
        if (version == 4)
            a *= std::fabs(a);
        if (a > 0.0f) {
            curve = "0.000000 0.500000 0.250000 0.666667 0.500000 1.000000 0.750000 0.666667 1.000000 0.500000";
            amount = a;
        } else if (a < 0.0f) {
            curve = "0.000000 0.500000 0.250000 0.333333 0.500000 0.000000 0.750000 0.333333 1.000000 0.500000";
            amount = -a;
        } else {
            return nullptr;
        }
        color = ColorRGBA(255.0f, 170.0f, 0.0f, 255.0f);
    } else if (version == 2) {
        // The colour, not the strength, scales with the slider.
        curve = "0 .5 .25 1 .75 1 1 .5";
        const float m = std::fabs(a);
        color = a > 0.0f ? ColorRGBA(127.5f * a, 63.75f * a, 0.0f, 255.0f)
                         : ColorRGBA(0.0f, 63.75f * m, 127.5f * m, 255.0f);
        amount = 1.0f;
    } else {
        // At or below 0.5 everywhere: the pull goes toward the colour's inverse.
        curve = "0.000000 0.500000 0.500000 0.000000 1.000000 0.000000 1.000000 0.500000";
        color = a > 0.0f ? ColorRGBA(0.0f, 127.0f, 255.0f, 255.0f) : ColorRGBA(255.0f, 127.0f, 0.0f, 255.0f);
        const float m = std::fabs(a);
        amount = std::sqrt(m) * m;
    }
    return std::make_unique<ImageModColorizeCurve>(amount, Curve(GrowString(curve)), color, kColorMethodColorize);
}

} // namespace

ImageModColorTemperature::ImageModColorTemperature()
    : ImageMod(GrowString("Colorize Temperature"), GrowString("Temperature"))
{
    ImageModVariable* amount = addVariable(
        ImageModVariable(GrowString("Amount")).setFloat(0.0f, -1.0f, 1.0f, true, true).setDisplayRange(-100, 100));
    addFloatAnimatorFrames(amount, GrowString("-.5 -.5 .5 .5 -.5"), framesInSeconds(3.0));
    setDescription(GrowString("Adjust tones to be warmer or cooler."));
    version = 4;
}

ImageMod* ImageModColorTemperature::clone() const
{
    ImageMod* copy = new ImageModColorTemperature();
    copy->setVersion(version);
    return copy;
}

void ImageModColorTemperature::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    if (std::unique_ptr<ImageModColorizeCurve> filter = temperatureFilter(floatAt(0), version))
        filter->processFloat(image, ctx);
}

void ImageModColorTemperature::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    if (std::unique_ptr<ImageModColorizeCurve> filter = temperatureFilter(floatAt(0), version))
        filter->processByte(image, ctx);
}
