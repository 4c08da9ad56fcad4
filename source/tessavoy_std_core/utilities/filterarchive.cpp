#include "utilities/filterarchive.h"

#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads up to n bytes; the count read.
std::size_t readBytes(std::FILE* in, void* bytes, std::size_t n)
{
    return std::fread(bytes, 1, n, in);
}

bool readLength(std::FILE* in, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (readBytes(in, bytes, 4) != 4)
        return false;
    value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

// Copies up to n bytes of the archive to out; with no out (the file could not be made)
// the content is consumed all the same. False when the archive ended first.
bool copyBytes(std::FILE* in, std::FILE* out, std::uint32_t n)
{
    char block[65536];
    for (std::uint32_t left = n; left > 0;) {
        const std::size_t got = readBytes(in, block, std::min<std::size_t>(left, sizeof block));
        if (got == 0)
            return false;
        if (out)
            std::fwrite(block, 1, got, out); // a failed write fails the commit
        left -= static_cast<std::uint32_t>(got);
    }
    return true;
}

// Reads and drops up to n bytes; false when the archive ended first.
bool skipBytes(std::FILE* in, std::uint32_t n)
{
    return copyBytes(in, nullptr, n);
}

// Writes one record's content to the path through a file beside it, put in place only
// when it was written whole: a failed write never damages the file already there, and
// a record cut short by the end of the archive replaces nothing (it still makes a file
// where there was none, holding the bytes there are). False when nothing was put there.
bool writeRecord(std::FILE* in, const GrowString& path, std::uint32_t length, bool lengthRead)
{
    // A new file goes without the syncs, which would cost more than all the rest of the
    // unpacking; a file already there is replaced only by a successor that is on disk.
    const bool replacing = pathIsFile(path.c_str());
    ReplacementFile out(path.c_str(),
                        replacing ? ReplacementFile::Durability::Synced : ReplacementFile::Durability::Unsynced);
    const bool whole = copyBytes(in, out.file(), length) && lengthRead;
    if (!out.file() || (!whole && replacing))
        return false; // the file beside it is removed with out
    return out.commit();
}

// The folder that holds the file at the path, with its final slash.
GrowString parentFolder(const GrowString& path)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    return slash ? path.substring(0, static_cast<int>(slash - text)) : GrowString();
}

// A relative name of files and folders below the destination, no more.
bool isPlainRelativeName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos
        || name.find('\0') != std::string::npos)
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (name.compare(start, slash - start, "..") == 0)
            return false;
        start = slash + 1;
    }
    return true;
}

// Unpacks one archive into destination, which lies at below (empty, or ending in "/")
// inside the folder of the outermost archive: every entry, a nested archive's too, must
// resolve inside that outermost folder, so a link standing where a nested archive unpacks
// leads nowhere else.
void extractLevel(const GrowString& archivePath, const GrowString& destination, int level,
                  const FolderBounds& bounds, const std::string& below)
{
    const GrowString folder = destination.directory(); // always ends in "/"

    // A FIFO or a device such as /dev/zero would never let the loop end.
    std::FILE* in = openRegularFileStream(archivePath.c_str());
    if (!in)
        return;
    std::vector<std::pair<GrowString, std::string>> nested; // each with its name from the outermost folder
    GrowString madeFolder; // the last folder an entry's file went into
    for (;;) {
        char tag[4];
        if (readBytes(in, tag, 4) != 4)
            break;
        if (std::memcmp(tag, "EMTY", 4) == 0) {
            ensureDirectory(destination);
            continue;
        }
        if (std::memcmp(tag, "FILE", 4) != 0)
            continue;

        std::uint32_t nameLength = 0;
        if (!readLength(in, nameLength))
            break;
        std::string name;
        const bool tooLong = nameLength > static_cast<std::uint32_t>(kMaxArchiveNameLength);
        if (tooLong) {
            if (!skipBytes(in, nameLength))
                break;
        } else {
            name.resize(nameLength);
            if (readBytes(in, name.data(), nameLength) != nameLength)
                break;
        }
        std::uint32_t contentLength = 0;
        const bool lengthRead = readLength(in, contentLength); // missing: a new file is still made, empty

        const GrowString path = folder + name.c_str();
        if (tooLong || !isPlainRelativeName(name) || !bounds.holds(below + name)) {
            skipBytes(in, contentLength);
            continue;
        }
        // Files only ever go into folders, so a folder made for an earlier entry stays.
        const GrowString parent = parentFolder(path);
        if (!(parent == madeFolder) && ensureDirectory(parent))
            madeFolder = parent;
        if (writeRecord(in, path, contentLength, lengthRead) && path.fileExtension() == GrowString("tsb"))
            nested.emplace_back(path, below + name);
    }
    std::fclose(in);

    if (level >= kMaxArchiveNesting)
        return;
    for (const auto& [path, name] : nested) {
        const std::string stem = name.substr(0, name.size() - 4); // without ".tsb"
        extractLevel(path, path.withoutExtension(), level + 1, bounds, stem.empty() ? stem : stem + "/");
        std::printf("haven't tested folders on windows for deleteFileOrFolder\n");
        removeFile(path.c_str());
    }
}

} // namespace

void extractArchive(const GrowString& archivePath, const GrowString& destination)
{
    const FolderBounds bounds(destination.directory().c_str()); // resolved once for every entry
    extractLevel(archivePath, destination, 0, bounds, std::string());
}

namespace {

// The folder a folder path lies in, with its final slash.
GrowString folderAbove(const GrowString& folder)
{
    std::string path = folder.c_str();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    return GrowString(slash == std::string::npos ? "" : path.substr(0, slash + 1).c_str());
}

// Copies the resource's bytes into the file; false (the file not there) on any failure.
bool copyResource(const GrowString& resource, const GrowString& path)
{
    QFile in(QString::fromUtf8(resource.c_str()));
    if (!in.open(QIODevice::ReadOnly)) {
        setFailureReason(in.errorString().toStdString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    ReplacementFile out(path.c_str());
    if (!out.file())
        return false;
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out.file())
        != static_cast<std::size_t>(bytes.size()))
        setFailureReasonFromErrno(errno);
    return out.commit();
}

bool isFolder(const GrowString& path)
{
    return pathIsDirectory(path.c_str());
}

} // namespace

bool installFilterBundle(const GrowString& resource, const GrowString& destination)
{
    const GrowString folder = folderAbove(destination);
    // The one name an earlier version used; a name of our own for this run, so that two
    // programs starting at once never unpack or remove each other's archive.
    removeFile((folder + "tempbundle.tsb").c_str());
    const std::string temporary = createUniqueFile(std::string(folder.c_str()) + "tempbundle-", ".tsb");
    if (temporary.empty())
        return false;
    if (!copyResource(resource, temporary.c_str())) {
        removeFile(temporary);
        return false;
    }
    ensureDirectory(destination);
    extractArchive(temporary.c_str(), destination);
    removeFile(temporary);
    return true;
}

DefaultPresetsInstallation installDefaultPresets(
    const GrowString& settingsFolder, const GrowString& documentsFolder, float storedVersion)
{
    DefaultPresetsInstallation result;
    result.older = storedVersion < kDefaultFiltersVersion;
    const GrowString presets = settingsFolder + "Presets/";
    const bool presetsMissing = !isFolder(presets);
    if (!result.older && !presetsMissing)
        return result;
    result.installed = true;
    if (!presetsMissing) {
        const GrowString archives = settingsFolder + "Presets Archive/";
        GrowString archive;
        for (int n = 1;; ++n) {
            archive = archives + "Archive " + n;
            if (!isFolder(archive))
                break;
        }
        // The user's presets are overwritten only once a copy of them is safe.
        if (!copyFolderContents(presets, archive))
            return result;
    } else {
        const GrowString version2 = documentsFolder + kLegacyVersion2FolderName + "/";
        const struct
        {
            GrowString source;
            GrowString destination;
        } legacy[] = {
            {version2 + "Custom Filters/", presets + "Legacy 2_0"},
            {version2 + "My Styles/", presets + "Legacy 2_6"},
            {version2 + "Presets/Default Presets/", presets + "Legacy 2_7"},
            {version2 + "Presets/", presets + "Legacy 2_7"},
            {documentsFolder + kLegacyPhotoFolderName + "/Presets/", presets},
            {documentsFolder + kLegacyCinemaFolderName + "/Presets/", presets},
        };
        for (const auto& folder : legacy)
            if (isFolder(folder.source))
                copyFolderContents(folder.source, folder.destination);
    }
    installFilterBundle(kDefaultPresetsResource, presets);
    return result;
}
