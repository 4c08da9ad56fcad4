#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ParallelFor, VisitsEveryIndexOnce)
{
    std::vector<std::atomic<int>> visits(1000);
    parallelFor(0, 1000, [&](int i) { visits[i]++; });
    for (const auto& v : visits)
        EXPECT_EQ(v.load(), 1);
}

TEST(ParallelFor, EmptyRangeDoesNothingAndOneIndexRunsInline)
{
    int calls = 0;
    parallelFor(5, 5, [&](int) { calls++; });
    parallelFor(5, 2, [&](int) { calls++; });
    EXPECT_EQ(calls, 0);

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
