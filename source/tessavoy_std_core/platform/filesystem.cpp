#include "platform/filesystem.h"

#include "platform/failurereason.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool pathIsFile(const std::string& path, std::int64_t* modificationTime)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    if (modificationTime)
        *modificationTime = static_cast<std::int64_t>(info.st_mtime);
    return true;
}

bool pathIsDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool pathsNameSameFile(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    if (a.empty() || b.empty() || ::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int openRegularFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        setFailureReasonFromErrno(error);
        errno = error;
        return -1;
    }
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        setFailureReason("not a regular file");
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::FILE* openRegularFileStream(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        setFailureReasonFromErrno(error);
        errno = error;
    }
    return stream;
}

bool pathIsRegularFile(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool createDirectories(const std::string& path)
{
    if (pathIsDirectory(path))
        return true;
    if (path.empty())
        return false;
    std::error_code ignored;
    fs::create_directories(fs::path(path), ignored);
    return pathIsDirectory(path);
}

namespace {

std::atomic<std::uint64_t> folderListings{0};

} // namespace

std::uint64_t folderListingCount()
{
    return folderListings.load();
}

std::vector<std::string> directoryEntryNames(const std::string& folder)
{
    folderListings.fetch_add(1);
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

namespace {

// Copies the entries of one folder, descending into sub-folders; clears ok on any failure.
void copyTree(const fs::path& from, const fs::path& to, bool& ok)
{
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec) {
        ok = false;
        return;
    }
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path source = it->path();
        const fs::path target = to / source.filename();
        std::error_code entryError;
        const fs::file_status status = fs::symlink_status(source, entryError);
        if (entryError) {
            ok = false;
        } else if (fs::is_symlink(status)) {
            // Links are copied as links, so a link to a parent folder cannot loop.
            const fs::file_status existing = fs::symlink_status(target, entryError);
            if (fs::exists(existing) && !fs::is_directory(existing))
                fs::remove(target, entryError);
            entryError.clear();
            fs::copy_symlink(source, target, entryError);
            ok = ok && !entryError;
        } else if (fs::is_directory(status)) {
            if (!fs::is_directory(target, entryError))
                fs::create_directory(target, source, entryError);
            if (!fs::is_directory(target, entryError))
                ok = false;
            else
                copyTree(source, target, ok);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, entryError);
            ok = ok && !entryError;
        } else {
            ok = false; // devices, sockets and pipes are not copied
        }
    }
    if (ec)
        ok = false;
}

// A path without its trailing slashes; the root stays "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isInside(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (const fs::path& part : outer) {
        if (i == inner.end() || *i != part)
            return false;
        ++i;
    }
    return true;
}

} // namespace

bool removeFile(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool removeDirectoryTree(const std::string& path)
{
    const fs::path folder(withoutTrailingSlashes(path));
    if (!folder.is_absolute() || folder == folder.root_path())
        return false;
    for (const fs::path& part : folder)
        if (part == "." || part == "..")
            return false;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return false;
    fs::remove_all(folder, ec);
    if (ec) {
        setFailureReasonFromErrno(ec.value());
        return false;
    }
    return true;
}

namespace {

// False when a part of the absolute path is a dangling link, which leads wherever it
// names once something is created through it.
bool holdsNoDanglingLink(const fs::path& absolute)
{
    std::error_code ec;
    fs::path prefix;
    for (const fs::path& part : absolute) {
        prefix /= part;
        if (fs::is_symlink(fs::symlink_status(prefix, ec)) && !fs::exists(fs::status(prefix, ec)))
            return false;
    }
    return true;
}

} // namespace

bool pathResolvesInside(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(withoutTrailingSlashes(path)), ec);
    if (ec || !holdsNoDanglingLink(absolute))
        return false;
    const fs::path inner = fs::weakly_canonical(absolute, ec);
    if (ec)
        return false;
    const fs::path outer = fs::weakly_canonical(fs::absolute(fs::path(withoutTrailingSlashes(folder)), ec), ec);
    if (ec)
        return false;
    return isInside(inner, outer) && std::distance(inner.begin(), inner.end()) > std::distance(outer.begin(), outer.end());
}

FolderBounds::FolderBounds(const std::string& path) : folder(withoutTrailingSlashes(path))
{
    if (folder.empty())
        return; // every name gets the whole check
    if (folder.back() != '/')
        folder += '/';
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(withoutTrailingSlashes(path)), ec);
    if (ec || !holdsNoDanglingLink(absolute))
        return;
    resolved = !fs::weakly_canonical(absolute, ec).empty() && !ec;
}

bool FolderBounds::holds(const std::string& name) const
{
    if (!resolved || name.empty() || name[0] == '/')
        return pathResolvesInside(folder + name, folder);
    // With the folder resolved and no "..", the path stays below it unless one of its
    // existing parts is a link; past the first missing part nothing can be a link.
    std::string prefix = folder;
    bool existing = true;
    bool named = false;
    for (std::size_t start = 0; start < name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return pathResolvesInside(folder + name, folder);
        named = true;
        if (!existing)
            continue;
        if (prefix.back() != '/')
            prefix += '/';
        prefix += part;
        struct stat info;
        if (::lstat(prefix.c_str(), &info) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return pathResolvesInside(folder + name, folder);
            existing = false;
        } else if (S_ISLNK(info.st_mode)) {
            return pathResolvesInside(folder + name, folder);
        }
    }
    return named; // "." names the folder itself, which is not below it
}

bool copyDirectoryContents(const std::string& source, const std::string& destination)
{
    std::error_code ec;
    const fs::path from = fs::canonical(fs::path(source), ec);
    if (ec || !fs::is_directory(from, ec))
        return false;
    const fs::path to = fs::weakly_canonical(fs::path(destination), ec);
    if (ec || !fs::is_directory(to, ec) || isInside(to, from))
        return false;
    bool ok = true;
    copyTree(from, to, ok);
    return ok;
}

namespace {

// Creates prefix + six random characters + suffix exclusively; the open descriptor
// or -1, with path set to the name.
int createExclusive(const std::string& prefix, const std::string& suffix, std::string& path)
{
    std::string name = prefix + "XXXXXX" + suffix;
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    path = fd >= 0 ? name : std::string();
    return fd;
}

// The same with the given permissions, which the system narrows by the umask (and a
// folder's default ACL) as for any new file.
int createExclusive(const std::string& prefix, const std::string& suffix, std::string& path, mode_t mode)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = prefix + "XXXXXX" + suffix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits = random();
        for (std::size_t i = 0; i < 6; ++i, bits >>= 6)
            name[prefix.size() + i] = letters[(bits & 63) % (sizeof letters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            path = fd >= 0 ? name : std::string();
            return fd;
        }
    }
    path.clear();
    errno = EEXIST;
    return -1;
}

} // namespace

std::string createUniqueFile(const std::string& prefix, const std::string& suffix)
{
    std::string path;
    const int fd = createExclusive(prefix, suffix, path);
    if (fd >= 0)
        ::close(fd);
    return path;
}

namespace {

// The value of one "XDG_NAME_DIR=..." line of the user-dirs file, in the shell's
// double-quote form: "$HOME/Folder" or "/absolute/folder". Empty when not usable.
std::string xdgDirectoryValue(const std::string& line, const std::string& home)
{
    std::size_t i = line.find('=');
    std::string value = line.substr(i + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    std::string unquoted;
    for (std::size_t k = 0; k < value.size(); ++k) {
        if (value[k] == '\\' && k + 1 < value.size())
            ++k;
        unquoted += value[k];
    }
    if (unquoted == "$HOME" || unquoted.rfind("$HOME/", 0) == 0)
        return home.empty() ? std::string() : home + unquoted.substr(5);
    return unquoted.rfind("/", 0) == 0 ? unquoted : std::string();
}

} // namespace

std::string userDocumentsFolder()
{
    const char* homeVariable = std::getenv("HOME");
    const std::string home = withoutTrailingSlashes(homeVariable ? homeVariable : "");
    const char* configVariable = std::getenv("XDG_CONFIG_HOME");
    std::string config = configVariable && configVariable[0] == '/' ? configVariable : "";
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        std::ifstream dirs(withoutTrailingSlashes(config) + "/user-dirs.dirs");
        std::string line;
        std::string found;
        while (std::getline(dirs, line)) {
            const std::size_t start = line.find_first_not_of(" \t");
            if (start != std::string::npos && line.compare(start, 18, "XDG_DOCUMENTS_DIR=") == 0)
                found = xdgDirectoryValue(line.substr(start), home); // the last line wins, as in the shell
        }
        if (!found.empty())
            return withoutTrailingSlashes(found);
    }
    return home.empty() ? std::string() : home + "/Documents";
}

std::string userTempFolder()
{
    const char* variable = std::getenv("TMPDIR");
    std::string folder = variable && variable[0] ? variable : "/tmp";
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

namespace {

bool isPrivateFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

std::mutex madeRuntimeFoldersLock;
std::map<std::string, std::string> madeRuntimeFolders; // by name: the mkdtemp folders of this process

} // namespace

std::string privateRuntimeFolder(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folder += "/" + name;
        if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(folder))
            return folder + "/";
    }
    std::lock_guard<std::mutex> hold(madeRuntimeFoldersLock);
    std::string& made = madeRuntimeFolders[name];
    if (!made.empty() && isPrivateFolder(made))
        return made + "/";
    std::string pattern = userTempFolder() + "/" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        setFailureReasonFromErrno(errno);
        return {};
    }
    made = pattern;
    return pattern + "/";
}

void ignoreFileSizeLimitSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void sleepMicroseconds(std::int64_t microseconds)
{
    if (microseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

namespace {

// How long a temporary file may go unwritten before it counts as the leftover of a
// save that was killed; a save in progress writes far more often than this.
constexpr std::int64_t kLeftoverAgeSeconds = 3600;

std::mutex sweptFoldersLock;
std::set<std::string> sweptFolders; // where this run looked for leftovers already

// True for a name a temporary of ReplacementFile has: the prefix, a stem, "-", six
// characters, and an extension (a dot and what follows) or none.
bool isReplacementName(const std::string& name)
{
    const std::size_t start = sizeof kReplacementFilePrefix - 1;
    if (name.compare(0, start, kReplacementFilePrefix) != 0)
        return false;
    const auto randomBefore = [&](std::size_t end) { return end >= start + 7 && name[end - 7] == '-'; };
    const std::size_t dot = name.rfind('.');
    return randomBefore(name.size()) || (dot != std::string::npos && dot > start && randomBefore(dot));
}

// Removes the temporaries of earlier saves into the folder that were never finished:
// regular files of this user with a name of that form, untouched for an hour. Each
// folder is looked at once per run.
void removeLeftovers(const std::string& folder)
{
    const std::string directory = folder.empty() ? std::string(".") : folder;
    {
        std::lock_guard<std::mutex> hold(sweptFoldersLock);
        if (!sweptFolders.insert(directory).second)
            return;
    }
    const std::int64_t now = static_cast<std::int64_t>(::time(nullptr));
    for (const std::string& name : directoryEntryNames(directory)) {
        if (!isReplacementName(name))
            continue;
        const std::string path = folder + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            now - static_cast<std::int64_t>(info.st_mtime) > kLeftoverAgeSeconds)
            ::unlink(path.c_str());
    }
}

// Makes the folder's entries durable: the rename that put a saved file in place.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// The stream writes straight to the descriptor and records the system's reason for the
// first failed write, which stdio's error flag would lose.
ssize_t ReplacementFile::writeToFile(void* cookie, const char* bytes, std::size_t size)
{
    auto* self = static_cast<ReplacementFile*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->descriptor, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            self->fail(n < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int ReplacementFile::seekInFile(void* cookie, off64_t* offset, int whence)
{
    auto* self = static_cast<ReplacementFile*>(cookie);
    const off64_t at = ::lseek64(self->descriptor, *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

int ReplacementFile::closeFile(void* cookie)
{
    auto* self = static_cast<ReplacementFile*>(cookie);
    const int result = ::close(self->descriptor);
    if (result != 0)
        self->fail(errno);
    self->descriptor = -1;
    return result;
}

void ReplacementFile::fail(int error)
{
    if (firstError == 0) {
        firstError = error;
        setFailureReasonFromErrno(error);
    }
}

ReplacementFile::ReplacementFile(const std::string& targetPath, Durability syncs)
    : target(targetPath), durability(syncs)
{
    // Saving through a link replaces the file it points to, not the link.
    struct stat link;
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const std::size_t slash = target.rfind('/');
    folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string stem = target.substr(folder.size());
    std::string extension;
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        extension = stem.substr(dot);
        stem.resize(dot);
    }
    stem.resize(std::min<std::size_t>(stem.size(), 200)); // room for the rest within a name's 255 bytes
    const std::string start = std::string(kReplacementFilePrefix) + stem + "-";
    removeLeftovers(folder);
    // A replacement keeps the permissions of the file it replaces, given only once the
    // temporary is private; a new file gets the usual ones (0666 less the umask).
    struct stat existing;
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    const int fd = replacing ? createExclusive(folder + start, extension, temporary)
                             : createExclusive(folder + start, extension, temporary, 0666);
    if (fd < 0) {
        setFailureReasonFromErrno(errno);
        return;
    }
    if (replacing)
        ::fchmod(fd, existing.st_mode & 07777);
    descriptor = fd;
    const cookie_io_functions_t functions = {nullptr, writeToFile, seekInFile, closeFile};
    stream = ::fopencookie(this, "wb", functions);
    if (!stream) {
        setFailureReasonFromErrno(errno);
        ::close(fd);
        descriptor = -1;
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

ReplacementFile::~ReplacementFile()
{
    if (stream)
        std::fclose(stream);
    if (!temporary.empty())
        ::unlink(temporary.c_str());
}

bool ReplacementFile::commit()
{
    if (!stream)
        return false;
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream) && firstError == 0;
    // File systems that cannot sync (EINVAL) still get the file.
    if (ok && durability == Durability::Synced && ::fsync(descriptor) != 0 && errno != EINVAL) {
        fail(errno);
        ok = false;
    }
    ok = std::fclose(stream) == 0 && ok;
    stream = nullptr;
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        fail(errno);
        ok = false;
    }
    if (!ok) {
        if (firstError == 0)
            setFailureReasonFromErrno(EIO);
        return false;
    }
    temporary.clear(); // it is the target now
    if (durability == Durability::Synced)
        syncFolder(folder);
    return true;
}
