// The sequence system: boot readiness, system scripts, chunk lists, sequence start and end, archive
// selection, flow requests and their steps.
#include "app/scene.h"
#include "platform/frame/mode_word.h"
#include "script/flow_step.h"
#include "script/script_value.h"
#include "script/sequence_scene.h"
#include "sequence_test_support.h"

#include <string>

namespace
{

using SequenceManagerTest = stest::SequenceTest;

TEST_F(SequenceManagerTest, ReadinessFollowsTheSystemScriptsAndRunsThemOnce)
{
    ASSERT_EQ(BootStep_SequenceManager(), 0);
    SequenceManager* manager = SequenceManager_Get();
    ASSERT_NE(manager, nullptr);
    // The scripts wait for the script archives' mounts (missing here, so they fail), then load.
    EXPECT_EQ(manager->systemChunkCount, 0);
    EXPECT_EQ(manager->GetLoadState(), 1);
    EXPECT_FALSE(Sequence_RunSystemScripts(manager));
    ASSERT_TRUE(RunUntil([&] { return manager->GetLoadState() != 1; }));
    EXPECT_EQ(manager->systemChunkCount, kSequenceSystemScriptCount);
    EXPECT_EQ(manager->GetLoadState(), 0);
    ASSERT_TRUE(Sequence_RunSystemScripts(manager));
    EXPECT_EQ(GlobalText(manager->context, "loaded_seq_resource"), "true");
    Sequence_FrameJob(manager, 0);
    Sequence_FrameJob(manager, 0);
    EXPECT_EQ(TakeCalls(manager), "loop|loop");
    EXPECT_EQ(BootStep_SequenceManager(), 1); // a second boot request adds a reference
}

TEST_F(SequenceManagerTest, AMissingSystemScriptMakesReadinessFail)
{
    std::filesystem::remove("lua/sys/seq_dao.lua");
    ASSERT_EQ(BootStep_SequenceManager(), 0);
    SequenceManager* manager = SequenceManager_Get();
    ASSERT_TRUE(RunUntil([&] { return manager->GetLoadState() == 2; }));
}

TEST_F(SequenceManagerTest, StartPassesTheNameNumberAndExtrasAndKeepsTheTitleOutOfTheName)
{
    SequenceManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(AddAndLoad(manager, "act01"));
    ASSERT_TRUE(AddAndLoad(manager, "seq_title"));
    TakeCalls(manager);

    struct Case
    {
        std::int32_t number;
        const char* passed;
    };
    for (const Case& c : {Case{0, "1"}, Case{1, "1"}, Case{5, "5"}})
    {
        ScriptValueList extra;
        ScriptValueList_AddText(&extra, "x");
        ASSERT_EQ(Sequence_Start(manager, "act01", c.number, &extra), S_OK);
        EXPECT_EQ(TakeCalls(manager), std::string("end|chunk act01|start act01 ") + c.passed + " x");
    }
    EXPECT_TRUE(manager->started);
    EXPECT_STREQ(manager->currentName, "act01");
    EXPECT_EQ(manager->actIndex, 0);
    ASSERT_EQ(Sequence_Start(manager, "seq_title", 1, nullptr), S_OK);
    EXPECT_STREQ(manager->currentName, "act01");

    Run(manager->context, "start_result = false");
    manager->started = false;
    EXPECT_EQ(Sequence_Start(manager, "act01", 1, nullptr), E_FAIL);
    EXPECT_FALSE(manager->started);
    Run(manager->context, "start_result = 'true'");
    EXPECT_EQ(Sequence_Start(manager, "act01", 1, nullptr), E_FAIL);
    EXPECT_EQ(Sequence_Start(manager, "never_listed", 1, nullptr), E_FAIL);
    EXPECT_EQ(Sequence_ActStart(manager, "never_listed"), E_FAIL);

    Run(manager->context, "start_result = true");
    ASSERT_EQ(Sequence_Start(manager, "act01", 1, nullptr), S_OK);
    TakeCalls(manager);
    EXPECT_EQ(Sequence_Pause(manager), 0);
    EXPECT_FALSE(Sequence_End(manager));
    EXPECT_EQ(TakeCalls(manager), "pause true|end");
    EXPECT_EQ(Sequence_Pause(manager), 1);
    EXPECT_TRUE(Sequence_End(manager));
    EXPECT_TRUE(Sequence_ActIsActive(manager, "busy"));
    EXPECT_FALSE(Sequence_ActIsActive(manager, "calm"));
}

TEST_F(SequenceManagerTest, ArchiveSelectionFollowsTheTable)
{
    SequenceManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    Sequence_SelectArchives(manager, "seq_tgs1");
    EXPECT_EQ(manager->actNumber, 2);
    ASSERT_EQ(manager->actMountCount, 2);
    EXPECT_STREQ(manager->actMounts[0]->path, "lua/scene/act02.par");
    EXPECT_STREQ(manager->actMounts[1]->path, "lua/dao/chapter2.par");
    Sequence_SelectArchives(manager, "act05");
    EXPECT_EQ(manager->actNumber, 5);
    EXPECT_EQ(manager->actMountCount, 3);
    Sequence_SelectArchives(manager, "ACT05"); // exact, case-sensitive
    EXPECT_EQ(manager->actNumber, 0);
    EXPECT_EQ(manager->actMountCount, 0);
}

TEST_F(SequenceManagerTest, ChunkListsKeepSequenceChunksFirstAndRefuseDuplicates)
{
    SequenceManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Sequence_ActionChunkAdd(manager, "act02", nullptr));
    EXPECT_TRUE(Sequence_SequenceChunkAdd(manager, "seq/", "act01", "Act One"));
    EXPECT_TRUE(Sequence_SequenceChunkAdd(manager, "seq/", "ACT01", nullptr)); // listed already
    EXPECT_EQ(manager->chunkCount, 2);
    EXPECT_EQ(manager->sequenceChunkCount, 1);
    EXPECT_STREQ(manager->chunkNames[0], "Act One");
    EXPECT_EQ(Sequence_FindChunk(manager, "act01"), manager->chunks[0]);
    EXPECT_EQ(Sequence_FindChunk(manager, "act02"), manager->chunks[1]);
    EXPECT_STREQ(manager->chunks[1]->path, "lua/seq/act02.lua");
    ASSERT_TRUE(RunUntil([&] { return Sequence_ActionChunksReady(manager) && Sequence_SequenceChunksReady(manager); }));
    EXPECT_EQ(Sequence_LoadChunk(manager, "act02"), 1);
    EXPECT_EQ(Sequence_LoadChunk(manager, "nothing"), 0);
    EXPECT_EQ(TakeCalls(manager), "chunk act02");

    EXPECT_TRUE(Sequence_DaoChunkAdd(manager, "talk", "system/"));
    EXPECT_TRUE(Sequence_DaoChunkAdd(manager, "talk2", "chapter1/"));
    EXPECT_TRUE(Sequence_DaoChunkAdd(manager, "talk3", nullptr));
    EXPECT_STREQ(manager->daoChunks[0]->path, "lua/sys/talk.lua");
    EXPECT_STREQ(manager->daoChunks[1]->path, "lua/dao/chapter1/talk2.lua");
    EXPECT_STREQ(manager->daoChunks[2]->path, "lua/dao/talk3.lua");
    Sequence_DaoChunkRemove(manager, "talk2");
    EXPECT_EQ(manager->daoChunkCount, 2);
    EXPECT_STREQ(manager->daoChunks[1]->path, "lua/dao/talk3.lua");
    Sequence_ActionChunkClear(manager);
    EXPECT_EQ(manager->chunkCount, 1);
    Sequence_SequenceChunkClear(manager);
    EXPECT_EQ(manager->chunkCount, 0);
    EXPECT_EQ(manager->sequenceChunkCount, 0);
}

TEST_F(SequenceManagerTest, FlowRequestsMakeStepsThatStartTheSequence)
{
    SequenceManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(AddAndLoad(manager, "act02"));
    TakeCalls(manager);
    Sequence_RequestFlow(manager, "-seq_start \"act02\" 13 alpha | -render_skip", 1);
    for (int i = 0; i < 5 && !Sequence_IsCurrentCode(manager); ++i)
        Sequence_Update(manager);
    EXPECT_TRUE(Sequence_IsCurrentCode(manager));
    EXPECT_EQ(manager->currentCode, 1);
    EXPECT_EQ(TakeCalls(manager), "chunk act02|act load act02|end|chunk act02|start act02 13 alpha");
    EXPECT_EQ(manager->actIndex, 1);

    // The same code again keeps the step; a new code ends the sequence first.
    FlowStep* step = manager->step;
    Sequence_RequestFlow(manager, "-seq_start \"act02\" 1", 1);
    Sequence_Update(manager);
    EXPECT_EQ(manager->step, step);
    Sequence_RequestFlow(manager, "-mode title", 2);
    Sequence_Update(manager);
    EXPECT_NE(manager->step, step);
    EXPECT_EQ(manager->currentCode, 2);
    EXPECT_FALSE(manager->started);
    EXPECT_EQ(TakeCalls(manager), "end");
}

TEST(FlowCommandTest, SeqStartOptionsAndLongCommands)
{
    struct Case
    {
        const char* command;
        bool present;
        const char* name;
        std::int32_t number;
        std::int32_t words;
    };
    const Case cases[] = {
        {"-seq_start \"act03\" 20", true, "act03", 20, 0},
        {"-seq_start act01", true, "act01", 1, 0},
        {"-mode title | -seq_start \"x y\" 3 a b -other", true, "x y", 3, 2},
        {"-seq_start", false, "", 1, 0},
        {"-mode main_menu", false, "", 1, 0},
        {"-seq_start \"unterminated", true, "unterminated", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        const FlowSeqStart parsed = FlowCommand_ParseSeqStart(c.command);
        EXPECT_EQ(parsed.present, c.present);
        EXPECT_STREQ(parsed.name, c.name);
        EXPECT_EQ(parsed.number, c.number);
        EXPECT_EQ(parsed.wordCount, c.words);
    }
}

TEST_F(SequenceManagerTest, AFlowTextKeepsFiveHundredElevenCharacters)
{
    SequenceManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    const std::string text(600, 'q');
    Sequence_RequestFlow(manager, text.c_str(), 4);
    EXPECT_EQ(std::strlen(manager->modeCommand), 511u);
    EXPECT_EQ(manager->pendingCode, 4);
}

} // namespace

namespace
{

TEST_F(SequenceManagerTest, TheSystemKeysAskForTheSceneListOrTheEnd)
{
    SequenceManager* manager = Boot();
    ASSERT_NE(manager, nullptr);
    ModeWord_Store(0);
    SequenceScene_SystemHandler(1);
    EXPECT_EQ(App_RequestedSceneId(), kSceneSelector);
    EXPECT_TRUE(ModeWord_Test(kModeDisplayOnlyRequest));
    App_RequestScene(kSceneNone, 0);
    manager->currentCode = 3; // network play keeps its flow
    SequenceScene_SystemHandler(1);
    EXPECT_NE(App_RequestedSceneId(), kSceneSelector);
    SequenceScene_SystemHandler(0);
    EXPECT_EQ(App_RequestedSceneId(), kSceneQuit);
    manager->currentCode = kSequenceNoRequest;
    ModeWord_Store(0);
}

} // namespace
