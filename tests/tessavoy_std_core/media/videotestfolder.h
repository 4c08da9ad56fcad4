/*
 * The constructor makes the folder with mkdtemp and the destructor deletes the tree, with the
 * folder string as the one piece of state. It stays empty when creation failed, so a test checks
 * ok() before it builds names with path().
 */
#pragma once

// A private temporary folder for the clips a test writes, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

class VideoTestFolder
{
public:
    VideoTestFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tl-video-XXXXXX";
        // mkdtemp writes the real name over the six X's in place, so pattern is worth keeping only
        // after it succeeds.
        if (mkdtemp(pattern.data()))
            folder = pattern;
    }
    ~VideoTestFolder()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    VideoTestFolder(const VideoTestFolder&) = delete;
    VideoTestFolder& operator=(const VideoTestFolder&) = delete;

    bool ok() const { return !folder.empty(); }
    std::string path(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};
