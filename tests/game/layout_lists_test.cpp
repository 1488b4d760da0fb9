// The entity-layout lists of the game state: loading, waiting for the zone, the three realize steps
// in load order, the zone groups and the unload.
#include "game/game_party.h"
#include "game/layout_lists.h"
#include "game_state_fixture.h"
#include "resource/loader_helpers.h"
#include "stage/entity_layout_request.h"
#include "support/diag_capture.h"

#include <string>

namespace
{

using gstest::GameStateTest;

class LayoutListsTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        GameState_RegisterLayoutHooks(state);
        zone = StageManager_AddZone("zone_a");
        zone->resourceState = kStageZoneReady | kStageZoneRealized;
        StageManager_SetCurrentZone(zone);
    }
    // Without a loader a new request fails at once; these make it look loaded or pending.
    static void Loaded(EntityLayoutRequest* request)
    {
        request->ClearFlags(kRequestDoneMask);
        request->SetFlags(kRequestParsed);
    }
    static void Pending(EntityLayoutRequest* request) { request->ClearFlags(kRequestDoneMask); }
    EntityLayoutRequest* Load(const NameKey& zoneKey, const std::string& path)
    {
        DiagCapture quiet;
        GameState_LoadLayoutIntoZone(state, zoneKey, path.c_str(), 0);
        return GameState_FindLayoutRequest(state, NameKey_FromPathFileName(path.c_str()));
    }
    static NameKey Key(const char* name)
    {
        NameKey key;
        NameKey_FromString(name, &key);
        return key;
    }

    StageZone* zone = nullptr;
};

TEST_F(LayoutListsTest, AFailedLoadIsRealizedAtOnce)
{
    DiagCapture quiet;
    EntityLayoutRequest* request = GameState_RequestLayoutForZone(state, "stage/a01/a01_obj.iel");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->listState, kLayoutLoading);
    EXPECT_TRUE(NameKey_Equal(request->zoneKey, zone->key));
    EXPECT_FALSE(GameState_IsLoadFinished(state));
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(request->listState, kLayoutRealized);
    EXPECT_TRUE(GameState_IsLoadFinished(state));
    EXPECT_TRUE(GameState_IsLayoutRequested(request->key, state));
}

TEST_F(LayoutListsTest, ALaterRequestOfAZoneWaitsForTheEarlierOne)
{
    state->layoutSequence = 5;
    EntityLayoutRequest* first = Load(zone->key, "stage/a01/a01_obj.iel");
    EntityLayoutRequest* second = Load(zone->key, "stage/a01/a01_ms1.iel");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->loadSequence, 5u);
    EXPECT_EQ(second->loadSequence, 6u);
    EXPECT_EQ(GameState_FindLayoutGroup(zone->key, state)->count, 2u);
    Pending(first);
    Loaded(second);
    GameState_LayoutUpdate(state, 0.0f);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(first->listState, kLayoutLoading);
    EXPECT_EQ(second->listState, kLayoutWaitStage) << "step 2 waits while the first is below state 4";
    EXPECT_FALSE(GameState_MayRealizeStep2(second, state));

    Loaded(first);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(first->listState, kLayoutRealized);
    EXPECT_EQ(second->listState, kLayoutRealized);
    EXPECT_TRUE(GameState_IsLayoutRealized(second->key, zone->key, state));
    EXPECT_TRUE(GameState_IsLoadFinished(state));
}

TEST_F(LayoutListsTest, ARequestForAnotherZoneWaitsUntilItsZoneIsCurrent)
{
    StageZone* next = StageManager_AddZone("zone_b");
    next->resourceState = kStageZoneRealized;
    EntityLayoutRequest* request = Load(next->key, "stage/a01/b_obj.iel");
    Loaded(request);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(request->listState, kLayoutLoaded);
    EXPECT_TRUE(GameState_IsLoadFinished(state)) << "another zone's layout does not hold the current zone";
    request->keepZone = 1;
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(request->listState, kLayoutLoaded) << "kept, but its zone is not active";
    next->active = true;
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(request->listState, kLayoutRealized) << "a kept layout of an active zone realizes";

    EntityLayoutRequest* later = Load(next->key, "stage/a01/b_ms1.iel");
    Loaded(later);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(later->listState, kLayoutLoaded);
    StageManager_SetCurrentZone(next);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(later->listState, kLayoutRealized) << "once its zone is current";
}

TEST_F(LayoutListsTest, ASeventhZoneGetsNoGroupButItsLayoutsStillRealize)
{
    for (int i = 0; i < kLayoutGroupCount; ++i)
    {
        const std::string name = "other_" + std::to_string(i);
        Loaded(Load(Key(name.c_str()), "stage/x/" + name + "_obj.iel"));
    }
    EntityLayoutRequest* seventh = Load(zone->key, "stage/a01/a01_obj.iel");
    EXPECT_EQ(GameState_FindLayoutGroup(zone->key, state), nullptr);
    Loaded(seventh);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(seventh->listState, kLayoutRealized);
    EXPECT_TRUE(NameKey_Equal(seventh->zoneKey, zone->key)) << "it took the current zone's key";
}

TEST_F(LayoutListsTest, The129thLayoutOfAGroupJoinsNoneAndStillLoads)
{
    for (int i = 0; i < kLayoutGroupCapacity; ++i)
        Load(zone->key, "stage/a01/part_" + std::to_string(i) + ".iel");
    EXPECT_EQ(GameState_FindLayoutGroup(zone->key, state)->count, 128u);
    DiagCapture diag;
    GameState_LoadLayoutIntoZone(state, zone->key, "stage/a01/one_more.iel", 0);
    EXPECT_TRUE(diag.Contains("joins no group"));
    EXPECT_EQ(GameState_FindLayoutGroup(zone->key, state)->count, 128u);
    EntityLayoutRequest* extra = GameState_FindLayoutRequest(state, Key("one_more"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->listState, kLayoutLoading);
}

TEST_F(LayoutListsTest, UnloadingAndReleasing)
{
    EntityLayoutRequest* request = Load(zone->key, "stage/a01/a01_obj.iel");
    GameState_LayoutUpdate(state, 0.0f);
    const NameKey key = request->key;
    GameState_UnloadLayout(key, state);
    EXPECT_EQ(request->listState, kLayoutUnloadRequested);
    GameState_UnloadLayout(key, state);
    EXPECT_EQ(request->listState, kLayoutUnloadRequested);
    EXPECT_EQ(state->layoutLists[kLayoutUnloadRequested].count, 1u);

    GameState_LayoutUnload(state); // the last reference: destroyed, out of the lists and its group
    for (const LayoutList& list : state->layoutLists)
        EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(GameState_FindLayoutGroup(zone->key, state), nullptr);
    EXPECT_FALSE(GameState_IsLayoutRequested(key, state));
}

TEST_F(LayoutListsTest, AReferencedRequestReturnsToTheUnloadList)
{
    EntityLayoutRequest* request = Load(zone->key, "stage/a01/a01_obj.iel");
    request->refCount += 1; // somebody else still holds it
    GameState_UnloadLayout(request->key, state);
    GameState_LayoutUnload(state);
    EXPECT_EQ(request->listState, kLayoutUnloadRequested);
    GameState_LayoutUnload(state);
    EXPECT_EQ(state->layoutLists[kLayoutUnloadRequested].count, 0u);
}

TEST_F(LayoutListsTest, RealizedObjectsAreMadeAndUnloadInZoneDestroysThem)
{
    EntityLayoutRequest* request = Load(zone->key, "stage/a01/a01_obj.iel");
    request->entries[1].push_back({0x0E000001, 0, false});  // phase 0
    request->entries[18].push_back({0x0E000002, 0, false}); // phase 1
    request->entries[2].push_back({0x0E000003, 0, false});  // phase 2
    Loaded(request);
    GameState_LayoutUpdate(state, 0.0f);
    EXPECT_EQ(request->listState, kLayoutRealized);
    for (std::uint32_t id : {0x0E000001u, 0x0E000002u, 0x0E000003u})
        EXPECT_NE(EntityRegistry_Find(registry, id), nullptr) << std::hex << id;
    GameState_UnloadLayoutInZone(request->key, zone->key, state);
    EXPECT_EQ(EntityRegistry_Find(registry, 0x0E000001u), nullptr);
    EXPECT_EQ(request->listState, kLayoutUnloadRequested);
}

TEST_F(LayoutListsTest, ResetSendsEveryLayoutToUnload)
{
    Load(zone->key, "stage/a01/a01_obj.iel");
    Load(zone->key, "stage/a01/a01_ms1.iel");
    state->layoutSequence = 9;
    GameState_ResetLayoutsAndCharacters(state);
    EXPECT_EQ(state->layoutLists[kLayoutUnloadRequested].count, 2u);
    EXPECT_EQ(state->layoutSequence, 0u);
}

} // namespace
