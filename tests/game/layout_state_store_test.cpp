// The layout-state store: a checkpoint's object states captured into the 128 KB store and put back
// when the layout loads again, any number of times; class and singleton states; a full store and
// chunks shorter than their kind.
#include "game/layout_lists.h"
#include "game/layout_state_store.h"
#include "game_state_fixture.h"
#include "resource/resource_loader.h"
#include "stage/entity_layout_request.h"
#include "stage/save_stream.h"
#include "stage/stage_object.h"
#include "support/diag_capture.h"

namespace
{

using gstest::GameStateTest;

class StoreTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        DiagCapture quiet; // no loader: the request fails, which these tests do not look at
        request = EntityLayoutRequest_Create("stage/a01/a01_obj.iel");
        ASSERT_NE(request, nullptr);
        request->version = 0x20010;
        request->entries[0] = {{0x0E000010, 0, false}};                         // kind A, phase 0
        request->entries[1] = {{0x0E000011, 0, false}, {0x0E000012, 0, false}}; // generic, phase 0
        request->entries[3] = {{0x0E000013, 0, false}, {0x0E000014, 0, true}};  // reactors, phase 2
        request->entries[23] = {{0x0E000015, 0, false}};                        // kind F, phase 0
        request->entries[10] = {{0x0E000016, 0, false}};                        // never saved
        MakeObjects();
        LayoutState_ResetAll(state);
    }
    void TearDown() override
    {
        ResourceLoader_Release(request);
        GameStateTest::TearDown();
    }
    void MakeObjects()
    {
        for (int phase = 0; phase < kLayoutObjectPhases; ++phase)
            EntityLayout_CreatePhaseObjects(request, phase);
    }
    StageObjectSave* Object(std::uint32_t id) { return StageObject_SaveFields(EntityRegistry_Find(registry, id)); }
    void Stamp(std::uint32_t seed)
    {
        for (std::uint32_t id = 0x0E000010; id <= 0x0E000016; ++id)
        {
            StageObjectSave* o = Object(id);
            o->stateA = seed + id;
            o->transform1 = Vec4{static_cast<float>(seed), 1, 2, 3};
            o->words.assign(3, seed);
            o->record7[6] = seed;
            o->versioned[9] = seed;
            o->record30[29] = seed;
        }
    }
    void Restore()
    {
        for (int phase = 0; phase < kLayoutObjectPhases; ++phase)
            LayoutState_ApplyPhase(state, request, phase);
    }
    void ExpectStamped(std::uint32_t seed)
    {
        for (std::uint32_t id = 0x0E000010; id <= 0x0E000015; ++id)
        {
            EXPECT_EQ(Object(id)->stateA, seed + id) << std::hex << id;
            EXPECT_EQ(Object(id)->transform1.x, static_cast<float>(seed));
        }
        EXPECT_EQ(Object(0x0E000010)->record7[6], seed) << "kind A keeps its record";
        EXPECT_EQ(Object(0x0E000013)->versioned[9], seed) << "the reactor chunk";
        EXPECT_EQ(Object(0x0E000015)->record30[29], seed) << "kind F keeps its block";
    }

    EntityLayoutRequest* request = nullptr;
};

TEST_F(StoreTest, RestartingTwiceFromOneCheckpointRestoresTheSameStates)
{
    Stamp(100);
    ASSERT_TRUE(LayoutState_CaptureLayout(state, request));
    EXPECT_GT(state->stateCursor, state->stateBuffer);
    for (std::uint32_t later : {200u, 300u})
    {
        Stamp(later);
        Restore();
        ExpectStamped(100);
    }
    EXPECT_EQ(Object(0x0E000016)->stateA, 300u + 0x0E000016) << "entry 10 is neither written nor restored";
}

TEST_F(StoreTest, ALayoutWithoutARecordKeepsItsAuthoredStates)
{
    Stamp(7);
    Restore();
    ExpectStamped(7);
    LayoutState_ResetStore(state);
    EXPECT_EQ(LayoutState_FindRecord(state, request->key), nullptr);
}

TEST_F(StoreTest, ObjectsWithoutAnEntityAreSkipped)
{
    request->entries[1].push_back({0x0E0000FF, 0, false}); // no entity holds this id
    Stamp(1);
    ASSERT_TRUE(LayoutState_CaptureLayout(state, request));
    const LayoutStateRecord* record = LayoutState_FindRecord(state, request->key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(PlaySave_FindSection(&record->chunks, 0x0E0000FF), nullptr);
    EXPECT_NE(PlaySave_FindSection(&record->chunks, 0x0E000011), nullptr);
    EXPECT_EQ(PlaySave_FindSection(&record->chunks, 0x0E000016), nullptr);
}

TEST_F(StoreTest, ACaptureThatWouldPassTheStoreIsRefused)
{
    Stamp(5);
    state->stateCursor = state->stateBuffer + kLayoutStoreSize - 64;
    DiagCapture diag;
    EXPECT_FALSE(LayoutState_CaptureLayout(state, request));
    EXPECT_TRUE(diag.Contains("store's end"));
    EXPECT_EQ(state->stateCursor, state->stateBuffer + kLayoutStoreSize - 64);
    EXPECT_EQ(LayoutState_FindRecord(state, request->key), nullptr);
}

TEST_F(StoreTest, AChunkShorterThanItsKindRestoresWhatItHolds)
{
    Stamp(10);
    ASSERT_TRUE(LayoutState_CaptureLayout(state, request));
    LayoutStateRecord* record = LayoutState_FindRecord(state, request->key);
    auto* chunk = const_cast<SaveSectionEntry*>(PlaySave_FindSection(&record->chunks, 0x0E000015));
    ASSERT_NE(chunk, nullptr);
    chunk->size = 12; // the state words and part of the first transform
    Stamp(20);
    DiagCapture diag;
    Restore();
    EXPECT_EQ(Object(0x0E000015)->stateA, 10u + 0x0E000015);
    EXPECT_EQ(Object(0x0E000015)->record30[29], 20u) << "nothing read past the chunk";
    EXPECT_TRUE(diag.Contains("shorter than its kind"));
    for (std::uint32_t id = 0x0E000010; id <= 0x0E000014; ++id)
        EXPECT_EQ(Object(id)->transform1.x, 10.0f) << "the whole chunks restore whole";
}

TEST_F(StoreTest, ClassStatesRestoreOnlyWhatWasCaptured)
{
    struct Status
    {
        std::uint32_t life;
    } status{80};
    auto write = [](SaveStream* s, void* owner) { SaveStream_WriteWord(s, static_cast<Status*>(owner)->life); };
    auto read = [](SaveStream* s, void* owner) { static_cast<Status*>(owner)->life = SaveStream_ReadWord(s); };
    std::uint8_t* cursor = ClassState_Begin(state, 2, write, &status, state->stateCursor);
    cursor = ClassState_AddEquip(cursor, state, 2, 3, 1);
    cursor = ClassState_AddWeapon(cursor, state, 2, 1, 0x2345, 40);
    state->stateCursor = cursor;
    // A record read from a play save block holds whole words there; only their low 16 bits count.
    ClassState_Find(state, 2)->weapons[1]->magazine = 0x12345;

    status.life = 10;
    EXPECT_TRUE(ClassState_Restore(state, 2, read, &status));
    EXPECT_EQ(status.life, 80u);
    ClassEquipTarget equip{};
    equip.weapons[1].present = true;
    equip.weapons[2].present = true;
    equip.weapons[2].magazine = 9;
    EXPECT_TRUE(ClassState_RestoreEquip(2, state, &equip));
    EXPECT_EQ(equip.currentSlot, 3);
    EXPECT_EQ(equip.second, 1);
    EXPECT_EQ(equip.weapons[1].magazine, 0x2345) << "the low 16 bits";
    EXPECT_EQ(equip.weapons[1].reserve, 40);
    EXPECT_EQ(equip.weapons[2].magazine, 9) << "a slot without a part keeps its counts";

    status.life = 5;
    EXPECT_FALSE(ClassState_Restore(state, 3, read, &status));
    EXPECT_EQ(status.life, 5u) << "a class without a record keeps its Status";
    ClassEquipTarget untouched{};
    untouched.currentSlot = 2;
    EXPECT_FALSE(ClassState_RestoreEquip(3, state, &untouched));
    EXPECT_EQ(untouched.currentSlot, 2);
}

TEST_F(StoreTest, SingletonStatesGoThroughTheirStateStreams)
{
    ASSERT_EQ(Services_RunBootStep(
                  kServiceSlotGameState, [] { return static_cast<ServiceBase*>(new GameState); }, nullptr),
              0);
    GameState* booted = GameState_Get();
    booted->party[1].characterId = 4;
    booted->limit = 60.0f;
    state->stateCursor = SingletonState_Capture(state, kServiceSlotGameState, state->stateCursor);
    EXPECT_EQ(state->stateCursor - state->stateBuffer, kGameStateStreamWords * 4);
    state->stateCursor = SingletonState_Capture(state, 47, state->stateCursor); // no such service
    booted->party[1].characterId = 9;
    booted->limit = -1.0f;
    SingletonState_RestoreAll(state);
    EXPECT_EQ(booted->party[1].characterId, 4u);
    EXPECT_EQ(booted->limit, 60.0f);
    EXPECT_EQ(booted->loaded, 1u);
    EXPECT_EQ(Services_Release(kServiceSlotGameState), 0);
}

TEST_F(StoreTest, TheLayoutUpdatePutsStatesBackAsTheLayoutLoads)
{
    Stamp(42);
    ASSERT_TRUE(LayoutState_CaptureLayout(state, request));
    EntityLayout_DestroyEntities(request); // the stage restarts: the objects go
    GameState_RegisterLayoutHooks(state);
    StageZone* zone = StageManager_AddZone("zone_a");
    zone->resourceState = kStageZoneReady | kStageZoneRealized;
    StageManager_SetCurrentZone(zone);
    {
        DiagCapture quiet;
        EntityLayoutRequest* again = GameState_RequestLayoutForZone(state, "stage/a01/a01_obj.iel");
        ASSERT_NE(again, nullptr);
        for (int entry = 0; entry < kLayoutEntryCount; ++entry)
            again->entries[entry] = request->entries[entry];
        again->version = request->version;
        again->ClearFlags(kRequestDoneMask);
        again->SetFlags(kRequestParsed);
        GameState_LayoutUpdate(state, 0.0f);
        EXPECT_EQ(again->listState, kLayoutRealized);
    }
    ASSERT_NE(Object(0x0E000010), nullptr);
    EXPECT_EQ(Object(0x0E000010)->stateA, 42u + 0x0E000010);
    EXPECT_EQ(Object(0x0E000013)->versioned[9], 42u);
}

TEST_F(StoreTest, UpToTheSplitVersionEntryThreeIsRestoredByItsModelFlags)
{
    request->version = 0x2000D;
    request->entries[3] = {{0x0E000013, 1, false}, {0x0E000014, 0, false}};
    request->entries[18] = {};
    Stamp(70);
    ASSERT_TRUE(LayoutState_CaptureLayout(state, request));
    Stamp(80);
    LayoutState_ApplyPhase(state, request, 1);
    EXPECT_EQ(Object(0x0E000013)->stateA, 70u + 0x0E000013) << "a flagged reactor belongs to phase 1";
    EXPECT_EQ(Object(0x0E000014)->stateA, 80u + 0x0E000014);
    LayoutState_ApplyPhase(state, request, 2);
    EXPECT_EQ(Object(0x0E000014)->stateA, 70u + 0x0E000014) << "the others to phase 2";
}

} // namespace
