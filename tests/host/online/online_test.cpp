// The online service stand-in: running or refusing, the account file, callbacks, the inbox and
// achievements.
#include "host/online/online.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Recorder : OnlineCallbackBase
{
    std::vector<std::vector<std::uint8_t>> calls;
    void Run(const void* data, std::size_t size) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        calls.emplace_back(bytes, bytes + size);
    }
    template <typename Record>
    Record At(std::size_t i) const
    {
        Record r{};
        std::memcpy(&r, calls.at(i).data(), sizeof r);
        return r;
    }
};

class OnlineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("HALVANE_ONLINE");
        OnlineHost_Reset();
    }
    void TearDown() override { OnlineHost_Reset(); }

    TempHome home_;
};

struct EnvironmentCase
{
    const char* value;
    bool running;
};

class OnlineEnvironment : public OnlineTest, public testing::WithParamInterface<EnvironmentCase>
{
};

TEST_P(OnlineEnvironment, DecidesWhetherTheServiceRuns)
{
    if (GetParam().value != nullptr)
        setenv("HALVANE_ONLINE", GetParam().value, 1);
    EXPECT_EQ(SteamAPI_IsSteamRunning(), GetParam().running);
    EXPECT_EQ(SteamAPI_Init(), GetParam().running);
    EXPECT_EQ(SteamUser() != nullptr, GetParam().running);
    unsetenv("HALVANE_ONLINE");
}

INSTANTIATE_TEST_SUITE_P(Values, OnlineEnvironment,
                         testing::Values(EnvironmentCase{nullptr, true}, EnvironmentCase{"on", true},
                                         EnvironmentCase{"off", false}, EnvironmentCase{"0", false},
                                         EnvironmentCase{"refuse", false}));

TEST_F(OnlineTest, ScriptedModeOverridesTheEnvironment)
{
    setenv("HALVANE_ONLINE", "off", 1);
    OnlineHost_SetMode(OnlineServiceMode::Running);
    EXPECT_TRUE(SteamAPI_Init());
    SteamAPI_Shutdown();
    unsetenv("HALVANE_ONLINE");
    OnlineHost_SetMode(OnlineServiceMode::Refusing);
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamFriends(), nullptr);
}

TEST_F(OnlineTest, FirstStartWritesAStableAccountAndShutdownHidesTheInterfaces)
{
    ASSERT_TRUE(SteamAPI_Init());
    std::uint64_t id = SteamUser()->GetSteamID();
    EXPECT_EQ(id >> 32, 0x01100001u);
    EXPECT_TRUE(fs::exists(OnlineHost_StateFolder() + "/account.txt"));
    EXPECT_STRNE(SteamFriends()->GetPersonaName(), "");
    EXPECT_EQ(SteamUtils()->GetAppID(), kOnlineHostAppId);
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamUser(), nullptr);
    EXPECT_EQ(SteamUserStats(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamUser()->GetSteamID(), id);
}

TEST_F(OnlineTest, AccountFileKeepsDefaultsForWhatItCannotRead)
{
    testfiles::WriteText(OnlineHost_StateFolder() + "/account.txt",
                         "steam_id=76561198000000042\r\n"
                         "persona=Vesk\n"
                         "country=DE\n"
                         "friend=76561198000000100 Okemi\n"
                         "friend=76561198000000101 Tovah Lisk\n"
                         "# comment\n"
                         "steam_id=0\n"                // refused: keeps the id above
                         "persona=\x01\n"              // refused: control character
                         "country=germany\n"           // refused
                         "logged_on=maybe\n"           // refused
                         "friend=notanumber Someone\n" // refused
                         "friend=5\n"                  // refused: no persona
                         "colour=blue\n"               // unknown key
                         "no equals sign\n");
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamUser()->GetSteamID(), 76561198000000042ull);
    EXPECT_TRUE(SteamUser()->BLoggedOn());
    EXPECT_STREQ(SteamFriends()->GetPersonaName(), "Vesk");
    EXPECT_STREQ(SteamUtils()->GetIPCountry(), "DE");
    ASSERT_EQ(SteamFriends()->GetFriendCount(kFriendFlagImmediate), 2);
    EXPECT_EQ(SteamFriends()->GetFriendCount(0x01), 0);
    EXPECT_EQ(SteamFriends()->GetFriendByIndex(1, kFriendFlagImmediate), 76561198000000101ull);
    EXPECT_EQ(SteamFriends()->GetFriendByIndex(2, kFriendFlagImmediate), 0u);
    EXPECT_EQ(SteamFriends()->GetFriendByIndex(-1, kFriendFlagImmediate), 0u);
    EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(76561198000000101ull), "Tovah Lisk");
    EXPECT_STREQ(SteamFriends()->GetFriendPersonaName(1), "");
    OnlineHost_SetLoggedOn(false);
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    EXPECT_EQ(SteamFriends()->GetFriendCount(kFriendFlagImmediate), 0);
}

TEST_F(OnlineTest, CallbacksRunOnlyInsideThePumpAndOnlyForTheirId)
{
    Recorder joins;
    Recorder overlay;
    SteamAPI_RegisterCallback(&joins, kCallbackGameLobbyJoinRequested);
    SteamAPI_RegisterCallback(&overlay, kCallbackGameOverlayActivated);
    ASSERT_TRUE(SteamAPI_Init());
    OnlineHost_PostLobbyJoinRequest(109775240919810000ull, 77);
    OnlineHost_SetOverlayActive(true);
    EXPECT_TRUE(joins.calls.empty());
    EXPECT_EQ(OnlineHost_QueuedCallbacks(), 2);
    SteamAPI_RunCallbacks();
    ASSERT_EQ(joins.calls.size(), 1u);
    EXPECT_EQ(joins.At<GameLobbyJoinRequested>(0).lobbyId, 109775240919810000ull);
    EXPECT_EQ(joins.At<GameLobbyJoinRequested>(0).friendId, 77u);
    ASSERT_EQ(overlay.calls.size(), 1u);
    EXPECT_EQ(overlay.At<GameOverlayActivated>(0).active, 1);

    SteamAPI_UnregisterCallback(&overlay);
    OnlineHost_SetOverlayActive(false);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(overlay.calls.size(), 1u);
    SteamAPI_UnregisterCallback(&joins);
}

struct Unregisterer : OnlineCallbackBase
{
    OnlineCallbackBase* victim = nullptr;
    int runs = 0;
    void Run(const void*, std::size_t) override
    {
        ++runs;
        SteamAPI_UnregisterCallback(victim);
        OnlineHost_SetOverlayActive(true); // queued now, runs in the next pump
    }
};

TEST_F(OnlineTest, AReceiverMayUnregisterAnotherAndQueueMoreWhileRunning)
{
    Unregisterer first;
    Recorder second;
    first.victim = &second;
    SteamAPI_RegisterCallback(&first, kCallbackGameOverlayActivated);
    SteamAPI_RegisterCallback(&second, kCallbackGameOverlayActivated);
    ASSERT_TRUE(SteamAPI_Init());
    OnlineHost_SetOverlayActive(true);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(first.runs, 1);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_EQ(OnlineHost_QueuedCallbacks(), 1);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(first.runs, 2);
    SteamAPI_UnregisterCallback(&first);
}

TEST_F(OnlineTest, InboxFilesBecomeCallbacksAndBadLinesAreSkipped)
{
    Recorder joins;
    Recorder overlay;
    SteamAPI_RegisterCallback(&joins, kCallbackGameLobbyJoinRequested);
    SteamAPI_RegisterCallback(&overlay, kCallbackGameOverlayActivated);
    ASSERT_TRUE(SteamAPI_Init());
    fs::path inbox = OnlineHost_StateFolder() + "/inbox";
    testfiles::WriteText(inbox / "001", "lobby_join_requested 1099 5\n"
                                        "lobby_join_requested 0 5\n" // lobby 0 is no lobby
                                        "lobby_join_requested -3 5\n"
                                        "lobby_join_requested 99999999999999999999999 5\n"
                                        "lobby_join_requested 12 5 extra\n"
                                        "overlay_activated 2\n"
                                        "teleport 1\n"
                                        "overlay_activated 1\n");
    testfiles::WriteText(inbox / "002", std::string(70000, 'x')); // larger than an event file may be
    SteamAPI_RunCallbacks();
    ASSERT_EQ(joins.calls.size(), 1u);
    EXPECT_EQ(joins.At<GameLobbyJoinRequested>(0).lobbyId, 1099u);
    ASSERT_EQ(overlay.calls.size(), 1u);
    EXPECT_TRUE(fs::is_empty(inbox));
    SteamAPI_UnregisterCallback(&joins);
    SteamAPI_UnregisterCallback(&overlay);
}

TEST_F(OnlineTest, AchievementsNeedReceivedStatisticsAndSurviveARestart)
{
    Recorder received;
    Recorder stored;
    SteamAPI_RegisterCallback(&received, kCallbackUserStatsReceived);
    SteamAPI_RegisterCallback(&stored, kCallbackUserStatsStored);
    ASSERT_TRUE(SteamAPI_Init());
    OnlineUserStats* stats = SteamUserStats();
    EXPECT_FALSE(stats->SetAchievement("eTrophy_ID_Jumper"));
    EXPECT_FALSE(stats->StoreStats());
    ASSERT_TRUE(stats->RequestCurrentStats());
    SteamAPI_RunCallbacks();
    ASSERT_EQ(received.calls.size(), 1u);
    EXPECT_EQ(received.At<UserStatsReceived>(0).gameId, kOnlineHostAppId);
    EXPECT_EQ(received.At<UserStatsReceived>(0).result, kOnlineResultOk);

    for (const char* bad : {"", "has space", "semi;colon", "../up"})
        EXPECT_FALSE(stats->SetAchievement(bad)) << bad;
    EXPECT_FALSE(stats->SetAchievement(std::string(128, 'a').c_str()));
    EXPECT_FALSE(stats->SetAchievement(nullptr));
    EXPECT_TRUE(stats->SetAchievement("eTrophy_ID_Jumper"));
    ASSERT_TRUE(stats->StoreStats());
    SteamAPI_RunCallbacks();
    ASSERT_EQ(stored.calls.size(), 1u);
    EXPECT_EQ(stored.At<UserStatsStored>(0).result, kOnlineResultOk);

    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    bool achieved = false;
    ASSERT_TRUE(SteamUserStats()->GetAchievement("eTrophy_ID_Jumper", &achieved));
    EXPECT_TRUE(achieved);
    ASSERT_TRUE(SteamUserStats()->GetAchievement("eTrophy_ID_Medic", &achieved));
    EXPECT_FALSE(achieved);
    SteamAPI_UnregisterCallback(&received);
    SteamAPI_UnregisterCallback(&stored);
}

TEST_F(OnlineTest, StatisticsCannotBeRequestedWhileSignedOut)
{
    ASSERT_TRUE(SteamAPI_Init());
    OnlineHost_SetLoggedOn(false);
    EXPECT_FALSE(SteamUserStats()->RequestCurrentStats());
}

} // namespace
