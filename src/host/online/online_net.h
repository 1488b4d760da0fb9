// Private: the lobby directory client and packet port of one online-service instance.
#pragma once

#include "host/online/online_internal.h"

#include <chrono>
#include <deque>
#include <enet/enet.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hostonline
{

inline constexpr std::size_t kHeldPacketsPerUser = 1024;
inline constexpr std::size_t kReadyPacketLimit = 65536;
inline constexpr std::size_t kWaitingPacketsPerPeer = 8192;
inline constexpr int kAcceptWaitSeconds = 10;
// One connection out to and one in from each other member of a room of at most 16; ENet walks every
// slot on each service, so there are no more than that.
inline constexpr std::size_t kPeerSlots = 32;
inline constexpr char kPeerHelloMagic[4] = {'H', 'L', 'V', 'P'};

struct HeldPacket
{
    std::uint64_t user = 0;
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::time_point arrived;
};

struct OutgoingPeer
{
    ENetPeer* peer = nullptr;
    bool connected = false;
    std::deque<ENetPacket*> waiting; // sent before the connection was up
};

struct IncomingPeer
{
    std::uint64_t user = 0; // 0 until its introduction arrived and was checked
};

struct DownloadedEntry
{
    LeaderboardEntry entry{};
    std::vector<std::int32_t> details;
};

struct JoinedLobby
{
    std::uint64_t owner = 0;
    int members = 0;
};

struct NetState
{
    std::uint64_t user = 0;
    std::string persona;
    int directory = -1; // socket; -1 while not connected
    bool directoryLost = false;
    std::string input;

    std::vector<std::string> filters; // "<key> <comparison> <hex>" for the next search
    std::vector<std::uint64_t> listed;
    std::map<std::uint64_t, JoinedLobby> joined;
    std::string dataText;

    ENetHost* host = nullptr;
    int port = 0;
    std::map<std::uint64_t, OutgoingPeer> outgoing;
    std::map<ENetPeer*, IncomingPeer> incoming;
    std::set<std::uint64_t> accepted;
    std::set<std::uint64_t> requested; // users whose session request was raised
    std::map<std::uint64_t, std::deque<HeldPacket>> held;
    std::deque<HeldPacket> ready;
    bool servedPackets = false; // the last service from IsP2PPacketAvailable brought packets

    std::map<std::uint64_t, std::vector<DownloadedEntry>> downloads;
    std::uint64_t nextDownload = 1;
};

// The instance's network state, made on first use: connects to the directory (starting one when none
// answers) and opens the packet port. Null while the service is not started.
NetState* Net_Get(State& state);
// One request to the directory; the words after "OK" in `answer`. False (reported on standard error)
// for an "ERR" answer, with the reason in `answer`, or when the directory cannot be reached.
bool Net_Request(NetState& net, const std::string& line, std::string* answer);
// Called by the callback pump: queues the members' lobby changes and serves the packet port.
void Net_Poll(State& state);
void Net_ServePackets(State& state, NetState& net);
// Decodes the answer of EVENTS; false when it is malformed (nothing is applied then).
bool Net_ParseEvents(const std::string& answer, std::vector<LobbyChatUpdate>* changes,
                     std::map<std::uint64_t, JoinedLobby>* joined);
// The persona name of any user the directory knows; "" for others.
std::string Net_PersonaOf(State& state, std::uint64_t user);

} // namespace hostonline
