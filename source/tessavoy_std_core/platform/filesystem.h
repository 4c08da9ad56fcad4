#pragma once

// The program's one door to the file system. Paths are UTF-8 text with slashes and
// are handed to the system unchanged; every failure is a return value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <string>
#include <vector>

// True when the path names an existing entry that is not a folder (links followed);
// then stores its modification time (seconds since 1970, UTC) when asked.
bool pathIsFile(const std::string& path, std::int64_t* modificationTime = nullptr);

bool pathIsDirectory(const std::string& path);

// True when both paths name one existing file (links followed, same device and inode),
// so that writing the one would replace the other.
bool pathsNameSameFile(const std::string& a, const std::string& b);

// Every reader of a path that comes from outside opens it through these. A FIFO, device,
// socket or folder could hold a reader for ever (an open or read that waits for a
// writer, /dev/zero that never ends), so the file is opened without blocking and
// refused, with the reason "not a regular file", unless fstat shows a regular file
// (links followed). Any other failure records the system's reason; errno is kept.

// The descriptor (blocking again, close-on-exec) or -1.
int openRegularFile(const std::string& path);
// The same as a C stream for binary reading, or null.
std::FILE* openRegularFileStream(const std::string& path);
// True when openRegularFile would succeed; for the libraries that open files by name.
bool pathIsRegularFile(const std::string& path);

// Creates the folder and every missing parent; true when the path is a folder afterwards.
bool createDirectories(const std::string& path);

// Removes a file (a link itself, not what it points to); false when nothing was removed.
bool removeFile(const std::string& path);

// Removes the folder with everything inside it; links inside are removed, never
// followed. Only an absolute folder below the root, named without "." or "..", is
// removed, so that an empty or relative path can never empty the working folder; any
// other path, and a path that is no folder (a link to one included), removes nothing.
// True when the folder was removed.
bool removeDirectoryTree(const std::string& path);

// True when the path, with every link of its existing part followed, lies strictly
// below the folder (resolved the same way).
bool pathResolvesInside(const std::string& path, const std::string& folder);

// pathResolvesInside for many names below one folder (an archive's entries), the folder
// resolved once: a name whose existing part holds no link costs one lstat per part; a
// name with a link or "..", and any name when the folder could not be resolved, gets
// the whole check. The folder may be created later, but must not otherwise change.
class FolderBounds
{
public:
    explicit FolderBounds(const std::string& folder);
    // pathResolvesInside(folder + "/" + name, folder).
    bool holds(const std::string& name) const;

private:
    std::string folder; // with its trailing slash, unless empty
    bool resolved = false;
};

// Names of the folder's entries in the system's order, without "." and "..".
// A folder that cannot be read gives an empty list.
std::vector<std::string> directoryEntryNames(const std::string& folder);
// How many times this process has listed a folder through directoryEntryNames: what
// an operation costs in a large folder, for tests.
std::uint64_t folderListingCount();

// Copies everything inside source into destination (which must exist), sub-folders
// included, overwriting files and keeping their permissions. Goes on after a failed
// entry; true only when every entry was copied. A destination inside the source is
// refused, since the copy would feed on itself.
bool copyDirectoryContents(const std::string& source, const std::string& destination);

// Creates a new empty file exclusively (mode 0600) named prefix, six random
// characters and suffix, and returns its path; the empty text when that fails.
std::string createUniqueFile(const std::string& prefix, const std::string& suffix);

// The user's Documents folder without a trailing slash: XDG_DOCUMENTS_DIR from the XDG
// user-dirs file, else $HOME/Documents; empty when there is no home folder. Pure C++,
// so it may run before main.
std::string userDocumentsFolder();

// TMPDIR, else /tmp, with every trailing slash removed.
std::string userTempFolder();

// A folder for files only this user may see or replace, with its final slash:
// $XDG_RUNTIME_DIR/<name>, else a folder made by mkdtemp in the temporary folder as
// <name>-XXXXXX (one per name and process). Either is used only when lstat shows a
// folder, not a link, owned by this user with no rights for anyone else, so a name
// planted in a shared folder cannot redirect what is written there. Empty, with the
// failure reason set, when neither can be had.
std::string privateRuntimeFolder(const std::string& name);

void sleepMicroseconds(std::int64_t microseconds);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, "File too
// large", as a full disk does, instead of killing the process with SIGXFSZ; the
// program calls it first thing at start-up.
void ignoreFileSizeLimitSignal();

// The start of the name of every temporary file a save writes beside its target.
constexpr char kReplacementFilePrefix[] = ".tindralux-save-";

// Writes a file beside its target and puts it in place only when it is complete, so a
// failed save never damages an existing file:
//     ReplacementFile out(path);
//     write to out.file() (or let a library write to out.path()), then out.commit().
// Without a successful commit the partial file is removed and the target is untouched.
// The file is synced before the rename and the folder after it, so after a power loss
// the target is either the old file or the whole new one.
//
// The temporary is named kReplacementFilePrefix, the target's name without its
// extension, "-", six random characters and the extension (".tindralux-save-photo-
// a8Xk2Q.jpg"). A save killed midway leaves it behind. The first save into a folder in
// each run removes the leftovers found there (names of that form, regular files of
// this user) once they are an hour old; later saves into that folder do not list it
// again, so a save costs the same in a folder of many files, and unpacking an archive
// of many files costs no more than its files.
//
// Every failure records its reason (the system's error text) with setFailureReason
// (platform/failurereason.h), at the point where it happens.
class ReplacementFile
{
public:
    // Unsynced leaves out both syncs, for many new files written in one go (an
    // archive's), where a sync each would cost more than everything else.
    enum class Durability
    {
        Synced,
        Unsynced,
    };
    explicit ReplacementFile(const std::string& target, Durability durability = Durability::Synced);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The open temporary file (binary, written forward), or null when it could not be
    // created.
    std::FILE* file() const { return stream; }
    // Path of the temporary file, keeping the target's extension for libraries that
    // choose a format by name; empty when it could not be created.
    const std::string& path() const { return temporary; }

    // Flushes, syncs and closes the file (when still open), then renames it over the
    // target. False, with the temporary removed, when anything failed or a write to the
    // file had failed.
    bool commit();

private:
    static ssize_t writeToFile(void* cookie, const char* bytes, std::size_t size);
    static int seekInFile(void* cookie, off64_t* offset, int whence);
    static int closeFile(void* cookie);
    void fail(int error);

    std::string target;
    Durability durability;
    std::string folder; // the target's, with its trailing slash; empty for the current folder
    std::string temporary;
    std::FILE* stream = nullptr;
    int descriptor = -1;
    int firstError = 0;
};
