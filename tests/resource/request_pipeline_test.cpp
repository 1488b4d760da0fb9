// The load pipelines: who may step and allocate, synchronous and asynchronous member reads, caller
// buffers, and the model pipeline driven through a worker double.
#include "loader_test_support.h"
#include "resource/keyed_request.h"
#include "resource/request_pipeline.h"

#include <string>

using namespace rtest;

namespace
{

class PipelineTest : public LoaderTest
{
};

TEST_F(PipelineTest, OnlyTheFirstSlotRunsExclusiveWorkAndNothingOvertakesAMountOrABarrier)
{
    ProbeLog log;
    struct Case
    {
        const char* name;
        std::uint32_t firstFlags;
        std::uint32_t secondFlags;
        int firstMay;
        int secondMay;
    };
    const Case cases[] = {
        {"plain", 0, 0, 1, 1},
        {"exclusive second", 0, kRequestExclusive, 1, 0},
        {"exclusive first", kRequestExclusive, 0, 1, 1},
        {"mount first", kRequestMount, 0, 1, 0},
        {"whole mount first", kRequestMountKeepDevice, 0, 1, 0},
        {"barrier first", kRequestBarrier, 0, 1, 0},
        {"barrier second", 0, kRequestBarrier, 1, 1},
    };
    for (const Case& c : cases)
    {
        auto* first = Request_New<ProbeRequest>("a.bin", &log);
        auto* second = Request_New<ProbeRequest>("b.bin", &log);
        first->SetFlags(c.firstFlags);
        second->SetFlags(c.secondFlags);
        loader_->active[0] = first;
        loader_->active[1] = second;
        EXPECT_EQ(ResourceLoader_MayStep(loader_, first), c.firstMay) << c.name;
        EXPECT_EQ(ResourceLoader_MayStep(loader_, second), c.secondMay) << c.name;
        loader_->active[0] = loader_->active[1] = nullptr;
        first->Destroy(1);
        second->Destroy(1);
    }
}

TEST_F(PipelineTest, AReadStartsOnlyWhenTheEarlierRequestHasReadUnlessItIsMoreUrgent)
{
    ProbeLog log;
    struct Case
    {
        const char* name;
        std::uint32_t firstFlags;
        std::uint32_t firstPriority;
        std::uint32_t secondFlags;
        std::uint32_t secondPriority;
        int may;
    };
    const Case cases[] = {
        {"earlier still reading", 0, 0x8000, 0, 0x8000, 0},
        {"earlier has read", kRequestDataRead, 0x8000, 0, 0x8000, 1},
        {"earlier reads inside an archive", kRequestInArchive, 0x8000, 0, 0x8000, 1},
        {"later is urgent", 0, 0x8000, 0, 0x4000, 1},
        {"both urgent", 0, 0x4000, 0, 0x4000, 0},
        {"later stored in an archive", 0, 0x8000, kRequestInArchive, 0x8000, 1},
    };
    for (const Case& c : cases)
    {
        auto* first = Request_New<ProbeRequest>("a.bin", &log);
        auto* second = Request_New<ProbeRequest>("b.bin", &log);
        first->SetFlags(c.firstFlags);
        first->SetPriority(c.firstPriority);
        second->SetFlags(c.secondFlags);
        second->SetPriority(c.secondPriority);
        loader_->active[0] = first;
        loader_->active[1] = second;
        EXPECT_EQ(ResourceLoader_MayAllocate(loader_, first), 1) << c.name;
        EXPECT_EQ(ResourceLoader_MayAllocate(loader_, second), c.may) << c.name;
        loader_->active[0] = loader_->active[1] = nullptr;
        first->Destroy(1);
        second->Destroy(1);
    }
}

TEST_F(PipelineTest, TwoLargeModelImagesAreNotResidentAtOnce)
{
    struct Case
    {
        std::uint8_t firstState;
        bool firstHasImage;
        std::uint32_t firstSize;
        std::uint32_t secondSize;
        int may;
    };
    const Case cases[] = {
        {21, false, 100, 100, 0},           // the earlier model has not allocated yet
        {23, true, 4u << 20, 4u << 20, 1},  // exactly 8 MiB together
        {23, true, 5u << 20, 4u << 20, 0},  // above 8 MiB
        {29, false, 5u << 20, 4u << 20, 1}, // the earlier image is freed already
    };
    for (const Case& c : cases)
    {
        auto* first = Request_New<ModelRequest>("a.gmd", nullptr, nullptr, 0u);
        auto* second = Request_New<ModelRequest>("b.gmd", nullptr, nullptr, 0u);
        first->state = c.firstState;
        first->size = c.firstSize;
        first->SetFlags(kRequestDataRead);
        std::uint8_t byte = 0;
        first->buffer = c.firstHasImage ? &byte : nullptr;
        first->createFlags |= kCreateCallerBuffer; // the test's byte is not freed
        second->size = c.secondSize;
        loader_->active[0] = first;
        loader_->active[1] = second;
        EXPECT_EQ(ResourceLoader_MayAllocate(loader_, second), c.may) << int{c.firstState} << " " << c.firstSize;
        loader_->active[0] = loader_->active[1] = nullptr;
        first->Destroy(1);
        second->Destroy(1);
    }
}

TEST_F(PipelineTest, SmallMembersAreReadInsideTheStepLargeOnesOnlyWhileTheScreenIsHidden)
{
    FileRequest* mount = MountArchive(
        "pack.par", {{"small.bin", Pattern(1000, 1), false}, {"large.bin", Pattern(600 * 1024, 2), false}});
    struct Case
    {
        const char* path;
        std::int32_t syncLargeReads;
        bool inOneStep;
    };
    for (const Case c :
         {Case{"pack/small.bin", 0, true}, Case{"pack/large.bin", 0, false}, Case{"pack/large.bin", 1, true}})
    {
        ProbeLog log;
        ProbeRequest* r = Probe(c.path, &log);
        ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), 1);
        loader_->syncLargeReads = c.syncLargeReads;
        const std::uint32_t result = ResourceLoader_Step(loader_, r);
        EXPECT_EQ(result == kStepImageComplete, c.inOneStep) << c.path << " " << c.syncLargeReads;
        if (!c.inOneStep)
        {
            EXPECT_EQ(r->state, 3);
        }
        loader_->active[0] = nullptr;
        RequestList_PushFront(&loader_->lists[kLoaderPending], r);
        r->listIndex = kLoaderPending;
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_TRUE(r->Succeeded());
        EXPECT_NE(r->Flags() & kRequestInArchive, 0u);
        ResourceLoader_Release(r);
    }
    ResourceLoader_Release(mount);
}

// A member of an archive held in memory completes in the step that selects it, and ends exactly as the
// same member read through the open, read and close states of a streamed mount: flags, state, size,
// bytes, I/O status, no file left open. Packed and large members go the regular way in both.
TEST_F(PipelineTest, AMemberOfAnArchiveInMemoryEndsAsTheOpenReadAndCloseStatesLeaveIt)
{
    const std::vector<ParWriterFile> files = {{"small.bin", Pattern(1000, 4), false},
                                              {"empty.bin", {}, false},
                                              {"packed.bin", std::vector<std::uint8_t>(3000, 7), true},
                                              {"large.bin", Pattern(600 * 1024, 6), false}};
    const auto mounts = MountStreamedAndInMemory(files);
    FileRequest* const streamed = mounts.first;
    FileRequest* const memory = mounts.second;
    ASSERT_TRUE(memory->Succeeded());
    struct Case
    {
        const char* name;
        bool inOneStep; // from the archive in memory
    };
    for (const Case c :
         {Case{"small.bin", true}, Case{"empty.bin", true}, Case{"packed.bin", false}, Case{"large.bin", false}})
    {
        ProbeLog log;
        ProbeRequest* fromMemory = Probe(("memory/" + std::string(c.name)).c_str(), &log);
        ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), 1);
        const std::uint32_t first = ResourceLoader_Step(loader_, fromMemory);
        EXPECT_EQ(first == kStepImageComplete, c.inOneStep) << c.name;
        // Still in its slot: the updates finish it (parse and filing) from where the step left it.
        ASSERT_TRUE(RunUntilDone(fromMemory)) << c.name;
        ProbeRequest* fromStream = Probe(("streamed/" + std::string(c.name)).c_str(), &log);
        ASSERT_TRUE(RunUntilDone(fromStream)) << c.name;

        EXPECT_TRUE(fromMemory->Succeeded()) << c.name;
        EXPECT_EQ(fromMemory->Flags() & ~kRequestActive, fromStream->Flags() & ~kRequestActive) << c.name;
        EXPECT_EQ(fromMemory->state, fromStream->state) << c.name;
        EXPECT_EQ(fromMemory->size, fromStream->size) << c.name;
        EXPECT_EQ(fromMemory->seen, fromStream->seen) << c.name;
        EXPECT_EQ(fromMemory->fileHandle, -1) << c.name;
        EXPECT_EQ(fromMemory->sourceDevice, fromStream->sourceDevice) << c.name;
        EXPECT_EQ(fromMemory->ioStatus, fromStream->ioStatus) << c.name;
        ResourceLoader_Release(fromMemory);
        ResourceLoader_Release(fromStream);
    }
    ResourceLoader_Release(memory);
    ResourceLoader_Release(streamed);
}

TEST_F(PipelineTest, ACallerBufferReceivesTheFileWhenItFitsAndIsNeverFreed)
{
    WriteFile("x.bin", Pattern(500, 3));
    std::vector<std::uint8_t> room(600, 0);
    for (std::uint32_t capacity : {600u, 400u})
    {
        ProbeLog log;
        auto* r = Request_New<ProbeRequest>("x.bin", &log);
        FileRequest_SetCallerBuffer(r, room.data(), capacity);
        ResourceLoader_EnqueueGlobal(r);
        ASSERT_TRUE(RunUntilDone(r));
        if (capacity >= 500)
        {
            EXPECT_TRUE(r->Succeeded());
            EXPECT_EQ(std::vector<std::uint8_t>(room.begin(), room.begin() + 500), Pattern(500, 3));
        }
        else
        {
            EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed);
        }
        ResourceLoader_Release(r); // must not free the caller's vector
    }
}

// ---- Model pipeline -----------------------------------------------------------------------------------------

struct WorkerDouble
{
    int created = 0;
    int jobs = 0;
    int resets = 0;
    int prepared = 0;
    std::vector<std::int32_t> script; // results of stepJob in turn
    std::string folder;
    std::uint32_t flags = 0;
    void* image = nullptr;
    int renderModel = 0;
};
WorkerDouble g_worker;

void* WorkerCreate(WorkerAllocFn, WorkerFreeFn)
{
    g_worker.created += 1;
    return &g_worker;
}
void WorkerDestroy(void*) {}
HRESULT WorkerSetJob(void*, void* image, std::uint32_t, const char* folder, const char*, std::uint32_t flags,
                     std::int32_t)
{
    g_worker.jobs += 1;
    g_worker.image = image;
    g_worker.folder = folder;
    g_worker.flags = flags;
    return S_OK;
}
std::int32_t WorkerStep(void*)
{
    if (g_worker.script.empty())
        return kModelStepRunning;
    const std::int32_t r = g_worker.script.front();
    g_worker.script.erase(g_worker.script.begin());
    return r;
}
void WorkerReset(void*)
{
    g_worker.resets += 1;
}
void* ModelAddRef(std::int32_t)
{
    return &g_worker.renderModel;
}
void ModelPrepare(void*)
{
    g_worker.prepared += 1;
}

class ModelPipelineTest : public LoaderTest
{
protected:
    void InstallWorker()
    {
        g_worker = WorkerDouble{};
        ModelWorkerOps ops;
        ops.create = &WorkerCreate;
        ops.destroy = &WorkerDestroy;
        ops.setJob = &WorkerSetJob;
        ops.stepJob = &WorkerStep;
        ops.resetJob = &WorkerReset;
        ops.modelAddRefByIndex = &ModelAddRef;
        ops.modelPrepare = &ModelPrepare;
        ResourceLoader_SetModelWorkerOps(&ops);
        loader_->worker = ops.create(&ResourceLoader_WorkerAlloc, &ResourceLoader_WorkerFree);
    }
};

TEST_F(ModelPipelineTest, AModelWaitsForTheWorkerThenIsBuiltFromItsImage)
{
    InstallWorker();
    WriteFile("chara/pl.gmd", Pattern(3000, 1));
    WriteFile("chara/en.gmd", Pattern(2000, 2));
    // Running (the image still needed), running with the image released, then running until told.
    g_worker.script = {kModelStepRunning, kModelStepRunning | kModelStepImageFree};
    ModelRequest* first = ModelRequest_Create("chara/pl.gmd", nullptr, "common/tex/", 0x700);
    ModelRequest* second = ModelRequest_Create("chara/en.gmd", "chara/tex/", nullptr, 0);
    ASSERT_TRUE(RunUntil([&] { return second->state == kStateModelWorker && first->state >= 28; }, 500));
    EXPECT_EQ(loader_->workerUser, first);
    EXPECT_EQ(g_worker.folder, "chara/");
    EXPECT_EQ(g_worker.flags, 0x700u | kModelJobFlagsAdded);
    ASSERT_TRUE(RunUntil([&] { return first->state == 29; }, 50));
    EXPECT_EQ(first->buffer, nullptr);
    g_worker.script = {5};
    ASSERT_TRUE(RunUntilDone(first));
    EXPECT_TRUE(first->Succeeded());
    EXPECT_EQ(first->modelIndex, 5);
    EXPECT_EQ(first->renderModel, &g_worker.renderModel);
    EXPECT_EQ(g_worker.prepared, 1);
    g_worker.script = {7};
    ASSERT_TRUE(RunUntilDone(second));
    EXPECT_EQ(second->modelIndex, 7);
    EXPECT_EQ(g_worker.folder, "chara/tex/");
    EXPECT_EQ(loader_->workerUser, nullptr);
    EXPECT_EQ(second->workerHeld, nullptr);
    NameKey key;
    NameKey_FromString("pl", &key);
    EXPECT_EQ(first->key.sum, key.sum);
    ResourceLoader_Release(first);
    ResourceLoader_Release(second);
}

TEST_F(ModelPipelineTest, AModelImageAtHandIsReadInTheStepThatOpensIt)
{
    // A stored member of an archive in memory is at hand: the step that opens it reads and closes it
    // and hands the image to the worker. A packed one waits for the file-access thread. A member of a
    // streamed archive goes either way (as the operating system caches it) with the same bytes.
    InstallWorker();
    const std::vector<std::uint8_t> image = Pattern(3000, 1);
    const std::vector<ParWriterFile> files = {{"stored.gmd", image, false},
                                              {"packed.gmd", std::vector<std::uint8_t>(3000, 7), true}};
    const auto mounts = MountStreamedAndInMemory(files);
    FileRequest* const streamed = mounts.first;
    FileRequest* const memory = mounts.second;
    ASSERT_TRUE(memory->Succeeded());
    struct Case
    {
        const char* path;
        int inOneStep; // 1 yes, 0 no, -1 either
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"memory/stored.gmd", 1, image}, {"memory/packed.gmd", 0, files[1].data}, {"streamed/stored.gmd", -1, image}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        g_worker.script.clear();
        const int jobs = g_worker.jobs;
        ModelRequest* r = ModelRequest_Create(c.path, nullptr, nullptr, 0);
        ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), 1);
        ResourceLoader_Step(loader_, r);
        if (c.inOneStep >= 0)
        {
            EXPECT_EQ(g_worker.jobs - jobs, c.inOneStep) << "state " << static_cast<int>(r->state);
        }
        ASSERT_TRUE(RunUntil([&] { return g_worker.jobs == jobs + 1; }, 500));
        ASSERT_NE(g_worker.image, nullptr);
        EXPECT_EQ(std::memcmp(g_worker.image, c.bytes.data(), c.bytes.size()), 0);
        EXPECT_NE(r->Flags() & kRequestDataRead, 0u);
        EXPECT_EQ(r->fileHandle, -1) << "closed";
        g_worker.script = {3};
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_TRUE(r->Succeeded());
        ResourceLoader_Release(r);
    }
    ResourceLoader_Release(memory);
    ResourceLoader_Release(streamed);
}

TEST_F(ModelPipelineTest, AWorkerFailureOrNoWorkerFailsTheModel)
{
    WriteFile("m.gmd", Pattern(100, 1));
    for (bool withWorker : {true, false})
    {
        if (withWorker)
        {
            InstallWorker();
            g_worker.script = {-1};
        }
        else
        {
            loader_->worker = nullptr;
        }
        ModelRequest* r = ModelRequest_Create("m.gmd", nullptr, nullptr, 0);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed) << withWorker;
        EXPECT_EQ(r->buffer, nullptr);
        EXPECT_EQ(loader_->workerUser, nullptr);
        ResourceLoader_Release(r);
    }
}

TEST_F(ModelPipelineTest, ModelRequestsAreFoundByKeyOnlyInGroupZero)
{
    InstallWorker();
    ModelRequest* grouped = Request_New<ModelRequest>("a/one.gmd", nullptr, nullptr, 0u);
    grouped->modelGroup = 2;
    ResourceLoader_EnqueueGlobal(grouped);
    ModelRequest* plain = ModelRequest_Create("b/two.gmd", nullptr, nullptr, 0);
    NameKey one;
    NameKey two;
    NameKey_FromString("one", &one);
    NameKey_FromString("two", &two);
    EXPECT_EQ(ResourceLoader_FindModelRequest(&one, loader_), nullptr);
    FileRequest* found = ResourceLoader_FindModelRequest(&two, loader_);
    EXPECT_EQ(found, plain);
    ResourceLoader_Release(found);
    ResourceLoader_Release(grouped);
    ResourceLoader_Release(plain);
}

} // namespace
