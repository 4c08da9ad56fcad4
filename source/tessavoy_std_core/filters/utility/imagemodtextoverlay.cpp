/*
 * Draws wrapped text into an 8-bit RGBA layer the size of the image and blends that layer over the
 * picture. A render first has layoutText find the font, set up the engine and compute each line's
 * position; then the lines and an optional shadow go into the layer, and each row is blended
 * through the mask weights. The engine and layer are kept between renders and remade or updated
 * when the font or image size changes. On the settings side, the font choice lists recent names
 * before installed ones, and both lists are process-wide, so code touching them holds
 * fontListLock.
 */
#include "filters/utility/imagemodtextoverlay.h"

#include "filters/engine/blendmodes.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/filterrows.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimageops.h"
#include "utilities/startupglobals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace {

// The order matters: layoutText takes index / 3 as left, centre or right and index % 3 as top,
// middle or bottom. Entry 5, "Center Bottom", gives 1 and 2.
const char* const kAlignmentNames[] = {"Left Top",   "Left Mid",   "Left Bottom",  "Center Top",  "Center Mid",
                                       "Center Bottom", "Right Top", "Right Mid", "Right Bottom"};
constexpr int kCenterMid = 4;

// Fills the font lists once per process, even when no font is found; fontListLock held.
void ensureSystemFonts()
{
    // Without the flag, a process that found no fonts would scan again for each new overlay.
    static bool scanned = false;
    std::vector<FontFaceRecord>& faces = systemFontList();
    if (!scanned && faces.empty())
        faces = scanSystemFonts();
    scanned = true;
    // Names are appended in the order of the faces, so an index into one list fits the other;
    // layoutText depends on that.
    GrowArray<GrowString>& names = systemFontNames();
    if (names.count == 0)
        for (const FontFaceRecord& face : faces)
            names.append(GrowString((face.family + " " + face.style).c_str()));
}

// The first entry of the names equal to the text, or -1.
int entryOf(const ImageModVariableDataChoice& choice, const GrowString& text)
{
    // Recent names stand first in the list, so a font that is both recent and installed is found
    // at its recent entry.
    return choice.nameLists.count > 0 ? choice.nameLists[0].indexOf(text) : -1;
}

inline float layerFraction(uint8_t v)
{
    return static_cast<float>(v) * filterrows::kInv255;
}

// Two overloads let the render template call the float or the byte blend by the type of its work
// pixel.
void blendWork(float pixel[4], const BlendColor& colour, int mode)
{
    blendPixelFloat(pixel, colour, mode);
}
void blendWork(uint8_t pixel[4], const BlendColor& colour, int mode)
{
    blendPixelByte(pixel, colour, mode);
}

} // namespace

ImageModTextOverlay::ImageModTextOverlay() : ImageMod(GrowString("Text Overlay"), GrowString("Text Overlay"))
{
    editTextVariable = addVariable(ImageModVariable(GrowString("Edit Text")).setButton(0));
    editTextVariable->buttonData()->storedText = GrowString("Lorem ipsum dolor sit amet");
    editTextVariable->controlStyle = 13;
    showTextAsNote(); // as a copy or a document read shows it
    fontVariable = addVariable(ImageModVariable(GrowString("Font")).setChoice(GrowArray<GrowString>(), 0));
    sizeVariable = addVariable(ImageModVariable(GrowString("Size")).setFloat(100.0f, 0.0f, 200.0f, true, false));
    colorVariable = addVariable(ImageModVariable(GrowString("Color")).setColorValue(255.0f, 255.0f, 255.0f, 255.0f));
    // Its names are filled in further down, since they are the labels of variables that are added
    // after it.
    advancedVariable = addVariable(ImageModVariable(GrowString("Advanced Control")).setChoice(GrowArray<GrowString>(), 0));
    GrowArray<GrowString> alignments;
    for (const char* name : kAlignmentNames)
        alignments.append(GrowString(name));
    alignmentVariable = addVariable(ImageModVariable(GrowString("Alignment")).setChoice(alignments, kCenterMid));
    lineHeightVariable =
        addVariable(ImageModVariable(GrowString("Line Height"), false).setFloat(1.0f, 0.0f, 2.0f, true, false));
    opacityVariable = addVariable(ImageModVariable(GrowString("Opacity"), false).setFloat(1.0f, 0.0f, 1.0f, true, true));
    blendModeVariable =
        addVariable(ImageModVariable(GrowString("Blend Mode"), false).setChoice(blendModeNames(), kBlendStandard));
    shadowStrengthVariable =
        addVariable(ImageModVariable(GrowString("Shadow Strength"), false).setFloat(0.0f, 0.0f, 100.0f, true, true));
    shadowRadiusVariable =
        addVariable(ImageModVariable(GrowString("Shadow Radius"), false).setFloat(20.0f, 0.0f, 100.0f, true, false));
    boundsVariable = addVariable(ImageModVariable(GrowString("Bounds")).setBoundary(0.05f, 0.05f, 0.05f, 0.05f));
    setDescription(GrowString("Draw text over your image."));

    // variableChanged shows the variable whose index here equals the selected entry, so this list
    // and the names built from it must keep the same order.
    for (ImageModVariable* v : {alignmentVariable, lineHeightVariable, opacityVariable, blendModeVariable,
                                shadowStrengthVariable, shadowRadiusVariable})
        advancedVariables.append(v);
    GrowArray<GrowString> advancedNames;
    for (const ImageModVariable* v : advancedVariables)
        advancedNames.append(v->shownLabel());
    advancedVariable->setChoiceNames(advancedNames);

    std::lock_guard<std::mutex> lock(fontListLock);
    ensureSystemFonts();
    rebuildFontNames(0, -1);
    ImageModVariableDataChoice& font = *fontVariable->choiceData();
    // With no last font, or one that is no longer listed, the selection falls back to entry 0.
    font.selectedIndex = std::max(0, lastFontName().length() > 0 ? entryOf(font, lastFontName()) : 0);
}

// With 2 recent and 100 installed fonts, entries 0 and 1 are recent, 2 to 101 are installed, and
// the separator index is 2. The indices are set after the names because they refer to the new
// list.
void ImageModTextOverlay::rebuildFontNames(int selected, int second)
{
    GrowArray<GrowString> names = favoriteFontNames();
    names.appendAll(systemFontNames());
    fontVariable->setChoiceNames(names);
    ImageModVariableDataChoice& font = *fontVariable->choiceData();
    font.selectedIndex = selected;
    font.secondIndex = second;
    font.separatorIndex = favoriteFontNames().count;
}

void ImageModTextOverlay::addRecentFont(const GrowString& name)
{
    // The mutex is not recursive, so a caller already holding it, such as variableChanged, must
    // use the Locked variant.
    std::lock_guard<std::mutex> lock(fontListLock);
    addRecentFontLocked(name);
}

// Needs fontListLock held. The name must not refer to an element of the recent list, because that
// entry is removed before the name is inserted.
void ImageModTextOverlay::addRecentFontLocked(const GrowString& name)
{
    const ImageModVariableDataChoice& before = *fontVariable->ensureChoice();
    // Position and counts are read before the recent list changes, as the new selection is worked
    // out from the old ones.
    const int a = before.selectedIndex;
    const int m = favoriteFontNames().count;
    const int l = before.entryCount();
    GrowArray<GrowString>& recent = favoriteFontNames();
    // Removing the name first keeps it from appearing twice, and a font chosen again leaves the
    // list's length as it was.
    removeRecentFontName(name);
    recent.insertAt(0, name);
    while (recent.count > kMaxRecentFonts)
        recent.removeAt(recent.count - 1);
    const int w = recent.count + systemFontNames().count;
    // A recent entry moved to the front; a system entry moved by the growth of the
    // recent part. The committed entry is the selected one.
    const int selected = a < m ? w - l : a + w - l;
    rebuildFontNames(selected, selected);
    layoutChanged = true;
}

void ImageModTextOverlay::showTextAsNote()
{
    const ImageModVariableDataButton* button = editTextVariable->buttonData();
    // Uses the text as the variable's label; an empty text leaves the old label in place.
    if (button && button->storedText.length() > 0)
        editTextVariable->setLabel(button->storedText);
}

void ImageModTextOverlay::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // A filter taken from the catalogue starts with the font last used instead of the copied one.
    // This has to follow the base copy, which would otherwise overwrite it. If that font is not in
    // the list, the copied selection stays.
    if (source.fromCatalogue) {
        std::lock_guard<std::mutex> lock(fontListLock);
        if (ImageModVariableDataChoice* font = fontVariable->choiceData()) {
            const GrowString& last = lastFontName();
            const int entry = last.length() > 0 ? entryOf(*font, last) : 0;
            if (entry >= 0)
                font->selectedIndex = entry;
        }
    }
    showTextAsNote();
    // Matches no entry, so the next layoutText sets the font on an existing engine again.
    engineFont = -1;
}

ImageMod* ImageModTextOverlay::clone() const
{
    return new ImageModTextOverlay();
}

void ImageModTextOverlay::variableChanged(int index)
{
    const ImageModVariable* changed = variableAt(index);
    if (changed == advancedVariable) {
        const int shown = advancedVariable->choiceIndex();
        for (int i = 0; i < advancedVariables.count; ++i)
            advancedVariables[i]->shownInPanel = i == shown;
        layoutChanged = true;
    } else if (changed == fontVariable) {
        const ImageModVariableDataChoice* font = fontVariable->choiceData();
        if (!font)
            return;
        std::lock_guard<std::mutex> lock(fontListLock);
        // A second index of 0 or more marks a committed font; a negative one clears the last font.
        // The name is read before the recent list is rebuilt, since the rebuild changes which
        // entry the index refers to.
        lastFontName() = font->secondIndex >= 0 ? font->shownName(font->secondIndex) : GrowString("");
        if (font->secondIndex >= 0)
            addRecentFontLocked(GrowString(lastFontName()));
    } else if (changed == editTextVariable) {
        const ImageModVariableDataButton* button = editTextVariable->buttonData();
        if (button && button->storedText.length() > 0) {
            showTextAsNote();
            layoutChanged = true;
        }
    }
}

bool ImageModTextOverlay::takeLayoutChanged()
{
    // Reading clears the flag, so one change is reported once, however many edits led to it.
    const bool changed = layoutChanged;
    layoutChanged = false;
    return changed;
}

// Lines, positions and sizes go into the layout, which must arrive fresh: baselines and x are
// appended to, not replaced. A false return means there is no usable font or rectangle.
bool ImageModTextOverlay::layoutText(int width, int height, float imageScale, const RenderRegion* region,
                                     TextLayout& layout)
{
    // The selected name among the installed faces.
    FontFaceRecord font;
    int fontIndex = -1;
    {
        const GrowString name = fontVariable->choiceText();
        std::lock_guard<std::mutex> lock(fontListLock);
        fontIndex = systemFontNames().indexOf(name);
        if (fontIndex < 0 || fontIndex >= static_cast<int>(systemFontList().size()))
            return false;
        // The record is copied so that the lock can be released before the engine opens the font.
        font = systemFontList()[static_cast<std::size_t>(fontIndex)];
    }
    const ImageModVariableDataButton* button = editTextVariable->buttonData();
    // Windows line ends become a single newline before the text is wrapped.
    const GrowString text = button ? button->storedText.replaceAll("\r\n", "\n") : GrowString("");
    if (!engine)
        engine = std::make_unique<TSTypeEngine>(font.path, font.family, font.style);
    else if (engineFont != fontIndex)
        engine->setFont(font.path, font.family, font.style);
    engineFont = fontIndex;

    const OverlayGeometry g = overlayGeometry(width, height, imageScale, region);
    const ImageModVariableDataBoundary* bounds = boundsVariable->boundaryData();
    const float noInsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    InsetRectangle& rect = layout.rectangle;
    if (!insetRectangle(g, bounds ? bounds->rect : noInsets, rect))
        return false;
    // No glyph is taller than the picture needs: a character's em square reaches the
    // longer side at 0.72 of it in points at 100 dpi.
    const float longest = static_cast<float>(std::max(g.fullWidth, g.fullHeight));
    // Size counts thousandths of the rectangle's mean side, so text keeps its proportion at
    // different render scales: size 100 with a mean side of 1000 gives 100 points.
    layout.size = clampFloat(sizeVariable->floatValue() * rect.meanSide * 0.001f, 0.0f, longest * 0.72f);
    // Set before the wrapping and the line height below, which are asked of the engine without
    // being handed a size.
    engine->size = layout.size;
    layout.lines = engine->wrapLines(text.c_str(), static_cast<float>(rect.right - rect.left), &layout.widths);
    layout.lineStep = engine->lineHeight() * lineHeightVariable->floatValue();
    const ColorRGBA colour = colorVariable->colorValue();
    engine->color[0] = colour.r * 0.00392156862745098;
    engine->color[1] = colour.g * 0.00392156862745098;
    engine->color[2] = colour.b * 0.00392156862745098;
    // The filter's opacity travels as the text colour's alpha, so it is already in the layer when
    // the rows are blended.
    engine->color[3] = opacityVariable->floatValue();

    const int alignment = alignmentVariable->choiceIndex();
    const int across = alignment / 3;
    const int down = alignment % 3;
    const float n = static_cast<float>(layout.lines.size());
    const float yTop = static_cast<float>(rect.top) + layout.size;
    const float yBottom = static_cast<float>(rect.bottom) - (n - 1.0f) * layout.lineStep;
    const float first = down == 0 ? yTop : down == 2 ? yBottom : (yBottom - yTop) * 0.5f + yTop;
    const float left = static_cast<float>(rect.left);
    const float span = static_cast<float>(rect.right - rect.left);
    for (std::size_t k = 0; k < layout.lines.size(); ++k) {
        const float w = layout.widths[k];
        layout.baselines.push_back(first + static_cast<float>(k) * layout.lineStep);
        layout.x.push_back(across == 0 ? left : across == 1 ? left + (span - w) * 0.5f : left + (span - w));
    }
    return true;
}

void ImageModTextOverlay::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

void ImageModTextOverlay::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    render(image, ctx);
}

template <typename Image>
void ImageModTextOverlay::render(Image& image, const FilterRenderContext* ctx)
{
    using Sample = std::remove_reference_t<decltype(*image.buffer)>;
    if (!image.buffer)
        return;
    TextLayout layout;
    if (!layoutText(image.width, image.height, image.scale, contextRegion(ctx), layout))
        return;
    const int mode = blendModeVariable->choiceIndex();
    // The layer must match the image exactly, since the row loop below steps through both with the
    // image's width.
    if (!layer || layer->width != image.width || layer->height != image.height)
        layer = std::make_unique<IntImage>(image.width, image.height, IntImage::RGBA, IntImage::Depth8);
    if (!layer->data)
        return;
    // A kept layer still holds the previous text, so it is cleared for each render. In opacity
    // mask mode it starts opaque black, so pixels outside the letters are blended too instead of
    // being skipped as transparent.
    fill(*layer, BlendColor{0.0, 0.0, 0.0, mode == kBlendOpacityMask ? 1.0 : 0.0}, false);
    for (std::size_t k = 0; k < layout.lines.size(); ++k)
        engine->drawText8(layer->data8(), layer->width, layer->height, 4, layout.lines[k], layout.x[k],
                          layout.baselines[k]);
    const float strength = shadowStrengthVariable->floatValue() * 0.01f;
    // The shadow radius is a percentage of the text size: 20 with a size of 50 is 10 pixels.
    // Drawing waits until the lines are in the layer, as the shadow is made from it.
    const float radius = shadowRadiusVariable->floatValue() * 0.01f * layout.size;
    if (strength > 0.0f && radius > 0.0f) {
        // A blur wider than the layer gives no more shadow, only more work.
        const float widest = static_cast<float>(std::max(layer->width, layer->height));
        addShadow(*layer, static_cast<int>(std::min(radius, widest)), BlendColor{0.0, 0.0, 0.0, strength});
    }

    const int channels = image.channels;
    const int width = image.width;
    const IntImage& text = *layer;
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        const uint8_t* t = text.data8() + static_cast<std::size_t>(y) * width * 4;
        Sample* p = image.row(y);
        Sample work[4] = {0, 0, 0, 255}; // a grey pixel's other samples are never written back
        for (int x = 0; x < width; ++x, t += 4, p += channels) {
            // Most of a text layer is usually empty, so transparent pixels are passed over before
            // any conversion.
            if (t[3] == 0)
                continue;
            BlendColor colour{layerFraction(t[0]), layerFraction(t[1]), layerFraction(t[2]), layerFraction(t[3])};
            // Without weights the layer's own alpha applies; with them a weight of 0.5 halves it.
            if (weights)
                colour.opacity *= weights[x];
            // Written as a negation so that a NaN opacity is skipped as well.
            if (!(colour.opacity > 0.0))
                continue;
            // Reset for each pixel, because the blend may have changed it and an image with fewer
            // than four channels does not load it again.
            work[3] = static_cast<Sample>(255);
            for (int k = 0; k < channels; ++k)
                work[k] = p[k];
            blendWork(work, colour, mode);
            for (int k = 0; k < channels; ++k)
                p[k] = work[k];
        }
    });
}
