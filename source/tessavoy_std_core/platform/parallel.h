#pragma once

// The one work-splitting helper of the program. Every pixel kernel hands its row body
// to these loops; nothing else in the core starts threads for pixels.
//
// The loops cut their range into blocks of consecutive indices (at most 64 rows, fewer
// where that gives every worker too few blocks to even out their finishing times) and
// give the blocks to oneTBB: a worker that is done takes the next block left, so a
// slow or busy core never holds the others up. Each loop is isolated, so a caller that
// holds a lock around it never has its thread steal unrelated work.
//
// A kernel is a plain loop over one row: settings and invariants worked out once
// before the loop, the row body inline (the row forms of pixelops), no allocation,
// lock or virtual call per pixel. Scratch a row body needs (mask weights, a padded
// row) is made once per block in parallelForBlocks. A kernel's result never depends on
// how the rows are cut, so it is the same under any number of threads.

// oneTBB names a function `emit`, which Qt defines as a keyword macro.
#pragma push_macro("emit")
#undef emit
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <cstddef>

// The number of cores this process may run on (its CPU affinity mask); at least 1.
int hardwareThreads();

// Indices per block for a loop over count indices: enough blocks for sixteen per core
// (the last blocks, which some cores wait for, are then short), at most 64 indices
// each, at least 1.
int parallelBlockLength(int count);

namespace parallel_detail {

// body(b) for every block b < blocks on the pool, one block per task; a single block
// runs inline.
template <typename Body>
void forEachBlock(int blocks, const Body& body)
{
    if (blocks == 1) {
        body(0);
        return;
    }
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, blocks, 1),
            [&](const tbb::blocked_range<int>& range) {
                for (int b = range.begin(); b != range.end(); ++b)
                    body(b);
            },
            tbb::simple_partitioner());
    });
}

} // namespace parallel_detail

// Runs body(first, end) for consecutive blocks that together cover [begin, end) once.
// An empty range does nothing; a range of one block runs inline on the calling thread.
template <typename Body>
void parallelForBlocks(int begin, int end, const Body& body)
{
    if (end <= begin)
        return;
    const int length = parallelBlockLength(end - begin);
    parallel_detail::forEachBlock((end - begin - 1) / length + 1, [&](int b) {
        const int first = begin + b * length;
        body(first, std::min(end, first + length));
    });
}

// Runs body(i) for every i in [begin, end), in the blocks above. A single index runs
// inline on the calling thread.
template <typename Body>
void parallelFor(int begin, int end, const Body& body)
{
    parallelForBlocks(begin, end, [&](int first, int last) {
        for (int i = first; i < last; ++i)
            body(i);
    });
}

// Cuts pixelCount pixels, in memory order, into n = hardwareThreads() chunks of
// ceil(pixelCount / n) pixels (the last one shorter) and runs body(first, end) for
// each non-empty chunk. Only for a kernel whose result depends on these boundaries;
// every other kernel runs rows.
template <typename Body>
void parallelForPixelChunks(std::size_t pixelCount, const Body& body)
{
    const std::size_t n = static_cast<std::size_t>(hardwareThreads());
    const std::size_t chunk = (pixelCount + n - 1) / n;
    if (chunk == 0)
        return;
    parallel_detail::forEachBlock(static_cast<int>((pixelCount + chunk - 1) / chunk), [&](int c) {
        const std::size_t first = static_cast<std::size_t>(c) * chunk;
        body(first, std::min(pixelCount, first + chunk));
    });
}

// A share of the pool for loops that run beside another library's own threads (the
// video encoder's): a loop started in run() uses at most `threads` threads, the caller
// included, so that fewer cores leave the other threads' work to wait for ours.
class ParallelShare
{
public:
    explicit ParallelShare(int threads) : arena(std::max(1, threads)) {}
    template <typename Work>
    void run(const Work& work)
    {
        arena.execute(work);
    }

private:
    tbb::task_arena arena;
};

// Takes the page faults of a fresh buffer on the workers: one write of zero to every
// page of it, for a buffer whose every byte will be written.
void touchPages(void* buffer, std::size_t bytes);

// Takes the page faults of a fresh buffer that a decoder fills row after row on the
// workers, one band of a few megabytes at a time just before the decoder reaches it:
// the decoder meets few faults itself, and a damaged file that fails early has made
// little more of its buffer than it wrote.
class RowBandToucher
{
public:
    RowBandToucher(void* buffer, std::size_t stride, int rows);
    // Before the decoder writes row y (rows come in order).
    void beforeRow(int y)
    {
        if (y >= touchedUntil)
            touchBand(y);
    }

private:
    void touchBand(int y);

    unsigned char* buffer;
    std::size_t stride;
    int rows;
    int band;
    int touchedUntil = 0;
};
