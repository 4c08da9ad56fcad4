// What unpacking an archive and saving a small file cost against the size of their
// folder. Beside them, in the same run: the same files written plainly (open, write,
// close), the floor of any safe replacement.
//
// BM_ExtractArchive/N unpacks N one-byte entries into an empty folder; the figure per
// entry stays flat as N grows. BM_SaveSmallFile/N saves a small file through
// ReplacementFile into a folder that already holds N files; its time stays that of the
// empty folder.

#include "platform/filesystem.h"
#include "utilities/filterarchive.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string number(std::uint32_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

std::string archiveOf(int entries)
{
    std::string bytes;
    for (int i = 0; i < entries; ++i) {
        const std::string name = "preset " + std::to_string(i) + ".tlf";
        bytes += "FILE" + number(static_cast<std::uint32_t>(name.size())) + name + number(1) + "x";
    }
    return bytes;
}

void BM_ExtractArchive(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const BenchFolder folder("tl-bench-archive");
    const std::string archive = folder.file("many.tsb");
    std::ofstream(archive, std::ios::binary) << archiveOf(entries);
    int round = 0;
    for (auto _ : state) {
        const std::string destination = folder.folder + "/out" + std::to_string(round++);
        std::filesystem::create_directory(destination);
        extractArchive(archive.c_str(), destination.c_str());
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_ExtractArchive)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PlainWrites(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const BenchFolder folder("tl-bench-plain");
    int round = 0;
    for (auto _ : state) {
        const std::string destination = folder.folder + "/out" + std::to_string(round++);
        std::filesystem::create_directory(destination);
        for (int i = 0; i < entries; ++i) {
            std::FILE* f = std::fopen((destination + "/preset " + std::to_string(i) + ".tlf").c_str(), "wb");
            std::fputc('x', f);
            std::fclose(f);
        }
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_PlainWrites)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_SaveSmallFile(benchmark::State& state)
{
    const int others = static_cast<int>(state.range(0));
    const BenchFolder folder("tl-bench-save");
    for (int i = 0; i < others; ++i)
        std::ofstream(folder.folder + "/other " + std::to_string(i) + ".jpg");
    const std::string target = folder.file("photo.jpg");
    const std::string bytes(20000, 'j');
    for (auto _ : state) {
        ReplacementFile out(target);
        std::fwrite(bytes.data(), 1, bytes.size(), out.file());
        if (!out.commit())
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_SaveSmallFile)->Arg(0)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
