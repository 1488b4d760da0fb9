// Room traffic on loopback: a member's reliable packets to the host through the room transport
// (the transport header, the online service's peer packets over ENet, the host's routing and receive
// queue) against the same sends between two plain ENet hosts.
//
//   room_reliable:   10,000 reliable 1,024-byte packets on channel 3, member to host, until the last
//                    one has arrived.
//   room_round_trip: one 64-byte reliable packet from the member, answered by the host.
#include "net/steam_transport.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kBulkPackets = 10000;
constexpr std::uint16_t kBulkBytes = 1024;
constexpr std::uint16_t kSmallBytes = 64;

int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

struct BenchPeer
{
    OnlineInstance* instance = nullptr;
    std::unique_ptr<SteamWrapper> wrapper;
    std::unique_ptr<SteamTransport> transport;

    void Select() { OnlineHost_SelectInstance(instance); }
    void Frame()
    {
        Select();
        wrapper->RunCallbacks();
        transport->Update();
    }
};

// A host and a member in one room, made once for every benchmark of the program.
struct Room
{
    Room()
    {
        char pattern[] = "/tmp/halvane-bench-XXXXXX";
        root = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        setenv("HALVANE_ONLINE_DIRECTORY", std::to_string(FreeLoopbackPort()).c_str(), 1);
        Make(host, "Host");
        Make(member, "Member");
        host.Select();
        RoomSettings settings{};
        settings.memberMax = 4;
        settings.rule = 1;
        host.transport->CreateRoom(settings);
        Until([&] { return host.transport->IsInRoom(); });
        member.Select();
        member.transport->JoinRoom(host.wrapper->CurrentLobby(), JoinBufferSettings{});
        Until([&] { return member.transport->GetOwnIndex() == 1 && host.transport->GetMemberCount() == 1; });
        ready = member.transport->GetOwnIndex() == 1;
    }
    ~Room()
    {
        for (BenchPeer* p : {&member, &host})
        {
            p->Select();
            p->transport.reset();
            p->wrapper.reset();
            OnlineHost_DestroyInstance(p->instance);
        }
        OnlineHost_SelectInstance(nullptr);
        OnlineHost_StopDirectory();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Make(BenchPeer& peer, const std::string& persona)
    {
        std::string home = root + "/" + persona;
        std::filesystem::create_directories(home + "/online");
        std::ofstream(home + "/online/account.txt") << "persona=" << persona << "\n";
        peer.instance = OnlineHost_CreateInstance(home);
        peer.Select();
        peer.wrapper = std::make_unique<SteamWrapper>();
        peer.wrapper->Init();
        peer.transport = std::make_unique<SteamTransport>(*peer.wrapper);
    }
    template <typename Done>
    void Until(Done done)
    {
        for (int i = 0; i < 5000 && !done(); ++i)
        {
            host.Frame();
            member.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    std::string root;
    BenchPeer host;
    BenchPeer member;
    bool ready = false;
};

std::vector<std::uint8_t> RoomBulk(Room& room, int count, std::uint16_t bytes);

// The member's first packet opens its connection to the host, which takes a service on both sides;
// it is done here, outside the timing.
Room& SharedRoom()
{
    static Room* room = []
    {
        auto* made = new Room;
        if (made->ready)
            RoomBulk(*made, 1, kSmallBytes);
        return made;
    }();
    return *room;
}

// Waits stop after a few seconds, so a lost packet fails the run instead of hanging it.
struct Deadline
{
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int calls = 0;
    bool Passed()
    {
        if ((++calls & 1023) != 0)
            return false;
        if (std::chrono::steady_clock::now() < end)
            return false;
        std::fprintf(stderr, "room benchmark: a packet did not arrive within 10 s\n");
        std::exit(1);
    }
};

// Sends `count` reliable packets member -> host and pumps both until the host has read them all.
// Returns the bytes of the last packet's payload as read.
std::vector<std::uint8_t> RoomBulk(Room& room, int count, std::uint16_t bytes)
{
    PacketBuffer packet;
    std::vector<std::uint8_t> last;
    room.member.Select();
    for (int i = 0; i < count; ++i)
    {
        Packet_Init(&packet, 0x100, bytes);
        std::memset(packet.cursor, i & 0xFF, bytes - kPacketHeaderBytes);
        packet.cursor = packet.data + bytes;
        room.member.transport->SendTo(0, 3, &packet, false);
        Packet_Release(&packet);
    }
    int received = 0;
    Deadline deadline;
    while (received < count && !deadline.Passed())
    {
        room.member.Select();
        room.member.transport->Update();
        room.host.Select();
        room.host.transport->Update();
        while (PacketBuffer* p = room.host.transport->Receive(3))
        {
            if (++received == count)
                last.assign(p->data + kPacketHeaderBytes, p->data + p->size);
        }
    }
    room.host.transport->Update(); // frees what was read
    return last;
}

void RoomRoundTrip(Room& room, std::vector<std::uint8_t>* answer)
{
    PacketBuffer packet;
    Packet_Init(&packet, 0x101, kSmallBytes);
    std::memset(packet.cursor, 0x5A, kSmallBytes - kPacketHeaderBytes);
    packet.cursor = packet.data + kSmallBytes;
    room.member.Select();
    room.member.transport->SendTo(0, 3, &packet, false);
    Deadline deadline;
    for (bool got = false; !got && !deadline.Passed();)
    {
        room.host.Select();
        room.host.transport->Update();
        if (PacketBuffer* p = room.host.transport->Receive(3))
        {
            got = true;
            std::memset(packet.data + kPacketHeaderBytes, 0xA5, kSmallBytes - kPacketHeaderBytes);
            room.host.transport->SendTo(Packet_Source(p), 3, &packet, false);
        }
    }
    for (bool got = false; !got && !deadline.Passed();)
    {
        room.member.Select();
        room.member.transport->Update();
        if (PacketBuffer* p = room.member.transport->Receive(3))
        {
            got = true;
            if (answer != nullptr)
                answer->assign(p->data + kPacketHeaderBytes, p->data + p->size);
        }
    }
    Packet_Release(&packet);
}

// Two plain ENet hosts on loopback, connected once.
struct EnetPair
{
    EnetPair()
    {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        a = enet_host_create(&address, 4, 1, 0, 0);
        b = enet_host_create(&address, 4, 1, 0, 0);
        ENetAddress bAddress{};
        enet_socket_get_address(b->socket, &bAddress);
        enet_address_set_host_ip(&bAddress, "127.0.0.1");
        toB = enet_host_connect(a, &bAddress, 1, 0);
        ENetEvent event;
        for (int i = 0; i < 5000 && (toA == nullptr || toB->state != ENET_PEER_STATE_CONNECTED); ++i)
        {
            while (enet_host_service(a, &event, 0) > 0)
                ;
            while (enet_host_service(b, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    toA = event.peer;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    ~EnetPair()
    {
        enet_host_destroy(a);
        enet_host_destroy(b);
    }
    ENetHost* a = nullptr;
    ENetHost* b = nullptr;
    ENetPeer* toB = nullptr;
    ENetPeer* toA = nullptr;
};

EnetPair& SharedPair()
{
    static EnetPair* pair = new EnetPair;
    return *pair;
}

std::vector<std::uint8_t> EnetBulk(EnetPair& pair, int count, std::uint16_t bytes)
{
    std::vector<std::uint8_t> payload(bytes);
    std::vector<std::uint8_t> last;
    for (int i = 0; i < count; ++i)
    {
        std::memset(payload.data() + kPacketHeaderBytes, i & 0xFF, bytes - kPacketHeaderBytes);
        enet_peer_send(pair.toB, 0, enet_packet_create(payload.data(), bytes, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(pair.a);
    }
    int received = 0;
    ENetEvent event;
    while (received < count)
    {
        while (enet_host_service(pair.a, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (enet_host_service(pair.b, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                if (++received == count)
                    last.assign(event.packet->data + kPacketHeaderBytes, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
    }
    return last;
}

void EnetRoundTrip(EnetPair& pair, std::vector<std::uint8_t>* answer)
{
    std::vector<std::uint8_t> payload(kSmallBytes, 0x5A);
    enet_peer_send(pair.toB, 0, enet_packet_create(payload.data(), kSmallBytes, ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(pair.a);
    ENetEvent event;
    for (bool got = false; !got;)
        while (enet_host_service(pair.b, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                got = true;
                std::memset(payload.data() + kPacketHeaderBytes, 0xA5, kSmallBytes - kPacketHeaderBytes);
                enet_peer_send(event.peer, 0,
                               enet_packet_create(payload.data(), kSmallBytes, ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(pair.b);
                enet_packet_destroy(event.packet);
            }
    for (bool got = false; !got;)
        while (enet_host_service(pair.a, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                got = true;
                if (answer != nullptr)
                    answer->assign(event.packet->data + kPacketHeaderBytes,
                                   event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
}

void BM_RoomReliableOurs(benchmark::State& state)
{
    Room& room = SharedRoom();
    if (!room.ready)
    {
        state.SkipWithError("the room could not be made");
        return;
    }
    // Contents compared once, outside the timing.
    std::vector<std::uint8_t> ours = RoomBulk(room, 100, kBulkBytes);
    std::vector<std::uint8_t> ref = EnetBulk(SharedPair(), 100, kBulkBytes);
    if (ours != ref)
    {
        state.SkipWithError("the room delivered other bytes than ENet");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RoomBulk(room, kBulkPackets, kBulkBytes).size());
}

void BM_RoomReliableRef(benchmark::State& state)
{
    EnetPair& pair = SharedPair();
    for (auto _ : state)
        benchmark::DoNotOptimize(EnetBulk(pair, kBulkPackets, kBulkBytes).size());
}

void BM_RoomRoundTripOurs(benchmark::State& state)
{
    Room& room = SharedRoom();
    if (!room.ready)
    {
        state.SkipWithError("the room could not be made");
        return;
    }
    std::vector<std::uint8_t> ours;
    std::vector<std::uint8_t> ref;
    RoomRoundTrip(room, &ours);
    EnetRoundTrip(SharedPair(), &ref);
    if (ours != ref)
    {
        state.SkipWithError("the room answered other bytes than ENet");
        return;
    }
    for (auto _ : state)
        RoomRoundTrip(room, nullptr);
}

void BM_RoomRoundTripRef(benchmark::State& state)
{
    EnetPair& pair = SharedPair();
    for (auto _ : state)
        EnetRoundTrip(pair, nullptr);
}

} // namespace

BENCHMARK(BM_RoomReliableOurs)->Name("room_reliable/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomReliableRef)->Name("room_reliable/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomRoundTripOurs)->Name("room_round_trip/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomRoundTripRef)->Name("room_round_trip/ref")->Unit(benchmark::kMicrosecond);
