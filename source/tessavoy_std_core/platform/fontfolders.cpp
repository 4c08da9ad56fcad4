#include "platform/fontfolders.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>

namespace {

void addFolder(std::vector<std::string>& folders, std::string folder)
{
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(std::move(folder));
}

} // namespace

std::vector<std::string> fontFolders()
{
    std::vector<std::string> folders;
    if (const char* named = std::getenv("TINDRALUX_FONT_DIRS")) {
        const std::string list(named);
        std::size_t start = 0;
        for (std::size_t colon; (colon = list.find(':', start)) != std::string::npos; start = colon + 1)
            addFolder(folders, list.substr(start, colon - start));
        addFolder(folders, list.substr(start));
        return folders;
    }
    // A configuration of our own, loaded with its fonts so that it knows the folders
    // below the configured ones, and freed again (the process-wide one of FcInit would
    // stay, and FcConfigGetCurrent leaks).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return folders;
    if (FcStrList* dirs = FcConfigGetFontDirs(config)) {
        while (const FcChar8* dir = FcStrListNext(dirs))
            addFolder(folders, reinterpret_cast<const char*>(dir));
        FcStrListDone(dirs);
    }
    FcConfigDestroy(config);
    return folders;
}
