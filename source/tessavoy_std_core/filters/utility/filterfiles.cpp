#include "filters/utility/filterfiles.h"

#include "filters/engine/filterdocument.h"
#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/utility/cubelut.h"
#include "filters/utility/imagemodlut3d.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/tsstring.h"

namespace {

bool hasExtension(const GrowString& path, const char* extension)
{
    return TSString(path.fileExtension().c_str()).equalsIgnoreCase(extension);
}

} // namespace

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
    if (asLut) {
        ImageModCompound stack("Compound Filter");
        for (ImageMod* filter : ordered)
            stack.addCopyOf(*filter);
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
    if (replyPath.length() == 0 || !writeFilterStack(filters, replyPath, false))
        return false;
    line = std::string("pluginreturn -filter ") + replyPath.c_str() + " -id " + id + "\n";
    return true;
}

GrowString presetFileName(const GrowString& name)
{
    std::string file = name.c_str();
    for (std::size_t i = 0; i < file.size(); ++i) {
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
