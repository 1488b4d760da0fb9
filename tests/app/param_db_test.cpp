// The parameter database service on the demo's db.par through the loader: the boot step registers
// the 46 tables and the phase-38 task, the links run once after the last table has loaded, the
// character id tables come out of them, and a table that cannot load is reported once.
#include "app/boot_data_steps.h"
#include "app/chara_id_tables.h"
#include "app/param_db.h"
#include "app/service_slots.h"
#include "core/task_registry.h"
#include "demo_tables.h"
#include "platform/path_key.h"
#include "render/robot_parts_status.h"
#include "resource/db/character_tables.h"
#include "resource/loader_test_support.h"
#include "support/diag_capture.h"

#include <cctype>
#include <gtest/gtest.h>

namespace param_db_test
{

class ParamDbTest : public rtest::LoaderTest
{
protected:
    void SetUp() override
    {
        rtest::LoaderTest::SetUp();
        ServiceSlots_Forget();
    }
    void TearDown() override
    {
        while (Services_Release(kServiceSlotParamDb) > 0)
        {
        }
        if (mount_ != nullptr)
            ResourceLoader_Release(mount_);
        EXPECT_TRUE(RunUntilIdle());
        ServiceSlots_Forget();
        rtest::LoaderTest::TearDown();
    }

    // Writes db.par with the demo tables but `skip`, and mounts it by its full path.
    void MountDemo(const std::string& skip = "")
    {
        std::vector<ParWriterFile> files;
        for (const DbTableFile& table : DbDemo_Tables())
            if (table.path != skip)
                files.push_back({table.path.substr(3), DbDemo_TableBytes(table, false), false});
        rtest::WriteFile("db.par", rtest::Archive(files));
        char path[260];
        ASSERT_GT(Path_BuildFromCurrentDir(path, "db.par"), 0);
        mount_ = ParArchive_RequestMount(path, kHeapGlobal, 0, nullptr);
        ASSERT_TRUE(RunUntilDone(mount_));
        ASSERT_TRUE(mount_->Succeeded());
    }

    // One frame of what the database needs: a loader pass, then its phase-38 task when it has one.
    void Frame(ParamDb* db)
    {
        ResourceLoader_Update(loader_, 0);
        if (TaskNode* task = db->tasks)
            task->callback(task->data, task->value, 0);
    }

    static bool AllDone(const ParamDb* db)
    {
        for (const FileRequest* table : db->tables)
            if (table == nullptr || !table->IsDone())
                return false;
        return true;
    }

    FileRequest* mount_ = nullptr;
};

TEST_F(ParamDbTest, BootStepRegistersEveryTableAndOnePhase38Task)
{
    MountDemo();
    ASSERT_EQ(BootStep_ParamDb(), 0);
    ParamDb* db = ParamDb_Get();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetLoadState(), 1);
    for (int slot = 0; slot < kParamDbSlotCount; ++slot)
    {
        ASSERT_NE(db->tables[slot], nullptr) << slot;
        // Asked for by the full path under the folder, lower-cased.
        std::string relative = kParamDbSlots[slot].path;
        for (char& c : relative)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(std::string(db->tables[slot]->path).find("/" + relative), std::string::npos) << relative;
    }
    ASSERT_NE(db->tasks, nullptr);
    EXPECT_EQ(db->tasks->phase, static_cast<std::uint32_t>(kPhaseRender));
    EXPECT_EQ(db->tasks->callback, &ParamDb_LinkTables);
    EXPECT_EQ(db->tasks->ownerNext, nullptr);
    // A second call only adds a reference.
    EXPECT_EQ(BootStep_ParamDb(), 1);
    EXPECT_EQ(db->referenceCount, 2);
    EXPECT_EQ(Services_Release(kServiceSlotParamDb), 1);
}

TEST_F(ParamDbTest, LinksOnceAfterTheLastTableAndBuildsTheCharacterIds)
{
    MountDemo();
    ASSERT_EQ(BootStep_ParamDb(), 0);
    ParamDb* db = ParamDb_Get();
    // The task runs every frame; it links only in the first run that finds all 46 loaded.
    int frames = 0;
    while (!AllDone(db) && frames < 2000)
    {
        EXPECT_EQ(db->linkRuns, 0u);
        EXPECT_EQ(db->GetLoadState(), 1);
        Frame(db);
        ++frames;
    }
    ASSERT_TRUE(AllDone(db));
    if (db->linkRuns == 0)
        Frame(db);
    EXPECT_EQ(db->linkRuns, 1u);
    EXPECT_EQ(db->GetLoadState(), 0);
    EXPECT_EQ(db->tasks, nullptr);
    for (int i = 0; i < 3; ++i)
        ParamDb_LinkTables(db, 0, 0);
    EXPECT_EQ(db->linkRuns, 1u);

    // The links and what was built from them.
    const CharacterParam* aren = CharacterParamDb_Find(ParamDb_Table<CharacterParamDb>(db, 0), 1);
    ASSERT_NE(aren, nullptr);
    EXPECT_NE(aren->human, nullptr);
    EXPECT_NE(RobotPartsStatus_Get(0), nullptr);
    EXPECT_EQ(CharaId_ToClassId(1), 0);
    EXPECT_EQ(CharaId_ToClassId(2), 1);
    EXPECT_EQ(CharaId_ToTypeIndex(5), 2);
    EXPECT_EQ(CharaId_ToVariant(3), 0);
    EXPECT_EQ(CharaId_FindByName("pl_aren"), 1);
    // Hound (5, kind 2) is shown as the strider (4, kind 1).
    EXPECT_EQ(CharaDb_RemapId(5), 4);
    EXPECT_EQ(ResourceServices_Get().characterRemapId(5), 4u);
    EXPECT_EQ(ResourceServices_Get().kindSubstitutionTable()[2], 1);
    // The human records by class id: class byte, type byte, class word.
    EXPECT_EQ(CharaDb_GetClass(1), 5);
    EXPECT_EQ(ParamDb_CharaTypeIndex(1), 1);
    EXPECT_EQ(ParamDb_CharaClassWord(0), 1u);
    EXPECT_EQ(ParamDb_CharaClassWord(9), 3u);

    // The last release gives every table back and frees the parts status objects.
    EXPECT_EQ(Services_Release(kServiceSlotParamDb), 0);
    EXPECT_EQ(ParamDb_Get(), nullptr);
    EXPECT_EQ(RobotPartsStatus_Get(0), nullptr);
    EXPECT_TRUE(RunUntilIdle());
}

TEST_F(ParamDbTest, AMissingTableIsReportedOnceAndTheDatabaseStaysWaiting)
{
    MountDemo("db/netgame_level.bin");
    DiagCapture diagnostics;
    ASSERT_EQ(BootStep_ParamDb(), 0);
    ParamDb* db = ParamDb_Get();
    for (int frame = 0; frame < 400 && !AllDone(db); ++frame)
        Frame(db);
    ASSERT_TRUE(AllDone(db));
    for (int frame = 0; frame < 20; ++frame)
        Frame(db);
    EXPECT_EQ(db->GetLoadState(), 1);
    EXPECT_EQ(db->linkRuns, 0u);
    EXPECT_NE(db->tasks, nullptr);
    EXPECT_EQ(ParamDb_FailedCount(db), 1);
    const std::string text = diagnostics.text();
    const std::string line = "ParamDb: table db/netgame_level.bin failed to load";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "reported more than once";
    // The loaded tables are not handed out through the accessor's failed slot.
    EXPECT_EQ(ParamDb_TableAt(db, 45), nullptr);
    EXPECT_NE(ParamDb_TableAt(db, 44), nullptr);
    EXPECT_EQ(ParamDb_TableAt(db, 46), nullptr);
    EXPECT_EQ(ParamDb_TableAt(db, -1), nullptr);
}

} // namespace param_db_test
