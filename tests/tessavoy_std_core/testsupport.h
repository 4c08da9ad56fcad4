#pragma once

// Small helpers shared by the test binaries: whole-file reads and writes, a private
// folder per test, environment variables set for one scope, and running a program.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path)
{
    const std::string text = readFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tindralux-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(std::string_view name) const { return (path / name).string(); }

    std::filesystem::path path; // empty when the folder could not be made
};

// A FIFO at the path while the object lives. A reader that opens it would wait for a
// writer for ever; so that a test of a reader that should have refused it fails rather
// than hangs, the other end is opened and closed again after a few seconds, which lets
// such a reader go on: it reads the bytes given here, then the end of the stream.
class Fifo
{
public:
    explicit Fifo(std::string fifoPath, std::string content = {}) : path(std::move(fifoPath)), bytes(std::move(content))
    {
        made = ::mkfifo(path.c_str(), 0600) == 0;
        if (made)
            releaser = std::thread([this] { release(); });
    }
    ~Fifo()
    {
        stop = true;
        if (releaser.joinable())
            releaser.join();
        if (made)
            ::unlink(path.c_str());
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    const std::string path;
    bool made = false;

private:
    void release()
    {
        for (int tick = 0; !stop; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (tick < 500)
                continue;
            // Succeeds only while someone has the reading end open.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) < 0)
                    bytes.clear();
                ::close(fd);
            }
        }
    }

    std::string bytes; // fits in the pipe's buffer
    std::atomic<bool> stop{false};
    std::thread releaser;
};

// Sets (or, with no value, unsets) an environment variable and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv(name) { set(value); }
    // Only keeps the current value, for a test that changes the variable itself.
    explicit ScopedEnv(const char* name) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

// Runs the program with the arguments in this process's environment and waits for
// it; its exit status, or -1 when it could not run or did not exit.
inline int runProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (argv.size() < 2 || posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Files this process writes may not grow past the limit while it lives, with SIGXFSZ
// ignored as the program's start-up ignores it: a write past it fails with EFBIG
// ("File too large"), as on a full disk, whoever runs the test. The end-to-end test of
// a save under the limit runs the program's own start-up instead.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previousHandler);
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        rlimit small = previousLimit;
        small.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        sigaction(SIGXFSZ, &previousHandler, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool active = false; // the limit is in force

private:
    struct sigaction previousHandler = {};
    rlimit previousLimit = {};
};

// A home folder of the test process's own, with its XDG folders, for as long as it
// lives. The window tests save the program's preferences, presets and caches there;
// test processes running side by side must not share them.
class PrivateHome
{
public:
    PrivateHome()
    {
        if (home_.path.empty())
            return;
        std::error_code ignored;
        for (const char* folder : {".config", ".cache", ".local/share", "runtime"})
            std::filesystem::create_directories(home_.path / folder, ignored);
        std::filesystem::permissions(home_.path / "runtime", std::filesystem::perms::owner_all, ignored);
        const std::string home = home_.path.string();
        variables_.emplace_back(std::make_unique<ScopedEnv>("HOME", home));
        variables_.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", home + "/.config"));
        variables_.emplace_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", home + "/.cache"));
        variables_.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", home + "/.local/share"));
        variables_.emplace_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", home + "/runtime"));
    }

private:
    TempFolder home_;
    std::vector<std::unique_ptr<ScopedEnv>> variables_; // restored before the folder goes
};

} // namespace testsupport
