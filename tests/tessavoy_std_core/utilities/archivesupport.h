#pragma once

// Helpers of the archive tests: records written by hand, the build's own packer, and
// whole folder trees to compare.

#include "tessavoy_std_core/testsupport.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace archivesupport {

inline std::string number(std::uint32_t n)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out;
}

inline std::string fileRecord(const std::string& name, const std::string& content)
{
    return "FILE" + number(static_cast<std::uint32_t>(name.size())) + name
        + number(static_cast<std::uint32_t>(content.size())) + content;
}

// Runs pack_archive on the folder; its exit status.
inline int packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive)
{
    return testsupport::runProgram({TL_PACK_ARCHIVE, folder.string(), archive.string()});
}

// Every entry below root: files by their bytes, folders with a trailing "/" and no bytes.
inline std::map<std::string, std::string> folderTree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = std::filesystem::relative(it->path(), root).string();
        if (it->is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = testsupport::readFile(it->path());
    }
    return tree;
}

} // namespace archivesupport
