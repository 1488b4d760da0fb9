// The Steam wrapper over the online service stand-in.
#include "net/steam_wrapper.h"

#include "net/session_query.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

class SteamWrapperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("HALVANE_ONLINE");
        OnlineHost_Reset();
        wrapper_.emplace();  // after the reset, so its callbacks stay registered
    }
    void TearDown() override
    {
        wrapper_.reset();
        OnlineHost_Reset();
    }

    TempHome home_;
    std::optional<SteamWrapper> wrapper_;
};

TEST_F(SteamWrapperTest, InitFailsWhileTheServiceRefuses)
{
    OnlineHost_SetMode(OnlineServiceMode::Refusing);
    EXPECT_FALSE(wrapper_->Init());
    EXPECT_FALSE(wrapper_->IsInitialised());
    EXPECT_STREQ(wrapper_->GetPersonaName(), "");
    wrapper_->Shutdown();  // nothing to stop
}

TEST_F(SteamWrapperTest, InitAsksForStatisticsThatArriveInTheNextPump)
{
    ASSERT_TRUE(wrapper_->Init());
    EXPECT_TRUE(wrapper_->Init());  // already initialised
    EXPECT_EQ(wrapper_->AppId(), kOnlineHostAppId);
    EXPECT_FALSE(wrapper_->StatsReceived());
    EXPECT_EQ(wrapper_->GetFriendCount(), -1);
    EXPECT_FALSE(wrapper_->IsLoggedOn());  // the friends count has not been read yet
    wrapper_->RunCallbacks();
    EXPECT_TRUE(wrapper_->StatsReceived());
    EXPECT_EQ(wrapper_->GetFriendCount(), 0);
    EXPECT_TRUE(wrapper_->IsLoggedOn());
    EXPECT_NE(wrapper_->GetUserId(), 0u);
}

TEST_F(SteamWrapperTest, AcceptedInvitationIsHeldUntilTaken)
{
    ASSERT_TRUE(wrapper_->Init());
    OnlineHost_PostLobbyJoinRequest(109775240919810001ull, 76561198000000100ull);
    EXPECT_FALSE(wrapper_->TakeJoinRequested());
    wrapper_->RunCallbacks();
    EXPECT_EQ(wrapper_->PendingFriend(), 76561198000000100ull);
    EXPECT_TRUE(wrapper_->TakeJoinRequested());
    EXPECT_FALSE(wrapper_->TakeJoinRequested());
    EXPECT_EQ(wrapper_->TakePendingLobby(), 109775240919810001ull);
    EXPECT_EQ(wrapper_->TakePendingLobby(), 0u);

    wrapper_->SetPendingLobby(42);  // the command line's lobby
    wrapper_->MarkJoinRequested();
    EXPECT_TRUE(wrapper_->TakeJoinRequested());
    EXPECT_EQ(wrapper_->TakePendingLobby(), 42u);
}

TEST_F(SteamWrapperTest, OverlayStateFollowsItsCallback)
{
    ASSERT_TRUE(wrapper_->Init());
    wrapper_->ShowInviteDialog();
    wrapper_->RunCallbacks();
    EXPECT_TRUE(wrapper_->IsOverlayActive());
    OnlineHost_SetOverlayActive(false);
    wrapper_->RunCallbacks();
    EXPECT_FALSE(wrapper_->IsOverlayActive());
}

TEST_F(SteamWrapperTest, AchievementsByNumberAreStoredByTheNextPump)
{
    EXPECT_STREQ(SteamWrapper::AchievementName(14), "eTrophy_ID_RescueGRW");
    EXPECT_STREQ(SteamWrapper::AchievementName(1), "eTrophy_ID_Chapter1Clear");
    EXPECT_STREQ(SteamWrapper::AchievementName(49), "eTrophy_ID_Netgame_AllChallengeClear");
    for (int bad : {0, 50, -1})
        EXPECT_EQ(SteamWrapper::AchievementName(bad), nullptr) << bad;

    ASSERT_TRUE(wrapper_->Init());
    wrapper_->RunCallbacks();
    EXPECT_FALSE(wrapper_->SetAchievement(0));
    EXPECT_FALSE(wrapper_->SetAchievement(50));
    ASSERT_TRUE(wrapper_->SetAchievement(14));
    EXPECT_FALSE(wrapper_->StatsStored());
    wrapper_->RunCallbacks();  // stores, then asks for the statistics again
    EXPECT_TRUE(wrapper_->StatsStored());
    wrapper_->RunCallbacks();
    EXPECT_TRUE(wrapper_->StatsReceived());
    bool achieved = false;
    ASSERT_TRUE(SteamUserStats()->GetAchievement("eTrophy_ID_RescueGRW", &achieved));
    EXPECT_TRUE(achieved);
}

TEST_F(SteamWrapperTest, ShutdownStopsOnlyAServiceItStarted)
{
    ASSERT_TRUE(wrapper_->Init());
    wrapper_->Shutdown();
    EXPECT_FALSE(wrapper_->IsInitialised());
    EXPECT_EQ(SteamUser(), nullptr);
    ASSERT_TRUE(wrapper_->Init());
    OnlineHost_SetMode(OnlineServiceMode::Refusing);  // the service went away on its own
    wrapper_->Shutdown();
    EXPECT_TRUE(wrapper_->IsInitialised());
}

TEST_F(SteamWrapperTest, PumpWithoutServiceReadsNoFriends)
{
    wrapper_->RunCallbacks();
    EXPECT_EQ(wrapper_->GetFriendCount(), -1);
    EXPECT_FALSE(wrapper_->IsFriend(5));
    EXPECT_STREQ(wrapper_->GetFriendName(0), "");
}

TEST_F(SteamWrapperTest, FriendsAndPersonasComeFromTheAccount)
{
    std::filesystem::create_directories(OnlineHost_StateFolder());
    std::ofstream(OnlineHost_StateFolder() + "/account.txt") << "persona=Garrow\nfriend=501 Lisk\nfriend=502 Emrik\n";
    ASSERT_TRUE(wrapper_->Init());
    wrapper_->RunCallbacks();
    EXPECT_STREQ(wrapper_->GetPersonaName(), "Garrow");
    EXPECT_EQ(wrapper_->GetFriendCount(), 2);
    EXPECT_TRUE(wrapper_->IsFriend(502));
    EXPECT_FALSE(wrapper_->IsFriend(503));
    EXPECT_STREQ(wrapper_->GetFriendName(1), "Emrik");
    EXPECT_STREQ(wrapper_->GetFriendName(2), "");
    EXPECT_STREQ(wrapper_->GetFriendPersonaName(501), "Lisk");
}

bool g_sessionActive = false;
bool SessionActive()
{
    return g_sessionActive;
}

TEST(SessionQuery, AnswersFalseWithoutASessionService)
{
    NetSession_SetActiveQuery(nullptr);
    EXPECT_FALSE(Net_IsSessionActive());
    NetSession_SetActiveQuery(&SessionActive);
    g_sessionActive = true;
    EXPECT_TRUE(Net_IsSessionActive());
    NetSession_SetActiveQuery(nullptr);
}

}  // namespace
