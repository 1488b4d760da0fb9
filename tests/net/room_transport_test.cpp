// Rooms between two or three users on loopback: creating, finding, joining, routing packets through
// the host, membership, kicking and the hand-over of the host role.
#include "net/room_peers.h"
#include "net/steam_transport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

constexpr JoinBufferSettings kBuffers{0, 1024, 0.1f, 0, 1024, 0.1f};

class RoomTest : public testing::Test
{
protected:
    void SetUp() override { unsetenv("HALVANE_ONLINE"); }

    // A host in a created room and `members` users joined through the room search.
    void MakeRoom(int members)
    {
        host_ = &world_.Add("Alice");
        host_->Select();
        host_->transport->CreateRoom(RoomWorld_Settings(1, 7));
        ASSERT_TRUE(world_.RunUntil([&] { return host_->Has(kEventRoomCreated); }));
        for (int i = 0; i < members; ++i)
        {
            RoomPeer& m = world_.Add(i == 0 ? "Bob" : "Carol");
            m.Select();
            m.transport->RequestRoomList(RoomWorld_Filter(1, 7, 0xF));
            ASSERT_TRUE(world_.RunUntil([&] { return m.Has(kEventRoomListReady); }));
            ASSERT_EQ(m.transport->GetListedRoomCount(), 1);
            m.transport->JoinListedRoom(0, kBuffers);
            ASSERT_TRUE(world_.RunUntil([&] { return m.Has(kEventWelcomed); }));
            members_.push_back(&m);
        }
        // Everybody knows everybody.
        ASSERT_TRUE(world_.RunUntil(
            [&]
            {
                for (RoomPeer* m : members_)
                    if (m->transport->GetMemberCount() != members)
                        return false;
                return host_->transport->GetMemberCount() == members;
            }));
    }

    PacketBuffer* ReceiveOn(RoomPeer& peer, std::uint16_t channel)
    {
        peer.Select();
        return peer.transport->Receive(channel);
    }

    // Frames until `peer` has a packet on the channel; the packet stays queued (untaken) for Receive.
    bool WaitForPacket(RoomPeer& peer, std::uint16_t channel)
    {
        return world_.RunUntil([&] { return peer.transport->QueuedCount(channel) > 0; });
    }

    RoomWorld world_;
    RoomPeer* host_ = nullptr;
    std::vector<RoomPeer*> members_;
};

TEST_F(RoomTest, CreatedRoomIsHostedAtIndexZeroAndAdvertisesItsSettings)
{
    MakeRoom(0);
    SteamTransport& t = *host_->transport;
    EXPECT_TRUE(t.IsHost());
    EXPECT_EQ(t.GetOwnIndex(), 0);
    EXPECT_EQ(t.GetHostIndex(), 0);
    EXPECT_EQ(t.GetState(), kTransportInRoom);
    EXPECT_TRUE(host_->Has(kEventMemberAdded, 0));
    host_->Select();
    OnlineMatchmaking* mm = SteamMatchmaking();
    std::uint64_t lobby = host_->wrapper->CurrentLobby();
    EXPECT_STREQ(mm->GetLobbyData(lobby, "COOP"), "1");
    EXPECT_STREQ(mm->GetLobbyData(lobby, "ROOM_NAME"), "Night room");
    EXPECT_STREQ(mm->GetLobbyData(lobby, "REVISION"), "7");
    EXPECT_STREQ(mm->GetLobbyData(lobby, "STAGE_ID"), "7");
    EXPECT_STREQ(mm->GetLobbyData(lobby, "HOST_NAME"), "Alice");
    EXPECT_STREQ(mm->GetLobbyData(lobby, "ISPLAYING"), "0");
    EXPECT_STREQ(mm->GetLobbyData(lobby, "MEMBER_MAX"), "4");
}

TEST_F(RoomTest, SearchFindsOnlyMatchingPublicRooms)
{
    MakeRoom(0);
    RoomPeer& seeker = world_.Add("Bob");
    struct Case
    {
        RoomFilter filter;
        int found;
    };
    RoomFilter otherLanguage = RoomWorld_Filter(1, 7, 0x4);
    otherLanguage.language = 2;
    RoomFilter smallerExtra = RoomWorld_Filter(1, 7, 0x8);
    smallerExtra.extraMap = 1; // the room's 2 is not at most 1
    RoomFilter otherRevision = RoomWorld_Filter(1, 7, 0);
    otherRevision.revision = 0x108;
    const Case cases[] = {
        {RoomWorld_Filter(1, 7, 0xF), 1},
        {RoomWorld_Filter(1, 8, 0x2), 0},
        {RoomWorld_Filter(1, 8, 0x1), 1},
        {RoomWorld_Filter(2, 7, 0x0), 0}, // COOP 0 wanted
        {otherLanguage, 0},
        {smallerExtra, 0},
        {otherRevision, 0},
    };
    for (const Case& c : cases)
    {
        seeker.events.clear();
        seeker.Select();
        seeker.transport->RequestRoomList(c.filter);
        ASSERT_TRUE(world_.RunUntil([&] { return seeker.Has(kEventRoomListReady); }));
        EXPECT_EQ(seeker.transport->GetListedRoomCount(), c.found) << "mask " << int(c.filter.mask);
    }
    seeker.Select();
    seeker.transport->RequestRoomList(RoomWorld_Filter(1, 7, 0xF));
    ASSERT_TRUE(world_.RunUntil([&] { return seeker.Has(kEventRoomListReady); }));
    EXPECT_EQ(seeker.transport->GetListedRule(0), 1);
    EXPECT_EQ(seeker.transport->GetListedLevel(0), 5);
    EXPECT_EQ(seeker.transport->GetListedMemberCount(0), 1);
    EXPECT_EQ(seeker.transport->GetListedOwner(0), host_->userId);
    EXPECT_STREQ(seeker.transport->GetListedHostName(0), "Alice");
    EXPECT_EQ(std::u16string(seeker.transport->GetListedRoomName(0)), u"Night room");

    // A friends-only room is not listed.
    RoomPeer& other = world_.Add("Dan");
    other.Select();
    RoomSettings hidden = RoomWorld_Settings(1, 7);
    hidden.isPrivate = 1;
    other.transport->CreateRoom(hidden);
    ASSERT_TRUE(world_.RunUntil([&] { return other.Has(kEventRoomCreated); }));
    seeker.events.clear();
    seeker.Select();
    seeker.transport->RequestRoomList(RoomWorld_Filter(1, 7, 0xF));
    ASSERT_TRUE(world_.RunUntil([&] { return seeker.Has(kEventRoomListReady); }));
    EXPECT_EQ(seeker.transport->GetListedRoomCount(), 1);
}

TEST_F(RoomTest, JoinersGetIndexesOneAndTwoAndAFreedIndexIsGivenAgain)
{
    MakeRoom(2);
    RoomPeer& bob = *members_[0];
    RoomPeer& carol = *members_[1];
    EXPECT_EQ(bob.transport->GetOwnIndex(), 1);
    EXPECT_EQ(carol.transport->GetOwnIndex(), 2);
    EXPECT_EQ(bob.transport->GetHostIndex(), 0);
    EXPECT_STREQ(bob.transport->GetMemberName(2), "Carol");
    EXPECT_STREQ(carol.transport->GetMemberName(1), "Bob");
    EXPECT_STREQ(carol.transport->GetMemberName(0), "Alice");
    EXPECT_EQ(carol.transport->GetMemberId(0), host_->userId);
    EXPECT_STREQ(carol.transport->GetMemberName(9), "");
    EXPECT_EQ(carol.transport->GetMemberFlag(9), 255);
    EXPECT_EQ(carol.transport->GetMemberId(9), 0u);
    EXPECT_TRUE(bob.Has(kEventMemberAdded, 2));

    bob.Select();
    bob.transport->Leave();
    EXPECT_TRUE(bob.Has(kEventLeftRoom, 255));
    ASSERT_TRUE(world_.RunUntil([&] { return host_->transport->GetMemberCount() == 1; }));
    EXPECT_TRUE(host_->Has(kEventMemberRemoved, 1));

    RoomPeer& dan = world_.Add("Dan");
    dan.Select();
    dan.transport->JoinRoom(host_->wrapper->CurrentLobby(), kBuffers);
    ASSERT_TRUE(world_.RunUntil([&] { return dan.Has(kEventWelcomed); }));
    EXPECT_EQ(dan.transport->GetOwnIndex(), 1);
    // The newcomer at the departed user's index stays in the room.
    world_.Run(20);
    EXPECT_EQ(host_->transport->GetMemberCount(), 2);
    EXPECT_STREQ(carol.transport->GetMemberName(1), "Dan");
}

TEST_F(RoomTest, MemberShortOfRecordsAsksTheHostForTheList)
{
    MakeRoom(2);
    RoomPeer& carol = *members_[1];
    // Carol forgets Bob, as if his announcement had been lost.
    MemberRecord hostRecord;
    hostRecord.userId = host_->userId;
    hostRecord.index = 0;
    carol.transport->EnterRoomForReplay(carol.userId, 2, false, host_->userId, {hostRecord});
    ASSERT_EQ(carol.transport->GetMemberCount(), 1);
    ASSERT_TRUE(world_.RunUntil([&] { return carol.transport->GetMemberCount() == 2; }));
    EXPECT_EQ(carol.transport->GetMemberId(1), members_[0]->userId);
    EXPECT_STREQ(carol.transport->GetMemberName(1), "Bob");
}

TEST_F(RoomTest, RefusedJoinsFail)
{
    MakeRoom(0);
    host_->Select();
    host_->transport->SetLocked(true);
    RoomPeer& bob = world_.Add("Bob");
    bob.Select();
    bob.transport->JoinRoom(host_->wrapper->CurrentLobby(), kBuffers);
    ASSERT_TRUE(world_.RunUntil([&] { return bob.Has(kEventJoinFailed); }));
    EXPECT_EQ(bob.transport->GetLeaveReason(), 2);
    bob.Select();
    bob.transport->JoinRoom(0x12345, kBuffers); // no such room
    bob.events.clear();
    ASSERT_TRUE(world_.RunUntil([&] { return bob.Has(kEventJoinFailed); }));
}

TEST_F(RoomTest, MembersReliableTrafficIsRelayedByTheHost)
{
    MakeRoom(2);
    RoomPeer& bob = *members_[0];
    RoomPeer& carol = *members_[1];

    // Bob -> Carol, reliable: through the host, which keeps nothing.
    bob.Select();
    PacketBuffer p;
    Packet_Init(&p, 0x123, kGameMessageCapacity);
    Packet_WriteU16(&p, 0xBEEF);
    bob.transport->SendTo(2, 3, &p, false);
    Packet_Release(&p);
    ASSERT_TRUE(WaitForPacket(carol, 3));
    PacketBuffer* got = ReceiveOn(carol, 3);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Packet_Type(got), 0x123);
    EXPECT_EQ(Packet_Source(got), 1);
    EXPECT_EQ(Packet_Destination(got), 2);
    std::uint16_t value = 0;
    EXPECT_TRUE(Packet_ReadU16(got, &value));
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(host_->transport->QueuedCount(3), 0u);

    // Bob -> everybody: the host gets it once, Carol gets it, Bob does not get it back.
    bob.Select();
    Packet_Init(&p, 0x124, kGameMessageCapacity);
    bob.transport->SendToAll(3, &p, false);
    Packet_Release(&p);
    ASSERT_TRUE(WaitForPacket(carol, 3));
    ASSERT_TRUE(WaitForPacket(*host_, 3));
    world_.Run(20);
    EXPECT_EQ(host_->transport->QueuedCount(3), 1u);
    EXPECT_EQ(bob.transport->QueuedCount(3), 0u);

    // Bob -> Carol unreliable goes straight to her: the host's relay counter does not move.
    std::uint32_t relayed = host_->transport->BytesSentReliable();
    bob.Select();
    Packet_Init(&p, 0x125, kGameMessageCapacity);
    bob.transport->SendTo(2, 3, &p, true);
    Packet_Release(&p);
    ASSERT_TRUE(world_.RunUntil(
        [&]
        {
            carol.Select();
            for (PacketBuffer* q = carol.transport->Receive(3); q != nullptr; q = carol.transport->Receive(3))
                if (Packet_Type(q) == 0x125)
                    return true;
            return false;
        }));
    EXPECT_EQ(host_->transport->BytesSentReliable(), relayed);
}

TEST_F(RoomTest, ReceivedPacketLivesUntilTheNextUpdate)
{
    MakeRoom(1);
    RoomPeer& bob = *members_[0];
    host_->Select();
    PacketBuffer p;
    Packet_Init(&p, 0x200, kGameMessageCapacity);
    host_->transport->SendTo(1, 3, &p, false);
    Packet_Release(&p);
    Packet_Init(&p, 0x201, kGameMessageCapacity);
    host_->transport->SendTo(1, 3, &p, false);
    Packet_Release(&p);
    ASSERT_TRUE(world_.RunUntil([&] { return bob.transport->QueuedCount(3) == 2; }));
    bob.Select();
    PacketBuffer* first = bob.transport->Receive(3);
    PacketBuffer* second = bob.transport->Receive(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Packet_Type(first), 0x200); // still readable after another Receive
    EXPECT_EQ(Packet_Type(second), 0x201);
    EXPECT_EQ(bob.transport->Receive(3), nullptr);
    bob.transport->Update();
    EXPECT_EQ(bob.transport->QueuedCount(3), 0u);
}

TEST_F(RoomTest, KickedMemberLeavesWithItsEventsInOrder)
{
    MakeRoom(2);
    RoomPeer& carol = *members_[1];
    host_->Select();
    host_->transport->KickMember(2);
    ASSERT_TRUE(world_.RunUntil([&] { return carol.Has(kEventKicked); }));
    std::vector<std::int32_t> tail;
    for (const RoomEvent& e : carol.events)
        if (e.code == kEventMemberRemoved || e.code == kEventLeftRoom || e.code == kEventKicked)
            tail.push_back(e.code * 1000 + e.argument);
    EXPECT_EQ(tail, (std::vector<std::int32_t>{kEventMemberRemoved * 1000 + 255, kEventLeftRoom * 1000 + 255,
                                               kEventKicked * 1000}));
    ASSERT_TRUE(world_.RunUntil([&] { return host_->transport->GetMemberCount() == 1; }));
}

TEST_F(RoomTest, GameStartAndReturnReachTheMembers)
{
    MakeRoom(1);
    RoomPeer& bob = *members_[0];
    host_->Select();
    host_->transport->StartGame();
    EXPECT_EQ(host_->transport->GetState(), kTransportInGame);
    ASSERT_TRUE(world_.RunUntil([&] { return bob.transport->GetState() == kTransportInGame; }));
    EXPECT_TRUE(bob.Has(kEventGameStarted, 0));
    host_->Select();
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(host_->wrapper->CurrentLobby(), "ISPLAYING"), "1");
    host_->transport->ReturnToRoom();
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(host_->wrapper->CurrentLobby(), "ISPLAYING"), "0");
    ASSERT_TRUE(world_.RunUntil([&] { return bob.transport->GetState() == kTransportInRoom; }));
    EXPECT_TRUE(bob.Has(kEventBackToRoom, 0));

    bob.Select();
    bob.transport->SetMemberFlag(1, 2);
    ASSERT_TRUE(world_.RunUntil([&] { return host_->transport->GetMemberFlag(1) == 2; }));
    EXPECT_EQ(bob.transport->GetMemberFlag(1), 2);
    host_->Select();
    host_->transport->SetStageId(9);
    ASSERT_TRUE(world_.RunUntil([&] { return bob.transport->GetStageId() == 9; }));
}

TEST_F(RoomTest, LeavingHostHandsOverOnceBothMembersAccepted)
{
    MakeRoom(2);
    RoomPeer& bob = *members_[0];
    RoomPeer& carol = *members_[1];
    host_->Select();
    host_->transport->Leave();
    ASSERT_TRUE(world_.RunUntil([&] { return bob.Has(kEventMigrationEnded) && carol.Has(kEventMigrationEnded); }));
    EXPECT_TRUE(bob.transport->IsHost());
    EXPECT_FALSE(carol.transport->IsHost());
    EXPECT_EQ(carol.transport->GetHostIndex(), 1);
    EXPECT_TRUE(carol.Has(kEventMigrationEnded, 1));
    EXPECT_EQ(bob.Count(kEventMigrationEnded), 1);
    EXPECT_EQ(bob.transport->GetMemberCount(), 1);
    bob.Select();
    std::uint64_t lobby = bob.wrapper->CurrentLobby();
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "HOST_NAME"), "Bob");
    // The new host republishes what the room holds, not values it never learnt.
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "LEVEL"), "5");
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "MEMBER_MAX"), "4");

    // Traffic now goes through Bob.
    carol.Select();
    PacketBuffer p;
    Packet_Init(&p, 0x300, kGameMessageCapacity);
    carol.transport->SendTo(1, 3, &p, false);
    Packet_Release(&p);
    ASSERT_TRUE(WaitForPacket(bob, 3));
}

TEST_F(RoomTest, NewHostAloneCompletesAtOnce)
{
    MakeRoom(1);
    RoomPeer& bob = *members_[0];
    host_->Select();
    host_->transport->Leave();
    ASSERT_TRUE(world_.RunUntil([&] { return bob.Has(kEventMigrationEnded); }));
    EXPECT_TRUE(bob.Has(kEventMigrationEnded, 1));
    EXPECT_TRUE(bob.transport->IsHost());
    EXPECT_EQ(bob.transport->GetMemberCount(), 0);
}

TEST_F(RoomTest, KilledHostIsReplaced)
{
    MakeRoom(2);
    RoomPeer& bob = *members_[0];
    RoomPeer& carol = *members_[1];
    host_->Kill();
    ASSERT_TRUE(world_.RunUntil([&] { return bob.Has(kEventMigrationEnded) && carol.Has(kEventMigrationEnded); }));
    EXPECT_TRUE(bob.transport->IsHost());
    EXPECT_EQ(carol.transport->GetHostIndex(), 1);
    EXPECT_EQ(bob.transport->GetMemberCount(), 1);
    EXPECT_EQ(carol.transport->GetMemberCount(), 1);
}

TEST_F(RoomTest, LostDirectoryFailsRoomOperationsWithoutACrash)
{
    RoomPeer& alice = world_.Add("Alice");
    alice.Select();
    OnlineHost_DropDirectoryConnection();
    OnlineHost_StopDirectory();
    OnlineHost_SetFault(OnlineFault::CallHandleZero);
    alice.transport->CreateRoom(RoomWorld_Settings(1, 7));
    ASSERT_TRUE(world_.RunUntil([&] { return alice.Has(kEventCreateFailed); }));
    OnlineHost_SetFault(OnlineFault::IoFailure);
    alice.events.clear();
    alice.transport->CreateRoom(RoomWorld_Settings(1, 7));
    ASSERT_TRUE(world_.RunUntil([&] { return alice.Has(kEventCreateFailed); }));
    // Without faults a new directory is started and the room is made.
    alice.Select();
    OnlineHost_SetFault(OnlineFault::None);
    alice.events.clear();
    alice.transport->CreateRoom(RoomWorld_Settings(1, 7));
    ASSERT_TRUE(world_.RunUntil([&] { return alice.Has(kEventRoomCreated); }));
}

TEST_F(RoomTest, RefusedSendsAreNotFatal)
{
    MakeRoom(1);
    RoomPeer& bob = *members_[0];
    bob.Select();
    OnlineHost_SetFault(OnlineFault::RefuseSends);
    PacketBuffer p;
    Packet_Init(&p, 0x400, kGameMessageCapacity);
    bob.transport->SendTo(0, 3, &p, false);
    world_.Run(20);
    EXPECT_EQ(host_->transport->QueuedCount(3), 0u);
    bob.Select();
    OnlineHost_SetFault(OnlineFault::None);
    bob.transport->SendTo(0, 3, &p, false);
    Packet_Release(&p);
    ASSERT_TRUE(WaitForPacket(*host_, 3));
}

} // namespace
