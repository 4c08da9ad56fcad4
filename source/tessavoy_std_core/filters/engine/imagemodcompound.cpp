/*
 * Runs a list of owned filters over an image in place, and holds the list walks that copy, flatten
 * and search such trees. Both pixel formats go through renderCompound: it saves the input if
 * Amount is below 1, bakes the surrounding mask, then prepares, masks and runs the sub-filters in
 * order before mixing the saved input back in. The tree walks recognise nested compounds through
 * asCompound and recurse into them.
 */
#include "filters/engine/imagemodcompound.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodbitmapselector.h"
#include "filters/engine/imagemodselectorpointerarray.h"
#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

ImageModCompound* asCompound(ImageMod* filter)
{
    // The kind is tested first, so dynamic_cast runs only on filters that report themselves as
    // compounds; null gives null.
    return filter && filter->kind() == kKindCompound ? dynamic_cast<ImageModCompound*>(filter) : nullptr;
}

const ImageModCompound* asCompound(const ImageMod* filter)
{
    return asCompound(const_cast<ImageMod*>(filter));
}

ImageMod* copyOf(const ImageMod& filter)
{
    // Both calls are needed, in this order. For a compound, clone rebuilds the sub-filters, and
    // copySettingsFrom then pairs them with the source's by position.
    ImageMod* copy = filter.clone();
    copy->copySettingsFrom(filter);
    return copy;
}

// The float and 8-bit paths differ only in these calls.
void rowWeights(const ImageModSelector& mask, const FloatImage& image, int y, float* weights)
{
    mask.maskWeightsFloat(image, y, nullptr, weights);
}
void rowWeights(const ImageModSelector& mask, const ByteImage& image, int y, float* weights)
{
    mask.maskWeightsByte(image, y, nullptr, weights);
}
void prepare(ImageModSelector& selector, const FloatImage& image, const FilterRenderContext& ctx)
{
    selector.prepareMask(image, ctx);
}
void prepare(ImageModSelector& selector, const ByteImage& image, const FilterRenderContext& ctx)
{
    selector.prepareMaskByte(image, ctx);
}
void process(ImageMod& filter, FloatImage& image, const FilterRenderContext* ctx)
{
    filter.processFloat(image, ctx);
}
void process(ImageMod& filter, ByteImage& image, const FilterRenderContext* ctx)
{
    filter.processByte(image, ctx);
}

void mixSamples(float* result, const float* before, std::size_t n, float a)
{
    // With a = 0.25, a sample of 100 before and 200 after gives 0.75 * 100 + 0.25 * 200 = 125.
    const float keep = 1.0f - a;
    for (std::size_t i = 0; i < n; ++i)
        result[i] = keep * before[i] + a * result[i];
}
void mixSamples(uint8_t* result, const uint8_t* before, std::size_t n, float a)
{
    const float keep = 1.0f - a;
    for (std::size_t i = 0; i < n; ++i)
        result[i] = saturateToByte(static_cast<float>(before[i]) * keep + static_cast<float>(result[i]) * a);
}

// The mask around the compound, asked once per pixel, so that every sub-filter can
// combine it with its own selectors. Null when the bitmap cannot be made.
template <typename Image> ImageModBitmapSelector* bakeMask(const ImageModSelector& mask, const Image& image)
{
    auto* bitmap = new FloatImage(image.width, image.height, 1);
    if (!bitmap->buffer) {
        delete bitmap;
        return nullptr;
    }
    // Rows are computed in parallel, each into its own row of the bitmap, so the mask's row method
    // must tolerate concurrent calls.
    parallelFor(0, image.height, [&](int y) { rowWeights(mask, image, y, bitmap->row(y)); });
    auto* baked = new ImageModBitmapSelector();
    // The selector owns the bitmap from here on; deleting baked frees both.
    baked->bitmap = bitmap;
    return baked;
}

template <typename Image>
void renderCompound(const ImageModCompound& compound, Image& image, const FilterRenderContext* ctx)
{
    const float a = compound.floatAt(0); // no Float Amount reads as 0
    if (a == 0.0f || !image.buffer)
        return;
    // The copy is needed only for mixing, so it is skipped at full Amount. If it cannot be made,
    // the image is left as it was instead of getting the effect at full strength.
    Image before;
    if (a < 1.0f && !before.assign(image))
        return;
    ImageModBitmapSelector* baked = nullptr;
    if (ImageModSelector* outer = contextMask(ctx)) {
        // Baked before the first sub-filter runs, so a mask that depends on pixel colours is
        // judged on the compound's input and does not shift as the sub-filters change the image.
        baked = bakeMask(*outer, image);
        if (!baked)
            return; // unmasked would change pixels the mask protects
    }
    const GrowArray<ImageMod*>& subs = compound.subFilters;
    for (int i = 0; i < subs.count; ++i) {
        ImageMod* sub = subs[i];
        FilterRenderContext subCtx;
        if (ctx)
            subCtx = *ctx;
        subCtx.pass = -1;
        // The renderer prepares only the selectors of its flat stack; inside a compound
        // that stays whole they are prepared here, as the renderer would.
        if (ImageModSelector* selector = asSelector(sub)) {
            // subCtx still holds the outer mask copied from ctx; it is cleared here so that the
            // selector is prepared without it.
            FilterRenderContext prepareCtx = subCtx;
            prepareCtx.mask = nullptr;
            prepare(*selector, image, prepareCtx);
        }
        // Tested after the preparation, so a disabled selector is prepared too, although
        // selectorsBefore leaves it out of the masks.
        if (!sub->enabled)
            continue;
        // For the list S, F, G with S a selector, F gets baked and S, while G gets baked alone,
        // because F ends the run. Without an outer mask, G gets an empty list.
        GrowArray<ImageModSelector*> masks = selectorsBefore(subs, i);
        if (baked)
            masks.prepend(baked);
        const StepMask mask(masks);
        subCtx.mask = mask.mask();
        process(*sub, image, &subCtx);
    }
    // The mask lists built in the loop point at baked, so it can go only after the last sub-filter
    // has run. It may be null here.
    delete baked;
    // A sub-filter that changed the image's size leaves nothing to mix sample by sample.
    if (a < 1.0f && image.width == before.width && image.height == before.height && image.channels == before.channels)
        parallelFor(0, image.height, [&](int y) { mixSamples(image.row(y), before.row(y), image.rowLength(), a); });
}

} // namespace

ImageModCompound::ImageModCompound(const char* name)
    : ImageMod(GrowString(name ? name : ""), GrowString(""))
{
    // Amount must stay the first variable: renderCompound and amountVariable both reach it by
    // index 0. It is stored as 0..1 and shown as 0..100, and the default of 1 skips the mixing.
    addVariable(ImageModVariable("Amount").setFloat(1.0f, 0.0f, 1.0f, true, true).setDisplayRange(0.0f, 100.0f));
}

ImageModCompound::~ImageModCompound()
{
    deleteSubFilters();
}

// The compound owns the filter from here on and deletes it in its destructor, unless
// removeSubFilter takes it out first.
void ImageModCompound::insertSubFilter(ImageMod* filter, int index)
{
    if (index < 0 || index >= subFilters.count)
        subFilters.append(filter);
    else
        subFilters.insertAt(index, filter);
}

bool ImageModCompound::removeSubFilter(const ImageMod* filter)
{
    bool found = false;
    // Walks backwards so that a removal moves only entries already visited. Going forwards through
    // A, F, F, removing index 1 would pull the second F into that place and the next step would
    // miss it.
    for (int i = subFilters.count - 1; i >= 0; --i) {
        if (subFilters[i] == filter) {
            subFilters.removeAt(i);
            found = true;
        } else if (ImageModCompound* nested = asCompound(subFilters[i])) {
            // The recursive call stands left of the ||, so it still runs when found is already
            // true; the other way round, later nested compounds would be skipped.
            found = nested->removeSubFilter(filter) || found;
        }
    }
    return found;
}

bool ImageModCompound::removeAt(int index)
{
    if (index < 0 || index >= subFilters.count)
        return false;
    // The filter is deleted while index still names it; once the gap is closed, that index holds
    // the next one.
    delete subFilters[index];
    subFilters.removeAt(index);
    return true;
}

ImageMod* ImageModCompound::findByTags(const GrowArray<int>& tags) const
{
    // The order of the tags outranks that of the filters: for tags 7, 3 and sub-filters tagged 3
    // and 7, the second sub-filter is returned.
    for (int tag : tags)
        if (ImageMod* found = findFilterByTag(subFilters, tag))
            return found;
    return nullptr;
}

ImageMod* ImageModCompound::addCopyOf(const ImageMod& filter)
{
    ImageMod* copy = copyOf(filter);
    subFilters.append(copy);
    return copy;
}

void ImageModCompound::addCopiesOf(GrowArray<ImageMod*> filters)
{
    // Only the list is consumed. The filters in it are copied and remain the caller's.
    for (const ImageMod* f : filters)
        addCopyOf(*f);
}

void ImageModCompound::deleteSubFilters()
{
    for (ImageMod* f : subFilters)
        delete f;
    subFilters.clear();
}

bool ImageModCompound::needsAnalysisImage() const
{
    // Disabled sub-filters count here, as in pixelMargin and remixVariables, but not in
    // isColorMap.
    for (const ImageMod* f : subFilters)
        if (f->needsAnalysisImage())
            return true;
    return false;
}

bool ImageModCompound::isColorMap() const
{
    for (const ImageMod* f : subFilters)
        if (f->enabled && !f->isColorMap())
            return false;
    // Also reached when the compound is empty or all its sub-filters are disabled.
    return true;
}

void ImageModCompound::copySettingsFrom(const ImageMod& source)
{
    const ImageModCompound* other = asCompound(&source);
    if (!other || other == this)
        return;
    // Sub-filters are paired by position, not by kind or name, so both compounds should have the
    // same structure. Where the counts differ, the surplus on either side is left alone.
    for (int i = 0; i < subFilters.count && i < other->subFilters.count; ++i)
        subFilters[i]->copySettingsFrom(*other->subFilters[i]);
    ImageMod::copySettingsFrom(source);
}

int ImageModCompound::pixelMargin(int fullWidth, int fullHeight, float scale) const
{
    int margin = 0;
    for (const ImageMod* f : subFilters)
        margin = std::max(margin, f->pixelMargin(fullWidth, fullHeight, scale));
    return margin;
}

ImageMod* ImageModCompound::clone() const
{
    // The title is a placeholder that setNames replaces below. Amount keeps its default here;
    // carrying settings over is left to copySettingsFrom, which copyOf calls next.
    auto* copy = new ImageModCompound("Compound Filter");
    for (const ImageMod* f : subFilters)
        copy->subFilters.append(copyOf(*f));
    copy->setNames(name, GrowString(""));
    // Only the path is copied. The sub-filters came from memory, so the document is not read
    // again.
    copy->filePath = filePath;
    return copy;
}

void ImageModCompound::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    renderCompound(*this, image, ctx);
}

void ImageModCompound::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    renderCompound(*this, image, ctx);
}

GrowArray<ImageModVariable*> ImageModCompound::remixVariables() const
{
    GrowArray<ImageModVariable*> list;
    for (const ImageMod* f : subFilters)
        list.appendAll(f->remixVariables());
    return list;
}

ImageMod* ImageModCompound::border()
{
    // Searched from the end, so of several borders the one applied last is returned; a nested
    // compound answers through its own border().
    for (int i = subFilters.count - 1; i >= 0; --i) {
        if (subFilters[i]->kind() == kKindBorder)
            return subFilters[i];
        if (ImageMod* b = subFilters[i]->border())
            return b;
    }
    return nullptr;
}

bool ImageModCompound::equals(const ImageMod& other) const
{
    const ImageModCompound* o = asCompound(&other);
    // Equal counts make the index valid in both lists below. The comparison goes by position, so
    // the same filters in another order are not equal.
    if (!o || o->subFilters.count != subFilters.count)
        return false;
    for (int i = 0; i < subFilters.count; ++i)
        if (!subFilters[i]->equals(*o->subFilters[i]))
            return false;
    return ImageMod::equals(other);
}

ImageModSelector* asSelector(ImageMod* filter)
{
    return filter && filter->kind() == kKindSelector ? dynamic_cast<ImageModSelector*>(filter) : nullptr;
}

void appendLeafFilters(const GrowArray<ImageMod*>& source, GrowArray<ImageMod*>& destination)
{
    // The destination receives the same pointers, not copies, so it must not delete them. An empty
    // compound contributes nothing.
    for (ImageMod* f : source) {
        if (const ImageModCompound* c = asCompound(f))
            appendLeafFilters(c->subFilters, destination);
        else
            destination.append(f);
    }
}

ImageMod* findFilterByTag(const GrowArray<ImageMod*>& list, int tag)
{
    for (ImageMod* f : list) {
        // A compound that carries the tag itself is returned before its contents are searched.
        if (f->tags.indexOf(tag) >= 0)
            return f;
        if (const ImageModCompound* c = asCompound(f))
            if (ImageMod* found = findFilterByTag(c->subFilters, tag))
                return found;
    }
    return nullptr;
}

GrowArray<ImageModSelector*> selectorsBefore(GrowArray<ImageMod*> list, int index)
{
    GrowArray<ImageModSelector*> run;
    if (index < 0 || index >= list.count)
        return run;
    // Collected from the filter outwards and prepended, which restores list order. For S1, S2
    // (disabled), S3, F and index 3, S3 is taken, S2 skipped and S1 put in front, giving S1, S3.
    for (int i = index - 1; i >= 0; --i) {
        ImageModSelector* s = asSelector(list[i]);
        if (!s)
            break;
        if (s->enabled)
            run.prepend(s);
    }
    return run;
}

GrowArray<ImageMod*> cloneFiltersUpTo(const ImageMod* stop, GrowArray<ImageMod*> list, bool* found)
{
    GrowArray<ImageMod*> result;
    for (ImageMod* f : list) {
        // stop is matched by address and is not copied itself. found is never set to false here,
        // so the caller must initialise it.
        if (f == stop) {
            if (found)
                *found = true;
            break;
        }
        const ImageModCompound* c = asCompound(f);
        if (!c) {
            result.append(copyOf(*f));
            continue;
        }
        if (c->subFilters.count == 0)
            continue;
        auto* cut = new ImageModCompound(c->name.c_str());
        bool nestedFound = false;
        // For A, C(B, stop, D), E the result is copies of A and C(B). nestedFound is a separate
        // flag because found may be null, and it is what keeps E out. If stop is the first filter
        // in C, the copy of C stays in the result, empty.
        cut->subFilters = cloneFiltersUpTo(stop, c->subFilters, &nestedFound);
        result.append(cut);
        if (nestedFound) {
            if (found)
                *found = true;
            break;
        }
    }
    return result;
}
