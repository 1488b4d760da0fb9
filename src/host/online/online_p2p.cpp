// Peer-to-peer packets of the online service stand-in, carried by ENet between loopback ports that
// the users registered with the lobby directory.
//
// Each instance sends on connections it opened to the registered ports of others and receives on
// connections others opened to it. An opened connection first introduces its user ("HLVP" and the
// 8-byte user id); the receiver checks with the directory that the connection comes from that user's
// registered port and drops everything of a connection that does not.
#include "host/online/online_directory.h"
#include "host/online/online_net.h"

#include <cstdio>
#include <cstring>

namespace hostonline
{

namespace onlinep2p
{

void SendIntroduction(NetState& net, ENetPeer* peer)
{
    std::uint8_t hello[12];
    std::memcpy(hello, kPeerHelloMagic, 4);
    std::memcpy(hello + 4, &net.user, 8);
    ENetPacket* packet = enet_packet_create(hello, sizeof hello, ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
}

OutgoingPeer* FindOutgoing(NetState& net, ENetPeer* peer)
{
    for (auto& [user, outgoing] : net.outgoing)
        if (outgoing.peer == peer)
            return &outgoing;
    return nullptr;
}

// Checks an introduction: right size and magic, and the directory has the named user at the port
// the connection comes from.
std::uint64_t CheckIntroduction(NetState& net, const ENetPeer* peer, const ENetPacket* packet)
{
    if (packet->dataLength != 12 || std::memcmp(packet->data, kPeerHelloMagic, 4) != 0)
        return 0;
    std::uint64_t user = 0;
    std::memcpy(&user, packet->data + 4, 8);
    std::string answer;
    std::int64_t port = 0;
    if (user == 0 || !Net_Request(net, "PEER " + std::to_string(user), &answer) || !ParseInt64(answer, &port) ||
        port != peer->address.port)
        return 0;
    return user;
}

void Receive(State& state, NetState& net, ENetPeer* peer, ENetPacket* packet)
{
    std::uint64_t user = 0;
    auto it = net.incoming.find(peer);
    if (it == net.incoming.end())
    {
        // A connection this instance opened to a user's registered port speaks for that user.
        for (const auto& [id, outgoing] : net.outgoing)
            if (outgoing.peer == peer)
                user = id;
        if (user == 0)
            return;
    }
    else if (it->second.user == 0)
    {
        it->second.user = CheckIntroduction(net, peer, packet);
        if (it->second.user == 0)
        {
            std::fprintf(stderr, "online service: dropped a packet connection that is not registered to the user "
                                 "it names\n");
            enet_peer_disconnect_now(peer, 0);
            net.incoming.erase(it);
        }
        return;
    }
    else
        user = it->second.user;
    HeldPacket held{user, std::vector<std::uint8_t>(packet->data, packet->data + packet->dataLength),
                    std::chrono::steady_clock::now()};
    if (net.accepted.count(user) != 0)
    {
        if (net.ready.size() < kReadyPacketLimit)
            net.ready.push_back(std::move(held));
        return;
    }
    std::deque<HeldPacket>& waiting = net.held[user];
    if (waiting.size() < kHeldPacketsPerUser)
        waiting.push_back(std::move(held));
    if (net.requested.insert(user).second)
    {
        std::lock_guard guard(state.lock);
        QueueLocked(state, kCallbackP2PSessionRequest, P2PSessionRequest{user});
    }
}

} // namespace onlinep2p

void Net_ServePackets(State& state, NetState& net)
{
    if (net.host == nullptr)
        return;
    // One service reads the socket; the events it queued are then taken without further socket
    // work, so acknowledgements leave together with the next send instead of alone.
    ENetEvent event;
    for (int got = enet_host_service(net.host, &event, 0); got > 0; got = enet_host_check_events(net.host, &event))
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            if (OutgoingPeer* outgoing = onlinep2p::FindOutgoing(net, event.peer))
            {
                outgoing->connected = true;
                onlinep2p::SendIntroduction(net, event.peer);
                for (ENetPacket* packet : outgoing->waiting)
                    if (enet_peer_send(event.peer, 0, packet) != 0)
                        enet_packet_destroy(packet);
                outgoing->waiting.clear();
            }
            else
                net.incoming[event.peer] = IncomingPeer{};
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            onlinep2p::Receive(state, net, event.peer, event.packet);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            net.incoming.erase(event.peer);
            for (auto it = net.outgoing.begin(); it != net.outgoing.end(); ++it)
                if (it->second.peer == event.peer)
                {
                    for (ENetPacket* packet : it->second.waiting)
                        enet_packet_destroy(packet);
                    net.outgoing.erase(it);
                    break;
                }
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // Acknowledgements go out with the next send or the next service, as ENet's own loop sends them.
    // Packets of a user whose session nobody accepted in time are dropped; a later packet asks again.
    auto now = std::chrono::steady_clock::now();
    for (auto it = net.held.begin(); it != net.held.end();)
    {
        std::deque<HeldPacket>& waiting = it->second;
        while (!waiting.empty() && now - waiting.front().arrived > std::chrono::seconds(kAcceptWaitSeconds))
            waiting.pop_front();
        if (waiting.empty())
        {
            net.requested.erase(it->first);
            it = net.held.erase(it);
        }
        else
            ++it;
    }
}

} // namespace hostonline

namespace online_p2p_cpp
{

OnlineNetworking g_networking;

hostonline::NetState* NetForPackets(hostonline::State** stateOut)
{
    hostonline::State& state = hostonline::GetState();
    *stateOut = &state;
    hostonline::NetState* net = hostonline::Net_Get(state);
    return net != nullptr && net->host != nullptr ? net : nullptr;
}

} // namespace online_p2p_cpp

bool OnlineNetworking::SendP2PPacket(std::uint64_t user, const void* data, std::uint32_t size, int sendType, int)
{
    hostonline::State* state = nullptr;
    hostonline::NetState* net = online_p2p_cpp::NetForPackets(&state);
    if (net == nullptr || data == nullptr || size == 0 || size > kP2PMaxPacketBytes || user == 0)
        return false;
    {
        std::lock_guard guard(state->lock);
        if (state->fault == OnlineFault::RefuseSends)
            return false;
    }
    // One connection per pair of users: a checked connection the other user opened serves as well.
    auto it = net->outgoing.find(user);
    if (it == net->outgoing.end())
        for (const auto& [peer, from] : net->incoming)
            if (from.user == user && peer->state == ENET_PEER_STATE_CONNECTED)
            {
                net->accepted.insert(user);
                ENetPacket* direct =
                    enet_packet_create(data, size, sendType == kP2PSendReliable ? ENET_PACKET_FLAG_RELIABLE : 0);
                if (direct == nullptr)
                    return false;
                if (enet_peer_send(peer, 0, direct) != 0)
                {
                    enet_packet_destroy(direct);
                    return false;
                }
                enet_host_flush(net->host);
                return true;
            }
    if (it == net->outgoing.end())
    {
        std::string answer;
        std::int64_t port = 0;
        if (!hostonline::Net_Request(*net, "PEER " + std::to_string(user), &answer) ||
            !hostonline::ParseInt64(answer, &port) || port <= 0 || port > 65535)
            return false;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(port);
        ENetPeer* peer = enet_host_connect(net->host, &address, 1, 0);
        if (peer == nullptr)
            return false;
        it = net->outgoing.emplace(user, hostonline::OutgoingPeer{peer, false, {}}).first;
    }
    // Sending to a user accepts the user's packets, as answering a session does.
    net->accepted.insert(user);
    enet_uint32 flags = sendType == kP2PSendReliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(data, size, flags);
    if (packet == nullptr)
        return false;
    hostonline::OutgoingPeer& outgoing = it->second;
    if (!outgoing.connected)
    {
        if (outgoing.waiting.size() >= hostonline::kWaitingPacketsPerPeer)
        {
            enet_packet_destroy(packet);
            return false;
        }
        outgoing.waiting.push_back(packet);
    }
    else if (enet_peer_send(outgoing.peer, 0, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    enet_host_flush(net->host);
    return true;
}

bool OnlineNetworking::IsP2PPacketAvailable(std::uint32_t* size, int)
{
    hostonline::State* state = nullptr;
    hostonline::NetState* net = online_p2p_cpp::NetForPackets(&state);
    if (net == nullptr || size == nullptr)
        return false;
    if (net->ready.empty())
    {
        // A reader that emptied what the last service brought ends its loop here; its next call
        // serves the port again. This keeps a drain loop at one receive call per frame.
        if (net->servedPackets)
        {
            net->servedPackets = false;
            return false;
        }
        hostonline::Net_ServePackets(*state, *net);
        net->servedPackets = !net->ready.empty();
    }
    if (net->ready.empty())
        return false;
    *size = static_cast<std::uint32_t>(net->ready.front().bytes.size());
    return true;
}

bool OnlineNetworking::ReadP2PPacket(void* dest, std::uint32_t capacity, std::uint32_t* size, std::uint64_t* remote,
                                     int)
{
    hostonline::State* state = nullptr;
    hostonline::NetState* net = online_p2p_cpp::NetForPackets(&state);
    if (net == nullptr || net->ready.empty())
        return false;
    hostonline::HeldPacket packet = std::move(net->ready.front());
    net->ready.pop_front();
    if (dest == nullptr || capacity < packet.bytes.size())
        return false;
    std::memcpy(dest, packet.bytes.data(), packet.bytes.size());
    if (size != nullptr)
        *size = static_cast<std::uint32_t>(packet.bytes.size());
    if (remote != nullptr)
        *remote = packet.user;
    return true;
}

bool OnlineNetworking::AcceptP2PSessionWithUser(std::uint64_t user)
{
    hostonline::State* state = nullptr;
    hostonline::NetState* net = online_p2p_cpp::NetForPackets(&state);
    if (net == nullptr || user == 0)
        return false;
    net->accepted.insert(user);
    net->requested.erase(user);
    auto it = net->held.find(user);
    if (it != net->held.end())
    {
        for (hostonline::HeldPacket& packet : it->second)
            if (net->ready.size() < hostonline::kReadyPacketLimit)
                net->ready.push_back(std::move(packet));
        net->held.erase(it);
    }
    return true;
}

OnlineNetworking* SteamNetworking()
{
    hostonline::State* state = nullptr;
    return online_p2p_cpp::NetForPackets(&state) != nullptr ? &online_p2p_cpp::g_networking : nullptr;
}
