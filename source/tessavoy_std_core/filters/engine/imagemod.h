#pragma once

// ImageMod: the base of every filter. A filter declares its settings once, in its
// constructor, with addVariable; its kernel reads them back by position (floatAt,
// choiceAt, curveAt, colorAt), which never fail: a setting of an unexpected kind reads
// as 0, null or opaque black. Everything outside the filter finds settings by name.
//
// Copying a filter is clone() followed by copySettingsFrom(original): clone alone
// gives the default settings and the filter's own animators.
//
// The shape of a filter:
//     ImageModExposure::ImageModExposure(float amount) : ImageMod("Exposure", "Exposure")
//     {
//         ImageModVariable* a = addVariable(
//             ImageModVariable("Amount").setFloat(amount, 0, 2, true, true).setDisplayRange(0, 100));
//         addFloatAnimatorFrames(a, "1.8 .2 1.8", framesInSeconds(3.0));
//     }
//     void ImageModExposure::processFloat(FloatImage& image, const FilterRenderContext* ctx)
//     {
//         const float amount = floatAt(0); // 0 when the setting is no Float
//         if (amount == 1.0f)
//             return;
//         ImageModSelector* mask = contextMask(ctx); // weights via mask->maskWeightFloat
//         ...
//     }

#include "filters/engine/imagemodvariable.h"

class ByteImage;
class FloatImage;
class ImageModVarAnimator;
struct FilterRenderContext;

// ImageMod::kind
enum ImageModKind : int
{
    kKindPlain = 0,
    kKindBorder = 1,
    kKindFilmLook = 2,
    kKindCompound = 3,
    kKindSelector = 4,
};

// ImageMod::stage: the stack is ordered by it before rendering or saving.
enum ImageModStage : int
{
    kStageCrop = 0,
    kStageAdjustments = 1,
    kStageOutput = 2,
};

// Values held in ImageMod::tags; at most one filter of a role sits in a tray.
enum ImageModRoleTag : int
{
    kTagCrop = 0,
    kTagOutputSize = 1,
    kTagBorder = 4,
    kTagColorProfile = 5,
};

class ImageMod
{
public:
    float defaultSecondsPerFrame = 0.05f;
    GrowArray<GrowString> attributeNames; // extra document attributes, written back unchanged
    GrowArray<GrowString> attributeValues; // parallel to attributeNames
    GrowArray<ImageModVariable*> variables; // owned, except the borrowed ones
    GrowArray<ImageModVariable*> borrowedVariables; // entries of variables owned by a member filter
    GrowArray<ImageModVarAnimator*> animators; // owned
    GrowString name; // id name: the filter class in documents, catalogue and equals
    GrowString displayTitle; // the tile's text; the id name when constructed with ""
    GrowString description;
    bool enabled = true;
    bool pinned = false;
    int version = 1;
    float secondsPerFrame = defaultSecondsPerFrame;
    GrowArray<int> tags;
    bool fromCatalogue = false; // never copied
    bool selected = false; // the tile is selected in the tray

    ImageMod(GrowString name, GrowString title);
    ImageMod(const ImageMod&) = delete;
    ImageMod& operator=(const ImageMod&) = delete;

    void setNames(const GrowString& name, const GrowString& title);
    void setName(const char* text); // the title follows the name
    void setDescription(const GrowString& text);

    // Appends a heap copy of v and returns the copy, to be adjusted further.
    ImageModVariable* addVariable(const ImageModVariable& v);
    // Lists a member filter's variable among this filter's settings without owning it.
    void borrowVariable(ImageModVariable* v);
    ImageModVariable* variableAt(int i) const; // null out of range
    ImageModVariable* variableNamed(const GrowString& n) const;

    // Reading settings by position inside a kernel.
    template <typename T> T* valueAt(int i) const
    {
        const ImageModVariable* v = variableAt(i);
        return v ? v->valueAs<T>() : nullptr;
    }
    float floatAt(int i) const; // 0 when missing or no Float
    int choiceAt(int i) const; // selected index; 0 when missing or no Choice
    const Curve* curveAt(int i) const; // null when missing or no Curve
    ColorRGBA colorAt(int i) const; // opaque black when missing or no Color

    // Animator builders; the filter owns what they make. Cycle times in seconds become
    // frames through frameDuration() in single precision (3 s at .05 s: 60 frames).
    ImageModVarAnimator* addFloatAnimator(ImageModVariable* variable, const GrowString& keyframes, float seconds);
    // Cycles a Choice through the indexes of a list of that length.
    ImageModVarAnimator* addFloatAnimatorValues(
        ImageModVariable* variable, const GrowArray<GrowString>& entries, float seconds);
    ImageModVarAnimator* addColorAnimator(ImageModVariable* variable, const GrowString& keyframes, float seconds);
    ImageModVarAnimator* addCurveAnimator(
        ImageModVariable* variable, const GrowArray<GrowString>& pointKeyframes, GrowArray<float> seconds);
    // For the filters that count their frames themselves (in double precision).
    ImageModVarAnimator* addFloatAnimatorFrames(
        ImageModVariable* variable, const GrowString& keyframes, int cycleFrames);
    // A cycle time in seconds as whole frames, divided in double precision by the
    // frame duration widened from single (3 s at .05 s: 59 frames): the count those
    // filters pass above, and the one place it is worked out.
    int framesInSeconds(double seconds) const;

    // Virtual operations, in the order the tray, renderer and documents know them.
    virtual bool needsAnalysisImage() const { return false; }
    virtual void loadResources() { }
    virtual void reloadResources() { }
    virtual bool needsFullResolution() const { return false; }
    virtual void copySettingsFrom(const ImageMod& source);
    virtual ~ImageMod();
    virtual ImageModVariable* amountVariable() const;
    virtual int stage() const { return kStageAdjustments; }
    // How many pixels around each output pixel the filter reads.
    virtual int pixelMargin(int /*fullWidth*/, int /*fullHeight*/, float /*scale*/) const { return 0; }
    virtual void setVersion(int v) { version = v; }
    virtual int kind() const { return kKindPlain; }
    virtual bool canDisable() const { return true; }
    virtual bool canClose() const { return true; }
    // A new filter of the same class with its default settings.
    virtual ImageMod* clone() const = 0;
    virtual int passCount() const { return 1; }
    virtual void processAnalysisFloat(FloatImage& image, const FilterRenderContext* ctx);
    virtual void processAnalysisByte(ByteImage& image, const FilterRenderContext* ctx);
    // Apply the filter in place; ctx may be null (no region, no mask).
    virtual void processFloat(FloatImage& image, const FilterRenderContext* ctx);
    virtual void processByte(ByteImage& image, const FilterRenderContext* ctx);
    // The filter applied to a copy of from, written into image: the renderer's call for
    // the first filter after a restored cache. By default the copy and then
    // processFloat; a kernel that works row by row copies each row as it reaches it,
    // reading and writing the memory once. False when image cannot be allocated.
    virtual bool processFloatFrom(const FloatImage& from, FloatImage& image, const FilterRenderContext* ctx);
    virtual ImageModVariable* firstVariable() const { return variableAt(0); }
    virtual void remix();
    // Called after a setting at index changed, so that derived state can be rebuilt.
    virtual void variableChanged(int index);
    virtual GrowArray<ImageModVariable*> remixVariables() const;
    virtual ImageMod* border() { return nullptr; }
    virtual GrowString title() const { return displayTitle; }
    virtual bool supportsHoverPreview() const { return true; }
    virtual GrowString sourcePath() const { return GrowString(); }
    virtual bool equals(const ImageMod& other) const;
    virtual bool hasAnimators() const { return animators.count > 0; }
    virtual float frameDuration() const { return secondsPerFrame; }
    virtual void animateToFrame(int frame);
    virtual bool placedOnImage() const { return false; }
    // True when the output at a pixel depends on that pixel's colour (and the settings)
    // alone: never on its place, its neighbours, the frame or the rest of the picture.
    // Only such a filter can be baked into a colour table. For a selector: its weight
    // at a pixel depends on the pixel's colour alone. Each family that is one says so.
    virtual bool isColorMap() const { return false; }
    // Returns and clears the flag that asks for the control panel to be rebuilt.
    virtual bool takeLayoutChanged() { return false; }
};

// Adds the "Variation" setting that remix draws: any value (no clamps), its slider
// spanning 0 .. 100, labelled "Remix". Returns the stored variable.
ImageModVariable* addVariationVariable(ImageMod& filter);
