// The game state object: construction values, readiness around the flag file, the boot step, the
// state stream, the queries of the party and the reserved bullets.
#include "game/entity_checks.h"
#include "game/game_flags.h"
#include "game_state_fixture.h"
#include "platform/frame/frame_time.h"
#include "stage/save_stream.h"
#include "support/diag_capture.h"

namespace
{

using gstest::GameStateTest;

TEST_F(GameStateTest, AFreshStateHoldsTheConstructionValues)
{
    EXPECT_EQ(GameState_FirstDeadBullet(state), static_cast<std::int32_t>(kReservedBulletBase));
    EXPECT_EQ(GameState_CountSquad(state), 0u);
    EXPECT_EQ(GameState_GetLocalPlayerEntity(state), nullptr);
    EXPECT_EQ(state->party[0].characterId, 106u);
    EXPECT_EQ(state->party[0].slot, 0);
    for (int entry = 1; entry < kPartyEntryCount; ++entry)
    {
        EXPECT_EQ(state->party[entry].characterId, 0xFFFFu);
        EXPECT_EQ(state->party[entry].slot, -1);
    }
    EXPECT_EQ(state->limit, -1.0f);
    EXPECT_EQ(state->floodMin, -3.4028235e38f);
    EXPECT_EQ(state->floodMax, 3.4028235e38f);
    EXPECT_EQ(state->storedEnemyCount, 1u);
    EXPECT_EQ(state->lastKill[0], -1);
    EXPECT_EQ(state->stateCursor, nullptr);
    EXPECT_EQ(state->saveBlockOut, state->stateBuffer + 0x20000);
    EXPECT_EQ(state->saveBlockIn, state->stateBuffer + 0x60000);
    EXPECT_EQ(GameState_BulletAt(state, 15), kReservedBulletBase + 15);
    EXPECT_EQ(GameState_BulletAt(state, 16), 0xFFFFFFFFu);
}

TEST_F(GameStateTest, FirstDeadBulletSkipsIdsThatEntitiesHold)
{
    auto* holder = new Automata;
    ASSERT_TRUE(EntityRegistry_RegisterWithId(registry, holder, kReservedBulletBase));
    made.push_back(holder);
    EXPECT_EQ(GameState_FirstDeadBullet(state), static_cast<std::int32_t>(kReservedBulletBase + 1));
}

TEST_F(GameStateTest, ReadinessFollowsTheFlagRequest)
{
    EXPECT_EQ(state->GetLoadState(), kGameStateFailed) << "no request at all";
    auto* request = Request_New<GflbRequest>("global_flags.gfl");
    ASSERT_EQ(GameState_InitWithRequest(state, request), S_OK);
    EXPECT_EQ(state->GetLoadState(), kGameStatePending);
    EXPECT_FALSE(GameState_PollFlagFile(state));
    EXPECT_NE(state->waitTask, nullptr);

    DiagCapture diag;
    request->SetFlags(kRequestFailed);
    EXPECT_EQ(state->GetLoadState(), kGameStateFailed);
    EXPECT_FALSE(GameState_PollFlagFile(state));
    EXPECT_FALSE(GameState_PollFlagFile(state));
    EXPECT_NE(state->waitTask, nullptr) << "a failed file keeps the wait task running";
    EXPECT_EQ(gstest::Occurrences(diag.text(), "did not load"), 1) << "reported once";
    EXPECT_EQ(GameFlags_FindIdByName(state, "story_intro"), kNoGameFlag);
}

TEST_F(GameStateTest, LoadedFlagsSwapTheWaitTaskForTheLayoutTasks)
{
    LoadFlags(gstest::SampleFlags());
    EXPECT_EQ(state->GetLoadState(), kGameStateReady);
    EXPECT_EQ(state->waitTask, nullptr);
    int phases[2] = {};
    int count = 0;
    for (TaskNode* node = state->tasks; node != nullptr; node = node->ownerNext)
    {
        ASSERT_LT(count, 2);
        phases[count++] = static_cast<int>(node->phase);
    }
    EXPECT_EQ(count, 2);
    EXPECT_TRUE((phases[0] == 38 && phases[1] == 39) || (phases[0] == 39 && phases[1] == 38));
}

TEST_F(GameStateTest, BootStepMakesOneStateAndASecondAddsAReference)
{
    DiagCapture diag; // without a loader the flag request fails at once
    EXPECT_EQ(BootStep_GameState(), 0);
    GameState* booted = GameState_Get();
    ASSERT_NE(booted, nullptr);
    EXPECT_EQ(BootStep_GameState(), 1);
    EXPECT_EQ(booted->referenceCount, 2);
    EXPECT_EQ(booted->GetLoadState(), kGameStateFailed);
    EXPECT_EQ(Services_Release(kServiceSlotGameState), 1);
    EXPECT_EQ(Services_Release(kServiceSlotGameState), 0);
    EXPECT_EQ(GameState_Get(), nullptr);
}

TEST_F(GameStateTest, TheStateStreamCarriesThePartyAndTheTimeCount)
{
    for (int entry = 0; entry < kPartyEntryCount; ++entry)
        state->party[entry].characterId = 100 + entry;
    for (int guest = 0; guest < kGuestCount; ++guest)
        state->guests[guest].characterId = 200 + guest;
    state->limit = 300.0f;
    state->elapsed = 120.25f;
    std::uint32_t words[kGameStateStreamWords] = {};
    SaveStream out = SaveStream_Begin(words, sizeof words, kStateVersionWritten);
    state->SaveState(&out, 0);
    EXPECT_FALSE(out.overrun);
    EXPECT_EQ(SaveStream_Offset(out), sizeof words);

    GameState other;
    SaveStream in = SaveStream_Begin(words, sizeof words, kStateVersionWritten);
    other.LoadState(&in, 0);
    for (int entry = 0; entry < kPartyEntryCount; ++entry)
        EXPECT_EQ(other.party[entry].characterId, 100u + entry);
    for (int guest = 0; guest < kGuestCount; ++guest)
        EXPECT_EQ(other.guests[guest].characterId, 200u + guest);
    EXPECT_EQ(other.limit, 300.0f);
    EXPECT_EQ(other.elapsed, 120.25f);
    EXPECT_EQ(other.loaded, 1u);
    EXPECT_EQ(other.party[1].slot, -1) << "slots are not part of the stream";
}

TEST_F(GameStateTest, AShortStateStreamRestoresNothing)
{
    std::uint32_t words[kGameStateStreamWords - 1] = {1, 2, 3};
    SaveStream in = SaveStream_Begin(words, sizeof words, kStateVersionWritten);
    DiagCapture diag;
    state->LoadState(&in, 0);
    EXPECT_TRUE(in.overrun);
    EXPECT_EQ(state->party[0].characterId, 106u);
    EXPECT_EQ(state->loaded, 0u);
}

TEST_F(GameStateTest, PartyQueriesAnswerNullInNetworkPlay)
{
    LinkAll();
    Automata* player = SlotCharacter(0, 106);
    Automata* member = SlotCharacter(3, 2);
    state->party[1] = {2, 3};
    state->guests[0] = {5, 3};
    EXPECT_EQ(GameState_GetLocalPlayerEntity(state), player);
    EXPECT_EQ(GameState_GetPartyEntity(state, 1), member);
    EXPECT_EQ(GameState_GetGuestEntity(state, 0), member);
    EXPECT_EQ(GameState_CountSquad(state), 2u);
    EXPECT_TRUE(GameState_HasClassInParty(state, 2));
    EXPECT_FALSE(GameState_HasClassInParty(state, 0)) << "entry 0 (the player) does not count";

    gstest::g_network = true;
    EXPECT_EQ(GameState_GetLocalPlayerEntity(state), nullptr) << "no started session";
    EXPECT_EQ(GameState_GetPartyEntity(state, 1), nullptr);
    EXPECT_EQ(GameState_GetGuestEntity(state, 0), nullptr);
    EXPECT_TRUE(GameState_HasClassInParty(state, 255));
    EXPECT_TRUE(GameState_IsPartyAlive(state));
}

TEST_F(GameStateTest, EntityChecksKeepTwentyAndCountTheGameClock)
{
    FrameTime_Mutable().totalSeconds = 10.0f;
    for (std::uint32_t id = 1; id <= 21; ++id)
        EntityCheck_Start(state, id);
    EXPECT_EQ(state->entityCheckCount, 20u);
    EXPECT_EQ(state->entityChecks[0].entityId, 2u) << "the oldest went";
    FrameTime_Mutable().totalSeconds = 12.5f;
    EntityCheck_Start(state, 5); // runs already: keeps its start
    EXPECT_FLOAT_EQ(EntityCheck_Elapsed(state, 5), 2.5f);
    EXPECT_EQ(EntityCheck_Elapsed(state, 1), 0.0f);
    EntityCheck_Stop(state, 5);
    EXPECT_EQ(state->entityCheckCount, 19u);
    EXPECT_EQ(EntityCheck_Elapsed(state, 5), 0.0f);
    FrameTime_Mutable().totalSeconds = 0.0f;
}

TEST_F(GameStateTest, GuestHelpersAndNetworkPlay)
{
    LinkAll();
    state->guests[0] = {0xFFFF, -1};
    state->guests[1] = {0xFFFF, -1};
    state->guests[2] = {4, 2};
    state->guests[3] = {106, 5};
    EXPECT_EQ(GameState_CountGuestCharacters(state), 1u);
    GameState_CompactGuests(state);
    // The second empty entry moved into the visited place and survives one pass.
    EXPECT_EQ(state->guests[0].characterId, 0xFFFFu);
    EXPECT_EQ(state->guests[1].characterId, 4u);
    EXPECT_EQ(state->guests[2].characterId, 106u);
    EXPECT_EQ(state->guests[3].characterId, 0xFFFFu);

    gstest::g_network = true;
    EXPECT_EQ(GameState_GetGuestCharaId(state, 1), 0xFFFFu);
    GameState_SetPartyCharaId(state, 2, 77);
    EXPECT_EQ(state->party[2].characterId, 0xFFFFu);
    GameState_CompactGuests(state);
    for (const PartyEntry& guest : state->guests)
        EXPECT_EQ(guest.characterId, 0xFFFFu) << "network play empties the guest table";

    const std::uint32_t six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Ids6_Contains(six, 6), 1);
    EXPECT_EQ(Ids6_Contains(six, 7), 0);
}

} // namespace
