#include "platform/parallel.h"

#include <sched.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr int kMaxBlockLength = 64;
constexpr int kBlocksPerCore = 4;
constexpr std::size_t kTouchedBufferBytes = std::size_t(4) << 20;

} // namespace

int hardwareThreads()
{
    // Asked each time: the mask can change while the program runs (taskset -p).
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

int parallelBlockLength(int count)
{
    const int blocks = kBlocksPerCore * hardwareThreads();
    const int length = count / blocks + (count % blocks != 0);
    return std::clamp(length, 1, kMaxBlockLength);
}

void touchPagesInParallel(void* data, std::size_t bytes)
{
    if (!data || bytes < kTouchedBufferBytes)
        return;
    static const std::size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t(4096);
    }();
    auto* bytesOf = static_cast<std::uint8_t*>(data);
    // Whole groups of pages per index keep the loop short for large buffers.
    constexpr std::size_t kPagesPerStep = 64;
    const std::size_t step = page * kPagesPerStep;
    const int steps = static_cast<int>((bytes + step - 1) / step);
    parallelFor(0, steps, [&](int s) {
        const std::size_t first = static_cast<std::size_t>(s) * step;
        const std::size_t end = std::min(bytes, first + step);
        for (std::size_t at = first; at < end; at += page)
            reinterpret_cast<volatile std::uint8_t*>(bytesOf)[at] = 0;
    });
}
