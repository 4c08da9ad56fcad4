// Filter archives come from the program's resources and, as .tsb files, from anywhere.
// Whatever the bytes, the extractor must neither crash nor hang, and must write nothing
// outside the folder it unpacks into.

#include "utilities/filterarchive.h"

#include "fuzzscratchfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A private folder that holds the destination and nothing else, removed at exit.
struct Root
{
    fs::path path;
    Root()
    {
        std::freopen("/dev/null", "w", stdout); // one line per nested archive
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-archive-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~Root()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzScratchFile input("tsb");
    static const Root root;
    if (!input.write(data, size))
        return 0;
    const fs::path dest = root.path / "dest";
    fs::create_directory(dest);
    extractArchive(input.path.c_str(), dest.c_str());
    for (const fs::directory_entry& entry : fs::directory_iterator(root.path))
        if (entry.path().filename() != "dest")
            __builtin_trap();
    fs::remove_all(dest);
    return 0;
}
