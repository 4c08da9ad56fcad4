/*
 * Rotates pixel hues by an angle read from a curve at the hue itself. The shared huecurves helpers
 * read the settings and walk the pixels; the kernel here converts to HSV, computes a signed angle
 * in degrees and converts back with saturation and value unchanged.
 */
#include "filters/colour/imagemodhueshift.h"

#include "filters/colour/huecurves.h"

#include <cmath>

namespace {

template <typename Image>
void hueShift(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    huecurves::HueCurve setup;
    if (!huecurves::prepare(filter, image.channels, image.buffer, setup))
        return;
    const bool squared = filter.version == 2;
    huecurves::forEachPixel(image, ctx, setup.amount, [&](float* p, float a) {
        float h, s, v;
        rgbToHsv(p, h, s, v);
        if (s == 0.0f) {
            // A grey keeps its value (up to the 1/255 scaling of the float kernel).
            p[0] = p[1] = p[2] = 255.0f * v;
            return;
        }
        const float c = setup.at(h);
        float d;
        if (squared) {
            const float u = 2.0f * c - 1.0f;
            // Squares the distance but keeps its sign: a curve value of 0.75 turns the hue by 45
            // degrees at full amount, where the linear form below turns it by 90.
            d = std::copysign(u * u, u) * 180.0f * a;
        } else {
            d = (360.0f * c - 180.0f) * a;
        }
        // The angle can reach -180, so a full turn is added first to keep the sum from going
        // negative before it is wrapped.
        hsvToRgbFloat(remainder360(d + h + 360.0f), s, v, p);
    });
}

} // namespace

ImageModHueShift::ImageModHueShift(const Curve& curve) : ImageMod(GrowString("Hue Shift"), GrowString("Hue Shift"))
{
    huecurves::addSettings(*this, curve, {"0 .25", ".25 .5", ".5 .75", ".75 .5", "1 .25"}, true);
    version = 2;
    setDescription(GrowString("Shift selected hues using a curve editor."));
}

ImageMod* ImageModHueShift::clone() const
{
    ImageMod* copy = new ImageModHueShift(Curve(GrowString(huecurves::kFlatCurve)));
    // The constructor has set version 2, so an older filter's linear shift survives cloning
    // through this call.
    copy->setVersion(version);
    return copy;
}

void ImageModHueShift::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    hueShift(*this, image, ctx);
}

void ImageModHueShift::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    hueShift(*this, image, ctx);
}
