// The party, the guests, the character slots and the start points they are spawned from.
#include "game/entity_checks.h"
#include "game/game_party.h"
#include "game_state_fixture.h"
#include "stage/route_entity.h"
#include "stage/start_point.h"
#include "support/diag_capture.h"

#include <cmath>
#include <cstring>

namespace
{

using gstest::GameStateTest;

class PartyTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        LinkAll();
    }
    void TearDown() override
    {
        GameState_ResetCharacters(state);
        GameStateTest::TearDown();
    }
    StartPoint* Point(std::uint32_t kind, std::uint16_t characterId, std::int32_t group = 0, std::uint8_t deferred = 0)
    {
        auto* point = new StartPoint;
        point->params = {kind, characterId, 0, deferred};
        point->hasParams = true;
        point->group = group;
        point->position = Vec4{static_cast<float>(made.size()), 0, 0, 1};
        EXPECT_TRUE(EntityRegistry_Register(point, registry));
        made.push_back(point);
        GameState_RegisterStartPoint(point, state);
        return point;
    }
    void ZoneReady()
    {
        StageZone* zone = StageManager_AddZone("zone_a");
        zone->resourceState |= kStageZoneReady;
        StageManager_SetCurrentZone(zone);
    }
    void FullSquad()
    {
        for (int entry = 1; entry < kPartyEntryCount; ++entry)
        {
            SlotCharacter(entry, static_cast<std::uint16_t>(entry));
            state->party[entry] = {static_cast<std::uint32_t>(entry), entry};
        }
    }
};

TEST_F(PartyTest, RemovingAMemberMovesTheLaterOnesDown)
{
    FullSquad();
    GameState_RemoveTeamMember(state, 3);
    EXPECT_EQ(state->party[3].characterId, 4u);
    EXPECT_EQ(state->party[4].characterId, 5u);
    EXPECT_EQ(state->party[5].characterId, 0xFFFFu);
    EXPECT_EQ(state->party[5].slot, -1);
    ASSERT_EQ(HudOf(kUiPartyMember).size(), 1u);
    EXPECT_EQ(HudOf(kUiPartyMember)[0].argument, 1);

    GameState_RemoveTeamMember(state, 0);
    EXPECT_EQ(state->party[0].characterId, 106u);
    EXPECT_EQ(state->party[0].slot, -1);
}

TEST_F(PartyTest, TwoEmptyEntriesInARowLeaveTheSecondForTheNextPass)
{
    state->party[1] = {0xFFFF, -1};
    state->party[2] = {0xFFFF, -1};
    state->party[3] = {3, 3};
    GameState_CompactSquad(state);
    EXPECT_EQ(state->party[1].characterId, 0xFFFFu);
    EXPECT_EQ(state->party[2].characterId, 3u);
}

TEST_F(PartyTest, InsertingACharacterHeldByAnotherEntrySwapsThemFirst)
{
    FullSquad();
    Automata* again = SlotCharacter(9, 4); // character 4, held by entry 4
    state->guests[0] = {4, 12};
    state->guests[1] = {5, 13};
    GameState_InsertTeamMember(state, 2, 9);
    EXPECT_EQ(state->party[2].characterId, 4u);
    EXPECT_EQ(state->party[2].slot, 9);
    EXPECT_EQ(state->party[4].characterId, 2u) << "entry 2's old member moved to entry 4";
    EXPECT_EQ(state->party[4].slot, 2);
    EXPECT_EQ(state->guests[0].characterId, 5u) << "the guest of the same class went and the rest moved up";
    const auto posts = HudOf(kUiPartyMember);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].argument, 0);
    std::uint32_t id;
    std::memcpy(&id, posts[0].payload.data(), 4);
    EXPECT_EQ(id, again->id);
}

TEST_F(PartyTest, SpawningNeedsAFreeSlot)
{
    for (int slot = 1; slot < kCharacterSlotCount; ++slot)
        SlotCharacter(slot, 200);
    Point(kStartPointNextMember, 2);
    EXPECT_FALSE(GameState_SpawnCharacter(0, state));
    EXPECT_EQ(state->slotCharacters[0], nullptr);
}

TEST_F(PartyTest, CreatePartyWaitsForTheZoneThenPlacesThePlayerAndTheSquad)
{
    state->party[1] = {2, -1};
    state->party[2] = {3, -1};
    Point(kStartPointPlayer, 0xFFFF);
    Point(kStartPointNextMember, 2);
    Point(kStartPointPartyIndex, 1);    // entry 2's character
    Point(kStartPointNextMember, 5, 1); // another group
    EXPECT_FALSE(GameState_CreateParty(state, 0));
    EXPECT_EQ(state->partyState, 1u);

    ZoneReady();
    ASSERT_TRUE(GameState_CreateParty(state, 0));
    EXPECT_EQ(state->partyState, 2u);
    EXPECT_EQ(GameState_CountSquad(state), 3u);
    EXPECT_EQ(state->party[0].characterId, 106u);
    EXPECT_EQ(state->party[0].slot, 0);
    EXPECT_EQ(GameState_ClassOfEntity(GameState_GetPartyEntity(state, 1)), 2);
    EXPECT_EQ(GameState_ClassOfEntity(GameState_GetPartyEntity(state, 2)), 3);
    EXPECT_EQ(state->slotStartPointIds[0], static_cast<std::int32_t>(state->startPoints[0]->id));
    EXPECT_EQ(GameState_GetLocalPlayerEntity(state)->position.x, state->startPoints[0]->position.x);
}

Vec4 g_teleportedTo{};

TEST_F(PartyTest, WarpPartyMovesThePlayerToItsStartPoint)
{
    GameStateLinks links = GameStateLinks_Get();
    links.teleportBody = [](Entity*, const Vec4& at) { return g_teleportedTo = at, true; };
    GameStateLinks_Set(links);
    ZoneReady();
    Point(kStartPointPlayer, 0xFFFF);
    ASSERT_TRUE(GameState_CreateParty(state, 0));
    StartPoint* there = Point(kStartPointPlayer, 0xFFFF, 2);
    there->position = Vec4{50, 1, -3, 1};
    ASSERT_TRUE(GameState_WarpParty(state, 2));
    Entity* player = GameState_GetLocalPlayerEntity(state);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->position.x, 50.0f);
    EXPECT_EQ(state->slotStartPointIds[0], static_cast<std::int32_t>(there->id));
    EXPECT_EQ(g_teleportedTo.x, 50.0f) << "the physics body follows";
    Vec4 start{};
    EXPECT_TRUE(GameState_FindPlayerStartPosition(state, &start, 2));
    EXPECT_EQ(start.x, 50.0f);
    EXPECT_FALSE(GameState_FindPlayerStartPosition(state, &start, 7));
}

TEST_F(PartyTest, StopNpcByNameFoldsCase)
{
    ZoneReady();
    Point(kStartPointNextMember, 2);
    ASSERT_TRUE(GameState_StartNpc(state, state->startPoints[0]->id));
    Entity* npc = state->slotCharacters[1];
    ASSERT_NE(npc, nullptr);
    ASSERT_TRUE(Entity_SetName(npc, "wanda"));
    state->guests[0] = {0xFFFF, 1};
    GameState_StopNpcByName(state, "WANDA");
    EXPECT_EQ(state->slotCharacters[1], nullptr);
    EXPECT_EQ(state->slotStartPointIds[1], -1);
    EXPECT_EQ(state->guests[0].slot, -1);
}

TEST_F(PartyTest, The257thStartPointIsRefused)
{
    for (int i = 0; i < kStartPointCapacity; ++i)
        Point(kStartPointNextMember, 2);
    DiagCapture diag;
    StartPoint* extra = Point(kStartPointNextMember, 3);
    EXPECT_EQ(state->startPointCount, 256u);
    EXPECT_TRUE(diag.Contains("refused"));
    GameState_UnregisterStartPoint(state, extra); // not listed: nothing moves
    EXPECT_EQ(state->startPointCount, 256u);
    GameState_UnregisterStartPoint(state, state->startPoints[0]);
    EXPECT_EQ(state->startPointCount, 255u);
}

TEST_F(PartyTest, ReleaseCharactersEmptiesTheParty)
{
    FullSquad();
    state->guests[2] = {5, 4};
    GameState_ReleaseCharacters(state);
    EXPECT_EQ(state->party[0].characterId, 106u);
    EXPECT_EQ(state->party[0].slot, -1);
    for (int entry = 1; entry < kPartyEntryCount; ++entry)
        EXPECT_EQ(state->party[entry].characterId, 0xFFFFu);
    EXPECT_EQ(state->guests[2].characterId, 0xFFFFu);
    EXPECT_EQ(GameState_CountSquad(state), 0u);
}

} // namespace

namespace
{

class StartPointOffsetTest : public PartyTest
{
protected:
    RouteEntity* Route(std::vector<Vec4> points)
    {
        auto* route = new RouteEntity;
        route->points = std::move(points);
        EXPECT_TRUE(EntityRegistry_Register(route, registry));
        made.push_back(route);
        return route;
    }
    StartPoint* Authored(const Vec4& at, std::int32_t group = 0)
    {
        StartPoint* point = Point(kStartPointNextMember, 2, group);
        point->hasLayoutRecord = true;
        point->authoredPosition = at;
        point->position = at;
        return point;
    }
};

TEST_F(StartPointOffsetTest, MissingRoutesAndEmptyListsMoveNothing)
{
    RouteEntity* route = Route({{0, 0, 0, 1}, {0, 0, 10, 1}});
    EXPECT_FALSE(GameState_SetStartPointOffset(state, 1, 0, 0, route->id)) << "no start point yet";
    Authored(Vec4{1, 0, 1, 1});
    EXPECT_FALSE(GameState_SetStartPointOffset(state, 1, 0, 0, 0x18FFFFFF)) << "unknown route id";
    EXPECT_FALSE(GameState_SetStartPointOffset(state, 1, 0, 0, state->startPoints[0]->id)) << "not a route";
}

TEST_F(StartPointOffsetTest, EachStartPointMovesOnceUntilTheMarksAreCleared)
{
    RouteEntity* route = Route({{0, 0, 0, 1}, {0, 0, 10, 1}, {0, 0, 20, 1}});
    route->hasDistance = 1;
    route->storedDistance = 5.0f; // q = 0: both vectors are world(0) + world(1), so only a shift
    StartPoint* moved = Authored(Vec4{2, 0, 1, 1});
    StartPoint* other = Authored(Vec4{3, 0, 3, 1}, 1);
    ASSERT_TRUE(GameState_SetStartPointOffset(state, 1, 0, 0, route->id));
    EXPECT_FLOAT_EQ(moved->position.x, 2.0f);
    EXPECT_FLOAT_EQ(moved->position.z, 6.0f);
    EXPECT_EQ(moved->recordDirty, 1u);
    EXPECT_FLOAT_EQ(other->position.z, 3.0f) << "another group";
    EXPECT_EQ(state->startPointPlaced[0], 1u);

    route->storedDistance = 15.0f;
    EXPECT_TRUE(GameState_SetStartPointOffset(state, 1, 0, 0, route->id)) << "true although nothing moves";
    EXPECT_FLOAT_EQ(moved->position.z, 6.0f);

    GameState_ClearStartPointOffsets(state);
    EXPECT_EQ(state->startPointPlacedCount, 256u);
    ASSERT_TRUE(GameState_SetStartPointOffset(state, 1, 0, 0, route->id));
    EXPECT_NE(moved->position.z, 6.0f) << "moved again from its authored place";
}

TEST_F(StartPointOffsetTest, YawStepsAreHalfUnitsOfTheTurn)
{
    const Quat quarter = GameState_StepYaw(Vec4{1, 0, 0, 0});
    EXPECT_NEAR(quarter.y, std::sin(0.25f * 3.14159265f), 1e-4f);
    EXPECT_NEAR(quarter.w, std::cos(0.25f * 3.14159265f), 1e-4f);
    EXPECT_EQ(GameState_StepYaw(Vec4{0, 0, 1, 0}).y, 0.0f);
}

} // namespace
