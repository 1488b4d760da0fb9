// The demo's db.par through the loader: every table of the database and the weapon table load from
// the mounted archive in either byte order, and the links run over them.
#include "../loader_test_support.h"
#include "core/heap.h"
#include "demo_tables.h"
#include "platform/path_key.h"
#include "render/robot_parts_status.h"
#include "resource/db/attack_coli_tables.h"
#include "resource/db/character_tables.h"
#include "resource/db/human_parts_tables.h"
#include "resource/db/param_db_slots.h"
#include "resource/db/robot_parts_tables.h"
#include "resource/db/shop_tables.h"
#include "resource/db/weapon_tables.h"

#include <cmath>

namespace param_db_load_test
{

class ParamDbLoad : public rtest::LoaderTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ParamDbLoad, AllTablesLoadFromTheArchiveAndLink)
{
    std::vector<std::uint8_t> archive;
    std::string error;
    ASSERT_TRUE(DbDemo_Archive(GetParam(), &archive, &error)) << error;
    rtest::WriteFile("db.par", archive);
    // The tables are asked for by their full path under the installation folder, so the archive is
    // mounted by its full path too (mount point <folder>/db).
    char archivePath[260];
    ASSERT_GT(Path_BuildFromCurrentDir(archivePath, "db.par"), 0);
    FileRequest* mount = ParArchive_RequestMount(archivePath, kHeapGlobal, 0, nullptr);
    ASSERT_TRUE(RunUntilDone(mount));
    ASSERT_TRUE(mount->Succeeded());

    FileRequest* slots[kParamDbSlotCount] = {};
    for (int s = 0; s < kParamDbSlotCount; ++s)
    {
        slots[s] = kParamDbSlots[s].Register();
        ASSERT_NE(slots[s], nullptr) << kParamDbSlots[s].path;
        EXPECT_EQ(slots[s]->heapId, kParamDbSlots[s].imageHeap);
    }
    FileRequest* weapons = WeaponParamDb_Register();
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (FileRequest* r : slots)
                if (!r->IsDone())
                    return false;
            return weapons->IsDone();
        }));
    for (int s = 0; s < kParamDbSlotCount; ++s)
        EXPECT_TRUE(slots[s]->Succeeded()) << kParamDbSlots[s].path;
    ASSERT_TRUE(weapons->Succeeded());

    auto* characters = static_cast<CharacterParamDb*>(slots[0]);
    auto* robots = static_cast<RobotParamDb*>(slots[2]);
    auto* humans = static_cast<HumanParamDb*>(slots[3]);
    auto* humanColi = static_cast<AttackHumanColiDb*>(slots[21]);
    auto* status = static_cast<RobotPartsStatusDb*>(slots[12]);
    // The links, in the database's order.
    HumanParamDb_LinkCharacters(characters, humans);
    RobotParamDb_LinkCharacters(characters, robots);
    AttackHumanColi_LinkHumans(humans, humanColi);
    EXPECT_EQ(RobotPartsStatus_Build(status), 2u);

    const CharacterParam* aren = CharacterParamDb_Find(characters, 1);
    ASSERT_NE(aren, nullptr);
    EXPECT_STREQ(aren->modelName, "pl_aren");
    ASSERT_NE(aren->human, nullptr);
    EXPECT_EQ(aren->human->number, 0);
    const CharacterParam* hound = CharacterParamDb_Find(characters, 5);
    ASSERT_NE(hound->robot, nullptr);
    EXPECT_EQ(hound->robot->kind, 2);
    EXPECT_EQ(CharacterParamDb_Find(characters, 6)->robot, nullptr);
    EXPECT_EQ(humanColi->humanIndexes[0], 1);
    EXPECT_NE(RobotPartsStatus_Get(0), nullptr);

    auto* weaponTable = static_cast<WeaponParamDb*>(weapons);
    const std::int32_t w = WeaponParamDb_FindIndex(weaponTable, 1);
    ASSERT_EQ(w, 0);
    EXPECT_NEAR(weaponTable->effective[0].anglesA[0], std::atan(1.0f), 1e-6);
    EXPECT_FLOAT_EQ(weaponTable->effective[0].fraction60, 0.5f);
    EXPECT_EQ(ShopParamDb_Find(static_cast<ShopParamDb*>(slots[35]), 1002)->price, 800u);
    EXPECT_EQ(NetgameLevel_Threshold(static_cast<NetgameLevelDb*>(slots[45]), 150), 100u);
    EXPECT_EQ(static_cast<RobotFormMasterDb*>(slots[10])->formCount, 3);

    RobotPartsStatus_FreeAll();
    for (FileRequest*& r : slots)
        Request_ReleaseAndClear(&r);
    Request_ReleaseAndClear(&weapons);
    ResourceLoader_Release(mount);
    EXPECT_TRUE(RunUntilIdle());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ParamDbLoad, ::testing::Values(false, true));

} // namespace param_db_load_test
