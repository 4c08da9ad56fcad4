/*
 * Implements the settings, animators and default behaviour that filters share. Settings are heap
 * objects reached by position or name, and animators hold pointers to them, so a setting must keep
 * its address while its filter lives. On each animated frame the animators write the settings
 * first, then variableChanged lets the filter rebuild what it derives from them. The default pixel
 * operations do nothing, and the analysis and copying variants lead back to them.
 */
#include "filters/engine/imagemod.h"

#include "filters/engine/imagemodvaranimator.h"
#include "platform/random.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"
#include "utilities/startupglobals.h"

namespace {

// A cycle time in seconds as a whole number of frames (single precision, truncated).
int framesFor(float frames)
{
    // The clamp comes before the cast because converting a float beyond int's range is undefined.
    // A frame duration of 0 makes 3 s infinite, which becomes 1000000000 frames.
    return static_cast<int>(clampFloat(frames, 0.0f, 1.0e9f));
}

} // namespace

ImageMod::ImageMod(GrowString name, GrowString title)
{
    setNames(name, title);
}

ImageMod::~ImageMod()
{
    // Borrowed variables belong to a member filter, which frees them itself.
    for (ImageModVariable* borrowed : borrowedVariables) {
        // Taking borrowed entries out first leaves only owned variables for the delete loop below.
        const int i = variables.indexOf(borrowed);
        if (i >= 0)
            variables.removeAt(i);
    }
    borrowedVariables.clear();
    for (ImageModVariable* v : variables)
        delete v;
    for (ImageModVarAnimator* a : animators)
        delete a;
}

void ImageMod::setNames(const GrowString& newName, const GrowString& title)
{
    name = newName;
    displayTitle = title.length() == 0 ? newName : title;
}

void ImageMod::setName(const char* text)
{
    setNames(GrowString(text ? text : ""), GrowString(""));
}

void ImageMod::setDescription(const GrowString& text)
{
    description = text;
}

ImageModVariable* ImageMod::addVariable(const ImageModVariable& v)
{
    auto* copy = new ImageModVariable(v);
    variables.append(copy);
    // The list stores pointers, so this one stays good when later additions make the list grow.
    return copy;
}

void ImageMod::borrowVariable(ImageModVariable* v)
{
    if (!v)
        return;
    // Listed twice on purpose: the first list gives it a position like any other setting, the
    // second tells the destructor not to delete it.
    variables.append(v);
    borrowedVariables.append(v);
}

ImageModVariable* ImageMod::variableAt(int i) const
{
    return i >= 0 && i < variables.count ? variables[i] : nullptr;
}

ImageModVariable* ImageMod::variableNamed(const GrowString& n) const
{
    for (ImageModVariable* v : variables)
        if (v->name == n)
            return v;
    return nullptr;
}

float ImageMod::floatAt(int i) const
{
    const ImageModVariable* v = variableAt(i);
    return v ? v->floatValue() : 0.0f;
}

int ImageMod::choiceAt(int i) const
{
    const ImageModVariable* v = variableAt(i);
    return v ? v->choiceIndex() : 0;
}

const Curve* ImageMod::curveAt(int i) const
{
    const ImageModVariable* v = variableAt(i);
    return v ? v->curve() : nullptr;
}

ColorRGBA ImageMod::colorAt(int i) const
{
    const ImageModVariable* v = variableAt(i);
    return v ? v->colorValue() : ColorRGBA();
}

ImageModVarAnimator* ImageMod::addFloatAnimatorFrames(
    ImageModVariable* variable, const GrowString& keyframes, int cycleFrames)
{
    ImageModVarAnimator* a = new ImageModVarAnimatorFloat(variable, keyframes, cycleFrames);
    animators.append(a);
    return a;
}

int ImageMod::framesInSeconds(double seconds) const
{
    // Single-precision .05 widens to about 0.0500000007, so 3 s gives 59.9999991 and truncates to
    // 59.
    const double frames = seconds / static_cast<double>(frameDuration());
    // The test also turns a NaN quotient, from 0 s over a duration of 0, into 0.
    return frames > 0.0 ? saturateToInt(frames) : 0;
}

ImageModVarAnimator* ImageMod::addFloatAnimator(ImageModVariable* variable, const GrowString& keyframes, float seconds)
{
    return addFloatAnimatorFrames(variable, keyframes, framesFor(seconds / frameDuration()));
}

ImageModVarAnimator* ImageMod::addFloatAnimatorValues(
    ImageModVariable* variable, const GrowArray<GrowString>& entries, float seconds)
{
    GrowString text("");
    for (int i = 0; i < entries.count; ++i) {
        if (i > 0)
            text += " ";
        // Only the number of entries matters, not their text: three entries give the keyframes "0
        // 1 2".
        text += GrowString(i);
    }
    return addFloatAnimator(variable, text, seconds);
}

ImageModVarAnimator* ImageMod::addColorAnimator(ImageModVariable* variable, const GrowString& keyframes, float seconds)
{
    ImageModVarAnimator* a
        = new ImageModVarAnimatorColorHSVA(variable, keyframes, framesFor(seconds / frameDuration()));
    animators.append(a);
    return a;
}

ImageModVarAnimator* ImageMod::addCurveAnimator(
    ImageModVariable* variable, const GrowArray<GrowString>& pointKeyframes, GrowArray<float> seconds)
{
    GrowArray<int> frames;
    // The reciprocal is rounded before it is multiplied, so a time near a whole frame can truncate
    // differently here than with the division the other builders use.
    const float framesPerSecond = 1.0f / frameDuration();
    for (float s : seconds)
        frames.append(framesFor(framesPerSecond * s));
    ImageModVarAnimator* a = new ImageModVarAnimatorCurve(variable, pointKeyframes, frames);
    animators.append(a);
    return a;
}

// Animators, tags, the frame duration and fromCatalogue are not copied; the target keeps its own.
void ImageMod::copySettingsFrom(const ImageMod& source)
{
    if (&source == this)
        return;
    name = source.name;
    displayTitle = source.displayTitle;
    description = source.description;
    // By position only: extra variables on either side are left alone.
    for (int i = 0; i < variables.count && i < source.variables.count; ++i)
        *variables[i] = *source.variables[i];
    enabled = source.enabled;
    pinned = source.pinned;
    version = source.version;
    attributeNames = source.attributeNames;
    attributeValues = source.attributeValues;
    selected = source.selected;
}

ImageModVariable* ImageMod::amountVariable() const
{
    return variableNamed(GrowString("Amount"));
}

void ImageMod::processAnalysisFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    // A filter that does not override this treats the analysis image exactly like the picture.
    processFloat(image, ctx);
}

void ImageMod::processAnalysisByte(ByteImage& image, const FilterRenderContext* ctx)
{
    processByte(image, ctx);
}

void ImageMod::processFloat(FloatImage&, const FilterRenderContext*) { }

void ImageMod::processByte(ByteImage&, const FilterRenderContext*) { }

bool ImageMod::processFloatFrom(const FloatImage& from, FloatImage& image, const FilterRenderContext* ctx)
{
    if (!image.assign(from))
        return false;
    processFloat(image, ctx);
    return true;
}

void ImageMod::remix()
{
    const GrowArray<ImageModVariable*> targets = remixVariables();
    for (ImageModVariable* v : targets) {
        const int r = nextRandom();
        // The remainder picks a step of 0.01 down from 5000: 1234567 leaves 234567 and gives
        // 2654.33. A remainder of 999999 gives -4999.99, far outside the slider's span.
        v->ensureFloat()->value = static_cast<float>(5000.0 - static_cast<double>(r % 1000000) * 0.01);
    }
}

void ImageMod::variableChanged(int) { }

GrowArray<ImageModVariable*> ImageMod::remixVariables() const
{
    // Without such a setting the list is empty and remix changes nothing.
    GrowArray<ImageModVariable*> list;
    if (ImageModVariable* v = variableNamed(variationName()))
        list.append(v);
    return list;
}

bool ImageMod::equals(const ImageMod& other) const
{
    // Equal counts are established first, so the loop below can index both lists. Titles,
    // descriptions, extra attributes, selection and animators play no part in equality.
    if (!(name == other.name) || variables.count != other.variables.count)
        return false;
    if (enabled != other.enabled || pinned != other.pinned)
        return false;
    for (int i = 0; i < variables.count; ++i)
        if (!variables[i]->equals(*other.variables[i]))
            return false;
    return version == other.version;
}

void ImageMod::animateToFrame(int frame)
{
    for (ImageModVarAnimator* a : animators)
        a->applyAtFrame(frame);
    // Runs after all the animators, so a filter rebuilding from several settings sees them all at
    // this frame. Every index is reported, animated or not.
    for (int i = 0; i < variables.count; ++i)
        variableChanged(i);
}

ImageModVariable* addVariationVariable(ImageMod& filter)
{
    // The two false arguments switch the clamps off, so the zero limits do not bind and remix can
    // store values in the thousands.
    ImageModVariable* v = filter.addVariable(ImageModVariable(variationName()).setFloat(0.0f, 0.0f, 0.0f, false, false));
    ImageModVariableDataFloat* value = v->floatData();
    value->sliderMinimum = 0.0f;
    value->sliderMaximum = 100.0f;
    v->setLabel(remixLabel());
    return v;
}
