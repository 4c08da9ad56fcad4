// Filter documents come from presets, archives and anywhere a user found them. Whatever
// the bytes, the reader must not crash or hang, must leave every setting of the kind its
// filter declared, must stay inside its bounds on nesting and copies, and what it read
// must write out and read back to the same document.

#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodcompound.h"
#include "utilities/xmlelement.h"

#include "../tests/tessavoy_std_core/filters/engine/everykindfilter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What one input may cost: every filter is made, checked, written and read back, so a
// document of thousands of copies tries few inputs a second; and every curve read
// rebuilds its table, whose cost grows with its points. The reader's own bounds are
// tested with the lower ones.
constexpr int kFuzzMaxFilters = 16;
constexpr int kFuzzMaxCurvePoints = 16;

class PlainFilter : public ImageMod
{
public:
    PlainFilter()
        : ImageMod("Plain", "")
    {
        addVariable(ImageModVariable("Amount").setFloat(1.0f, 0.0f, 2.0f, true, true));
    }
    ImageMod* clone() const override { return new PlainFilter(); }
};

// The program's registry, filled once as the catalogue would fill it.
const GrowArray<ImageMod*>& prototypes()
{
    static const GrowArray<ImageMod*> list = [] {
        filterRegistry().add(new EveryKindFilter("Kinds"));
        filterRegistry().add(new PlainFilter());
        return filterRegistry().prototypes();
    }();
    return list;
}

const ImageModCompound* asCompound(const ImageMod* f)
{
    return f->kind() == kKindCompound ? dynamic_cast<const ImageModCompound*>(f) : nullptr;
}

// Traps on a null filter or a setting whose kind differs from its prototype's; returns
// the number of filters and the deepest compound nesting.
void check(const GrowArray<ImageMod*>& list, int depth, int& filters, int& deepest)
{
    deepest = std::max(deepest, depth);
    for (const ImageMod* f : list) {
        if (!f)
            __builtin_trap();
        ++filters;
        if (const ImageModCompound* c = asCompound(f)) {
            check(c->subFilters, depth + 1, filters, deepest);
            continue;
        }
        const ImageMod* prototype = nullptr;
        for (const ImageMod* p : prototypes())
            if (p->name == f->name)
                prototype = p;
        if (!prototype || prototype->variables.count != f->variables.count)
            __builtin_trap();
        for (int i = 0; i < f->variables.count; ++i) {
            if (f->variables[i]->typeId() != prototype->variables[i]->typeId())
                __builtin_trap();
            // The prototypes' own curves are shorter than the bound.
            if (const Curve* curve = f->variables[i]->curve(); curve && curve->points.count > kFuzzMaxCurvePoints)
                __builtin_trap();
        }
    }
}

std::string documentText(const GrowArray<ImageMod*>& list)
{
    XmlElement holder;
    XmlElement* root = holder.addChild("filter", "");
    root->setAttribute("version", "4");
    for (const ImageMod* f : list)
        writeFilterElement(*f, *root);
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&bytes, &length);
    if (!out)
        return std::string();
    holder.children[0].write(out, 0);
    std::fclose(out);
    std::string text(bytes, length);
    std::free(bytes);
    return text;
}

void deleteAll(GrowArray<ImageMod*>& list)
{
    for (ImageMod* f : list)
        delete f;
    list.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int status = -1;
    GrowArray<ImageMod*> first
        = readFilterDocumentText(reinterpret_cast<const char*>(data), size, prototypes(), &status, kFuzzMaxFilters,
                                 kFuzzMaxCurvePoints);
    if (status < 0 || status > 2 || first.count != first.capacity)
        __builtin_trap();
    int filters = 0;
    int depth = 0;
    check(first, 0, filters, depth);
    if (filters > kFuzzMaxFilters || depth > kMaxCompoundDepth)
        __builtin_trap();

    // What is written back holds every curve of every filter, the prototypes' ones too:
    // no more points than were read and the prototypes give, so its curves are not bounded.
    const std::string written = documentText(first);
    int againStatus = -1;
    GrowArray<ImageMod*> again
        = readFilterDocumentText(written.data(), written.size(), prototypes(), &againStatus, kFuzzMaxFilters);
    // Reading a compound back makes its sub-filters once for the submod and once more
    // for each compound around it, so only a large deep stack may hit the bound.
    if (againStatus == 2) {
        if (filters * (depth + 2) <= kFuzzMaxFilters)
            __builtin_trap();
    } else if (againStatus != 0 || again.count != first.count || documentText(again) != written) {
        __builtin_trap();
    }
    deleteAll(first);
    deleteAll(again);
    return 0;
}
