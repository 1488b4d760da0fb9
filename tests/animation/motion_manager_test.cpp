// The motion manager over the running resource loader and frame phases: the boot requests and the busy
// state, reference-counted requests, ids without files, a release racing a queued parse, the list
// calls, the file tables, failed loads and the compaction of motion images.
#include "animation/motion_file_names.h"
#include "animation/motion_manager.h"
#include "animation/motion_manager_boot.h"
#include "animation/motion_sampling.h"
#include "animation/walking_cycles.h"
#include "core/service_table.h"
#include "core/workers.h"
#include "motion_player_test_support.h"
#include "resource/loader_test_support.h"
#include "support/diag_capture.h"

#include <set>

namespace
{

using motiontest::Bytes;

std::vector<ParWriterFile> DemoArchive(const char* leaveOut = nullptr)
{
    std::vector<ParWriterFile> files;
    for (motionw::DemoFile& f : motionw::DemoMotionFiles())
        if (leaveOut == nullptr || f.path != leaveOut)
            files.push_back(ParWriterFile{f.path, std::move(f.bytes), false});
    return files;
}

class MotionManagerTest : public rtest::LoaderTest
{
protected:
    void SetUp() override
    {
        Workers_OverrideProcessorCount(2);
        ASSERT_EQ(Workers_Start(), S_OK);
        bound_ = Mem_ContextIndex() < 0 && Mem_BindThread() == S_OK;
        LoaderTest::SetUp();
        Phases_Reset();
        ServiceTable_Forget();
    }
    void TearDown() override
    {
        if (ServiceSlots_Get(kServiceSlotMotionManager) != nullptr)
            Services_Release(kServiceSlotMotionManager);
        ServiceTable_Forget();
        MotionManager_Set(nullptr);
        LoaderTest::TearDown();
        if (bound_)
            Mem_UnbindThread();
        Workers_Stop();
        Workers_OverrideProcessorCount(0);
    }

    void WriteArchive(const std::vector<ParWriterFile>& files)
    {
        rtest::WriteFile("motion.par", rtest::Archive(files));
    }
    MotionManager* Boot()
    {
        EXPECT_GE(BootStep_MotionManager(), 0);
        return MotionManager_Get();
    }
    // One loader step and one frame of the phases the manager uses.
    void RunFrame()
    {
        ResourceLoader_Update(loader_, 0);
        Phases_Reset();
        Phases_RunParallel(1);
        Phases_RunDrawPrepare();
        Phases_RunDraw();
        Phases_RunSerial(kPhaseCleanup);
    }
    bool RunUntil(const std::function<bool()>& done, int frames = 3000)
    {
        for (int i = 0; i < frames && !done(); ++i)
            RunFrame();
        return done();
    }
    bool BootToReady(MotionManager* manager)
    {
        return RunUntil([&] { return MotionManager_IsBusy(manager) == 0; });
    }

    bool bound_ = false;
};

TEST_F(MotionManagerTest, BootLoadsTheBanksTheFaceFileAndTheWalkingCyclesThenIsReady)
{
    WriteArchive(DemoArchive());
    MotionManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(MotionManager_RequestCount(manager), 40) << "39 banks and the face file";
    EXPECT_EQ(manager->GetLoadState(), 1);
    EXPECT_EQ(BootStep_MotionManager(), 1) << "a second boot step adds a reference";
    ASSERT_TRUE(BootToReady(manager));
    for (std::int32_t bank = 0; bank < kMotionBankCount; ++bank)
        EXPECT_EQ(MotionManager_IsBankLoaded(bank, manager), 1) << bank;
    EXPECT_EQ(MotionBank_IsLoaded(manager, kFaceBank, kFaceMotionFile), 1);
    EXPECT_EQ(MotionSet_IsMotionLoaded(3000, &manager->motionSet), 1);
    EXPECT_EQ(WalkerCycles_Count(), 3u);
    EXPECT_NE(WalkerCycles_Find(1200), nullptr);
    EXPECT_TRUE(WalkerMotionTables_Built());
    EXPECT_EQ(Services_Release(kServiceSlotMotionManager), 1);
}

TEST_F(MotionManagerTest, RequestsAreCountedAndTheLastReleaseUnloads)
{
    WriteArchive(DemoArchive());
    MotionManager* manager = Boot();
    ASSERT_TRUE(BootToReady(manager));
    EXPECT_TRUE(MotionBank_Acquire(manager, 5, 83));
    EXPECT_TRUE(MotionBank_Acquire(manager, 5, 83));
    ASSERT_TRUE(RunUntil([&] { return MotionBank_IsLoaded(manager, 5, 83) != 0; }));
    EXPECT_EQ(MotionSet_IsMotionLoaded(1200, &manager->motionSet), 1);
    EXPECT_EQ(MotionManager_IsBankReady(manager, 5), 1);
    MotionBank_Release(83, manager, 5);
    EXPECT_EQ(MotionSet_IsMotionLoaded(1200, &manager->motionSet), 1) << "one holder left";
    MotionBank_Release(83, manager, 5);
    EXPECT_EQ(MotionSet_IsMotionLoaded(1200, &manager->motionSet), 0);
    EXPECT_EQ(MotionManager_FindRequest(manager, kMotionRequestFile, 5, 83), nullptr);
    MotionBank_Release(83, manager, 5); // a key without a request: nothing
}

TEST_F(MotionManagerTest, IdsWithoutAFileAreLoadedOnTheNextPoll)
{
    WriteArchive(DemoArchive());
    MotionManager* manager = Boot();
    ASSERT_TRUE(BootToReady(manager));
    for (std::int32_t id = 13; id <= 25; ++id)
        ASSERT_TRUE(MotionBank_Acquire(manager, 0, id));
    MotionManager_PollRequests(manager, 0, 0);
    for (std::int32_t id = 13; id <= 25; ++id)
    {
        EXPECT_EQ(MotionBank_IsLoaded(manager, 0, id), 1) << id;
        const MotionRequest* request = MotionManager_FindRequest(manager, kMotionRequestFile, 0, id);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->fileRequest, nullptr) << "no file was read";
    }
}

TEST_F(MotionManagerTest, AReleaseWhileTheParseIsQueuedFreesTheRequestAfterTheParse)
{
    WriteArchive(DemoArchive());
    MotionManager* manager = Boot();
    ASSERT_TRUE(BootToReady(manager));
    ASSERT_TRUE(MotionBank_Acquire(manager, 5, 83));
    MotionManager_PollRequests(manager, 0, 0);
    MotionRequest* request = MotionManager_FindRequest(manager, kMotionRequestFile, 5, 83);
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->state, kMotionRequestFileRequested);
    ASSERT_TRUE(RunUntilDone(request->fileRequest));
    Phases_Reset();
    MotionManager_PollRequests(manager, 0, 0);
    ASSERT_EQ(request->state, kMotionRequestParseQueued);
    MotionBank_Release(83, manager, 5);
    ASSERT_EQ(MotionManager_FindRequest(manager, kMotionRequestFile, 5, 83), request) << "the job holds it";
    Phases_RunDrawPrepare();
    Phases_RunDraw();
    EXPECT_EQ(MotionManager_FindRequest(manager, kMotionRequestFile, 5, 83), nullptr);
    EXPECT_EQ(MotionSet_IsMotionLoaded(1200, &manager->motionSet), 0) << "parsed, then unloaded with the request";
}

TEST_F(MotionManagerTest, TheListCallsCoverOnlyResidentFiles)
{
    WriteArchive(DemoArchive());
    MotionManager* manager = Boot();
    ASSERT_TRUE(BootToReady(manager));
    MotionFilePair loaded[8];
    ASSERT_EQ(MotionManager_ListLoaded(loaded, 8, manager), 1);
    EXPECT_EQ(loaded[0].bankIndex, kFaceBank);
    EXPECT_EQ(loaded[0].fileId, kFaceMotionFile);
    MotionFilePair list[] = {{kFaceBank, kFaceMotionFile}, {5, 83}, {0, 2}};
    MotionBank* face = MotionSet_Bank(&manager->motionSet, kFaceBank);
    const std::int32_t bankRefs = face->refCount;
    MotionManager_AcquireList(manager, list, 3);
    EXPECT_EQ(list[1].bankIndex, 0xFFFF);
    EXPECT_EQ(list[2].fileId, 0xFFFF);
    EXPECT_EQ(MotionBank_References(manager, kFaceBank, kFaceMotionFile), 2);
    EXPECT_EQ(face->refCount, bankRefs + 1);
    MotionManager_ReleaseList(manager, list, 3);
    EXPECT_EQ(MotionBank_References(manager, kFaceBank, kFaceMotionFile), 1);
    EXPECT_EQ(face->refCount, bankRefs);
}

TEST_F(MotionManagerTest, BadBanksAreRefusedAndAFailedBootFileIsReportedOnceAndKeepsTheBootWaiting)
{
    WriteArchive(DemoArchive("e_stg.mma"));
    DiagCapture diag;
    MotionManager* manager = Boot();
    EXPECT_FALSE(MotionBank_AcquireBank(manager, 39));
    EXPECT_FALSE(MotionBank_Acquire(manager, -3, 10));
    EXPECT_TRUE(diag.Contains("refused"));
    EXPECT_FALSE(BootToReady(manager));
    EXPECT_EQ(MotionManager_IsBusy(manager), 1);
    EXPECT_EQ(MotionManager_IsBankLoaded(38, manager), 0);
    EXPECT_EQ(MotionManager_IsBankLoaded(37, manager), 1);
    const std::string text = diag.text();
    const std::string needle = "e_stg.mma\" failed to load";
    const std::size_t first = text.find(needle);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(needle, first + 1), std::string::npos) << "reported once, not every poll";
}

TEST(MotionFileNames, TheTablesNameEveryFileOnce)
{
    EXPECT_EQ(MotionFile_NameCount(), 929);
    EXPECT_STREQ(MotionFile_Name(1174), "e_run_bs2.mmo");
    EXPECT_STREQ(MotionFile_Name(1), "p_man_all.mmo");
    EXPECT_STREQ(MotionFile_Name(65), "f_man_non.mmo");
    EXPECT_STREQ(MotionFile_Name(243), "x_hnd_all.mmo");
    EXPECT_STREQ(MotionFile_Name(1205), "e_stg_bs2.mmo");
    EXPECT_STREQ(MotionFile_Name(216), "p_gen_all.mmo");
    for (std::int32_t id = 13; id <= 25; ++id)
        EXPECT_EQ(MotionFile_Name(id), nullptr) << id;
    EXPECT_EQ(MotionFile_Name(0), nullptr);
    EXPECT_EQ(MotionFile_Name(1211), nullptr);
    std::set<std::string> names;
    for (std::int32_t id = 1; id <= kMotionFileIdMax; ++id)
    {
        if (const char* name = MotionFile_Name(id))
        {
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
    EXPECT_STREQ(MotionBank_FileName(5), "e_run.mma");
    EXPECT_STREQ(MotionBank_FileName(34), "x_hnd.mma");
    EXPECT_EQ(MotionBank_FileName(39), nullptr);
}

TEST_F(MotionManagerTest, CompactionMovesAtMostItsBudgetAndPosesStayTheSame)
{
    WriteArchive(DemoArchive());
    MotionManager* manager = Boot();
    ASSERT_TRUE(BootToReady(manager));
    MotionSet* set = &manager->motionSet;
    // Motion files of about 200 KiB each, the middle ones released so the others can move.
    std::vector<Bytes> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(
            motionw::WriteMotionFile({motionw::PoseMotion(static_cast<std::uint16_t>(500 + i), 17, 3000, 1)}));
    {
        ScopedHeap global(kHeapGlobal);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(MotionSet_LoadMotionFile(set, 4, 300 + i, files[static_cast<std::size_t>(i)].data(),
                                               static_cast<std::int32_t>(files[static_cast<std::size_t>(i)].size())),
                      0);
        for (int i : {1, 3, 5, 7})
            MotionSet_ReleaseMotionFile(4, set, 300 + i);
    }
    auto sample = [&](std::int32_t id)
    {
        std::vector<LocalPose> pose(17, kLocalPoseIdentity);
        MotionPlayer_SampleMotion(set, 4, pose.data(), static_cast<std::uint32_t>(id), 1234.5f, 0, 1.0f, nullptr);
        return pose;
    };
    std::vector<std::vector<LocalPose>> before;
    for (int i : {0, 2, 4, 6})
        before.push_back(sample(500 + i));
    MotionManager_CompactMotionData(manager, 0, 0);
    EXPECT_GT(manager->lastCompactionBytes, 0u);
    EXPECT_LT(manager->lastCompactionBytes, kMotionCompactionBudget + files[0].size() + 4096);
    int k = 0;
    for (int i : {0, 2, 4, 6})
    {
        const std::vector<LocalPose> after = sample(500 + i);
        for (std::size_t b = 0; b < after.size(); ++b)
        {
            EXPECT_EQ(std::memcmp(&after[b], &before[static_cast<std::size_t>(k)][b], sizeof(LocalPose)), 0)
                << "motion " << 500 + i << " bone " << b;
        }
        ++k;
    }
}

} // namespace
