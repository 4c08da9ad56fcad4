#pragma once

// How much memory a picture's buffers may take. A small file can name a picture of
// gigabytes within the loaders' pixel limit (a 16-bit PNG of 16384 x 16384 compresses to
// a few megabytes); its buffers are weighed against what the system can still give
// before any of them is made.

#include <cstdint>

// The memory the system can give without swapping: MemAvailable of /proc/meminfo, in
// bytes, or the figure a test stood in. 0 when it cannot be told (then nothing is
// refused).
std::uint64_t availableMemoryBytes();

// Tests stand in a figure of their own, so that refusals need no gigabytes; 0 gives the
// system's figure again.
void setAvailableMemoryForTesting(std::uint64_t bytes);

// The same for as long as it lives.
class ScopedAvailableMemory
{
public:
    explicit ScopedAvailableMemory(std::uint64_t bytes) { setAvailableMemoryForTesting(bytes); }
    ~ScopedAvailableMemory() { setAvailableMemoryForTesting(0); }
    ScopedAvailableMemory(const ScopedAvailableMemory&) = delete;
    ScopedAvailableMemory& operator=(const ScopedAvailableMemory&) = delete;
};

// What is kept back from the available memory for the rest of the program and the
// system.
constexpr std::uint64_t kMemoryMargin = std::uint64_t(512) << 20;

// True when buffers of `bytes` together fit in the available memory less the margin;
// otherwise false with the failure reason "Not enough memory to open this picture
// (needs 5.2 GB)."
bool pictureFitsInMemory(std::uint64_t bytes);
