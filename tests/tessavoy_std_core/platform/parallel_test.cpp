/*
 * Checks that the parallel loops hand out their ranges without gaps or repeats, that the thread
 * count follows the affinity mask, and that RowBandToucher keeps to its band of rows. The loop
 * tests count visits per index in atomics and look at them after the call has returned, which
 * relies on the loops waiting for their workers. Limits that depend on the machine are worked out
 * from hardwareThreads().
 */
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

TEST(ParallelFor, VisitsEveryIndexOnce)
{
    // Atomic, so that an index given to two threads shows as a count of 2 instead of being a data
    // race.
    std::vector<std::atomic<int>> visits(1000);
    parallelFor(0, 1000, [&](int i) { visits[i]++; });
    for (const auto& v : visits)
        EXPECT_EQ(v.load(), 1);
}

TEST(ParallelFor, EmptyRangeDoesNothingAndOneIndexRunsInline)
{
    int calls = 0;
    parallelFor(5, 5, [&](int) { calls++; });
    // A range whose end lies before its start counts as empty too.
    parallelFor(5, 2, [&](int) { calls++; });
    EXPECT_EQ(calls, 0);

    // A plain variable will do, because the single index has to run on the calling thread.
    std::thread::id ranOn;
    parallelFor(7, 8, [&](int i) {
        EXPECT_EQ(i, 7);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ParallelForPixelChunks, CutsMemoryOrderIntoCeilingSizedChunks)
{
    const std::size_t n = static_cast<std::size_t>(hardwareThreads());
    for (std::size_t count : {std::size_t(0), std::size_t(1), n - 1 + 1, n * 7 + 3, std::size_t(100003)}) {
        // Rounded up: with 4 threads, 31 pixels give chunks of 8, 8, 8 and 7. For a count of 0 the
        // chunk is 0 as well, so the callback must not run at all: its modulo would divide by
        // zero.
        const std::size_t chunk = (count + n - 1) / n;
        std::vector<std::atomic<int>> visits(count);
        std::atomic<int> chunks = 0;
        parallelForPixelChunks(count, [&](std::size_t first, std::size_t end) {
            chunks++;
            EXPECT_EQ(first % chunk, 0u);
            EXPECT_TRUE(end == first + chunk || end == count) << first << ".." << end;
            for (std::size_t p = first; p < end; ++p)
                visits[p]++;
        });
        for (const auto& v : visits)
            EXPECT_EQ(v.load(), 1);
        EXPECT_LE(static_cast<std::size_t>(chunks.load()), n);
    }
}

TEST(ParallelForBlocks, ConsecutiveBlocksOfAtMost64CoverTheRangeOnce)
{
    for (const int count : {1, 7, 60, 1000, 4000, 100003}) {
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(count));
        std::atomic<int> blocks = 0;
        std::atomic<int> longest = 0;
        parallelForBlocks(0, count, [&](int first, int end) {
            blocks++;
            EXPECT_LT(first, end);
            int length = end - first;
            int seen = longest.load();
            // Keeps the maximum across threads: a failed exchange reloads seen, and the loop ends
            // once another thread has stored a length at least as great.
            while (length > seen && !longest.compare_exchange_weak(seen, length)) {
            }
            for (int i = first; i < end; ++i)
                visits[static_cast<std::size_t>(i)]++;
        });
        for (const auto& v : visits)
            ASSERT_EQ(v.load(), 1) << count;
        EXPECT_LE(longest.load(), 64) << count;
        // With 8 threads the limit below is 8192: 100003 indices must come in blocks of 64, 4000
        // in at least 16 blocks, and 7 in blocks of one index.
        EXPECT_EQ(longest.load(), parallelBlockLength(count)) << count;
        // A large image gives every core several blocks to take.
        if (count >= 16 * 64 * hardwareThreads())
            EXPECT_EQ(longest.load(), 64) << count;
        else
            EXPECT_GE(blocks.load(), std::min(count, 2 * hardwareThreads())) << count;
    }
}

TEST(HardwareThreads, CountsTheCoresTheAffinityMaskAllows)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(hardwareThreads(), CPU_COUNT(&original));
    const int wanted = std::min(8, CPU_COUNT(&original));
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    // Takes the first CPUs the original mask allows, which need not be numbered from 0.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &fewer);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(fewer), &fewer), 0);
    // The count must follow the new mask, so a figure kept from the first call would fail here.
    EXPECT_EQ(hardwareThreads(), wanted);
    // Later tests in this process need the full set of cores back.
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
}

// The toucher writes only into the band of rows about to be decoded: never into rows
// already written, nor far beyond the rows the decoder has reached.
TEST(RowBandToucher, TouchesOnlyTheBandAheadOfTheDecoder)
{
    const std::size_t stride = 18000; // a 6000-pixel RGB row
    const int rows = 1000;
    std::vector<unsigned char> buffer(stride * rows, 0xAA);
    RowBandToucher toucher(buffer.data(), stride, rows);
    // Start values for "no row changed"; they satisfy both checks at the end.
    int firstChanged = rows, lastChanged = -1;
    for (int y = 0; y < 700; ++y) {
        toucher.beforeRow(y);
        // What the decoder writes into row y.
        std::fill(buffer.begin() + stride * y, buffer.begin() + stride * (y + 1), 0x55);
    }
    for (int y = 0; y < rows; ++y) {
        const auto begin = buffer.begin() + stride * y;
        const bool decoded = y < 700;
        const bool changed = std::any_of(begin, begin + stride, [&](unsigned char v) { return v != (decoded ? 0x55 : 0xAA); });
        if (changed) {
            firstChanged = std::min(firstChanged, y);
            lastChanged = std::max(lastChanged, y);
        }
    }
    EXPECT_GE(firstChanged, 700) << "rows already written are left alone";
    // 4 MiB hold 233 whole rows of 18000 bytes, so the last row touched must lie below 934. The
    // buffer's 1000 rows leave room to notice a write beyond that.
    EXPECT_LT(lastChanged, 700 + 4 * 1024 * 1024 / static_cast<int>(stride) + 1) << "at most one band ahead";
}
