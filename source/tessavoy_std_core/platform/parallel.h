#pragma once

// The one parallel-loop helper of the program. Every pixel kernel hands its row
// or chunk body to these loops; nothing else in the core starts threads for pixels.

// oneTBB names a function `emit`, which Qt defines as a keyword macro.
#pragma push_macro("emit")
#undef emit
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <cstddef>

// Number of hardware threads the worker pool can use; at least 1.
int hardwareThreads();

// Runs body(i) for every i in [begin, end) on the worker pool. An empty range does
// nothing and a single index runs inline on the calling thread. The loop is isolated,
// so a caller that holds a lock around it never has its thread steal unrelated work.
template <typename Body>
void parallelFor(int begin, int end, const Body& body)
{
    if (end <= begin)
        return;
    if (end - begin == 1) {
        body(begin);
        return;
    }
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<int>(begin, end), [&](const tbb::blocked_range<int>& range) {
            for (int i = range.begin(); i != range.end(); ++i)
                body(i);
        });
    });
}

// Cuts pixelCount pixels, in memory order, into n = hardwareThreads() chunks of
// ceil(pixelCount / n) pixels (the last one shorter) and runs body(first, end) for
// each non-empty chunk through parallelFor.
template <typename Body>
void parallelForPixelChunks(std::size_t pixelCount, const Body& body)
{
    const std::size_t n = static_cast<std::size_t>(hardwareThreads());
    const std::size_t chunk = (pixelCount + n - 1) / n;
    if (chunk == 0)
        return;
    const int chunks = static_cast<int>((pixelCount + chunk - 1) / chunk);
    parallelFor(0, chunks, [&](int c) {
        const std::size_t first = static_cast<std::size_t>(c) * chunk;
        body(first, std::min(pixelCount, first + chunk));
    });
}
