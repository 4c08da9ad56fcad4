/*
 * Decides whether a picture's buffers may be made: pictureFitsInMemory asks availableMemoryBytes,
 * which returns the stored test figure when it is not zero and otherwise reads /proc/meminfo anew
 * on each call.
 */
#include "platform/memorybudget.h"

#include "platform/failurereason.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<std::uint64_t> testFigure{0};

std::uint64_t systemAvailableMemory()
{
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (!file)
        return 0;
    // Stays 0 when no line matches, which pictureFitsInMemory takes as unknown and lets pass.
    std::uint64_t bytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        std::uint64_t kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kilobytes) == 1) {
            bytes = kilobytes * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

// 5.2 GB, 850 MB: decimal units, as the system's tools show sizes.
std::string sizeText(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= 1000000000u)
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    else
        std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

std::uint64_t availableMemoryBytes()
{
    const std::uint64_t figure = testFigure.load();
    return figure != 0 ? figure : systemAvailableMemory();
}

void setAvailableMemoryForTesting(std::uint64_t bytes)
{
    testFigure.store(bytes);
}

bool pictureFitsInMemory(std::uint64_t bytes)
{
    const std::uint64_t available = availableMemoryBytes();
    // The margin is compared first because the unsigned subtraction would wrap for a smaller
    // figure. With 2 GiB available and 512 MiB kept back, buffers of up to 1.5 GiB pass.
    if (available == 0 || (available > kMemoryMargin && bytes <= available - kMemoryMargin))
        return true;
    setFailureReason("Not enough memory to open this picture (needs " + sizeText(bytes) + ").");
    return false;
}
