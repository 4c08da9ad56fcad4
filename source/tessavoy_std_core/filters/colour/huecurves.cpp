/*
 * Sets up the two settings shared by the hue curve filters and reads them back for a render.
 * addSettings appends the amount first and the curve second, and prepare fetches them by those
 * positions, 0 and 1, so the filter must have no earlier variables. A render goes on to its pixels
 * only when prepare returns true.
 */
#include "filters/colour/huecurves.h"

namespace huecurves {

namespace {

constexpr int kHueCurveStyle = 11; // a periodic hue curve; documents keep its hue offset

} // namespace

void addSettings(ImageMod& filter, const Curve& curve, std::initializer_list<const char*> pointKeyframes,
                 bool animateAmount)
{
    ImageModVariable* amount = colour::addPercentAmount(filter, 1.0f);
    Curve periodic = curve;
    // A curve that was not periodic is smoothed again after the switch, so that its table fits the
    // closed circle; a periodic one is kept as given.
    if (!periodic.cyclic) {
        periodic.cyclic = true;
        periodic.smooth();
    }
    ImageModVariable region(GrowString("Hue Region"));
    region.ensureCurve()->curve.cyclic = true; // takes the periodic table as it is
    region.setCurve(periodic);
    region.controlStyle = kHueCurveStyle;
    ImageModVariable* hueRegion = filter.addVariable(region);

    GrowArray<GrowString> keyframes;
    GrowArray<float> seconds;
    for (const char* text : pointKeyframes) {
        keyframes.append(GrowString(text));
        seconds.append(1.0f);
    }
    filter.addCurveAnimator(hueRegion, keyframes, seconds);
    if (animateAmount)
        filter.addFloatAnimatorFrames(amount, GrowString(".5 1 .5"), filter.framesInSeconds(4.431));
    // Offsets 0 and 360 are the same hue, so the turn repeats without a jump, at 120 degrees a
    // second.
    filter.addFloatAnimatorFrames(hueRegion, GrowString("0 360"), filter.framesInSeconds(3.0));
}

bool prepare(const ImageMod& filter, int channels, const void* pixels, HueCurve& setup)
{
    setup.amount = filter.floatAt(0);
    setup.curve = filter.curveAt(1);
    // After a false return the curve may be null, so at() must not be called.
    if (setup.amount == 0.0f || !setup.curve || setup.curve->table.count != kCurveTableSize || !pixels ||
        channels < 3)
        return false;
    // One control point off the middle line is enough to need a render. The exact comparison works
    // because 0.5 has an exact float value.
    for (const CurvePoint& point : setup.curve->points)
        if (point.y != 0.5f)
            return true;
    return false;
}

} // namespace huecurves
