// The play save block: the writer's fixed part, the reader's checks (sizes, version, CRC), the
// failure report, and the layout records and streams a read puts into the store.
#include "entity/module/status_equip.h"
#include "game/layout_state_store.h"
#include "game/play_records_service.h"
#include "game/play_save_block.h"
#include "game/save_data_thread.h"
#include "game_state_fixture.h"
#include "player/item_services.h"
#include "player/weapon_base.h"
#include "stage/save_stream.h"

#include <bit>
#include <cstring>
#include <deque>

namespace
{

// A chapter table of the test's own: "act02..." sequence 4 opens row 5, 5..9 lie inside it.
std::int32_t FindSection(const char* name, std::int32_t number, std::int32_t* row)
{
    *row = 0;
    if (std::strncmp(name, "act02", 5) != 0 || number < 4)
        return E_FAIL;
    *row = 5;
    return number == 4 ? 0 : 1;
}

std::vector<std::pair<std::int32_t, std::int32_t>> g_saveRequests;
std::int32_t RequestSave(std::int32_t kind, std::int32_t slot)
{
    g_saveRequests.emplace_back(kind, slot);
    return 0;
}

class PlaySaveBlockTest : public gstest::GameStateTest
{
protected:
    void SetUp() override
    {
        gstest::GameStateTest::SetUp();
        LayoutState_ResetAll(state);
        SaveData_Control().statusFlags.store(0);
        SaveData_Control().result.store(0);
        SaveData_Control().currentSlot.store(5);
    }
    // The outgoing block written with no layout group, copied to the incoming buffer.
    std::uint32_t WriteAndCopy()
    {
        const std::uint32_t total = GameState_WritePlayBlock(state, nullptr);
        std::memcpy(state->saveBlockIn, state->saveBlockOut, kPlayBlockMaxSize);
        return total;
    }
    void PutWord(std::uint32_t offset, std::uint32_t value) { std::memcpy(state->saveBlockIn + offset, &value, 4); }
    std::uint32_t InWord(std::uint32_t offset) const
    {
        std::uint32_t value;
        std::memcpy(&value, state->saveBlockIn + offset, 4);
        return value;
    }
};

TEST_F(PlaySaveBlockTest, ABlockWithoutLayoutsIsTheFixedPartAndReadsBack)
{
    state->flagBackup[3] = 0xABCDEF01u;
    std::strcpy(PlayBlock_Flow().sequenceName, "act02_harbour");
    PlayBlock_Flow().sequenceNumber = 11;
    EXPECT_EQ(WriteAndCopy(), kPlayBlockFixedSize);
    EXPECT_EQ(std::memcmp(state->saveBlockIn, "SVPG", 4), 0);
    EXPECT_EQ(GameState_CheckPlayBlock(state->saveBlockIn, kPlayBlockMaxSize), kPlayBlockFixedSize);

    state->flagBackup[3] = 0;
    std::memset(PlayBlock_Flow().sequenceName, 0, 64);
    for (std::int32_t withLayouts : {0, 1})
    {
        ASSERT_EQ(GameState_ReadPlayBlock(state, withLayouts), S_OK);
        EXPECT_EQ(state->flagBackup[3], 0xABCDEF01u);
        EXPECT_STREQ(PlayBlock_Flow().sequenceName, "act02_harbour");
        EXPECT_EQ(state->layoutStateRecords.count, 0u);
        EXPECT_NE(ClassState_Find(state, 0), nullptr);
        EXPECT_EQ(state->singletonStates.count, 5u);
    }
}

TEST_F(PlaySaveBlockTest, SizesVersionsAndEveryCheckedByte)
{
    WriteAndCopy();
    const std::vector<std::uint8_t> good(state->saveBlockIn, state->saveBlockIn + kPlayBlockMaxSize);
    struct Case
    {
        std::uint32_t offset;
        std::uint32_t value;
        bool accepted;
    } cases[] = {{16, 0x40000, true},  {16, 0x40001, false},  {16, kPlayBlockFixedSize - 1, false},
                 {12, 0x10002, false}, {12, 0x10003, true},   {12, 0x10004, true},
                 {4, 77125, false},    {0, 0x47505654, false}};
    for (const Case& c : cases)
    {
        std::memcpy(state->saveBlockIn, good.data(), good.size());
        PutWord(c.offset, c.value);
        PlayBlock_Seal(state->saveBlockIn);
        EXPECT_EQ(GameState_ReadPlayBlock(state, 1) == S_OK, c.accepted) << c.offset << " " << std::hex << c.value;
    }
    for (std::uint32_t offset : {16u, 20u, 132u, 2948u, 77123u})
    {
        std::memcpy(state->saveBlockIn, good.data(), good.size());
        state->saveBlockIn[offset] ^= 0x10;
        EXPECT_EQ(GameState_ReadPlayBlock(state, 1), E_FAIL) << offset;
    }
    EXPECT_EQ(SaveData_Control().result.load(), kSaveResultDamaged);
    EXPECT_EQ(SaveData_Control().statusFlags.load(), 1u << 23) << "slot 5: bit 28 - 5";
    EXPECT_EQ(state->singletonStates.count, 0u) << "a refused block leaves the store empty";
}

TEST_F(PlaySaveBlockTest, LayoutRecordsRefillTheStoreAndNeverReadPastTheTotal)
{
    WriteAndCopy();
    std::uint32_t at = kPlayBlockFixedSize;
    std::memcpy(state->saveBlockIn + at, "Harbour_Obj.iel", 15);
    at += 32;
    const std::uint32_t chunks[][3] = {{7, 8, 0x11111111u}, {3, 4, 0x22222222u}};
    for (const auto& chunk : chunks)
    {
        PutWord(at, chunk[0]);
        PutWord(at + 4, chunk[1]);
        for (std::uint32_t i = 0; i < chunk[1]; i += 4)
            PutWord(at + 8 + i, chunk[2]);
        at += 8 + chunk[1];
    }
    PutWord(at, 0xFFFFFFFFu);
    at += 4 + 32;
    PutWord(16, at);
    PlayBlock_Seal(state->saveBlockIn);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    NameKey key;
    NameKey_FromString("harbour_obj.iel", &key);
    LayoutStateRecord* record = LayoutState_FindRecord(state, key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, 12u);
    const SaveSectionEntry* seven = PlaySave_FindSection(&record->chunks, 7);
    ASSERT_NE(seven, nullptr);
    std::uint32_t word;
    std::memcpy(&word, record->chunks.blockBase + seven->offset, 4);
    EXPECT_EQ(word, 0x11111111u);

    // A chunk that claims more than the block holds stops the records there.
    PutWord(kPlayBlockFixedSize + 32 + 4, 0x7FFFFFF0u);
    PlayBlock_Seal(state->saveBlockIn);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    record = LayoutState_FindRecord(state, key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(PlaySave_FindSection(&record->chunks, 7), nullptr);
}

TEST_F(PlaySaveBlockTest, ThePlayerStateKeepsTheStatusWordsOverWeaponSlotOne)
{
    WriteAndCopy();
    PutWord(2940 + 8, 0x1234);    // weapon slot 1's type id, also the Status word at 2948
    PutWord(2940 + 16, 0x55);     // slot 2
    state->saveBlockIn[2954] = 9; // slot 1's count B, also a Status byte
    const float placement[10] = {1, 2, 3, 0.5f, 380, 0, 750, 0, 0, 8};
    std::memcpy(state->saveBlockIn + 2380, placement, sizeof placement);
    PutWord(2420, 0x0A0B0C0D);
    state->saveBlockIn[2986] = 3;
    const std::uint16_t charge = 0x4321;
    std::memcpy(state->saveBlockIn + 2424, &charge, 2);
    PlayBlock_Seal(state->saveBlockIn);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    const ClassStateRecord* player = ClassState_Find(state, 0);
    ASSERT_NE(player, nullptr);
    // The Status stream: the ten floats from 2380, the five slots' type ids, the u32 at 2420, the bytes
    // at 2954 and 2986, the u16 at 2424.
    std::uint32_t words[kStatusStateWords];
    ASSERT_EQ(player->statusSize, sizeof words);
    std::memcpy(words, player->status, sizeof words);
    EXPECT_EQ(words[10], 0u);
    EXPECT_EQ(words[11], 0x1234u);
    EXPECT_EQ(words[12], 0x55u);
    EXPECT_EQ(words[16], 9u);
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(std::bit_cast<float>(words[i]), placement[i]) << i;
    EXPECT_EQ(words[15], 0x0A0B0C0Du);
    EXPECT_EQ(words[17], 3u);
    EXPECT_EQ(words[18], 0x4321u);
    EXPECT_EQ(player->weapons[0], nullptr);
    ASSERT_NE(player->weapons[1], nullptr);
    EXPECT_EQ(player->weapons[1]->reserve, 9u);
}

// The item inventory's bytes go into the block, and its checkpoint stream read from a block restores a
// fresh inventory to what was saved.
TEST_F(PlaySaveBlockTest, TheItemInventoryTravelsAsBytesAndComesBackThroughItsStream)
{
    ASSERT_GE(BootStep_ItemInventory(), 0);
    ItemInventory* items = ItemInventory_Get();
    ASSERT_NE(items, nullptr);
    items->ownership[0] = 0x81;
    items->ownership[11] = 0x7F;
    items->items[0][0] = 0x1234;
    items->items[6][11] = 0xBEEF;
    WriteAndCopy();
    EXPECT_EQ(state->saveBlockIn[2184], 0x81);
    EXPECT_EQ(state->saveBlockIn[2195], 0x7F);
    std::uint16_t first;
    std::uint16_t last;
    std::memcpy(&first, state->saveBlockIn + 2196, 2);
    std::memcpy(&last, state->saveBlockIn + 2196 + 166, 2);
    EXPECT_EQ(first, 0x1234);
    EXPECT_EQ(last, 0xBEEF);

    std::memset(items->ownership, 0, sizeof items->ownership);
    std::memset(items->items, 0, sizeof items->items);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    SingletonState_Restore(state, kServiceSlotItemOwnership);
    EXPECT_EQ(items->ownership[0], 0x81);
    EXPECT_EQ(items->ownership[11], 0x7F);
    EXPECT_EQ(items->items[0][0], 0x1234);
    EXPECT_EQ(items->items[6][11], 0xBEEF);

    // A stream cut short changes nothing.
    std::uint32_t words[kItemStreamWords] = {};
    SaveStream shortStream = SaveStream_Begin(words, 40, kStateVersionWritten);
    items->LoadState(&shortStream, 0);
    EXPECT_EQ(items->items[6][11], 0xBEEF);
    Services_Release(kServiceSlotItemOwnership);
}

// A checkpoint: the flow takes the name and number, the block and the snapshot of the row it opens
// are written, the play record starts the section's clock, and the save asked for follows the mode.
TEST_F(PlaySaveBlockTest, BackupGameInfoWritesTheCheckpointAndAsksForTheSave)
{
    ASSERT_GE(BootStep_PlayRecords(), 0);
    PlayRecords* record = PlayRecord_Get();
    GameStateLinks links = GameStateLinks_Get();
    links.findSection = &FindSection;
    links.requestSave = &RequestSave;
    GameStateLinks_Set(links);
    g_saveRequests.clear();
    PlayBlock_Flow().flowFlags = 0;
    state->flagBackup[0] = 0x600D;
    record->sectionTime = 50.0f;

    EXPECT_EQ(GameState_BackupGameInfo(state, "act02_harbour", 4, 0), 0);
    EXPECT_STREQ(PlayBlock_Flow().sequenceName, "act02_harbour");
    EXPECT_EQ(PlayBlock_Flow().sequenceNumber, 3u);
    EXPECT_TRUE(GameState_HasChapterSnapshot(state, 5));
    EXPECT_FALSE(GameState_HasChapterSnapshot(state, 4));
    std::uint32_t snapshotFlag;
    std::memcpy(&snapshotFlag, GameState_GetCheckpointState(state) + 5 * kChapterSnapshotSize, 4);
    EXPECT_EQ(snapshotFlag, 0x600Du);
    EXPECT_EQ(GameState_CheckPlayBlock(state->saveBlockOut, kPlayBlockMaxSize), kPlayBlockFixedSize);
    EXPECT_EQ(record->sectionIndex, 5);
    EXPECT_EQ(record->sectionTime, 0.0f) << "the sequence opens its section";
    EXPECT_STREQ(record->sequenceName, "act02_harbour");
    ASSERT_EQ(g_saveRequests.size(), 1u);
    EXPECT_EQ(g_saveRequests[0], std::make_pair(1, 5)) << "a play save of the current slot";

    record->sectionTime = 12.0f;
    PlayBlock_Flow().flowFlags = kFlowChapterSelectPlay;
    EXPECT_EQ(GameState_BackupGameInfo(state, "act02_harbour", 6, 0), 0);
    EXPECT_EQ(record->sectionTime, 12.0f) << "inside its section the clock runs on";
    ASSERT_EQ(g_saveRequests.size(), 2u);
    EXPECT_EQ(g_saveRequests[1].first, 0) << "a chapter from the chapter select saves the system block only";

    EXPECT_EQ(GameState_BackupGameInfo(state, "act09", 1, 7), 5) << "another mode saves nothing";
    EXPECT_EQ(g_saveRequests.size(), 2u);
    EXPECT_EQ(record->sectionIndex, 0) << "a chapter the table lacks";
    PlayBlock_Flow().flowFlags = 0;
    Services_Release(kServiceSlotPlayRecords);
}

// The captured party: the trust of each entry's class row (low 16 bits), 0 for an empty entry or
// an unknown class; the slot summary lists the squad's character ids and their persons' trust; the
// HUD's state words are kept.
TEST_F(PlaySaveBlockTest, TheCheckpointCarriesThePartysTrustAndTheSummaryItsSquad)
{
    LinkAll();
    GameStateLinks links = GameStateLinks_Get();
    // Persons are the character ids plus 10 here, so the summary's lookup by person is told apart
    // from the block's lookup by class.
    links.charaTypeIndex = [](std::uint32_t id) { return static_cast<std::uint8_t>(id + 10); };
    links.hudStateWords = [](std::uint32_t out[10])
    {
        for (std::uint32_t i = 0; i < 10; ++i)
            out[i] = 0xA0 + i;
        return true;
    };
    GameStateLinks_Set(links);
    ASSERT_GE(BootStep_PlayRecords(), 0);
    gstest::g_trust = {{1, 18000}, {3, 0x12345}, {13, 777}};
    for (PartyEntry& entry : state->party)
        entry = {0xFFFF, -1};
    state->party[0] = {1, 0};
    state->party[1] = {3, 1};
    state->party[2] = {250, 2}; // no class
    SlotCharacter(1, 3);
    GameState_WritePlayBlock(state, nullptr);
    GameState_CaptureCheckpoint(state);
    std::uint16_t trust[5];
    std::memcpy(trust, state->saveBlockOut + 3248, sizeof trust);
    EXPECT_EQ(trust[0], 18000);
    EXPECT_EQ(trust[1], 0x2345) << "the low 16 bits";
    EXPECT_EQ(trust[2], 0);
    EXPECT_EQ(trust[3], 0);
    EXPECT_EQ(GameState_CheckPlayBlock(state->saveBlockOut, kPlayBlockMaxSize), kPlayBlockFixedSize);

    const PlayRecords* record = PlayRecord_Get();
    std::uint16_t ids[5];
    std::memcpy(ids, record->summary + 86, sizeof ids);
    EXPECT_EQ(ids[0], 3) << "party entry 1's character";
    EXPECT_EQ(ids[1], 0xFFFF);
    std::uint32_t memberTrust;
    std::memcpy(&memberTrust, record->summary + 100, 4);
    EXPECT_EQ(memberTrust, 777u) << "the trust of the member's person";
    std::uint32_t hud[10];
    std::memcpy(hud, state->saveBlockOut + 92, sizeof hud);
    EXPECT_EQ(hud[0], 0xA0u);
    EXPECT_EQ(hud[9], 0xA9u);
    Services_Release(kServiceSlotPlayRecords);
}

// A character with Status and WeaponEquip modules: the checkpoint files its class state and writes the
// local player's modules into the block; a fresh character of the same class takes the state back as
// its modules start and captures to the same bytes.
class CheckpointModulesTest : public PlaySaveBlockTest
{
protected:
    void SetUp() override
    {
        PlaySaveBlockTest::SetUp();
        LinkAll();
        ASSERT_EQ(Services_RunBootStep(
                      kServiceSlotGameState, [] { return static_cast<ServiceBase*>(new GameState); }, nullptr),
                  0);
        booted = GameState_Get();
        ASSERT_NE(booted, nullptr);
        LayoutState_ResetAll(booted);
        booted->party[0].slot = 0;
        gstest::g_classes[106] = 3;
        gstest::g_classes[107] = 4;
    }
    void TearDown() override
    {
        Services_Release(kServiceSlotGameState);
        PlaySaveBlockTest::TearDown();
    }
    Automata* Character(std::int32_t slot, std::uint16_t characterId, Status** status, WeaponEquip** equip)
    {
        Automata* character = MakeCharacter(characterId);
        WeakRef_Set(&booted->characterSlots[slot], character);
        *status = new Status;
        *equip = new WeaponEquip;
        EXPECT_EQ(Entity_AttachModule(*status, character, 14), S_OK);
        EXPECT_EQ(Entity_AttachModule(*equip, character, 13), S_OK);
        return character;
    }
    std::uint32_t OutWord(std::uint32_t offset) const
    {
        std::uint32_t value;
        std::memcpy(&value, booted->saveBlockOut + offset, 4);
        return value;
    }
    // A registered weapon of a record with the given limits, held in an equipment slot.
    WeaponBase* Weapon(WeaponEquip* equip, int slot, std::uint32_t typeId, std::uint16_t magazineSize,
                       std::uint16_t capacity)
    {
        auto& record = records.emplace_back();
        record.value0 = typeId;
        record.half56 = magazineSize;
        record.half58 = capacity;
        auto* weapon = new WeaponBase(&record);
        EXPECT_TRUE(EntityRegistry_Register(weapon, registry));
        made.push_back(weapon);
        equip->slots[slot] = weapon->id;
        ++equip->count;
        return weapon;
    }
    std::uint16_t OutHalf(std::uint32_t offset) const
    {
        std::uint16_t value;
        std::memcpy(&value, booted->saveBlockOut + offset, 2);
        return value;
    }
    GameState* booted = nullptr;
    std::deque<WeaponParam> records; // stable addresses for the weapons' records
};

TEST_F(CheckpointModulesTest, CaptureWritesThePlayersModulesAndRestoreGivesThemBack)
{
    Status* status = nullptr;
    WeaponEquip* equip = nullptr;
    Character(0, 106, &status, &equip);
    const float floats[6] = {1.5f, -2.0f, 3.25f, 100.0f, 0.5f, 7.0f};
    std::memcpy(status->floats, floats, sizeof floats);
    status->lead[2] = 0x11223344u;
    status->itemIds[1] = 0xA1B2C3D4u;
    status->heldItemId = 0x01020304u;
    status->countA = 0x5A;
    status->countB = 0x6B;
    status->charge = 0xBEEF;
    equip->currentSlot = 2;
    equip->secondByte = 4;
    equip->slots[0] = 0x4001; // an id that names no weapon of the Weapon class
    equip->count = 1;
    // Slot 1's weapon is the one the record names; its magazine is empty, so its count A is 0.
    WeaponBase* slotOne = Weapon(equip, 1, 0xA1B2C3D4u, 12, 120);
    slotOne->magazineCount = 0;
    slotOne->reserveCount = 50;
    // A squad member without a class and one without modules add no class record of their own.
    MakeCharacter(999);
    WeakRef_Set(&booted->characterSlots[1], made.back());
    WeakRef_Set(&booted->characterSlots[2], MakeCharacter(107));

    std::uint8_t* block = booted->saveBlockOut;
    std::memset(block + 2940, 0xAB, 48); // weapon slots and the Status bytes over them
    GameState_CaptureCheckpoint(booted);

    EXPECT_EQ(block[2426], 2);
    EXPECT_EQ(block[2427], 4);
    EXPECT_EQ(OutWord(2940), 0u) << "a slot without a weapon of the Weapon class reads as zeros";
    EXPECT_EQ(OutWord(2944), 0u);
    EXPECT_EQ(OutHalf(2952), 0u) << "slot 1's count A";
    for (std::uint32_t slot = 2; slot < 5; ++slot)
    {
        EXPECT_EQ(OutWord(2940 + 8 * slot), 0u) << slot;
        EXPECT_EQ(OutWord(2944 + 8 * slot), 0u) << slot;
    }
    EXPECT_EQ(OutWord(2948), 0xA1B2C3D4u) << "the Status word lies over slot 1's type id";
    EXPECT_EQ(OutHalf(2954), 0x5A) << "and a Status byte over its count B";
    EXPECT_EQ(block[2986], 0x6B);
    EXPECT_EQ(std::memcmp(block + 2396, floats, sizeof floats), 0);
    EXPECT_EQ(OutWord(2420), 0x01020304u);
    std::uint16_t half;
    std::memcpy(&half, block + 2424, 2);
    EXPECT_EQ(half, 0xBEEF);
    EXPECT_EQ(GameState_CheckPlayBlock(block, kPlayBlockMaxSize), OutWord(16)) << "sealed again";

    const ClassStateRecord* record = ClassState_Find(booted, 3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->statusSize, kStatusStateWords * 4);
    std::uint32_t words[kStatusStateWords];
    std::memcpy(words, record->status, sizeof words);
    EXPECT_EQ(words[2], 0x11223344u) << "the leading words as they are";
    EXPECT_EQ(words[10], 0u) << "slot 0 holds no weapon";
    EXPECT_EQ(words[11], 0xA1B2C3D4u) << "slot 1's weapon's type id";
    EXPECT_EQ(words[15], 0x01020304u);
    EXPECT_EQ(words[18], 0xBEEFu);
    ASSERT_NE(record->equip, nullptr);
    EXPECT_EQ(record->equip[0], 2u);
    EXPECT_EQ(record->equip[1], 4u);
    EXPECT_EQ(ClassState_Find(booted, 255), nullptr);
    const ClassStateRecord* bare = ClassState_Find(booted, 4);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->statusSize, 0u);
    EXPECT_EQ(bare->equip, nullptr);

    // A fresh character of the same class starts its modules: they take the class state back.
    std::vector<std::uint8_t> first(block + 2380, block + 3000);
    Status* freshStatus = nullptr;
    WeaponEquip* freshEquip = nullptr;
    Character(3, 106, &freshStatus, &freshEquip);
    freshStatus->Start();
    freshEquip->Start();
    EXPECT_EQ(std::memcmp(freshStatus->floats, floats, sizeof floats), 0);
    EXPECT_EQ(freshStatus->lead[2], 0x11223344u);
    EXPECT_EQ(freshStatus->itemIds[0], 0u);
    EXPECT_EQ(freshStatus->itemIds[1], 0xA1B2C3D4u);
    EXPECT_EQ(freshStatus->heldItemId, 0x01020304u);
    EXPECT_EQ(freshStatus->countA, 0x5A);
    EXPECT_EQ(freshStatus->countB, 0x6B);
    EXPECT_EQ(freshStatus->charge, 0xBEEF);
    EXPECT_EQ(freshEquip->currentSlot, 2);
    EXPECT_EQ(freshEquip->secondByte, 4);

    booted->party[0].slot = 3;
    ClassState_Clear(booted);
    LayoutState_ResetStore(booted);
    std::memset(block + 2380, 0, 620);
    block[2426] = 0; // written again from the fresh modules
    GameState_CaptureCheckpoint(booted);
    // The placement (2380..2395) is the entity's; everything the modules wrote comes back the same.
    EXPECT_EQ(std::vector<std::uint8_t>(block + 2396, block + 2428),
              std::vector<std::uint8_t>(first.begin() + 16, first.begin() + 48));
    EXPECT_EQ(std::vector<std::uint8_t>(block + 2940, block + 2980),
              std::vector<std::uint8_t>(first.begin() + 560, first.begin() + 600));
    EXPECT_EQ(block[2986], first[606]);
}

TEST_F(CheckpointModulesTest, ModulesOfAClassWithoutARecordKeepTheirState)
{
    Status* status = nullptr;
    WeaponEquip* equip = nullptr;
    Character(0, 107, &status, &equip);
    status->heldItemId = 77;
    equip->currentSlot = 3;
    status->Start();
    equip->Start();
    EXPECT_EQ(status->heldItemId, 77u);
    EXPECT_EQ(equip->currentSlot, 3);

    // A short status record fills only its leading fields.
    std::uint8_t* cursor = ClassState_Begin(
        booted, 4,
        [](SaveStream* stream, void*)
        {
            SaveStream_WriteFloat(stream, 9.0f);
            SaveStream_WriteFloat(stream, 8.0f);
        },
        nullptr, booted->stateCursor);
    ASSERT_NE(cursor, booted->stateCursor);
    status->floats[0] = 5.0f;
    status->Start();
    EXPECT_FLOAT_EQ(std::bit_cast<float>(status->lead[0]), 9.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(status->lead[1]), 8.0f);
    EXPECT_FLOAT_EQ(status->floats[0], 5.0f);
    EXPECT_EQ(status->heldItemId, 77u);
    equip->Start();
    EXPECT_EQ(equip->currentSlot, 3) << "no equipment part: the bytes stay";
}

// The local player's weapon slots in the block: each weapon's type id with its counts A (the magazine
// as the weapon reports it) and B (the rounds it carries), by the weapon's limits and endless flags.
TEST_F(CheckpointModulesTest, ThePlayersWeaponSlotsCarryTypeIdsAndBothCounts)
{
    struct Case
    {
        std::uint16_t magazineSize, capacity; // the record's limits
        std::uint16_t magazine, reserve;      // the weapon's counters
        std::uint32_t flags;
        std::uint16_t countA, countB;
    } cases[] = {
        {12, 120, 7, 40, 0, 7, 40},                     // a magazine and rounds besides
        {12, 120, 0, 40, 0, 0, 40},                     // an empty magazine
        {12, 120, 0, 0, kWeaponEndlessMagazine, 1, 1},  // endless magazine, nothing counted
        {12, 120, 0, 0, kWeaponEndlessTotal, 0, 1},     // endless total: only B reads 1
        {12, 120, 0, 0, 0, 0, 0},                       // out of rounds
        {12, 0, 5, 0xFFFF, 0, 5, 0xFFFF},               // no reserve: B is none
        {0, 100, 0xFFFF, 30, 0, 0xFFFF, 30},            // no magazine, rounds left
        {0, 100, 3, 0, 0, 3, 0},                        // no magazine, no rounds left
        {0, 100, 0, 0, kWeaponEndlessTotal, 0xFFFF, 1}, // no magazine, endless
        {0, 0, 0, 0, 0, 0xFFFF, 0xFFFF},                // neither limit
        {12, 120, 9, 0, kWeaponEndlessMagazine | kWeaponCharging, 9, 1},
    };
    Status* status = nullptr;
    WeaponEquip* equip = nullptr;
    Character(0, 106, &status, &equip);
    const int slots[] = {0, 2, 3, 4}; // slot 1 lies under the Status words
    int next = 0;
    for (const Case& c : cases)
    {
        const int slot = slots[next++ % 4];
        const auto typeId = static_cast<std::uint32_t>(0x500 + next);
        WeaponBase* weapon = Weapon(equip, slot, typeId, c.magazineSize, c.capacity);
        weapon->magazineCount = c.magazine;
        weapon->reserveCount = c.reserve;
        weapon->flags = c.flags;
        GameState_CaptureCheckpoint(booted);
        const std::uint32_t at = 2940 + 8 * static_cast<std::uint32_t>(slot);
        EXPECT_EQ(OutWord(at), typeId) << "case " << next;
        EXPECT_EQ(OutHalf(at + 4), c.countA) << "case " << next;
        EXPECT_EQ(OutHalf(at + 6), c.countB) << "case " << next;
        ClassState_Clear(booted);
        LayoutState_ResetStore(booted);
    }

    // A slot whose id names no weapon, or is empty, reads as zeros; slot 1's weapon lies under the
    // Status words, which win.
    equip->slots[0] = made.front()->id; // the character itself
    equip->slots[2] = kWeaponSlotEmpty;
    status->itemIds[1] = 0xCAFE0001u;
    status->countA = 0x21;
    WeaponBase* under = Weapon(equip, 1, 0x777, 12, 120);
    under->magazineCount = 0x0B0A;
    under->reserveCount = 0x0D0C;
    status->countB = 0x42;
    std::memset(booted->saveBlockOut + 2940, 0xAB, 24);
    booted->saveBlockOut[2987] = 0xAB;
    GameState_CaptureCheckpoint(booted);
    EXPECT_EQ(OutWord(2940), 0u);
    EXPECT_EQ(OutWord(2944), 0u);
    EXPECT_EQ(OutWord(2956), 0u);
    EXPECT_EQ(OutWord(2960), 0u);
    EXPECT_EQ(OutWord(2948), 0xCAFE0001u);
    EXPECT_EQ(OutHalf(2952), 0x0B0A) << "slot 1's count A stays the weapon's";
    EXPECT_EQ(OutHalf(2954), 0x21) << "its count B is the Status byte, zero-extended";
    EXPECT_EQ(OutHalf(2986), 0x42) << "the second Status byte too";
}

// Every character's class state keeps the raw counters of the weapons it carries; a fresh character of
// the class gets them back into its own weapons as its WeaponEquip module starts, slot by slot.
TEST_F(CheckpointModulesTest, ClassStatesCarryTheWeaponCountersBackToTheWeaponsOfTheClass)
{
    Status* status = nullptr;
    WeaponEquip* equip = nullptr;
    Character(1, 107, &status, &equip); // class 4, not the local player
    WeaponBase* pistol = Weapon(equip, 0, 64, 12, 0);
    pistol->magazineCount = 9;
    pistol->reserveCount = 0xFFFF;
    WeaponBase* rifle = Weapon(equip, 3, 57, 30, 240);
    rifle->magazineCount = 0;
    rifle->reserveCount = 181;
    equip->slots[4] = made.front()->id; // no weapon: no part
    GameState_CaptureCheckpoint(booted);

    const ClassStateRecord* record = ClassState_Find(booted, 4);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->weapons[0], nullptr);
    EXPECT_EQ(record->weapons[0]->magazine, 9u);
    EXPECT_EQ(record->weapons[0]->reserve, 0xFFFFu);
    EXPECT_EQ(record->weapons[1], nullptr);
    ASSERT_NE(record->weapons[3], nullptr);
    EXPECT_EQ(record->weapons[3]->magazine, 0u) << "the raw counters, not the block's counts";
    EXPECT_EQ(record->weapons[3]->reserve, 181u);
    EXPECT_EQ(record->weapons[4], nullptr);

    Status* freshStatus = nullptr;
    WeaponEquip* freshEquip = nullptr;
    Character(2, 107, &freshStatus, &freshEquip);
    WeaponBase* freshPistol = Weapon(freshEquip, 0, 64, 12, 0);
    WeaponBase* noPart = Weapon(freshEquip, 1, 438, 1, 3);
    noPart->magazineCount = 1;
    noPart->reserveCount = 2;
    WeaponBase* freshRifle = Weapon(freshEquip, 3, 57, 30, 240);
    freshEquip->Start();
    EXPECT_EQ(freshPistol->magazineCount, 9);
    EXPECT_EQ(freshPistol->reserveCount, 0xFFFF);
    EXPECT_EQ(freshRifle->magazineCount, 0);
    EXPECT_EQ(freshRifle->reserveCount, 181);
    EXPECT_EQ(noPart->magazineCount, 1) << "a slot without a saved part keeps its counters";
    EXPECT_EQ(noPart->reserveCount, 2);

    // A class without a record leaves the weapons alone.
    gstest::g_classes[110] = 7;
    Character(4, 110, &freshStatus, &freshEquip);
    WeaponBase* untouched = Weapon(freshEquip, 0, 64, 12, 0);
    untouched->magazineCount = 3;
    freshEquip->Start();
    EXPECT_EQ(untouched->magazineCount, 3);
}

// A block read back gives the player (class 0) the saved weapons' type ids in its Status record and
// their counts A and B as its weapons start.
TEST_F(CheckpointModulesTest, APlayBlockReadBringsTheSavedCountsToThePlayersWeapons)
{
    Status* status = nullptr;
    WeaponEquip* equip = nullptr;
    Character(0, 106, &status, &equip);
    WeaponBase* rifle = Weapon(equip, 3, 57, 30, 240);
    rifle->magazineCount = 17;
    rifle->reserveCount = 90;
    WeaponBase* launcher = Weapon(equip, 4, 1835, 0, 0);
    launcher->magazineCount = 2;
    ASSERT_EQ(GameState_WritePlayBlock(booted, nullptr), kPlayBlockFixedSize);
    GameState_CaptureCheckpoint(booted);
    std::memcpy(booted->saveBlockIn, booted->saveBlockOut, kPlayBlockMaxSize);
    ASSERT_EQ(GameState_ReadPlayBlock(booted, 1), S_OK);
    const ClassStateRecord* player = ClassState_Find(booted, 0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->weapons[3], nullptr);
    ASSERT_NE(player->weapons[4], nullptr);
    EXPECT_EQ(player->weapons[0], nullptr);

    gstest::g_classes[108] = 0;
    Status* freshStatus = nullptr;
    WeaponEquip* freshEquip = nullptr;
    Character(5, 108, &freshStatus, &freshEquip);
    WeaponBase* freshRifle = Weapon(freshEquip, 3, 57, 30, 240);
    WeaponBase* freshLauncher = Weapon(freshEquip, 4, 1835, 0, 0);
    freshEquip->Start();
    const std::uint32_t typeIds[5] = {0, 0, 0, 57, 1835};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(freshStatus->itemIds[slot], typeIds[slot]) << "the record names the saved weapons, slot " << slot;
    EXPECT_EQ(freshRifle->magazineCount, 17);
    EXPECT_EQ(freshRifle->reserveCount, 90);
    EXPECT_EQ(freshLauncher->magazineCount, 0xFFFF) << "count A of a weapon without either limit";
    EXPECT_EQ(freshLauncher->reserveCount, 0xFFFF);
}

} // namespace
