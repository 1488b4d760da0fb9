// par_lookup: finding a file by name in a directory of 10,000 entries, with kept names (archives
// held in memory) and with compact names (streamed archives). A figure in microseconds per look-up.
#include "par_writer.h"
#include "platform/archive_device.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

constexpr int kEntries = 10000;

std::vector<std::uint8_t> BuildDirectory()
{
    std::vector<ParWriterFile> files;
    for (int i = 0; i < kEntries; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "dir/entry_%05d.bin", i * 7919 % 100000);
        files.push_back({name, {static_cast<std::uint8_t>(i)}, false});
    }
    std::vector<std::uint8_t> image;
    std::string error;
    ParWriter_Build(files, ParWriterOptions{}, &image, &error);
    return image;
}

void Lookup(benchmark::State& state, bool compact)
{
    std::vector<std::uint8_t> image = BuildDirectory();
    MemoryArchive kept(kInvalidDeviceId);
    CompactStreamedArchive packed(kInvalidDeviceId, kInvalidFileHandle);
    ParArchive& archive = compact ? static_cast<ParArchive&>(packed) : kept;
    if (FAILED(archive.Attach(image.data(), image.size())))
    {
        state.SkipWithError("attach failed");
        return;
    }
    // Keys of names that exist, in a shuffled order, built once: the figure is the search alone.
    std::vector<PathComponents> keys(1024);
    std::mt19937 rng(5);
    for (PathComponents& k : keys)
    {
        char path[40];
        std::snprintf(path, sizeof path, "dir/entry_%05d.bin", static_cast<int>(rng() % kEntries) * 7919 % 100000);
        Path_SplitComponents(path, &k);
    }
    std::size_t next = 0;
    std::int32_t index = -1;
    for (auto _ : state)
    {
        const PathComponents& k = keys[next++ & 1023];
        benchmark::DoNotOptimize(ParArchive_FindFile(&archive, k.keys, k.count, &index));
    }
    if (index < 0)
        state.SkipWithError("a name was not found");
}

BENCHMARK_CAPTURE(Lookup, kept, false)->Name("par_lookup/figure/kept")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Lookup, compact, true)->Name("par_lookup/figure/compact")->Unit(benchmark::kMicrosecond);

} // namespace
