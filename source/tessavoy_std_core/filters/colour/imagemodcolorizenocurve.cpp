/*
 * Colours the whole picture evenly by handing the work to an owned curve filter. The constructor
 * gives that filter a flat curve; each render then copies the current colour, amount and method
 * into it before running it. The owned filter is state that a render writes to, so renders of one
 * object have to follow one another.
 */
#include "filters/colour/imagemodcolorizenocurve.h"

#include "filters/colour/colourfilters.h"
#include "utilities/curve.h"

// The owned filter is first built with stock values, then takes the flat curve and the given
// colour from a temporary one.
ImageModColorizeNoCurve::ImageModColorizeNoCurve(const ColorRGBA& color)
    : ImageMod(GrowString("Colorize Basic"), GrowString("Coloring")),
      fCurveFilter(1.0f, Curve(GrowString("0 .5 .5 .6 1 .5")), ColorRGBA(127.0f, 63.0f, 0.0f, 255.0f),
                   kColorMethodColorize)
{
    // Flat at 1: the strength 2 x Amount x (1 - 0.5) is the Amount at every brightness.
    fCurveFilter.copySettingsFrom(
        ImageModColorizeCurve(0.5f, Curve(GrowString("0 1 1 1")), color, kColorMethodColorize));

    ImageModVariable* colorVariable = colour::addColor(*this, "Color", color);
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(0.5f, 0.0f, 1.0f, true, true));
    // Taking the names from the curve filter keeps the selected index valid for both, as it is
    // passed on unchanged.
    const GrowArray<GrowString> methods = ImageModColorizeCurve::colorMethodNames();
    ImageModVariable* methodVariable
        = addVariable(ImageModVariable(GrowString("Color Method")).setChoice(methods, kColorMethodColorize));

    addColorAnimator(colorVariable, GrowString("0 1 .5 1 360 1 .5 1"), 3.0f);
    addFloatAnimatorValues(methodVariable, methods, 1.81f * static_cast<float>(methods.count));
    setDescription(GrowString("Adjust the overall color."));
}

ImageMod* ImageModColorizeNoCurve::clone() const
{
    ImageMod* copy = new ImageModColorizeNoCurve(ColorRGBA(127.0f, 63.0f, 0.0f, 255.0f));
    copy->setVersion(version);
    return copy;
}

// A "Color" of another kind leaves the owned filter's colour as it was.
void ImageModColorizeNoCurve::updateCurveFilter()
{
    if (const ImageModVariableDataColor* color = valueAt<ImageModVariableDataColor>(0))
        fCurveFilter.colorVariable()->setColor(color->red, color->green, color->blue, color->alpha);
    // The accessors can return null for a short list, but the owned filter's constructor adds all
    // four variables, so the results are used without a test.
    fCurveFilter.amountVariable()->ensureFloat()->value = floatAt(1);
    fCurveFilter.colorMethodVariable()->ensureChoice()->selectedIndex = choiceAt(2);
}

void ImageModColorizeNoCurve::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // Must come first, or the owned filter would render with the settings of the render before.
    updateCurveFilter();
    fCurveFilter.processFloat(image, ctx);
}

void ImageModColorizeNoCurve::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    updateCurveFilter();
    fCurveFilter.processByte(image, ctx);
}
