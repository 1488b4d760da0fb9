// The small services of the game state: the time count and the progress watcher, the player limit
// modes and the kill record, the flood and the puddle list.
#include "entity/messenger.h"
#include "game/flood.h"
#include "game/game_flags.h"
#include "game/player_limits.h"
#include "game/time_count.h"
#include "game_state_fixture.h"
#include "stage/action_range.h"
#include "support/diag_capture.h"

#include <cmath>

namespace
{

using gstest::FlagId;
using gstest::GameStateTest;

TEST_F(GameStateTest, TimeCountDisplay)
{
    struct Case
    {
        float remaining;
        std::uint8_t minutes, seconds, hundredths;
    };
    for (const Case& c : {Case{125.5f, 2, 5, 50}, Case{0.0f, 0, 0, 0}, Case{-3.0f, 0, 0, 0}, Case{59.99f, 0, 59, 99}})
    {
        const TimeCountDisplay d = TimeCount_Display(c.remaining);
        EXPECT_EQ(d.minutes, c.minutes) << c.remaining;
        EXPECT_EQ(d.seconds, c.seconds) << c.remaining;
        EXPECT_EQ(d.hundredths, c.hundredths) << c.remaining;
    }
}

TEST_F(GameStateTest, TimeCountTicksEachSecondAndTwiceASecondInWarningColour)
{
    LinkAll();
    TimeCount_Begin(state, 10.0f, 7);
    ASSERT_NE(state->timeTask, nullptr);
    EXPECT_EQ(state->lastSecond, 10u);
    // No tick without the flags.
    TimeCount_Step(state, 1.0f);
    EXPECT_TRUE(gstest::g_sounds.empty());
    GameFlags_Set(state, FlagId(11, 70));
    TimeCount_Step(state, 1.0f);
    ASSERT_EQ(gstest::g_sounds.size(), 1u);
    EXPECT_EQ(gstest::g_sounds[0], (std::vector<std::uint32_t>{0, 0x0010000A, 0, 0, 0}));
    TimeCount_Step(state, 0.5f); // 7.5 left: a new second
    EXPECT_EQ(gstest::g_sounds.size(), 2u);
    TimeCount_Step(state, 0.25f); // 7.25 left: the same second
    EXPECT_EQ(gstest::g_sounds.size(), 2u);

    TimeCount_SetWarningColour(state, 1);
    state->lastSecond = 0; // as if the lower half of this second had ticked
    gstest::g_sounds.clear();
    const float steps[] = {0.3f, 0.3f, 0.3f, 0.3f}; // 6.95, 6.65, 6.35, 6.05 left
    for (float dt : steps)
        TimeCount_Step(state, dt);
    EXPECT_EQ(gstest::g_sounds.size(), 2u) << "a tick at 6.95 (50 and above) and at 6.35 (below 50)";
    TimeCount_Step(state, 10.0f);
    const auto shown = HudOf(kUiTimeCount);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().argument, 2);
    EXPECT_EQ(shown.back().payload, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(gstest::g_sounds.size(), 2u) << "no tick once the time is up";

    TimeCount_End(state);
    EXPECT_EQ(state->timeTask, nullptr);
    EXPECT_EQ(state->limit, -1.0f);
}

TEST_F(GameStateTest, ARestoredTimeCountSurvivesOneBegin)
{
    state->limit = 300.0f;
    state->elapsed = 120.0f;
    state->loaded = 1;
    TimeCount_Begin(state, 45.0f, 0);
    EXPECT_FLOAT_EQ(TimeCount_GetDisplayTime(state), 180.0f);
    EXPECT_EQ(TimeCount_GetAndResetLoadFlag(state), 1u);
    EXPECT_EQ(state->loaded, 0u);
    TimeCount_End(state);
    TimeCount_Begin(state, 45.0f, 0);
    EXPECT_FLOAT_EQ(TimeCount_GetDisplayTime(state), 45.0f);
    TimeCount_End(state);
}

TEST_F(GameStateTest, ProgressWatcherAnnouncesItsMilestonesOnce)
{
    LinkAll();
    GameFlags_Set(state, FlagId(22, 2));
    ProgressWatch_Start(state);
    ASSERT_NE(state->milestoneTask, nullptr);
    EXPECT_EQ(state->milestones >> 26, 0b001000u);
    GameFlags_Set(state, FlagId(22, 5));
    EXPECT_FALSE(ProgressWatch_Step(state));
    auto posts = HudOf(kUiMilestone);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].payload, (std::vector<std::uint8_t>{10, 0, 0, 0}));
    EXPECT_FALSE(ProgressWatch_Step(state));
    GameFlags_Set(state, FlagId(22, 4));
    GameFlags_Set(state, FlagId(22, 6));
    EXPECT_TRUE(ProgressWatch_Step(state));
    EXPECT_EQ(state->milestoneTask, nullptr);
    posts = HudOf(kUiMilestone);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].payload, (std::vector<std::uint8_t>{5, 0, 0, 0}));
}

TEST_F(GameStateTest, PlayerLimitModes)
{
    Automata* player = SlotCharacter(0, 106);
    auto* messenger = new Messenger;
    ASSERT_EQ(Entity_AttachModule(messenger, player, 19), S_OK);
    PlayerLimits_Set(20, player, 1.0f);
    PlayerLimits_Set(-1, player, 1.0f);
    for (std::uint32_t word : messenger->bits)
        EXPECT_EQ(word, 0u) << "modes outside 0..19 change nothing";

    PlayerLimits_Set(13, player, 0.5f);
    for (int bit : {25, 26, 27, 223, 89, 242, 243})
        EXPECT_TRUE(Messenger_TestBit(messenger, bit)) << bit;
    EXPECT_EQ(Messenger_GetInt(messenger, 33), 4);
    PlayerLimits_Set(0, player, 0.5f);
    EXPECT_FLOAT_EQ(Messenger_GetFloat(messenger, 27), 0.5f);

    ASSERT_EQ(Services_RunBootStep(
                  kServiceSlotGameState, [] { return static_cast<ServiceBase*>(new GameState); }, nullptr),
              0);
    GameState* booted = GameState_Get();
    WeakRef_Set(&booted->characterSlots[0], player);
    PlayerLimits_Clear();
    for (int bit : {20, 21, 84, 25, 26, 23, 24, 27, 22, 223, 103, 89, 242, 243, 258, 28})
        EXPECT_FALSE(Messenger_TestBit(messenger, bit)) << bit;
    EXPECT_EQ(Messenger_GetInt(messenger, 33), -1);
    EXPECT_EQ(Services_Release(kServiceSlotGameState), 0);
}

std::int32_t g_kills[2];
void CountKill(std::int32_t kind)
{
    ++g_kills[kind];
}
bool TopBit(Entity* entity)
{
    return entity->id == 0x0100FF01u;
}

TEST_F(GameStateTest, KillRecord)
{
    LinkAll();
    GameStateLinks links = GameStateLinks_Get();
    links.addPendingKill = &CountKill;
    links.legacyAiTopBit = &TopBit;
    GameStateLinks_Set(links);
    g_kills[0] = g_kills[1] = 0;
    Automata* victim = MakeCharacter(0, kAutomataRobot);
    Automata* shooter = MakeCharacter(106, kAutomataPlayer);
    shooter->typeIndex = 41;
    GameState_RecordKill(state, static_cast<std::int32_t>(victim->id), static_cast<std::int32_t>(shooter->id));
    EXPECT_EQ(state->lastKill[0], static_cast<std::int32_t>(victim->id));
    EXPECT_EQ(g_kills[0], 1);
    EXPECT_EQ(g_kills[1], 0);

    gstest::g_network = true;
    GameState_RecordKill(state, 5, static_cast<std::int32_t>(shooter->id));
    EXPECT_EQ(state->lastKill[0], 5);
    EXPECT_EQ(state->lastKill[1], static_cast<std::int32_t>(shooter->id));
    GameState_RecordKill(state, static_cast<std::int32_t>(victim->id), static_cast<std::int32_t>(shooter->id));
    EXPECT_EQ(g_kills[0], 1) << "network play only records the kill";
}

TEST_F(GameStateTest, FloodLevelTransitions)
{
    Flood_Begin(state);
    EXPECT_EQ(state->floodActive, 1u);
    EXPECT_EQ(state->floodLevel, -0.5f);
    Flood_SetLevel(state, 10.0f, 0.0f);
    EXPECT_EQ(state->floodLevel, 10.0f);
    EXPECT_EQ(state->floodRate, 0.0f);

    Flood_SetRate(state, 2.0f);
    Flood_SetLevel(state, 4.0f, 2.0f);
    float previous = state->floodLevel;
    int frames = 0;
    for (; frames < 70 && state->floodBlendTime > 0.0f; ++frames)
    {
        if (frames == 58)
        {
            EXPECT_NEAR(state->floodRate, 0.0f, 0.5f) << "arriving flat";
        }
        Flood_Update(state, 1.0f / 30.0f);
        EXPECT_LE(state->floodLevel, previous + 1e-4f) << "falling toward the target";
        previous = state->floodLevel;
    }
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    EXPECT_EQ(state->floodLevel, 4.0f) << "exactly on the target when the time runs out";
    EXPECT_EQ(state->floodRate, 0.0f);

    Flood_SetLevel(state, 100.0f, 0.0f);
    EXPECT_EQ(state->floodLevel, 22.5f) << "the target is clamped";
    Flood_SetRate(state, -50.0f);
    for (int frame = 0; frame < 10; ++frame)
        Flood_Update(state, 0.5f);
    EXPECT_EQ(state->floodLevel, -1.0f) << "outside a transition the level stays in range";
    Flood_End(state);
    EXPECT_EQ(state->floodActive, 0u);
}

float g_level = -1;
std::uint32_t g_rising = 0;
std::vector<Entity*> g_characters;
std::vector<float> g_drowns;
std::vector<Entity*> g_hidden;

TEST_F(GameStateTest, FloodAttackByRatio)
{
    LinkAll();
    GameStateLinks links = GameStateLinks_Get();
    links.waterCreate = [] { return true; };
    links.waterRelease = [] {};
    links.waterSetLevel = [](float level, std::uint32_t rising) { g_level = level, g_rising = rising; };
    links.listCharacters = [](Entity** out, std::int32_t capacity)
    {
        std::int32_t n = 0;
        for (Entity* e : g_characters)
        {
            if (n < capacity)
                out[n++] = e;
        }
        return n;
    };
    links.drownHit = [](Entity*, float damage) { g_drowns.push_back(damage); };
    links.lifeMaximum = [](const Entity*) { return 99.0f; };
    links.stopAndHide = [](Entity* e) { g_hidden.push_back(e); };
    GameStateLinks_Set(links);
    g_drowns.clear();
    g_hidden.clear();

    Flood_Begin(state);
    EXPECT_TRUE(state->floodWater);
    Flood_SetRate(state, 1.0f);
    EXPECT_EQ(Flood_Update(state, 0.5f), 1u);
    EXPECT_EQ(g_rising, 1u);
    EXPECT_NEAR(g_level, 1.0f / 23.5f, 1e-6f); // level 0.0 in [-1.0, 22.5]
    Flood_SetLevel(state, 1.0f, 0.0f);

    Automata* player = MakeCharacter(106, kAutomataPlayer);
    Automata* member = MakeCharacter(2, kAutomataSquadMember);
    Automata* robot = MakeCharacter(200, kAutomataRobot);
    player->position = Vec4{0, 0.05f, 0, 1}; // ratio 0.95
    member->position = Vec4{0, 0.45f, 0, 1}; // ratio 0.55
    robot->position = Vec4{0, 1.5f, 0, 1};   // above the water
    g_characters = {player, member, robot};
    EXPECT_FLOAT_EQ(Flood_SubmergedRatio(state, robot, nullptr), 0.0f);
    Flood_Attack(state);
    EXPECT_TRUE(GameFlags_Test(state, kFloodPlayerFlag));
    EXPECT_TRUE(GameFlags_Test(state, kFloodSquadFlag));
    EXPECT_EQ(g_drowns, (std::vector<float>{100.0f}));
    EXPECT_TRUE(g_hidden.empty());

    player->position.y = 0.15f; // ratio 0.85: wet, not drowned
    g_drowns.clear();
    Flood_Attack(state);
    EXPECT_TRUE(g_drowns.empty());
    g_characters.clear();
    Flood_End(state);
    EXPECT_FALSE(state->floodWater);
}

TEST_F(GameStateTest, PuddleHitsKeepOneEntryPerRobotAndRefuseThe129th)
{
    Puddle_AddHit(state, 7);
    Puddle_AddHit(state, 7);
    EXPECT_EQ(state->puddleHitCount, 1u);
    EXPECT_EQ(Puddle_WasHit(state, 7), 1);
    for (std::uint32_t id = 100; state->puddleHitCount < kPuddleHitCapacity; ++id)
        Puddle_AddHit(state, id);
    DiagCapture diag;
    Puddle_AddHit(state, 9999);
    EXPECT_EQ(state->puddleHitCount, 128u);
    EXPECT_EQ(Puddle_WasHit(state, 9999), 0);
    EXPECT_TRUE(diag.Contains("not recorded"));
    Puddle_ClearHits(state);
    EXPECT_EQ(Puddle_WasHit(state, 7), 0);
}

} // namespace

namespace
{

TEST_F(GameStateTest, TheActionRangeAtAPointIsTriedAtThreeHeights)
{
    auto* low = new ActionRange;
    low->position = Vec4{0, 0, 0, 1};
    low->halfExtents = Vec4{1, 0.3f, 1, 0};
    auto* high = new ActionRange;
    high->position = Vec4{10, 2, 0, 1};
    high->halfExtents = Vec4{1, 0.1f, 1, 0};
    for (ActionRange* range : {low, high})
    {
        ASSERT_TRUE(EntityRegistry_RegisterActionRange(registry, range));
        made.push_back(range);
    }
    EXPECT_EQ(Stage_FindActionRangeAt(Vec4{0.5f, 0, 0, 1}), low) << "raised by 0.25 it is still inside";
    EXPECT_EQ(Stage_FindActionRangeAt(Vec4{10, 0.75f, 0, 1}), high) << "found at the third height (+1.25)";
    EXPECT_EQ(Stage_FindActionRangeAt(Vec4{5, 0, 0, 1}), nullptr);
}

TEST_F(GameStateTest, StartUpFormsReachTheStateOfItsSlot)
{
    DiagCapture quiet; // no loader: the flag request fails at once
    EXPECT_FALSE(GameFlags_Test(0x01000001u)) << "no state yet";
    EXPECT_GE(BootStep_GameState(), 0);
    ASSERT_NE(GameState_Get(), nullptr);
    GameFlags_Set(0x01000001u);
    EXPECT_TRUE(GameFlags_Test(GameState_Get(), 0x01000001u));
    EXPECT_EQ(GameFlags_FindIdByName("anything"), kNoGameFlag);
    EXPECT_EQ(GameFlags_Block(), nullptr);
    Services_Release(kServiceSlotGameState);
    EXPECT_EQ(GameState_Get(), nullptr);
}

} // namespace
