#pragma once

// ImageModCompound: a filter made of other filters (the tray's root, nested groups,
// filters read from documents, presets). It applies its enabled sub-filters in order,
// each limited by the selectors standing directly before it, then mixes the result
// with the untouched image by its Amount.
//
// Also the operations on filter lists that the tray, the renderer and the control
// panel share. Lists passed by value are consumed by the callee.

#include "filters/engine/imagemod.h"

class ImageModSelector;

class ImageModCompound : public ImageMod
{
public:
    GrowArray<ImageMod*> subFilters; // owned, first applied first
    GrowString filePath; // the document it was read from; "" otherwise

    explicit ImageModCompound(const char* name); // title = name; the one variable "Amount"
    // The "File Filter": a compound filled from a filter document. Defined with the
    // document reader, which it calls; the prototype list is consumed.
    ImageModCompound(const GrowString& path, GrowArray<ImageMod*> prototypes, int* status);
    ~ImageModCompound() override;

    // index >= 0 inserts at min(index, count); a negative index appends.
    void insertSubFilter(ImageMod* filter, int index);
    // Removes every occurrence, nested compounds included; deletes nothing.
    bool removeSubFilter(const ImageMod* filter);
    // Deletes the sub-filter at the index and closes the gap; false out of range.
    bool removeAt(int index);
    // Tag by tag in list order, the first sub-filter carrying the tag, or the first
    // filter carrying it inside a nested compound (depth first); null when none does.
    ImageMod* findByTags(const GrowArray<int>& tags) const;
    // Appends clone() plus copySettingsFrom(filter); returns the copy.
    ImageMod* addCopyOf(const ImageMod& filter);
    void addCopiesOf(GrowArray<ImageMod*> filters);
    void deleteSubFilters();

    bool needsAnalysisImage() const override;
    // Every enabled sub-filter is one, selectors included.
    bool isColorMap() const override;
    void copySettingsFrom(const ImageMod& source) override;
    ImageModVariable* amountVariable() const override { return variableAt(0); }
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    int kind() const override { return kKindCompound; }
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    GrowArray<ImageModVariable*> remixVariables() const override;
    ImageMod* border() override;
    GrowString sourcePath() const override { return filePath; }
    bool equals(const ImageMod& other) const override;
};

// The filter as a selector when it is one (kind 4), else null.
ImageModSelector* asSelector(ImageMod* filter);

// Appends the filters of the source to the destination, each compound replaced by its
// own leaves, recursively; disabled filters included.
void appendLeafFilters(const GrowArray<ImageMod*>& source, GrowArray<ImageMod*>& destination);

// Depth first in list order: the first filter whose tags hold the tag, or null.
ImageMod* findFilterByTag(const GrowArray<ImageMod*>& list, int tag);

// The enabled selectors of the run directly before position index, in list order. A
// disabled selector does not end the run; the first filter that is not a selector does.
GrowArray<ImageModSelector*> selectorsBefore(GrowArray<ImageMod*> list, int index);

// Copies (clone plus copySettingsFrom) of the filters that come before stop in a depth
// first walk; a compound on the way is copied as a new compound cut at stop. found, when
// given, is set once stop has been met.
GrowArray<ImageMod*> cloneFiltersUpTo(const ImageMod* stop, GrowArray<ImageMod*> list, bool* found);
