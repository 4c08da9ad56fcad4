#pragma once

// A temporary file with a given extension that each fuzz input is written into, for the
// readers that take a path. Made once per run and removed at exit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzScratchFile
{
public:
    explicit FuzzScratchFile(const char* extension)
    {
        const char* base = std::getenv("TMPDIR");
        const std::string suffix = std::string(".") + extension;
        path = std::string(base && *base ? base : "/tmp") + "/fuzz-input-XXXXXX" + suffix;
        const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
        if (fd < 0)
            std::abort();
        close(fd);
    }
    ~FuzzScratchFile() { unlink(path.c_str()); }
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    // Replaces the file's bytes; false when it cannot be written.
    bool write(const std::uint8_t* data, std::size_t size) const
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }

    std::string path;
};
