// The wrapper's rooms-era services over the stand-in: leaderboard uploads and downloads, session
// requests accepted only from the lobby's members, the sparse on-line check.
#include "net/room_peers.h"

#include <gtest/gtest.h>

namespace
{

class RoomWrapperTest : public testing::Test
{
protected:
    void SetUp() override { unsetenv("HALVANE_ONLINE"); }

    bool Upload(RoomPeer& peer)
    {
        return world_.RunUntil([&] { return peer.transport->IsLeaderboardUploadDone(); });
    }
    SteamLeaderboardEntry Download(RoomPeer& peer, int board, int centre)
    {
        peer.Select();
        peer.events.clear();
        peer.transport->RequestLeaderboard(board, centre);
        EXPECT_TRUE(
            world_.RunUntil([&] { return peer.Has(kEventLeaderboardReady) || peer.Has(kEventLeaderboardFailed); }));
        return peer.wrapper->GetEntry(0);
    }

    RoomWorld world_;
};

TEST_F(RoomWrapperTest, KillDeathUploadsPostTheRatioTimesAThousand)
{
    RoomPeer& alice = world_.Add("Alice");
    RoomPeer& bob = world_.Add("Bob");
    alice.Select();
    alice.transport->PostVersusScores(120, 3, 7, 2);
    EXPECT_FALSE(alice.transport->IsLeaderboardUploadDone());
    ASSERT_TRUE(Upload(alice));
    EXPECT_EQ(alice.wrapper->GetUploadState(), 13);
    bob.Select();
    bob.transport->PostVersusScores(90, 1, 5, 0);
    ASSERT_TRUE(Upload(bob));

    SteamLeaderboardEntry top = Download(alice, 1, 10);
    EXPECT_EQ(alice.wrapper->DownloadBoard(), 1);
    EXPECT_EQ(alice.wrapper->DownloadCentre() - 48, -38);
    EXPECT_EQ(alice.wrapper->DownloadCentre() + 48, 58);
    ASSERT_EQ(alice.wrapper->GetEntryCount(), 2);
    EXPECT_EQ(top.globalRank, 1);
    EXPECT_EQ(top.userId, bob.userId); // 5000 before 3500
    EXPECT_EQ(top.details[3], 5);
    EXPECT_FLOAT_EQ(top.killDeathRatio, 5.0f);
    SteamLeaderboardEntry second = alice.wrapper->GetEntry(1);
    EXPECT_EQ(second.details[3], 7);
    EXPECT_EQ(second.details[4], 2);
    EXPECT_FLOAT_EQ(second.killDeathRatio, 3.5f);

    LeaderboardRow row{};
    alice.Select();
    ASSERT_TRUE(alice.transport->GetLeaderboardEntry(&row, 1));
    EXPECT_STREQ(row.name, "Alice");
    EXPECT_EQ(row.kills, 7);
    EXPECT_FALSE(alice.transport->GetLeaderboardEntry(&row, 2));
    EXPECT_TRUE(alice.Has(kEventLeaderboardEntryRead));

    // The versus board got the plain score.
    top = Download(alice, 0, 1);
    EXPECT_EQ(top.details[0], 120);
}

TEST_F(RoomWrapperTest, FailedCallsFailTheUploadAndTheDownload)
{
    RoomPeer& alice = world_.Add("Alice");
    alice.Select();
    OnlineHost_SetFault(OnlineFault::CallHandleZero);
    alice.transport->PostCoopScore(10, 1, 2);
    ASSERT_TRUE(Upload(alice));
    EXPECT_EQ(alice.wrapper->GetUploadState(), -1);
    alice.Select();
    OnlineHost_SetFault(OnlineFault::IoFailure);
    Download(alice, 2, 1);
    EXPECT_TRUE(alice.Has(kEventLeaderboardFailed));
    alice.Select();
    OnlineHost_SetFault(OnlineFault::None);
    alice.transport->RequestLeaderboard(7, 1); // no such board: nothing asked, still pending
    EXPECT_FALSE(alice.transport->IsLeaderboardIdle());
}

TEST_F(RoomWrapperTest, SessionRequestsAreAcceptedOnlyForLobbyMembers)
{
    RoomPeer& alice = world_.Add("Alice");
    RoomPeer& bob = world_.Add("Bob");
    RoomPeer& eve = world_.Add("Eve");
    alice.Select();
    alice.transport->CreateRoom(RoomWorld_Settings(1, 1));
    ASSERT_TRUE(world_.RunUntil([&] { return alice.Has(kEventRoomCreated); }));
    bob.Select();
    bob.transport->JoinRoom(alice.wrapper->CurrentLobby(), JoinBufferSettings{});
    ASSERT_TRUE(world_.RunUntil([&] { return bob.Has(kEventWelcomed); }));

    const std::uint8_t bytes[8] = {0, 8, 9, 0, 0, 3, 0, 1};
    eve.Select();
    ASSERT_TRUE(SteamNetworking()->SendP2PPacket(alice.userId, bytes, 8, kP2PSendReliable, 0));
    bob.Select();
    ASSERT_TRUE(SteamNetworking()->SendP2PPacket(alice.userId, bytes, 8, kP2PSendReliable, 0));
    alice.Select();
    std::uint32_t size = 0;
    std::uint64_t from = 0;
    bool fromBob = false;
    bool fromEve = false;
    for (int i = 0; i < 300 && !fromBob; ++i)
    {
        // Only the services run here (not the transports, which would read the packets first).
        for (RoomPeer* peer : {&bob, &eve, &alice})
        {
            peer->Select();
            peer->wrapper->RunCallbacks();
        }
        alice.Select();
        std::uint8_t buffer[16];
        while (SteamNetworking()->IsP2PPacketAvailable(&size, 0) &&
               SteamNetworking()->ReadP2PPacket(buffer, sizeof buffer, &size, &from, 0))
        {
            fromBob = fromBob || from == bob.userId;
            fromEve = fromEve || from == eve.userId;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(fromBob);
    EXPECT_FALSE(fromEve);
}

TEST_F(RoomWrapperTest, OnlineIsCheckedEveryThirtiethCall)
{
    RoomPeer& alice = world_.Add("Alice");
    alice.Select();
    alice.wrapper->RunCallbacks(); // reads the friends count
    OnlineHost_SetLoggedOn(false);
    for (int i = 1; i < 30; ++i)
        EXPECT_TRUE(alice.transport->IsOnline()) << i;
    EXPECT_FALSE(alice.transport->IsOnline());
    OnlineHost_SetLoggedOn(true);
    EXPECT_TRUE(alice.transport->IsOnline());
}

TEST_F(RoomWrapperTest, RoomNamesAreUtf8BothWaysAndCutOnCharacters)
{
    RoomSettings s = RoomWorld_Settings(1, 1);
    EXPECT_EQ(RoomName_FromUtf8("Café ☕ 部屋", s.name), 9);
    EXPECT_EQ(RoomName_ToUtf8(s.name), "Café ☕ 部屋");
    std::string longName(40, 'a');
    longName += "é";
    EXPECT_EQ(RoomName_FromUtf8(longName.c_str(), s.name), 31);
    EXPECT_EQ(s.name[31], 0);
    EXPECT_EQ(RoomName_FromUtf8("ab\xff"
                                "cd",
                                s.name),
              2);                                  // stops at the malformed byte
    EXPECT_EQ(RoomName_FromUtf8("😀😀", s.name), 4); // pairs stay whole
    EXPECT_EQ(Utf8_CutBytes("aé", 2), "a");
    EXPECT_EQ(Utf8_CutBytes("aé", 3), "aé");
}

} // namespace
