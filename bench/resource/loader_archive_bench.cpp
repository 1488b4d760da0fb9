// loader_archive: loading every member of one archive through the resource loader (all requests
// enqueued in reverse order, served in disk order, each parse reading its image) against a plain
// sequential read() of the archive file that reads every byte once: a lower bound from the page
// cache, hence loader_archive_vs_read (goal at most 1.25).
#include "core/heap.h"
#include "core/task_registry.h"
#include "platform/file_api.h"
#include "resource/archive_request.h"
#include "resource/file_request.h"
#include "resource/resource_loader.h"
#include "support/loader_request.h"
#include "support/random_archive.h"
#include "support/sequential_read.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int kMembers = 48;
constexpr std::size_t kMemberSize = 256 * 1024;

std::uint64_t g_sum = 0;
int g_loaded = 0;

std::uint64_t Sum(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; i += 64)
        sum += data[i];
    return sum;
}

// A member request that reads its image in its parse and goes right after it.
class MemberRequest : public FileRequest
{
public:
    explicit MemberRequest(const char* path) { FileResource_Init(kCreateReleaseWhenLoaded, this, path, kHeapGlobal); }
    HRESULT Parse(void* image, std::uint32_t size) override
    {
        g_sum += Sum(static_cast<const std::uint8_t*>(image), size);
        ++g_loaded;
        return S_OK;
    }
};

struct Fixture
{
    BenchWorkFolder folder{"loader"};
    std::vector<std::string> paths;
    ResourceLoader* loader = nullptr;
    FileRequest* mount = nullptr;
    bool ready = false;

    Fixture()
    {
        if (!folder.Ready() || (!Mem_HeapsReady() && FAILED(Mem_InitHeaps())))
            return;
        std::vector<std::string> names;
        std::vector<std::uint8_t> image;
        if (!Bench_WriteRandomArchive("pack.par", kMembers, kMemberSize, 17, 100, &names, &image))
            return;
        for (const std::string& name : names)
            paths.push_back("pack/" + name);
        if (FAILED(FileSystem_Init()))
            return;
        TaskRegistry_Init();
        loader = ResourceLoader_Create();
        mount = ParArchive_RequestMount("pack.par", kHeapGlobal, 0, nullptr);
        ready = Bench_FinishRequest(loader, mount);
    }

    ~Fixture()
    {
        if (mount != nullptr)
            ResourceLoader_Release(mount);
        ResourceLoader_Shutdown(loader);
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
    for (auto _ : state)
    {
        g_loaded = 0;
        for (int i = kMembers - 1; i >= 0; --i)
            ResourceLoader_EnqueueGlobal(Request_New<MemberRequest>(f.paths[static_cast<std::size_t>(i)].c_str()));
        while (g_loaded < kMembers)
            ResourceLoader_Update(f.loader, 0);
        benchmark::DoNotOptimize(g_sum);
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
        static_cast<std::size_t>(std::filesystem::file_size(f.folder.Root() / "pack.par")));
    for (auto _ : state)
    {
        const std::size_t done = Bench_ReadWholeFile((f.folder.Root() / "pack.par").c_str(), buffer);
        g_sum += Sum(buffer.data(), done);
        benchmark::DoNotOptimize(g_sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}

} // namespace

BENCHMARK(Ours)->Name("loader_archive/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sequential)->Name("loader_archive/ref_read")->Unit(benchmark::kMillisecond)->UseRealTime();
