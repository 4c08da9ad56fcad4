/*
 * Works out how many indices the header's loops put in a block, and touches the pages of fresh
 * buffers through those same loops.
 */
#include "platform/parallel.h"

#include <sched.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr int kMaxBlockLength = 64;
constexpr int kBlocksPerCore = 16;
constexpr std::size_t kTouchedBandBytes = std::size_t(4) << 20;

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
    // Rounds up: 1000 rows on 4 cores are cut for 64 blocks, and 1000 / 64 becomes 16 rows each.
    const int length = count / blocks + (count % blocks != 0);
    return std::clamp(length, 1, kMaxBlockLength);
}

RowBandToucher::RowBandToucher(void* data, std::size_t rowStride, int rowCount)
    : buffer(static_cast<unsigned char*>(data)), stride(rowStride), rows(rowCount)
{
    // A band is whole rows: a stride of 10000 bytes gives 4194304 / 10000 = 419, and a row longer
    // than the band size still gives 1.
    band = rowStride > 0 ? static_cast<int>(std::clamp<std::size_t>(kTouchedBandBytes / rowStride, 1, 1 << 20)) : 1;
}

void touchPages(void* buffer, std::size_t bytes)
{
    static const std::size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t(4096);
    }();
    if (!buffer || bytes == 0)
        return;
    // Volatile keeps the compiler from dropping the writes.
    auto* first = static_cast<volatile unsigned char*>(buffer);
    const int pages = static_cast<int>((bytes + page - 1) / page);
    parallelFor(0, pages, [&](int p) { first[static_cast<std::size_t>(p) * page] = 0; });
}

void RowBandToucher::touchBand(int y)
{
    const int end = std::min(rows, y + band);
    // Moved on even for a null buffer, so that beforeRow does not come back here for each row.
    touchedUntil = end;
    if (buffer && end > y)
        touchPages(buffer + stride * static_cast<std::size_t>(y), stride * static_cast<std::size_t>(end - y));
}
