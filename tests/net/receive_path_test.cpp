// The receive path without a service: packets built and read, blocks dropped before they are read,
// and control messages that must be obeyed only from whom they may come.
#include "net/steam_transport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

std::vector<std::uint8_t> Bytes(const PacketBuffer& p)
{
    return std::vector<std::uint8_t>(p.data, p.cursor);
}

TEST(PacketBuffer, HeaderAndLengthCountOnlyTheWrittenBytes)
{
    PacketBuffer p;
    Packet_Init(&p, 12, 128);
    Packet_FillHeader(&p, 3, 255, 1);
    EXPECT_EQ(Bytes(p), (std::vector<std::uint8_t>{0x00, 0x08, 3, 255, 0x00, 0x01, 0x00, 0x0C}));
    EXPECT_EQ(p.reserved, -1);
    EXPECT_EQ(p.taken, 0);
    Packet_Release(&p);

    Packet_Init(&p, 0x1234, 1024);
    Packet_WriteU8(&p, 1);
    Packet_WriteU16(&p, 0x0203);
    Packet_FillHeader(&p, 0, 1, 3);
    EXPECT_EQ(Packet_Length(&p), 11);
    EXPECT_EQ(p.data[0], 0);
    EXPECT_EQ(p.data[1], 11);
    EXPECT_EQ(Packet_Type(&p), 0x1234);
    Packet_Release(&p);
}

TEST(PacketBuffer, IdsAreCountedAndLeastSignificantFirst)
{
    PacketBuffer p;
    Packet_Init(&p, 1, 128);
    Packet_WriteId(&p, 0xB7B6B5B4B3B2B1B0ull);
    std::vector<std::uint8_t> bytes = Bytes(p);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end()),
              (std::vector<std::uint8_t>{0x00, 0x08, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}));
    Packet_FillHeader(&p, 0, 0, 1);

    PacketBuffer r;
    ASSERT_TRUE(Packet_FromBytes(&r, p.data, Packet_Length(&p)));
    std::uint64_t id = 0;
    EXPECT_TRUE(Packet_ReadId(&r, &id));
    EXPECT_EQ(id, 0xB7B6B5B4B3B2B1B0ull);
    EXPECT_FALSE(Packet_ReadId(&r, &id)); // nothing left
    Packet_Release(&r);

    p.data[9] = 7; // a count other than 8
    ASSERT_TRUE(Packet_FromBytes(&r, p.data, Packet_Length(&p)));
    id = 42;
    EXPECT_FALSE(Packet_ReadId(&r, &id));
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(r.cursor, r.data + 8);
    Packet_Release(&r);
    Packet_Release(&p);
}

TEST(PacketBuffer, ReceivedBlocksAreBounded)
{
    const std::uint8_t eight[8] = {0, 8, 1, 0, 0, 3, 0x01, 0x02};
    PacketBuffer r;
    ASSERT_TRUE(Packet_FromBytes(&r, eight, 8));
    EXPECT_EQ(Packet_Type(&r), 0x0102);
    EXPECT_EQ(Packet_Remaining(&r), 0);
    std::uint8_t b = 0;
    EXPECT_FALSE(Packet_ReadU8(&r, &b));
    Packet_Release(&r);
    EXPECT_FALSE(Packet_FromBytes(&r, eight, 7));
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(Packet_NewFromBytes(eight, 7), nullptr);

    PacketBuffer w;
    Packet_Init(&w, 1, 10);
    EXPECT_TRUE(Packet_WriteU16(&w, 1));
    EXPECT_FALSE(Packet_WriteU8(&w, 1)); // capacity reached
    EXPECT_EQ(Packet_Length(&w), 10);
    Packet_Release(&w);
}

constexpr std::uint64_t kHostId = 0x1100001000000001ull;
constexpr std::uint64_t kOwnId = 0x1100001000000002ull;
constexpr std::uint64_t kOtherId = 0x1100001000000003ull;
constexpr std::uint64_t kStranger = 0x1100001000000099ull;

MemberRecord Record(std::uint64_t id, std::uint8_t index)
{
    MemberRecord r;
    r.userId = id;
    r.index = index;
    return r;
}

// Control messages as a host would send them.
std::vector<std::uint8_t> Message(std::uint16_t type, std::uint8_t source, std::uint8_t destination,
                                  std::uint16_t channel, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> bytes = {0,
                                       static_cast<std::uint8_t>(8 + payload.size()),
                                       source,
                                       destination,
                                       static_cast<std::uint8_t>(channel >> 8),
                                       static_cast<std::uint8_t>(channel),
                                       static_cast<std::uint8_t>(type >> 8),
                                       static_cast<std::uint8_t>(type)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<std::uint8_t> Id(std::uint64_t id)
{
    std::vector<std::uint8_t> bytes = {0, 8};
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    return bytes;
}

std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ReceivePath : public testing::Test
{
protected:
    // A member at index 1 of a room hosted at 0, with a third member at 2.
    void SetUp() override
    {
        OnlineHost_SelectInstance(nullptr);
        transport_.AddListener(&ReceivePath::Record, this);
        transport_.EnterRoomForReplay(kOwnId, 1, false, kHostId, {::Record(kHostId, 0), ::Record(kOtherId, 2)});
    }
    void Feed(const std::vector<std::uint8_t>& bytes, std::uint64_t sender)
    {
        transport_.RouteBlock(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sender);
        transport_.HandleControlQueues();
    }
    static void Record(void* self, std::int32_t code, std::int32_t)
    {
        static_cast<ReceivePath*>(self)->codes_.push_back(code);
    }

    std::vector<std::int32_t> codes_; // outlives the transport, which posts while it goes
    SteamWrapper wrapper_;            // never started: nothing leaves this process
    SteamTransport transport_{wrapper_};
};

TEST_F(ReceivePath, BlocksThatCannotBeOursAreDroppedUnread)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint64_t sender;
    };
    const Case cases[] = {
        {"seven bytes", {0, 7, 0, 1, 0, 3, 0}, kHostId},
        {"channel 6", Message(1, 0, 1, 6, {}), kHostId},
        {"a stranger", Message(1, 0, 1, 3, {}), kStranger},
        {"a member using another's index", Message(1, 0, 1, 3, {}), kOtherId},
    };
    for (const Case& c : cases)
    {
        Feed(c.bytes, c.sender);
        for (std::uint16_t channel = 0; channel < kPacketChannelCount; ++channel)
            EXPECT_EQ(transport_.QueuedCount(channel), 0u) << c.what;
    }
    Feed(Message(1, 2, 1, 3, {}), kOtherId); // the member's own index: kept
    EXPECT_EQ(transport_.QueuedCount(3), 1u);
}

TEST_F(ReceivePath, ControlMessagesAreObeyedOnlyFromTheHostItself)
{
    std::vector<std::uint8_t> kick = Message(kSessionKick, 0, 1, 2, {});
    std::vector<std::uint8_t> relayedKick = Message(kSessionKick, 2, 1, 2, {});
    Feed(relayedKick, kHostId); // relayed from member 2: not the host's word
    EXPECT_EQ(transport_.GetState(), kTransportInRoom);
    Feed(Message(kSessionGameStarted, 2, 1, 2, {}), kHostId);
    EXPECT_EQ(transport_.GetState(), kTransportInRoom);
    Feed(Message(kControlNewHost, 2, 1, 1, Id(kOwnId)), kHostId);
    EXPECT_FALSE(transport_.IsHost());

    // Member flags: a member may set only its own.
    Feed(Message(kControlMemberFlag, 2, 255, 1, {0, 7}), kHostId);
    EXPECT_EQ(transport_.GetMemberFlag(0), 255);
    Feed(Message(kControlMemberFlag, 2, 255, 1, {2, 7}), kHostId);
    EXPECT_EQ(transport_.GetMemberFlag(2), 7);
    Feed(Message(kControlMemberFlag, 0, 255, 1, {1, 9}), kHostId);
    EXPECT_EQ(transport_.GetMemberFlag(1), 9);

    Feed(kick, kHostId);
    EXPECT_EQ(transport_.GetState(), kTransportIdle);
    EXPECT_EQ(codes_.back(), kEventKicked);
}

TEST_F(ReceivePath, MalformedControlMessagesAreDroppedWhole)
{
    std::vector<std::uint8_t> settings = {1, 2, 3, 4, 5, 6};
    auto welcome = [&](std::uint8_t newIndex, std::vector<std::uint8_t> id)
    {
        return Message(kControlWelcome, 0, 255, 1,
                       Cat(Cat(Cat(Cat({0, 255}, Id(kHostId)), {newIndex, 255}), id), settings));
    };
    std::vector<std::uint8_t> shortId = Id(kOwnId);
    shortId[1] = 7;
    std::vector<std::uint8_t> truncated = welcome(5, Id(kOwnId));
    truncated.pop_back();
    truncated[1] = static_cast<std::uint8_t>(truncated.size());
    const std::vector<std::uint8_t> bad[] = {
        welcome(5, shortId),                                            // id count 7
        truncated,                                                      // payload shorter than its layout
        welcome(32, Id(kOwnId)),                                        // member index 32
        welcome(5, Id(kOtherId)),                                       // names somebody else
        Message(kControlAnnounce, 0, 255, 1, Cat({40, 255}, Id(0x77))), // index 40
        Message(kControlAnnounce, 0, 255, 1, {3, 255, 0}),              // short id
        Message(99, 0, 255, 1, {1, 2, 3}),                              // unknown type
        Message(kControlMemberFlag, 0, 255, 1, {33, 1}),                // index 33
        Message(kControlMemberFlag, 0, 255, 1, {2}),                    // short
    };
    for (const auto& bytes : bad)
        Feed(bytes, kHostId);
    EXPECT_EQ(transport_.GetOwnIndex(), 1);
    EXPECT_EQ(transport_.GetMemberCount(), 2);
    EXPECT_EQ(transport_.GetMemberFlag(2), 255);
    EXPECT_EQ(transport_.GetRule(), 255);
    EXPECT_TRUE(codes_.empty());

    Feed(welcome(5, Id(kOwnId)), kHostId);
    EXPECT_EQ(transport_.GetOwnIndex(), 5);
    EXPECT_EQ(transport_.GetRule(), 1);
    EXPECT_EQ(transport_.GetPrivate(), 6);
}

TEST_F(ReceivePath, HostRelaysAndKeepsCopiesByDestination)
{
    SteamTransport host{wrapper_};
    host.EnterRoomForReplay(kHostId, 0, true, kHostId, {::Record(kOwnId, 1), ::Record(kOtherId, 2)});
    auto feed = [&](const std::vector<std::uint8_t>& bytes, std::uint64_t sender)
    { host.RouteBlock(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sender); };
    std::uint32_t before = host.BytesSentReliable();
    feed(Message(5, 1, 2, 3, {}), kOwnId); // for member 2: relayed only
    EXPECT_EQ(host.QueuedCount(3), 0u);
    EXPECT_EQ(host.BytesSentReliable(), before + 64);
    feed(Message(5, 1, 255, 3, {}), kOwnId); // for all: relayed to 2 (not back to 1), kept once
    EXPECT_EQ(host.QueuedCount(3), 1u);
    EXPECT_EQ(host.BytesSentReliable(), before + 128);
    feed(Message(5, 1, 0, 3, {}), kOwnId); // for the host: kept
    EXPECT_EQ(host.QueuedCount(3), 2u);
    feed(Message(kControlHostAccepted, 1, 0, 1, Id(kOtherId)), kOwnId); // accepting for another
    host.HandleControlQueues();
    EXPECT_EQ(host.AcceptCount(), 0u);
    feed(Message(kControlHostAccepted, 1, 0, 1, Id(kOwnId)), kOwnId);
    feed(Message(kControlHostAccepted, 1, 0, 1, Id(kOwnId)), kOwnId); // once only
    host.HandleControlQueues();
    EXPECT_EQ(host.AcceptCount(), 1u);
}

} // namespace
