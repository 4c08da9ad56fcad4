/*
 * Renders four colour wheels by running four owned coloring-curve filters over the same picture,
 * one after the other. The constructor gives each its region curve at strength 0 and registers the
 * wheels and the shared colour method as variables. Rendering reads the owned filters, not the
 * variables, so a changed variable takes effect once variableChanged has carried it across.
 * copySettingsFrom copies the owned filters as well, which lets a copy render without those calls.
 */
#include "filters/colour/imagemodcolorwheels.h"

#include "filters/colour/colourfilters.h"
#include "utilities/curve.h"

#include <cmath>

namespace {

constexpr int kWheelCount = 4;
// The method variable is the fifth one added, after the four wheels; adding a variable before it
// in the constructor would shift this index.
constexpr int kMethodIndex = 4;

// The luminance curves of the wheels, in variable order; none falls below 0.5, so a
// wheel only ever pulls toward its colour.
const char* const kRegionCurves[kWheelCount] = {
    "0 1 1 1",
    "0 1 .25 1 .375 .5 .625 .5 1 .5",
    "0 .5 .25 .5 .375 1 .5 1 .625 1 .75 .5 1 .5",
    "0 .5 .375 .5 .625 .5 .75 1 1 1",
};

// Supplies settings with which the members can be constructed; the constructor body then copies
// each wheel's own curve over them.
ImageModColorizeCurve makeDefaultCurveFilter()
{
    return ImageModColorizeCurve(1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")), ColorRGBA(127.0f, 63.0f, 0.0f, 255.0f),
                                 kColorMethodColorize);
}

} // namespace

ImageModColorWheels::ImageModColorWheels(const ColorRGBA& shadows, const ColorRGBA& midtones,
                                         const ColorRGBA& highlights, const ColorRGBA& all)
    : ImageMod(GrowString("Color Wheels"), GrowString("")),
      fAllFilter(makeDefaultCurveFilter()),
      fShadowsFilter(makeDefaultCurveFilter()),
      fMidtonesFilter(makeDefaultCurveFilter()),
      fHighlightsFilter(makeDefaultCurveFilter())
{
    // Strength 0 and black hold until variableChanged delivers a wheel's colour and alpha, even
    // when the constructor was given visible colours.
    for (int i = 0; i < kWheelCount; ++i)
        wheelFilter(i)->copySettingsFrom(ImageModColorizeCurve(0.0f, Curve(GrowString(kRegionCurves[i])),
                                                               ColorRGBA(0.0f, 0.0f, 0.0f, 255.0f),
                                                               kColorMethodColorize));

    const char* const names[kWheelCount] = {"All", "Shadows", "Midtones", "Highlights"};
    // The parameters start with the shadows and end with the whole picture, while the variables
    // start with the whole picture, so the order changes here.
    const ColorRGBA colors[kWheelCount] = {all, shadows, midtones, highlights};
    ImageModVariable* wheels[kWheelCount];
    for (int i = 0; i < kWheelCount; ++i) {
        wheels[i] = colour::addColor(*this, names[i], colors[i]);
        wheels[i]->controlStyle = 6; // a colour wheel
    }
    ImageModVariable* method = addVariable(*fAllFilter.colorMethodVariable());

    const GrowString wheelTurn("0 1 1 .2 360 1 1 .2");
    // The three lengths differ, so the wheels drift apart during the animation; the "All" wheel
    // gets no animator.
    addColorAnimator(wheels[1], wheelTurn, 3.0f);
    addColorAnimator(wheels[2], wheelTurn, 2.73f);
    addColorAnimator(wheels[3], wheelTurn, 2.34f);
    const GrowArray<GrowString> methods = ImageModColorizeCurve::colorMethodNames();
    // The length grows with the number of methods: four would give 7.24.
    addFloatAnimatorValues(method, methods, 1.81f * static_cast<float>(methods.count));
    setDescription(GrowString("Use color wheels to adjust the coloring of shadows, midtones, and highlights."));
}

// Null for an index outside 0 to 3, which variableChanged relies on to ignore other variables.
ImageModColorizeCurve* ImageModColorWheels::wheelFilter(int index)
{
    switch (index) {
    case 0: return &fAllFilter;
    case 1: return &fShadowsFilter;
    case 2: return &fMidtonesFilter;
    case 3: return &fHighlightsFilter;
    default: return nullptr;
    }
}

void ImageModColorWheels::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // A source of another type has no owned filters to take, and copying from itself needs nothing
    // more.
    const auto* wheels = dynamic_cast<const ImageModColorWheels*>(&source);
    if (!wheels || wheels == this)
        return;
    fAllFilter.copySettingsFrom(wheels->fAllFilter);
    fShadowsFilter.copySettingsFrom(wheels->fShadowsFilter);
    fMidtonesFilter.copySettingsFrom(wheels->fMidtonesFilter);
    fHighlightsFilter.copySettingsFrom(wheels->fHighlightsFilter);
}

ImageMod* ImageModColorWheels::clone() const
{
    // Alpha 0 stands for strength 0. The clone takes over none of this filter's settings;
    // copySettingsFrom does that.
    const ColorRGBA none(0.0f, 0.0f, 0.0f, 0.0f);
    return new ImageModColorWheels(none, none, none, none);
}

void ImageModColorWheels::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // The order matters: each wheel works on the result of the one before, beginning with "All".
    for (int i = 0; i < kWheelCount; ++i)
        wheelFilter(i)->processFloat(image, ctx);
}

void ImageModColorWheels::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    for (int i = 0; i < kWheelCount; ++i)
        wheelFilter(i)->processByte(image, ctx);
}

void ImageModColorWheels::variableChanged(int index)
{
    if (index == kMethodIndex) {
        const int method = choiceAt(kMethodIndex);
        for (int i = 0; i < kWheelCount; ++i)
            wheelFilter(i)->colorMethodVariable()->ensureChoice()->selectedIndex = method;
        return;
    }
    ImageModColorizeCurve* owned = wheelFilter(index);
    const ImageModVariableDataColor* wheel = valueAt<ImageModVariableDataColor>(index);
    if (!owned || !wheel)
        return;
    // The wheel's alpha goes into the amount below, so the colour itself is passed on opaque.
    owned->colorVariable()->setColor(wheel->red, wheel->green, wheel->blue, 255.0f);
    // The power softens the low end: alpha 127.5 is half of the range but gives a strength of
    // about 0.31.
    owned->amountVariable()->ensureFloat()->value = std::pow(wheel->alpha * 0.003921569f, 1.7f);
}
