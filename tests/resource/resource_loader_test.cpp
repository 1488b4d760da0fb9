// The loader's selection, references, budget, parse results and finds.
#include "loader_test_support.h"
#include "platform/path_key.h"
#include "resource/keyed_request.h"
#include "resource/request_pipeline.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

using namespace rtest;

namespace
{

std::vector<ParWriterFile> ThreeMembers()
{
    // 4 KiB members start on their own 2048-byte sectors, so their locators differ.
    return {{"a.bin", Pattern(4096, 1), false}, {"b.bin", Pattern(4096, 2), false}, {"c.bin", Pattern(4096, 3), false}};
}

// Members "a.bin" to "f.bin" of `size` bytes each, every one its own pattern.
std::vector<ParWriterFile> SixMembers(std::uint32_t size)
{
    std::vector<ParWriterFile> files;
    for (char c = 'a'; c <= 'f'; ++c)
        files.push_back({std::string(1, c) + ".bin", Pattern(size, static_cast<std::uint32_t>(c)), false});
    return files;
}

std::string Path(const FileRequest* r)
{
    return r != nullptr ? std::string(r->path) : std::string("(empty)");
}

class LoaderSelectionTest : public LoaderTest
{
};

TEST_F(LoaderSelectionTest, MembersOfOneArchiveAreServedByOffsetWhateverTheEnqueueOrder)
{
    FileRequest* mount = MountArchive("pack.par", ThreeMembers());
    ProbeLog log;
    ProbeRequest* c = Probe("pack/c.bin", &log);
    ProbeRequest* a = Probe("pack/a.bin", &log);
    ProbeRequest* b = Probe("pack/b.bin", &log);
    EXPECT_LT(a->locator, b->locator);
    EXPECT_LT(b->locator, c->locator);
    EXPECT_EQ(a->locator >> 24, static_cast<std::uint32_t>(mount->mountedDevice) & 0xFFu);

    ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), 2);
    EXPECT_EQ(Path(loader_->active[0]), "pack/a.bin");
    EXPECT_EQ(Path(loader_->active[1]), "pack/b.bin");
    ASSERT_TRUE(RunUntil([&] { return c->IsDone(); }));
    EXPECT_EQ(log.parsed, (std::vector<std::string>{"pack/a.bin", "pack/b.bin", "pack/c.bin"}));
    EXPECT_EQ(a->seen, Pattern(4096, 1));
    for (FileRequest* r :
         {static_cast<FileRequest*>(a), static_cast<FileRequest*>(b), static_cast<FileRequest*>(c), mount})
        ResourceLoader_Release(r);
}

TEST_F(LoaderSelectionTest, ARequestUnderAPendingMountSortsRightAfterIt)
{
    WriteFile("pack.par", Archive(ThreeMembers()));
    FileRequest* mount = ParArchive_RequestMount("pack.par", kHeapGlobal, 0, nullptr);
    ProbeLog log;
    ProbeRequest* urgent = Request_New<ProbeRequest>("pack/a.bin", &log);
    urgent->SetPriority(0x100);
    ResourceLoader_EnqueueGlobal(urgent);
    ProbeRequest* loose = Request_New<ProbeRequest>("loose.bin", &log);
    loose->SetPriority(0x7000);
    WriteFile("loose.bin", Pattern(100, 9));
    ResourceLoader_EnqueueGlobal(loose);

    ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), 2);
    EXPECT_EQ(urgent->sortKey, kDefaultRequestPriority + 1);
    EXPECT_EQ(Path(loader_->active[0]), "loose.bin"); // 0x7000 beats the mount's 0x8000
    EXPECT_EQ(Path(loader_->active[1]), "pack.par");
    ASSERT_TRUE(RunUntilDone(urgent));
    EXPECT_TRUE(urgent->Succeeded());
    EXPECT_EQ(urgent->seen, Pattern(4096, 1));
    ResourceLoader_Release(urgent);
    ResourceLoader_Release(loose);
    ResourceLoader_Release(mount);
}

TEST_F(LoaderSelectionTest, AnUrgentRequestTakesTheSlotOfOneThatHasOnlyOpenedItsFile)
{
    WriteFile("one.bin", Pattern(1000, 1));
    WriteFile("two.bin", Pattern(1000, 2));
    WriteFile("urgent.bin", Pattern(1000, 3));
    ProbeLog log;
    ProbeRequest* one;
    ProbeRequest* two;
    {
        TempHeapFiller full;
        one = Probe("one.bin", &log, kHeapTemp);
        two = Probe("two.bin", &log, kHeapTemp);
        // With TEMP full both open their files and then wait for memory: no buffer yet.
        ASSERT_TRUE(RunUntil([&] { return one->state == 2 && two->state == 2; }, 500));
        EXPECT_EQ(one->buffer, nullptr);
        EXPECT_NE(one->fileHandle, -1);
        ProbeRequest* urgent = Request_New<ProbeRequest>("urgent.bin", &log);
        urgent->SetPriority(kUrgentRequestPriority);
        ResourceLoader_EnqueueGlobal(urgent);
        ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), 2);
        EXPECT_EQ(loader_->active[0], urgent);
        EXPECT_EQ(loader_->active[1], one);
        // Both put back keep Active; the one still waiting sits in Pending.
        EXPECT_NE(two->Flags() & kRequestActive, 0u);
        EXPECT_EQ(two->listIndex, kLoaderPending);
        ASSERT_TRUE(RunUntilDone(urgent));
        EXPECT_TRUE(urgent->Succeeded());
        EXPECT_FALSE(one->IsDone());
        ResourceLoader_Release(urgent);
    }
    // Memory came back: the TEMP requests complete (an exhausted TEMP heap is not an error).
    ASSERT_TRUE(RunUntil([&] { return one->IsDone() && two->IsDone(); }));
    EXPECT_TRUE(one->Succeeded());
    EXPECT_EQ(two->seen, Pattern(1000, 2));
    ResourceLoader_Release(one);
    ResourceLoader_Release(two);
}

// Between selections the pending list keeps its order; a priority raised while pending and a request
// released from the middle still count at the next selection.
TEST_F(LoaderSelectionTest, TheNextSelectionSeesPrioritiesRaisedAndRequestsReleasedWhilePending)
{
    FileRequest* mount = MountArchive("pack.par", SixMembers(4096));
    ProbeLog log;
    std::map<char, ProbeRequest*> r;
    for (char c = 'f'; c >= 'a'; --c)
        r[c] = Probe(("pack/" + std::string(1, c) + ".bin").c_str(), &log);
    // Selects two, checks them, lets them finish and go.
    auto selectAndFinish = [&](const char* first, const char* second)
    {
        ASSERT_EQ(ResourceLoader_SelectActive(loader_, 0), second != nullptr ? 2 : 1);
        EXPECT_EQ(Path(loader_->active[0]), first);
        EXPECT_EQ(Path(loader_->active[1]), second != nullptr ? second : "(empty)");
        for (FileRequest*& done : loader_->active)
        {
            if (done == nullptr)
                continue;
            EXPECT_EQ(ResourceLoader_Step(loader_, done), kStepImageComplete);
            done->ClearFlags(kRequestActive);
            ResourceLoader_Release(done);
            done = nullptr;
        }
    };
    selectAndFinish("pack/a.bin", "pack/b.bin");
    r['f']->SetPriority(kUrgentRequestPriority);
    selectAndFinish("pack/f.bin", "pack/c.bin");
    ResourceLoader_Release(r['d']);
    selectAndFinish("pack/e.bin", nullptr);
    EXPECT_EQ(loader_->lists[kLoaderPending].count, 0u);
    ResourceLoader_Release(mount);
}

// A probe whose parse runs a step of the test (a priority change in the middle of an update).
class HookedProbe : public ProbeRequest
{
public:
    using ProbeRequest::ProbeRequest;
    HRESULT Parse(void* image, std::uint32_t size) override
    {
        if (onParse)
            onParse();
        return ProbeRequest::Parse(image, size);
    }
    std::function<void()> onParse;
};

// Within one update every selection after the first keeps the order it made, unless a priority
// changed meanwhile: raised or lowered from a parse, the next selection of the same update follows it.
TEST_F(LoaderSelectionTest, APriorityChangedDuringAnUpdateCountsAtItsNextSelection)
{
    FileRequest* mount = MountArchive("pack.par", SixMembers(256));
    ProbeLog log;
    std::map<char, HookedProbe*> r;
    for (char c = 'a'; c <= 'f'; ++c)
    {
        r[c] = Request_New<HookedProbe>(("pack/" + std::string(1, c) + ".bin").c_str(), &log);
        ResourceLoader_EnqueueGlobal(r[c]);
    }
    r['a']->onParse = [&] { r['f']->SetPriority(kUrgentRequestPriority); };
    r['c']->onParse = [&] { r['d']->SetPriority(kDefaultRequestPriority + 1); };
    ResourceLoader_Update(loader_, 0);
    EXPECT_EQ(log.parsed, (std::vector<std::string>{"pack/a.bin", "pack/b.bin", "pack/f.bin", "pack/c.bin",
                                                    "pack/e.bin", "pack/d.bin"}));
    for (auto& [name, request] : r)
        ResourceLoader_Release(request);
    ResourceLoader_Release(mount);
}

TEST_F(LoaderSelectionTest, AtMostTwoRequestsAreActive)
{
    ProbeLog log;
    std::vector<ProbeRequest*> requests;
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = "f" + std::to_string(i) + ".bin";
        WriteFile(name, Pattern(64, static_cast<std::uint32_t>(i)));
        requests.push_back(Probe(name.c_str(), &log));
    }
    EXPECT_EQ(ResourceLoader_SelectActive(loader_, 0), 2);
    ResourceLoaderStatus status;
    EXPECT_EQ(ResourceLoader_GetStatus(loader_, &status), 5u);
    EXPECT_EQ(status.activeCount, 2u);
    EXPECT_EQ(status.pendingCount, 3u);
    EXPECT_STREQ(status.activePaths[0], "f0.bin");
    EXPECT_EQ(status.workerSlot, -1);
    EXPECT_EQ(ResourceLoader_GetStatus(loader_, nullptr), 5u);
    ASSERT_TRUE(RunUntilIdle());
    for (ProbeRequest* r : requests)
    {
        EXPECT_TRUE(r->Succeeded()) << r->path;
        ResourceLoader_Release(r);
    }
}

class LoaderReleaseTest : public LoaderTest
{
};

TEST_F(LoaderReleaseTest, ANeverSelectedRequestIsDestroyedAtOnce)
{
    ProbeLog log;
    ProbeRequest* r = Probe("never.bin", &log);
    ResourceLoader_AddRef(r);
    ResourceLoader_Release(r);
    EXPECT_EQ(log.destroyed, 0);
    ResourceLoader_Release(r);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(loader_->lists[kLoaderPending].count, 0u);
}

TEST_F(LoaderReleaseTest, ReleasingAnActiveRequestCancelsItWithoutFailingIt)
{
    WriteFile("big.bin", Pattern(1 << 20, 4));
    WatchingOsBackend watching(FileBackend_Os());
    FileBackend_SetOs(&watching);
    watching.Hold();
    ProbeLog log;
    ProbeRequest* r = Probe("big.bin", &log);
    // The read reaches the file thread and is held there: it is in flight.
    ASSERT_TRUE(RunUntil([&] { return r->state == 3; }, 500));
    watching.WaitForRead();
    ResourceLoader_Release(r);
    EXPECT_NE(r->Flags() & kRequestCancelRequested, 0u);
    std::thread release(
        [&]
        {
            Thread_Sleep(5);
            watching.Release();
        });
    ASSERT_TRUE(RunUntil([&] { return log.destroyed == 1; }, 500));
    release.join();
    FileBackend_SetOs(nullptr);
    ASSERT_EQ(log.flagsAtDestroy.size(), 1u);
    EXPECT_EQ(log.flagsAtDestroy[0] & kRequestDoneMask, kRequestCancelled);
    EXPECT_EQ(log.parsed.size(), 0u);
    for (int i = 0; i < 2000 && FileRecord_OpenCount() != 0; ++i)
        Thread_Sleep(1);
    EXPECT_EQ(FileRecord_OpenCount(), 0);
}

TEST_F(LoaderReleaseTest, ReleasingAnUnreferencedRequestChangesNothing)
{
    WriteFile("x.bin", Pattern(10, 1));
    ProbeLog log;
    ProbeRequest* r = Probe("x.bin", &log);
    ASSERT_TRUE(RunUntilDone(r));
    ResourceLoader_AddRef(r);
    ResourceLoader_Release(r);
    EXPECT_EQ(std::atomic_ref(r->refCount).load(), 1);
    ResourceLoader_Release(r);
    EXPECT_EQ(log.destroyed, 1);
}

class LoaderParseTest : public LoaderTest
{
};

TEST_F(LoaderParseTest, APendingParseKeepsItsSlotAndIsCalledAgain)
{
    WriteFile("slow.bin", Pattern(32, 1));
    UseFakeClock();
    ProbeLog log;
    auto* r = Request_New<ProbeRequest>("slow.bin", &log);
    r->results = {kParsePending, kParsePending, kParsePending};
    r->clock = &clock_;
    r->parseCost = 20000; // each parse uses up an update's budget
    ResourceLoader_EnqueueGlobal(r);
    ASSERT_TRUE(RunUntil([&] { return r->parseCalls == 1; }));
    for (int call = 2; call <= 3; ++call)
    {
        EXPECT_EQ(loader_->active[0], r);
        EXPECT_EQ(r->state, kStateComplete);
        EXPECT_FALSE(r->IsDone());
        ResourceLoader_Update(loader_, 0);
        EXPECT_EQ(r->parseCalls, call);
    }
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->parseCalls, 4);
    EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestParsed);
    EXPECT_EQ(loader_->lists[kLoaderFinished].count, 1u);
    ResourceLoader_Release(r);
}

TEST_F(LoaderParseTest, AFailingParseFailsTheRequestAndFreesItsImage)
{
    WriteFile("bad.bin", Pattern(32, 1));
    ProbeLog log;
    auto* r = Request_New<ProbeRequest>("bad.bin", &log);
    r->results = {E_FAIL};
    ResourceLoader_EnqueueGlobal(r);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed);
    EXPECT_EQ(r->buffer, nullptr);
    EXPECT_EQ(r->listIndex, kLoaderFinished);
    ResourceLoader_Release(r);
}

TEST_F(LoaderParseTest, ReleaseWhenLoadedDestroysTheRequestRightAfterItsParse)
{
    WriteFile("once.bin", Pattern(32, 1));
    ProbeLog log;
    Probe("once.bin", &log, kHeapGlobal, kCreateReleaseWhenLoaded);
    ASSERT_TRUE(RunUntil([&] { return log.destroyed == 1; }));
    EXPECT_EQ(log.parsed.size(), 1u);
    EXPECT_EQ(log.flagsAtDestroy[0] & kRequestDoneMask, kRequestParsed);
}

TEST_F(LoaderParseTest, AFailedOpenEndsFailedWithNothingHeld)
{
    ProbeLog log;
    auto* r = Request_New<ProbeRequest>("missing.bin", &log);
    ResourceLoader_EnqueueGlobal(r);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed);
    EXPECT_EQ(r->state, kStateFailed);
    EXPECT_EQ(r->fileHandle, -1);
    EXPECT_EQ(r->buffer, nullptr);
    EXPECT_EQ(r->parseCalls, 0);
    ResourceLoader_Release(r);
}

TEST_F(LoaderParseTest, ShortReadsAndRefusedOpensFailTheRequest)
{
    WriteFile("short.bin", Pattern(5000, 1));
    WatchingOsBackend watching(FileBackend_Os());
    FileBackend_SetOs(&watching);
    struct Case
    {
        bool failOpens;
        bool failReads;
    };
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        watching.failOpens = c.failOpens;
        watching.failReads = c.failReads;
        ProbeLog log;
        ProbeRequest* r = Probe("short.bin", &log);
        ASSERT_TRUE(RunUntilDone(r));
        EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed) << c.failOpens;
        EXPECT_EQ(r->buffer, nullptr);
        ResourceLoader_Release(r);
    }
    FileBackend_SetOs(nullptr);
}

TEST_F(LoaderParseTest, AnOverlongPathIsCutAndFailsCleanly)
{
    const std::string longPath(300, 'a');
    ProbeLog log;
    ProbeRequest* r = Probe(longPath.c_str(), &log);
    EXPECT_EQ(std::strlen(r->path), 260u);
    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_EQ(r->Flags() & kRequestDoneMask, kRequestFailed);
    ResourceLoader_Release(r);

    const std::string exact(260, 'b');
    ProbeRequest* e = Request_New<ProbeRequest>(exact.c_str(), &log);
    EXPECT_EQ(std::string(e->path), exact);
    e->Destroy(1);
}

TEST_F(LoaderParseTest, HeapElevenMeansTheCreatingThreadsCurrentHeap)
{
    ScopedHeap scope(kHeapResource);
    ProbeLog log;
    auto* r = Request_New<ProbeRequest>("x.bin", &log, kHeapCurrentAtCreation);
    EXPECT_EQ(r->heapId, kHeapResource);
    r->Destroy(1);
}

// ---- Budget -----------------------------------------------------------------------------------------------

ResourceBudgetState g_budget;
void BudgetHook(ResourceBudgetState* out)
{
    *out = g_budget;
}

TEST_F(LoaderTest, TheBudgetFollowsTheSceneTheFadeAndThePlayState)
{
    struct Case
    {
        const char* name;
        ResourceBudgetState state;
        std::int32_t budget;
        std::int32_t syncLargeReads;
    };
    auto with = [](auto change)
    {
        ResourceBudgetState s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"boot scene", with([](ResourceBudgetState& s) { s.sceneId = 3; }), 12000, 0},
        {"boot movie", with([](ResourceBudgetState& s) { s.sceneId = 1, s.bootMoviePlaying = true; }), 2000, 0},
        {"fading out", with([](ResourceBudgetState& s) { s.sequenceExists = s.fadeTaskExists = true; }), 29000, 1},
        {"black, fading in",
         with([](ResourceBudgetState& s)
              { s.sequenceExists = s.fadeTaskExists = true, s.fadeLevel = 1.0f, s.fadeDirection = -1.0f; }),
         29000, 1},
        {"fading in",
         with(
             [](ResourceBudgetState& s) {
                 s.sequenceExists = s.fadeTaskExists = true, s.fadeLevel = 0.5f, s.fadeDirection = -1.0f, s.sceneId = 5;
             }),
         4000, 0},
        {"hold word", with([](ResourceBudgetState& s) { s.sequenceExists = true, s.holdWord = 1; }), 29000, 1},
        {"game, not in play", with([](ResourceBudgetState& s) { s.sceneId = 5, s.gameStateExists = true; }), 12000, 0},
        {"game, in play",
         with([](ResourceBudgetState& s) { s.sceneId = 5, s.gameStateExists = true, s.inPlayWord = 1; }), 4000, 0},
        {"no game state", with([](ResourceBudgetState& s) { s.sceneId = 4; }), 4000, 0},
        {"switching", with([](ResourceBudgetState& s) { s.sceneId = -1, s.gameStateExists = true; }), 12000, 0},
    };
    ResourceServiceHooks hooks;
    hooks.budgetState = &BudgetHook;
    ResourceServices_Set(hooks);
    for (const Case& c : cases)
    {
        g_budget = c.state;
        EXPECT_EQ(ResourceLoader_ChooseBudget(loader_), c.budget) << c.name;
        EXPECT_EQ(loader_->syncLargeReads, c.syncLargeReads) << c.name;
    }
}

TEST_F(LoaderTest, AnUpdateOvershootsItsBudgetByAtMostOneStep)
{
    // Members of an archive held in memory complete in one step each; every parse costs 5 ms.
    std::vector<ParWriterFile> files;
    for (int i = 0; i < 12; ++i)
        files.push_back({"m" + std::to_string(i) + ".bin", Pattern(64, static_cast<std::uint32_t>(i)), false});
    WriteFile("mem.par", Archive(files));
    FileRequest* mount = ParArchive_RequestMountDevice("mem.par", kHeapGlobal, 0);
    ASSERT_TRUE(RunUntilDone(mount));
    UseFakeClock(1);
    ProbeLog log;
    std::vector<ProbeRequest*> requests;
    for (int i = 0; i < 12; ++i)
    {
        const std::string path = "mem/m" + std::to_string(i) + ".bin";
        auto* r = Request_New<ProbeRequest>(path.c_str(), &log);
        r->clock = &clock_;
        r->parseCost = 5000;
        ResourceLoader_EnqueueGlobal(r);
        requests.push_back(r);
    }
    int updates = 0;
    while (log.parsed.size() < requests.size() && updates < 20)
    {
        const std::uint64_t start = clock_.now;
        const std::size_t before = log.parsed.size();
        ResourceLoader_Update(loader_, 0);
        const std::uint64_t spent = clock_.now - start;
        EXPECT_LE(spent, 12000u + 5000u + 100u) << "update " << updates;
        if (log.parsed.size() < requests.size())
        {
            EXPECT_GE(spent, 12000u) << "an update with work left stopped early";
        }
        EXPECT_LE(log.parsed.size() - before, 3u);
        ++updates;
    }
    EXPECT_EQ(log.parsed.size(), requests.size());
    for (ProbeRequest* r : requests)
        ResourceLoader_Release(r);
    ResourceLoader_Release(mount);
}

// ---- Finds ------------------------------------------------------------------------------------------------

TEST_F(LoaderTest, KeyedRequestsAreFoundWhilePendingAndThroughTheIndexOnceFinished)
{
    WriteFile("zone/a01.szi", Pattern(40, 1));
    auto* r = Request_New<KeyedRequest>();
    KeyedRequest_Construct(kHeapGlobal, r, 1, "zone/a01.szi");
    ResourceLoader_EnqueueGlobal(r);
    NameKey key;
    NameKey_FromString("A01", &key);

    FileRequest* pendingFind = ResourceLoader_FindByKey(&key, loader_, 1);
    EXPECT_EQ(pendingFind, r);
    EXPECT_EQ(ResourceLoader_FindByKey(&key, loader_, 0), nullptr); // another kind
    ResourceLoader_Release(pendingFind);

    ASSERT_TRUE(RunUntilDone(r));
    EXPECT_TRUE(r->indexed);
    FileRequest* finishedFind = ResourceLoader_FindByKey(&key, loader_, 1);
    EXPECT_EQ(finishedFind, r);
    EXPECT_EQ(std::atomic_ref(r->refCount).load(), 2);
    ResourceLoader_Release(finishedFind);
    ResourceLoader_Release(r);
    EXPECT_EQ(ResourceLoader_FindByKey(&key, loader_, 1), nullptr);
}

TEST_F(LoaderTest, FindsSkipRequestsBeingReleased)
{
    auto* r = Request_New<KeyedRequest>();
    KeyedRequest_Construct(kHeapGlobal, r, 2, "zone/b02.llb");
    ResourceLoader_EnqueueGlobal(r);
    ResourceLoader_SelectActive(loader_, 0);
    ASSERT_EQ(loader_->active[0], r);
    ResourceLoader_Release(r); // active: cancel requested, destroyed by the next update
    NameKey key;
    NameKey_FromString("b02", &key);
    EXPECT_EQ(ResourceLoader_FindByKey(&key, loader_, 2), nullptr);
    ASSERT_TRUE(RunUntil([&] { return loader_->active[0] == nullptr && loader_->active[1] == nullptr; }));
}

TEST_F(LoaderTest, TheDrainRunsActiveRequestsToTheirEndAndLeavesQueuedOnesQueued)
{
    WriteFile("a.bin", Pattern(300000, 1));
    WriteFile("b.bin", Pattern(10, 2));
    WatchingOsBackend watching(FileBackend_Os());
    FileBackend_SetOs(&watching);
    watching.Hold();
    ProbeLog log;
    ProbeRequest* a = Probe("a.bin", &log);
    ASSERT_TRUE(RunUntil([&] { return a->state == 3; }, 500));
    watching.Release();
    int rounds = 0;
    while (!ResourceLoader_DrainRound(loader_) && rounds < 1000)
        ++rounds;
    FileBackend_SetOs(nullptr);
    EXPECT_TRUE(a->Succeeded());
    EXPECT_TRUE(ResourceLoader_IsIdle(loader_));

    ProbeRequest* b = Probe("b.bin", &log);
    EXPECT_TRUE(ResourceLoader_DrainRound(loader_));
    EXPECT_EQ(b->listIndex, kLoaderPending);
    ResourceLoader_Release(a);
    ResourceLoader_Release(b);
}

// A path joined to the current directory reads from where that directory is at the join: the member of
// the archive mounted by its full path while the installation folder is current, the loose file of
// another folder after a change of directory, and the member again after the change back.
TEST_F(LoaderTest, AJoinedPathResolvesInTheDirectoryCurrentAtItsJoin)
{
    const std::vector<std::uint8_t> member = Pattern(700, 1);
    const std::vector<std::uint8_t> loose = Pattern(500, 2);
    char archivePath[260];
    ASSERT_GT(Path_JoinCurrentDir(archivePath, "db.par"), 0);
    FileRequest* mount = MountArchive(archivePath, {{"t.bin", member, false}});
    TempWorkFolder other; // current from here on
    WriteFile("db/t.bin", loose);
    const auto read = [&]
    {
        char path[260];
        EXPECT_GT(Path_JoinCurrentDir(path, "db/t.bin"), 0);
        ProbeRequest* r = Probe(path, nullptr);
        EXPECT_TRUE(RunUntilDone(r));
        const std::vector<std::uint8_t> seen = r->seen;
        ResourceLoader_Release(r);
        return seen;
    };
    EXPECT_EQ(read(), loose);
    std::filesystem::current_path(folder_->Path());
    EXPECT_EQ(read(), member);
    std::filesystem::current_path(other.Path());
    EXPECT_EQ(read(), loose);
    std::filesystem::current_path(folder_->Path());
    ResourceLoader_Release(mount);
    EXPECT_TRUE(RunUntilIdle());
}

} // namespace
