/*
 * Moves filter stacks between memory and files, and builds presets and the plug-in reply from
 * them. The extension decides the way in: a .cube path becomes a LUT filter, while readFilterFile
 * takes anything else for a filter document and makePresetFilter answers other extensions with
 * null. On the way out writeFilterStack sorts the list by stage, then writes a document or reduces
 * the list with colorMapCopies and bakes it through writeCubeLut; pluginReply uses the document
 * route. Errors travel in the shared failure reason, which readFilterFile and writeFilterStack
 * clear first.
 */
#include "filters/utility/filterfiles.h"

#include "filters/engine/filterdocument.h"
#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/utility/cubelut.h"
#include "filters/utility/imagemodlut3d.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/tsstring.h"

#include <vector>

namespace {

bool hasExtension(const GrowString& path, const char* extension)
{
    return TSString(path.fileExtension().c_str()).equalsIgnoreCase(extension);
}

ImageModCompound* asCompound(ImageMod* filter)
{
    return filter && filter->kind() == kKindCompound ? dynamic_cast<ImageModCompound*>(filter) : nullptr;
}

ImageMod* copyOf(const ImageMod& filter)
{
    // A clone may start with default settings, as that of ImageModAspectRatio does, so the
    // settings are copied in a second step.
    ImageMod* copy = filter.clone();
    copy->copySettingsFrom(filter);
    return copy;
}

// Works in two passes, with one mark per list position in out. For an enabled selector S that is
// no colour map, followed by enabled filters F and G, S and F are dropped, while G is judged on
// its own.
void appendColorMapCopies(const GrowArray<ImageMod*>& list, GrowArray<ImageMod*>& kept,
                          GrowArray<GrowString>* leftOut)
{
    // A selector governs the first filter after its run; a filter is kept only with its
    // whole run, so what is left out is marked first and copied second.
    std::vector<char> out(static_cast<std::size_t>(list.count), 0);
    for (int i = 0; i < list.count; ++i) {
        ImageMod* f = list[i];
        if (asSelector(f)) {
            if (f->enabled && !f->isColorMap())
                out[i] = 1;
            continue;
        }
        if (!f->enabled)
            continue;
        int runStart = i;
        bool runHolds = true;
        while (runStart > 0 && asSelector(list[runStart - 1])) {
            --runStart;
            // A disabled selector does not spoil the run, but it is dropped with the rest when the
            // run is cut.
            runHolds = runHolds && (!list[runStart]->enabled || list[runStart]->isColorMap());
        }
        // A compound passes without being a colour map itself, because the second pass sorts out
        // its contents.
        if (!runHolds || (!asCompound(f) && !f->isColorMap()))
            for (int k = runStart; k <= i; ++k)
                out[k] = 1;
    }
    for (int i = 0; i < list.count; ++i) {
        ImageMod* f = list[i];
        if (out[i]) {
            if (leftOut && f->enabled)
                leftOut->append(f->title());
            continue;
        }
        // A disabled compound takes the plain copy, with its contents not reduced.
        ImageModCompound* compound = f->enabled ? asCompound(f) : nullptr;
        if (!compound) {
            kept.append(copyOf(*f));
            continue;
        }
        // Its own settings (Amount, name) first, while it is empty; then what it keeps.
        auto* part = new ImageModCompound("Compound Filter");
        part->copySettingsFrom(*compound);
        part->filePath = compound->filePath;
        // Passing the same leftOut down makes the titles come out depth first. A compound that
        // keeps nothing is still appended, empty.
        appendColorMapCopies(compound->subFilters, part->subFilters, leftOut);
        kept.append(part);
    }
}

} // namespace

GrowArray<ImageMod*> colorMapCopies(const GrowArray<ImageMod*>& filters, GrowArray<GrowString>* leftOut)
{
    GrowArray<ImageMod*> kept;
    appendColorMapCopies(filters, kept, leftOut);
    return kept;
}

bool isFilterDocumentPath(const GrowString& path)
{
    return hasExtension(path, "tlf");
}

bool isCubeLutPath(const GrowString& path)
{
    return hasExtension(path, "cube");
}

GrowArray<ImageMod*> readFilterFile(const GrowString& path, const GrowArray<ImageMod*>& prototypes, int* status)
{
    int ignored = 0;
    int& result = status ? *status : ignored;
    result = kDocumentRead;
    clearFailureReason();
    GrowArray<ImageMod*> filters;
    if (isCubeLutPath(path)) {
        if (!pathIsRegularFile(path.c_str())) {
            result = kDocumentIncomplete;
            return filters;
        }
        auto* lut = new ImageModLUT3D(path);
        // The filter is returned even with an empty table, so callers must look at the status. A
        // reason set while reading wins over the general one.
        if (lut->table()->empty()) {
            result = kDocumentIncomplete;
            if (failureReason().empty())
                setFailureReason("not a .cube LUT this program can read");
        }
        filters.append(lut);
        return filters;
    }
    filters = readFilterDocument(path, prototypes, &result);
    if (filters.count == 1 && filters[0]->kind() == kKindCompound)
        filters[0]->setName(path.fileName().withoutExtension().c_str());
    return filters;
}

GrowArray<ImageMod*> filtersInWritingOrder(const GrowArray<ImageMod*>& filters)
{
    return sortFiltersByStage(filters);
}

bool writeFilterStack(const GrowArray<ImageMod*>& filters, const GrowString& path, bool asLut)
{
    clearFailureReason();
    GrowArray<ImageMod*> ordered = filtersInWritingOrder(filters);
    // The LUT branch comes before the empty check: an empty list still gives a table file, but no
    // document.
    if (asLut) {
        ImageModCompound stack("Compound Filter");
        stack.subFilters = colorMapCopies(ordered, nullptr);
        return writeCubeLut(stack, path);
    }
    if (ordered.count == 0)
        return true;
    return writeFilterDocument(ordered, path);
}

GrowString pluginReplyPath()
{
    const std::string folder = privateRuntimeFolder(kPluginReplyFolderName);
    if (folder.empty())
        return GrowString();
    // Joined without a separator, so the folder text must already end in one.
    return GrowString((folder + kPluginReplyFileName).c_str());
}

bool pluginReply(const GrowArray<ImageMod*>& filters, const GrowString& requestId, std::string& line,
    GrowString& replyPath)
{
    const std::string id = requestId.length() > 0 ? requestId.c_str() : "NULLID";
    replyPath = GrowString();
    line.clear();
    if (filters.count == 0) {
        line = "pluginreturn -clearmods -id " + id + "\n";
        return true;
    }
    clearFailureReason();
    replyPath = pluginReplyPath();
    // The order matters: without a path no write is tried, so the reason left by pluginReplyPath
    // survives, which writeFilterStack would clear.
    if (replyPath.length() == 0 || !writeFilterStack(filters, replyPath, false))
        return false;
    line = std::string("pluginreturn -filter ") + replyPath.c_str() + " -id " + id + "\n";
    return true;
}

GrowString presetFileName(const GrowString& name)
{
    std::string file = name.c_str();
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Unsigned, or the bytes of non-ASCII letters would be negative where char is signed and
        // count as control characters. "../a" becomes "_._a.tlf".
        const unsigned char c = static_cast<unsigned char>(file[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (i == 0 && c == '.'))
            file[i] = '_';
    }
    return GrowString((file + ".tlf").c_str());
}

ImageMod* makePresetFilter(const GrowString& path, const GrowArray<ImageMod*>& prototypes)
{
    if (isFilterDocumentPath(path))
        return new ImageModCompound(path, prototypes, nullptr);
    if (!isCubeLutPath(path))
        return nullptr;
    auto* preset = new ImageModCompound(path.fileName().withoutExtension().c_str());
    preset->subFilters.append(new ImageModLUT3D(path));
    return preset;
}
