/*
 * Thin wrappers that pass the program's text types to the standard streams and the platform layer,
 * adding small rules of their own: fixed open modes, filtered names, trimmed separators and
 * bounded pauses. They keep no state between calls. Failure comes back as false, an empty text or
 * the stream's own state, so callers must check.
 */
#include "utilities/files.h"

#include "platform/filesystem.h"

#include <cstdint>
#include <cstdio>

void openInputStream(std::ifstream& stream, const GrowString& path, std::ios_base::openmode mode)
{
    stream.open(path.c_str(), mode | std::ios::in);
}

void openOutputStream(std::ofstream& stream, const GrowString& path)
{
    stream.open(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
}

void openInputFile(std::ifstream& stream, const TSString& path)
{
    stream.open(path, std::ios::in | std::ios::binary);
}

bool ensureDirectory(const GrowString& path)
{
    return createDirectories(path.c_str());
}

bool ensureDirectoryPath(const TSString& path)
{
    return createDirectories(path);
}

std::vector<TSString> listDirectory(const TSString& folder)
{
    std::vector<TSString> names;
    // Skipping a leading dot drops "." and ".." along with hidden entries such as ".cache".
    for (std::string& name : directoryEntryNames(folder))
        if (!name.empty() && name[0] != '.')
            names.emplace_back(std::move(name));
    return names;
}

namespace {

std::string withoutOneTrailingSeparator(std::string path)
{
    // The size test keeps a lone "/" from becoming an empty path; "a//" loses one slash only.
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

} // namespace

bool copyFolderContents(const GrowString& source, const GrowString& destination)
{
    ensureDirectory(destination);
    const std::string from = withoutOneTrailingSeparator(source.c_str());
    const std::string to = withoutOneTrailingSeparator(destination.c_str());
    // This result alone decides the return value; the message below is printed after a failed copy
    // too.
    const bool copied = copyDirectoryContents(from, to);
    std::printf("copying contents of %s into %s\n", from.c_str(), to.c_str());
    return copied;
}

TSString makeTempFilePath(const TSString& extension)
{
    std::string suffix;
    // "png" and ".png" both give ".png"; an empty extension adds no suffix.
    if (!extension.empty())
        suffix = extension[0] == '.' ? std::string(extension) : "." + extension;
    return createUniqueFile(tempFolder() + "/tempFile", suffix);
}

TSString documentsFolder(const TSString& subPath)
{
    const std::string folder = userDocumentsFolder();
    // Without the empty-folder test, a missing Documents folder would yield "/" plus the sub-path,
    // a path at the root.
    if (folder.empty() || subPath.empty())
        return folder;
    return folder + "/" + subPath;
}

GrowString settingsFolderPath()
{
    const TSString folder = documentsFolder(kSettingsFolderName);
    return folder.empty() ? GrowString() : GrowString((folder + "/").c_str());
}

TSString tempFolder()
{
    return userTempFolder();
}

void sleepSeconds(float seconds)
{
    const float microseconds = seconds * 1000000.0f;
    if (!(microseconds >= 1.0f))
        return; // also NaN
    // Saturate: a float beyond the 64-bit range would not convert.
    constexpr float kLimit = 9.2e18f;
    // The limit lies just below 2^63, about 9.22e18, so the cast fits; infinity takes this branch
    // too.
    sleepMicroseconds(microseconds >= kLimit ? static_cast<std::int64_t>(kLimit) : static_cast<std::int64_t>(microseconds));
}

void sleepTenMs()
{
    sleepMicroseconds(10000);
}

void sleepFiveMs()
{
    sleepMicroseconds(5000);
}
