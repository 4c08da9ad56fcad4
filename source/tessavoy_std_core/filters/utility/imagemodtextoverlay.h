#pragma once

// ImageModTextOverlay ("Text Overlay"): draws the user's text in an installed font over
// the image inside a rectangle ("Bounds", insets in units of the mean side), wrapped to
// its width, with a size, colour, alignment, line spacing, opacity, blend mode and a
// soft shadow, limited by the mask before it. The fonts chosen recently are offered
// first in its "Font" choice.
//
// The installed faces are scanned once per process, by the first text overlay made; the
// process-wide lists (utilities/startupglobals.h) are read and written under
// fontListLock. Each instance draws with its own font engine and text layer, made at
// its first render, so instances render on any threads at once; engines and layers are
// never copied.

#include "filters/engine/imagemod.h"
#include "filters/utility/overlaysupport.h"
#include "filters/utility/tstypeengine.h"
#include "utilities/intimage.h"

#include <memory>
#include <string>
#include <vector>

constexpr int kMaxRecentFonts = 10;

class ImageModTextOverlay : public ImageMod
{
public:
    // Where a render puts the text, in the rendered image's pixels.
    struct TextLayout
    {
        InsetRectangle rectangle;
        float size = 0.0f;     // points at 100 dpi
        float lineStep = 0.0f; // from one baseline to the next
        std::vector<std::string> lines;
        std::vector<float> widths;
        std::vector<float> x;         // each line's pen start
        std::vector<float> baselines; // each line's baseline
    };

    ImageModVariable* editTextVariable = nullptr;   // "Edit Text"
    ImageModVariable* fontVariable = nullptr;       // "Font"
    ImageModVariable* sizeVariable = nullptr;       // "Size"
    ImageModVariable* colorVariable = nullptr;      // "Color"
    ImageModVariable* advancedVariable = nullptr;   // "Advanced Control"
    ImageModVariable* alignmentVariable = nullptr;  // "Alignment"
    ImageModVariable* lineHeightVariable = nullptr; // "Line Height"
    ImageModVariable* opacityVariable = nullptr;    // "Opacity"
    ImageModVariable* blendModeVariable = nullptr;  // "Blend Mode"
    ImageModVariable* shadowStrengthVariable = nullptr; // "Shadow Strength"
    ImageModVariable* shadowRadiusVariable = nullptr;   // "Shadow Radius"
    ImageModVariable* boundsVariable = nullptr;     // "Bounds"
    // One of these is shown at a time, the one "Advanced Control" selects.
    GrowArray<ImageModVariable*> advancedVariables;

    ImageModTextOverlay();

    // The user committed the font: it goes to the front of the recent fonts (at most
    // kMaxRecentFonts, none twice) and this filter's names follow, its selection kept
    // on the same font.
    void addRecentFont(const GrowString& name);

    // Opens the selected font and lays the text out for an image of that size; false,
    // with nothing to draw, when the font is not among the installed ones.
    bool layoutText(int width, int height, float imageScale, const RenderRegion* region, TextLayout& layout);

    void copySettingsFrom(const ImageMod& source) override;
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;
    bool placedOnImage() const override { return true; }
    bool takeLayoutChanged() override;

private:
    template <typename Image>
    void render(Image& image, const FilterRenderContext* ctx);
    // The recent and installed names as the Font choice's list; fontListLock held.
    void rebuildFontNames(int selected, int second);
    void addRecentFontLocked(const GrowString& name);
    void showTextAsNote();

    std::unique_ptr<TSTypeEngine> engine;
    int engineFont = -1; // the entry of systemFontList the engine holds
    std::unique_ptr<IntImage> layer;
    bool layoutChanged = false;
};
