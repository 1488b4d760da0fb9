// Shared set-up of the resource loader tests: the heaps, a fresh installation folder made current,
// the file system, the task registry, the collision object table, the render-phase callbacks and
// the loader; a clock tests can drive; content writers; and probe requests that record what the
// loader does with them.
#pragma once

#include "core/heap.h"
#include "core/render_phase_callbacks.h"
#include "core/task_registry.h"
#include "core/thread.h"
#include "par_writer.h"
#include "physics/collision/collision_handle_table.h"
#include "platform/file_api.h"
#include "platform/file_backend.h"
#include "resource/archive_request.h"
#include "resource/file_request.h"
#include "resource/model_worker.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rtest
{

inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

using testfiles::WriteFile;

inline std::vector<std::uint8_t> Archive(const std::vector<ParWriterFile>& files, bool bigEndian = false)
{
    ParWriterOptions options;
    options.bigEndian = bigEndian;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(ParWriter_Build(files, options, &out, &error)) << error;
    return out;
}

// A clock the test owns: every read advances it by `perRead`, every sleep by the milliseconds asked
// (and yields for real, so the file threads make progress).
struct FakeClock
{
    std::uint64_t now = 1'000'000;
    std::uint64_t perRead = 0;
    std::uint32_t sleeps = 0;

    static std::uint64_t Now(void* context)
    {
        auto* clock = static_cast<FakeClock*>(context);
        clock->now += clock->perRead;
        return clock->now;
    }
    static void Sleep(void* context, std::uint32_t ms)
    {
        auto* clock = static_cast<FakeClock*>(context);
        clock->now += ms * 1000ull;
        clock->sleeps += 1;
        Thread_Sleep(0);
    }
    ResourceLoaderClock AsLoaderClock() { return ResourceLoaderClock{&Now, &Sleep, this}; }
};

// What probe requests report.
struct ProbeLog
{
    std::vector<std::string> parsed; // paths, in parse order
    std::vector<std::uint32_t> flagsAtDestroy;
    int destroyed = 0;
};

// A plain request whose parse answers from a script of results (then 0), optionally advancing a
// fake clock, and whose destruction is recorded.
class ProbeRequest : public FileRequest
{
public:
    ProbeRequest(const char* path, ProbeLog* log, std::int32_t heapId = kHeapGlobal, std::uint32_t createFlags = 0)
        : log_(log)
    {
        FileResource_Init(createFlags, this, path, heapId);
    }
    HRESULT Parse(void* image, std::uint32_t size) override
    {
        parseCalls += 1;
        if (clock != nullptr)
            clock->now += parseCost;
        seenSize = size;
        if (image != nullptr && size != 0)
            seen.assign(static_cast<std::uint8_t*>(image), static_cast<std::uint8_t*>(image) + size);
        if (log_ != nullptr)
            log_->parsed.push_back(path);
        if (!results.empty())
        {
            const HRESULT r = results.front();
            results.erase(results.begin());
            return r;
        }
        return S_OK;
    }
    void Destroy(std::uint32_t deleteFlag) override
    {
        if (log_ != nullptr)
        {
            log_->destroyed += 1;
            log_->flagsAtDestroy.push_back(Flags());
        }
        FileRequest::Destroy(deleteFlag);
    }

    std::vector<HRESULT> results;
    int parseCalls = 0;
    std::uint32_t seenSize = 0;
    std::vector<std::uint8_t> seen;
    FakeClock* clock = nullptr;
    std::uint64_t parseCost = 0;

private:
    ProbeLog* log_;
};

inline ProbeRequest* Probe(const char* path, ProbeLog* log, std::int32_t heapId = kHeapGlobal,
                           std::uint32_t createFlags = 0)
{
    auto* r = Request_New<ProbeRequest>(path, log, heapId, createFlags);
    ResourceLoader_EnqueueGlobal(r);
    return r;
}

// Wraps the OS back end: records the size of every read and can hold reads until released, fail
// reads, or fail opens.
class WatchingOsBackend final : public FileBackend
{
public:
    explicit WatchingOsBackend(FileBackend* real) : real_(real) {}
    int Open(const char* path, FileHandle h) override { return failOpens ? 0 : real_->Open(path, h); }
    int Create(const char* path, FileHandle h) override { return real_->Create(path, h); }
    int Delete(const char* path) override { return real_->Delete(path); }
    int Close(FileHandle h) override { return real_->Close(h); }
    int Exists(const char* path) override { return real_->Exists(path); }
    std::int64_t Read(FileHandle h, void* b, std::uint32_t n) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            reads.push_back(n);
            readsStarted += 1;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holdReads; });
        }
        if (failReads)
            return 0;
        return real_->Read(h, b, n);
    }
    std::int64_t Write(FileHandle h, const void* b, std::uint32_t n) override { return real_->Write(h, b, n); }
    std::int64_t Size(FileHandle h) override { return real_->Size(h); }
    int Seek(FileHandle h, std::int64_t o, int c) override { return real_->Seek(h, o, c); }
    int BeginRequest(int p) override { return real_->BeginRequest(p); }

    void Hold()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReads = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdReads = false;
        changed_.notify_all();
    }
    // Waits until a read has reached the back end (and is held there).
    void WaitForRead(int count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return readsStarted >= count; });
    }
    std::vector<std::uint32_t> Reads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads;
    }

    bool failOpens = false;
    bool failReads = false;

private:
    FileBackend* real_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint32_t> reads;
    int readsStarted = 0;
    bool holdReads = false;
};

class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        folder_.emplace();
        ASSERT_NE(folder_->Path(), "/tmp"); // mkdtemp failed: never run in /tmp itself
        ASSERT_EQ(FileSystem_Init(), S_OK);
        TaskRegistry_Init();
        ASSERT_GE(CollisionHandleTable_Init(), 0);
        registry_ = RenderPhaseCallbacks_Create();
        ResourceServices_Set(ResourceServiceHooks{});
        loader_ = ResourceLoader_Create();
        ASSERT_NE(loader_, nullptr);
    }

    void TearDown() override
    {
        ResourceLoader_Shutdown(loader_);
        ResourceServices_Set(ResourceServiceHooks{});
        ResourceLoader_SetModelWorkerOps(nullptr);
        RenderPhaseCallbacks_Destroy(registry_);
        CollisionHandleTable_Shutdown();
        FileSystem_Shutdown();
        folder_.reset();
    }

    void UseFakeClock(std::uint64_t perRead = 0)
    {
        clock_.perRead = perRead;
        ResourceLoader_SetClock(loader_, clock_.AsLoaderClock());
    }

    // Runs updates until the predicate holds; false after `maxUpdates`.
    bool RunUntil(const std::function<bool()>& done, int maxUpdates = 2000)
    {
        for (int i = 0; i < maxUpdates; ++i)
        {
            if (done())
                return true;
            ResourceLoader_Update(loader_, 0);
        }
        return done();
    }
    bool RunUntilDone(FileRequest* request, int maxUpdates = 2000)
    {
        return RunUntil([&] { return request->IsDone(); }, maxUpdates);
    }
    bool RunUntilIdle(int maxUpdates = 2000)
    {
        return RunUntil([&] { return ResourceLoader_GetStatus(loader_, nullptr) == 0; }, maxUpdates);
    }

    // Mounts an archive written to `path` through the loader (directory-only) and waits for it.
    FileRequest* MountArchive(const char* path, const std::vector<ParWriterFile>& files, bool bigEndian = false)
    {
        WriteFile(path, Archive(files, bigEndian));
        FileRequest* mount = ParArchive_RequestMount(path, kHeapGlobal, 0, nullptr);
        EXPECT_TRUE(RunUntilDone(mount));
        EXPECT_TRUE(mount->Succeeded());
        return mount;
    }

    // Mounts the same files twice: as "streamed.par", read as requests ask, and as "memory.par", whose
    // whole image the device holds. Both requests are done.
    std::pair<FileRequest*, FileRequest*> MountStreamedAndInMemory(const std::vector<ParWriterFile>& files)
    {
        FileRequest* streamed = MountArchive("streamed.par", files);
        WriteFile("memory.par", Archive(files));
        FileRequest* memory = ParArchive_RequestMountDevice("memory.par", kHeapGlobal, 0);
        EXPECT_TRUE(RunUntilDone(memory));
        EXPECT_TRUE(memory->Succeeded());
        return {streamed, memory};
    }

    ResourceLoader* loader_ = nullptr;
    RenderPhaseCallbacks* registry_ = nullptr;
    FakeClock clock_;
    std::optional<TempWorkFolder> folder_;
};

// Takes every block of the TEMP heap; Give() returns them.
class TempHeapFiller
{
public:
    TempHeapFiller()
    {
        for (std::size_t size = 1u << 20; size >= 64; size /= 2)
            while (void* block = Mem_AllocInHeap(16, size, kHeapTemp))
                blocks_.push_back(block);
    }
    ~TempHeapFiller() { Give(); }
    void Give()
    {
        for (void* block : blocks_)
            Mem_Free(block);
        blocks_.clear();
    }

private:
    std::vector<void*> blocks_;
};

} // namespace rtest
