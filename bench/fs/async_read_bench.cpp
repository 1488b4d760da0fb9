// async_read: reading every member of one streamed archive through the asynchronous layer (all
// requests queued, then waited for) against a plain sequential read() of the same archive file, a
// lower bound from the page cache (async_read_vs_read).
#include "core/heap.h"
#include "platform/archive_device.h"
#include "platform/async_file.h"
#include "platform/file_api.h"
#include "support/random_archive.h"
#include "support/sequential_read.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int kMembers = 16;
constexpr std::size_t kMemberSize = 2 * 1024 * 1024;

// The installation folder with one archive of kMembers stored members, mounted streamed.
struct Fixture
{
    BenchWorkFolder folder{"async"};
    std::vector<std::uint8_t> head;
    FileHandle backing = kInvalidFileHandle;
    std::vector<std::string> paths;
    bool ready = false;

    Fixture()
    {
        if (!folder.Ready() || (!Mem_HeapsReady() && FAILED(Mem_InitHeaps())))
            return;
        std::vector<std::string> names;
        std::vector<std::uint8_t> image;
        if (!Bench_WriteRandomArchive("data/pack.par", kMembers, kMemberSize, 9, 0, &names, &image))
            return;
        for (const std::string& name : names)
            paths.push_back("data/pack/" + name);
        if (FAILED(FileSystem_Init()))
            return;
        backing = File_Open("data/pack.par");
        head.assign(static_cast<std::size_t>(ParHead_Size(image.data())), 0);
        File_Read(backing, head.data(), static_cast<std::uint32_t>(head.size()));
        std::size_t used = 0;
        ready = ParArchive_MountStreamedCompact(&used, "data/pack.par", head.data(), head.size(), backing) !=
                kInvalidDeviceId;
    }

    ~Fixture()
    {
        if (FileSystem_Started())
            FileSystem_Shutdown();
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ready)
    {
        state.SkipWithError("fixture not ready");
        return;
    }
    std::vector<std::vector<std::uint8_t>> buffers(kMembers, std::vector<std::uint8_t>(kMemberSize));
    FileHandle handles[kMembers];
    for (auto _ : state)
    {
        for (int i = 0; i < kMembers; ++i)
        {
            handles[i] = File_Open(f.paths[static_cast<std::size_t>(i)].c_str());
            File_ReadAsyncSimple(handles[i], static_cast<std::uint32_t>(kMemberSize), 2,
                                 buffers[static_cast<std::size_t>(i)].data(), nullptr, nullptr);
        }
        for (int i = 0; i < kMembers; ++i)
        {
            File_Wait(handles[i]);
            FileDevice_Close(handles[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMembers *
                            static_cast<std::int64_t>(kMemberSize));
}

void Sequential(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ready)
    {
        state.SkipWithError("fixture not ready");
        return;
    }
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::filesystem::file_size(f.folder.Root() / "data/pack.par")));
    for (auto _ : state)
    {
        Bench_ReadWholeFile((f.folder.Root() / "data/pack.par").c_str(), buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}

BENCHMARK(Ours)->Name("async_read/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sequential)->Name("async_read/ref_read")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
