// The lobby object: completion flags from transport events, requests, team switching and membership
// queries over a scripted transport; and its flags over a real room.
#include "net/net_lobby.h"
#include "net/room_peers.h"

#include <gtest/gtest.h>
#include <map>

namespace
{

// A transport whose members and flags a test sets; it records member-flag requests.
class ScriptedTransport : public SteamTransport
{
public:
    explicit ScriptedTransport(SteamWrapper& steam) : SteamTransport(steam) {}
    int GetMemberCount() override { return static_cast<int>(flags.size()); }
    bool IsMemberIndex(std::uint8_t index) override { return flags.count(index) != 0; }
    std::uint8_t GetMemberFlag(std::uint8_t index) override { return flags.count(index) ? flags[index] : 255; }
    std::uint8_t GetOwnIndex() override { return own; }
    bool IsOwnIndex(std::uint8_t index) override { return index == own; }
    int SetMemberFlag(std::uint8_t index, std::uint8_t value) override
    {
        sent.emplace_back(index, value);
        return 1;
    }

    std::map<std::uint8_t, std::uint8_t> flags;
    std::uint8_t own = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sent;
};

class LobbyFlags : public testing::Test
{
protected:
    void SetUp() override
    {
        OnlineHost_SelectInstance(nullptr);
        NetLobby_Construct(&lobby_);
        transport_ = new ScriptedTransport(wrapper_);
        lobby_.transport = transport_;
        transport_->AddListener(&NetLobby_OnTransportEvent, &lobby_);
    }
    void TearDown() override { NetLobby_Destroy(&lobby_, 0); }

    SteamWrapper wrapper_;
    NetLobby lobby_;
    ScriptedTransport* transport_ = nullptr;
};

TEST_F(LobbyFlags, EventsSetFinishedAndSuccessBits)
{
    EXPECT_EQ(lobby_.flags, 0xFFu);
    struct Step
    {
        std::int32_t code;
        std::uint32_t flags;
    };
    const Step steps[] = {
        {kEventRoomListReady, 0x2FF},     {kEventListCancelled, 0xFF},
        {kEventRoomCreated, 0x1FF},       {kEventCreateFailed, 0xFF},
        {kEventWelcomed, 0x4FF},          {kEventJoinFailed, 0xFF},
        {kEventLeaderboardReady, 0x8FF},  {kEventLeaderboardEntryRead, 0xFF},
        {kEventRefreshRequested, 0x10FF}, {kEventMemberAdded, 0x10FF},
    };
    for (const Step& s : steps)
    {
        transport_->Post(s.code, 0);
        EXPECT_EQ(lobby_.flags, s.flags) << "event " << s.code;
    }
    NetLobby_CreateLobby(&lobby_, RoomWorld_Settings(1, 1));
    EXPECT_EQ(lobby_.flags & 0x101u, 0u);
    transport_->Post(kEventCreateFailed, 0);
    EXPECT_EQ(lobby_.flags & 0x101u, 0x1u);
}

TEST_F(LobbyFlags, SwitchTeamKeepsTeamsAtEight)
{
    // Eight in each team, own member (index 0) in team 2: nothing sent, 1.
    for (std::uint8_t i = 0; i < 16; ++i)
        transport_->flags[i] = i < 8 ? 2 : 1;
    EXPECT_EQ(NetLobby_SwitchTeam(&lobby_), 1);
    EXPECT_TRUE(transport_->sent.empty());

    // Eight in team 2, own member in team 1: asks for team 1 again.
    transport_->flags.clear();
    transport_->own = 8;
    for (std::uint8_t i = 0; i < 8; ++i)
        transport_->flags[i] = 2;
    transport_->flags[8] = 1;
    EXPECT_EQ(NetLobby_SwitchTeam(&lobby_), 1);
    ASSERT_EQ(transport_->sent.size(), 1u);
    EXPECT_EQ(transport_->sent[0], (std::pair<std::uint8_t, std::uint8_t>{8, 1}));
    EXPECT_EQ(lobby_.flags & kLobbyFlagDone, 0u);

    transport_->flags = {{0, 1}, {1, 2}};
    transport_->own = 0;
    transport_->sent.clear();
    NetLobby_SwitchTeam(&lobby_);
    EXPECT_EQ(transport_->sent[0], (std::pair<std::uint8_t, std::uint8_t>{0, 2}));
    EXPECT_EQ(NetLobby_CountMembersWithFlag(&lobby_, 2), 1);
    EXPECT_EQ(NetLobby_GetOwnIndex(&lobby_), 0);
}

TEST_F(LobbyFlags, QueriesWithoutMembers)
{
    EXPECT_EQ(NetLobby_GetOwnIndex(&lobby_), -1);
    EXPECT_EQ(NetLobby_CountMembersWithFlag(&lobby_, 255), 0);
    EXPECT_EQ(NetLobby_AllMembersReady(&lobby_), 0); // not the host
    NetLobby empty;
    NetLobby_Construct(&empty);
    EXPECT_EQ(NetLobby_Leave(&empty), 0); // no transport: nothing asked
    EXPECT_EQ(empty.flags, 0xFFu);
}

TEST(LobbyRoom, FlagsFollowARealRoom)
{
    unsetenv("HALVANE_ONLINE");
    RoomWorld world;
    RoomPeer& alice = world.Add("Alice");
    RoomPeer& bob = world.Add("Bob");
    NetLobby host;
    NetLobby member;
    NetLobby_Construct(&host);
    NetLobby_Construct(&member);
    host.steam = alice.wrapper.get();
    member.steam = bob.wrapper.get();
    alice.Select();
    NetLobby_CreateTransport(&host);
    bob.Select();
    NetLobby_CreateTransport(&member);
    auto frame = [&]
    {
        world.Frame();
        alice.Select();
        NetLobby_PumpTransport(&host);
        bob.Select();
        NetLobby_PumpTransport(&member);
    };
    auto until = [&](auto done)
    {
        for (int i = 0; i < 2500; ++i)
        {
            frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    alice.Select();
    NetLobby_CreateLobby(&host, RoomWorld_Settings(1, 3));
    EXPECT_EQ(host.flags & 0x101u, 0u);
    ASSERT_TRUE(until([&] { return (host.flags & 0x101u) == 0x101u; }));
    bob.Select();
    NetLobby_RequestLobbyList(&member, RoomWorld_Filter(1, 3, 0x3));
    ASSERT_TRUE(until([&] { return (member.flags & 0x202u) == 0x202u; }));
    bob.Select();
    NetLobby_JoinLobby(&member, 0);
    ASSERT_TRUE(until([&] { return (member.flags & 0x404u) == 0x404u; }));
    EXPECT_EQ(NetLobby_GetOwnIndex(&member), -1); // index 1 lies beyond its one member record
    alice.Select();
    EXPECT_EQ(NetLobby_GetOwnIndex(&host), 0);
    bob.Select();
    NetLobby_SetOwnMemberFlag(&member, 2);
    EXPECT_NE(member.flags & kLobbyFlagDone, 0u);
    ASSERT_TRUE(until(
        [&]
        {
            alice.Select();
            return host.transport->GetMemberFlag(1) == 2;
        }));
    bob.Select();
    NetLobby_Leave(&member);
    EXPECT_NE(member.flags & kLobbyLeaveDone, 0u);
    bob.Select();
    NetLobby_Destroy(&member, 0);
    alice.Select();
    NetLobby_Destroy(&host, 0);
}

} // namespace
