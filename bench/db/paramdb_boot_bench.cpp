// paramdb_boot: the parameter database's boot from the demo's "db.par", mounted whole (the archive
// image in memory, as the boot scene mounts it) by its full path:
// the boot step registers the 46 tables, the loader reads and parses them from the archive and the
// phase-38 task links them (one loader pass and one task run per frame), until the database answers
// ready. Against a plain sequential read() of the same archive file from the page cache, a lower
// bound for getting those bytes into memory at all: paramdb_boot_vs_read (goal at most 2.0).
#include "app/boot_data_steps.h"
#include "app/param_db.h"
#include "app/service_slots.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "demo_tables.h"
#include "physics/collision/collision_handle_table.h"
#include "platform/file_api.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"
#include "support/loader_request.h"
#include "support/sequential_read.h"
#include "support/work_folder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct Fixture
{
    BenchWorkFolder folder{"paramdb"};
    ResourceLoader* loader = nullptr;
    FileRequest* mount = nullptr;
    std::size_t archiveBytes = 0;
    bool ready = false;

    Fixture()
    {
        if (!folder.Ready() || (!Mem_HeapsReady() && FAILED(Mem_InitHeaps())))
            return;
        std::vector<std::uint8_t> archive;
        std::string error;
        if (!DbDemo_Archive(false, &archive, &error))
            return;
        std::ofstream("db.par", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        archiveBytes = archive.size();
        if (FAILED(FileSystem_Init()))
            return;
        TaskRegistry_Init();
        if (CollisionHandleTable_Init() < 0)
            return;
        loader = ResourceLoader_Create();
        char path[260];
        if (loader == nullptr || Path_BuildFromCurrentDir(path, "db.par") <= 0)
            return;
        // As the boot scene mounts it: the whole image (heap 10), named by its full path.
        mount = ParArchive_RequestMountDevice(path, kHeapTemp, 0);
        ready = Bench_FinishRequest(loader, mount);
    }

    ~Fixture()
    {
        ServiceSlots_Forget();
        if (mount != nullptr)
            ResourceLoader_Release(mount);
        ResourceLoader_Shutdown(loader);
        CollisionHandleTable_Shutdown();
        if (FileSystem_Started())
            FileSystem_Shutdown();
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

// One boot to linked; false when it did not get there.
bool Boot(Fixture& f)
{
    if (BootStep_ParamDb() != 0)
        return false;
    ParamDb* db = ParamDb_Get();
    for (int frame = 0; frame < 100000 && db->GetLoadState() != 0; ++frame)
    {
        ResourceLoader_Update(f.loader, 0);
        if (TaskNode* task = db->tasks)
            task->callback(task->data, task->value, 0);
    }
    return db->GetLoadState() == 0;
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
        if (!Boot(f))
        {
            state.SkipWithError("the database did not become ready");
            break;
        }
        state.PauseTiming();
        Services_Release(kServiceSlotParamDb);
        for (int i = 0; i < 10000 && ResourceLoader_GetStatus(f.loader, nullptr) != 0; ++i)
            ResourceLoader_Update(f.loader, 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.archiveBytes));
}

void Sequential(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.ready)
    {
        state.SkipWithError("fixture not ready");
        return;
    }
    std::vector<std::uint8_t> buffer(f.archiveBytes);
    std::uint64_t sum = 0;
    for (auto _ : state)
    {
        sum += Bench_ReadWholeFile((f.folder.Root() / "db.par").c_str(), buffer);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.archiveBytes));
}

} // namespace

// HALVANE_BENCH_ITERATIONS=N runs a fixed number of boots (instruction counts under callgrind).
namespace paramdb_boot_bench
{
benchmark::internal::Benchmark* const g_ours = []
{
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark("paramdb_boot/ours", &Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
    if (const char* n = std::getenv("HALVANE_BENCH_ITERATIONS"); n != nullptr && std::atoi(n) > 0)
        b->Iterations(std::atoi(n));
    return b;
}();
} // namespace paramdb_boot_bench
BENCHMARK(Sequential)->Name("paramdb_boot/ref_read")->Unit(benchmark::kMicrosecond)->UseRealTime();
