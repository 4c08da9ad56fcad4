// Curve rebuilds run on every edit and animated frame, lookups once per pixel. Each
// figure is given as a ratio to a baseline of the same size measured in this run:
// a rebuild against a plain copy of the 2048-entry table, a lookup against a plain
// read of a float array at a precomputed index.

#include "utilities/curve.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Both the lookup kernel and its baseline make this many reads per run, so their ratio holds per
// read as well; divide baseline_ns by 4096 for a single one.
constexpr int kLookups = 4096;

// Gives the mean over a fixed 20000 runs, loop overhead included. The body has to keep its own
// result alive with DoNotOptimize, or the compiler may drop the work.
template <typename Body>
double nanosecondsPerRun(Body body)
{
    constexpr int runs = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        body();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / runs;
}

double tableCopyNanoseconds()
{
    // Measured on the first call and kept for the whole process, since the library calls a
    // benchmark function repeatedly while it looks for an iteration count. Callers pass the result
    // as an argument, so this measurement ends before timeAgainst starts its clock.
    static const double ns = [] {
        std::vector<float> from(kCurveTableSize, 0.5f), to(kCurveTableSize);
        return nanosecondsPerRun([&] {
            std::memcpy(to.data(), from.data(), sizeof(float) * kCurveTableSize);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        });
    }();
    return ns;
}

std::vector<float> lookupInputs()
{
    std::vector<float> xs(kLookups);
    for (int i = 0; i < kLookups; ++i)
        xs[i] = static_cast<float>((i * 2654435761u) % 100000u) / 99999.0f;
    return xs;
}

double arrayReadNanoseconds()
{
    static const double ns = [] {
        const std::vector<float> table(kCurveTableSize, 0.25f);
        std::vector<int> index(kLookups);
        const std::vector<float> xs = lookupInputs();
        // An input of 1 lands on entry 2047 and 0.3576 on entry 732, so the table must hold at
        // least 2048 entries. Working this out beforehand leaves only the read in the baseline,
        // and lookup's own index arithmetic counts towards its ratio.
        for (int i = 0; i < kLookups; ++i)
            index[i] = static_cast<int>(xs[i] * 2047.0f);
        return nanosecondsPerRun([&] {
            float sum = 0.0f;
            for (int i = 0; i < kLookups; ++i)
                sum += table[index[i]];
            benchmark::DoNotOptimize(sum);
        });
    }();
    return ns;
}

void reportRatio(benchmark::State& state, double kernelNanoseconds, double baselineNanoseconds)
{
    state.counters["baseline_ns"] = baselineNanoseconds;
    state.counters["x_baseline"] = kernelNanoseconds / baselineNanoseconds;
}

template <typename Body>
void timeAgainst(benchmark::State& state, double baselineNanoseconds, Body body)
{
    // A clock of its own, because the ratio needs the elapsed time inside the function. The
    // division waits until the loop has ended, when iterations() is the full count.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    reportRatio(state, elapsed.count() / static_cast<double>(state.iterations()), baselineNanoseconds);
}

void BM_CurveRebuild(benchmark::State& state, const char* points)
{
    Curve curve{GrowString(points)};
    timeAgainst(state, tableCopyNanoseconds(), [&] {
        curve.smooth();
        benchmark::DoNotOptimize(curve.table.items);
    });
}

void BM_CyclicCurveRebuild(benchmark::State& state)
{
    Curve curve{GrowString("0 .5 .2 .8 .4 .3 .6 .6 .8 .2 1 .5")};
    // Set after construction, so the smooth() calls in the timed loop are the ones that see it.
    // The first and last points share the height .5.
    curve.cyclic = true;
    timeAgainst(state, tableCopyNanoseconds(), [&] {
        curve.smooth();
        benchmark::DoNotOptimize(curve.table.items);
    });
}

void BM_CurveLookup(benchmark::State& state)
{
    // No smooth() is called here: lookup works on what the constructor prepared.
    const Curve curve{GrowString("0 0 .25 .3 .5 .5 .75 .8 1 1")};
    const std::vector<float> xs = lookupInputs();
    timeAgainst(state, arrayReadNanoseconds(), [&] {
        float sum = 0.0f;
        for (float x : xs)
            sum += curve.lookup(x);
        benchmark::DoNotOptimize(sum);
    });
    state.SetItemsProcessed(state.iterations() * kLookups);
}

} // namespace

// The library's own time column is processor time here, while baseline_ns and x_baseline come from
// the wall clock, so on a busy machine they can drift apart.
BENCHMARK_CAPTURE(BM_CurveRebuild, identity, "0 0 1 1");
BENCHMARK_CAPTURE(BM_CurveRebuild, five_points, "0 0 .25 .3 .5 .5 .75 .8 1 1");
BENCHMARK_CAPTURE(BM_CurveRebuild, grain, "0 0 .1 1 .25 1 .5 1 .75 1 .95 1 1 0");
BENCHMARK(BM_CyclicCurveRebuild);
BENCHMARK(BM_CurveLookup);

BENCHMARK_MAIN();
