// Lobbies and leaderboards of the online service stand-in: the client side of the lobby directory.
#include "host/online/online_directory.h"
#include "host/online/online_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace hostonline
{

namespace onlinelobby
{

int ConnectDirectory(int port)
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        {
            timeval timeout{3, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        int error = errno;
        close(fd);
        if (error != ECONNREFUSED)
            return -1;
        // Nobody serves the port: the first instance to find none starts the directory. Losing the
        // race to another program is fine, the next attempt reaches the winner.
        if (!Directory_Start(port))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::once_flag g_enetOnce;
bool g_enetReady = false;

bool OpenPacketPort(NetState& net)
{
    std::call_once(g_enetOnce, [] { g_enetReady = enet_initialize() == 0; });
    if (!g_enetReady)
        return false;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    net.host = enet_host_create(&address, kPeerSlots, 1, 0, 0);
    if (net.host == nullptr)
        return false;
    ENetAddress bound{};
    if (enet_socket_get_address(net.host->socket, &bound) != 0)
        return false;
    net.port = bound.port;
    return true;
}

bool Introduce(NetState& net)
{
    net.directory = ConnectDirectory(OnlineHost_DirectoryPort());
    if (net.directory < 0)
        return false;
    net.input.clear();
    net.joined.clear();
    std::string answer;
    if (Net_Request(net,
                    "HELLO " + std::to_string(net.user) + " " + std::to_string(net.port) + " " + HexEncode(net.persona),
                    &answer))
        return true;
    std::fprintf(stderr, "online service: the lobby directory refused user %llu: %s\n",
                 static_cast<unsigned long long>(net.user), answer.c_str());
    if (net.directory >= 0)
        close(net.directory);
    net.directory = -1;
    return false;
}

bool SendAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size())
    {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace onlinelobby

void DestroyNetState(NetState* net)
{
    if (net == nullptr)
        return;
    if (net->directory >= 0)
        close(net->directory);
    if (net->host != nullptr)
    {
        for (auto& [user, peer] : net->outgoing)
            for (ENetPacket* packet : peer.waiting)
                enet_packet_destroy(packet);
        enet_host_destroy(net->host);
    }
    delete net;
}

NetState* Net_Get(State& state)
{
    // The per-packet calls of a running user take this path.
    if (NetState* made = state.netFast.load(std::memory_order_acquire))
        return made;
    std::uint64_t user = 0;
    std::string persona;
    {
        std::lock_guard guard(state.lock);
        if (!state.initialised)
            return nullptr;
        if (state.net)
            return state.net.get();
        user = state.account.steamId;
        persona = state.account.persona;
    }
    auto* net = new NetState;
    net->user = user;
    net->persona = persona;
    if (!onlinelobby::OpenPacketPort(*net))
        std::fprintf(stderr, "online service: cannot open a packet port on 127.0.0.1\n");
    else if (net->directory < 0 && net->directoryLost == false && !onlinelobby::Introduce(*net))
        std::fprintf(stderr, "online service: the lobby directory on 127.0.0.1:%d does not answer\n",
                     OnlineHost_DirectoryPort());
    std::lock_guard guard(state.lock);
    SetNetLocked(state, net);
    return net;
}

bool Net_Request(NetState& net, const std::string& line, std::string* answer)
{
    answer->clear();
    if (net.directory < 0)
    {
        // The directory vanished: a new one may be started, but the lobbies of the old one are gone.
        if (net.host == nullptr || !onlinelobby::Introduce(net))
        {
            *answer = "no lobby directory";
            return false;
        }
    }
    if (!onlinelobby::SendAll(net.directory, line + "\n"))
    {
        std::fprintf(stderr, "online service: lost the lobby directory\n");
        close(net.directory);
        net.directory = -1;
        net.joined.clear();
        *answer = "lost the lobby directory";
        return false;
    }
    std::size_t newline;
    while ((newline = net.input.find('\n')) == std::string::npos)
    {
        char buffer[4096];
        ssize_t got = recv(net.directory, buffer, sizeof buffer, 0);
        if (got <= 0 || net.input.size() > kDirectoryMaxLine * 16)
        {
            std::fprintf(stderr, "online service: lost the lobby directory\n");
            close(net.directory);
            net.directory = -1;
            net.joined.clear();
            *answer = "lost the lobby directory";
            return false;
        }
        net.input.append(buffer, static_cast<std::size_t>(got));
    }
    std::string reply = net.input.substr(0, newline);
    net.input.erase(0, newline + 1);
    if (reply == "OK")
        return true;
    if (reply.compare(0, 3, "OK ") == 0)
    {
        *answer = reply.substr(3);
        return true;
    }
    *answer = reply.compare(0, 4, "ERR ") == 0 ? reply.substr(4) : reply;
    return false;
}

namespace onlinelobby
{

bool ParseU64Word(const std::string& word, std::uint64_t* value)
{
    std::int64_t v = 0;
    if (word.empty() || word[0] == '-' || !ParseInt64(word, &v))
        return false;
    *value = static_cast<std::uint64_t>(v);
    return true;
}

} // namespace onlinelobby

// Decodes the answer of EVENTS; false when it is malformed (nothing is applied then).
bool Net_ParseEvents(const std::string& answer, std::vector<LobbyChatUpdate>* changes,
                     std::map<std::uint64_t, JoinedLobby>* joined)
{
    std::vector<std::string> w = SplitWords(answer);
    std::uint64_t count = 0;
    std::size_t at = 0;
    if (!onlinelobby::ParseU64Word(w[at++], &count) || count > 4096 || w.size() < at + count * 3 + 1)
        return false;
    std::vector<LobbyChatUpdate> parsed;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        LobbyChatUpdate c{};
        std::uint64_t change = 0;
        if (!onlinelobby::ParseU64Word(w[at], &c.lobbyId) || !onlinelobby::ParseU64Word(w[at + 1], &c.changedUser) ||
            !onlinelobby::ParseU64Word(w[at + 2], &change) || change > 0xFFFF)
            return false;
        c.makingChange = c.changedUser;
        c.change = static_cast<std::uint32_t>(change);
        parsed.push_back(c);
        at += 3;
    }
    std::uint64_t lobbies = 0;
    if (!onlinelobby::ParseU64Word(w[at++], &lobbies) || lobbies > 4096 || w.size() != at + lobbies * 3)
        return false;
    std::map<std::uint64_t, JoinedLobby> now;
    for (std::uint64_t i = 0; i < lobbies; ++i)
    {
        std::uint64_t id = 0;
        std::uint64_t members = 0;
        JoinedLobby lobby;
        if (!onlinelobby::ParseU64Word(w[at], &id) || !onlinelobby::ParseU64Word(w[at + 1], &lobby.owner) ||
            !onlinelobby::ParseU64Word(w[at + 2], &members) || members > 100000)
            return false;
        lobby.members = static_cast<int>(members);
        now[id] = lobby;
        at += 3;
    }
    *changes = std::move(parsed);
    *joined = std::move(now);
    return true;
}

void Net_Poll(State& state)
{
    NetState* net = nullptr;
    {
        std::lock_guard guard(state.lock);
        net = state.net.get();
    }
    if (net == nullptr)
        return;
    if (net->directory >= 0)
    {
        std::string answer;
        std::vector<LobbyChatUpdate> changes;
        std::map<std::uint64_t, JoinedLobby> joined;
        if (Net_Request(*net, "EVENTS", &answer))
        {
            if (Net_ParseEvents(answer, &changes, &joined))
            {
                net->joined = std::move(joined);
                std::lock_guard guard(state.lock);
                for (const LobbyChatUpdate& c : changes)
                    QueueLocked(state, kCallbackLobbyChatUpdate, c);
            }
            else
                std::fprintf(stderr, "online service: the lobby directory sent a malformed change list\n");
        }
    }
    Net_ServePackets(state, *net);
}

} // namespace hostonline

namespace online_lobby_cpp
{

OnlineMatchmaking g_matchmaking;
OnlineLeaderboards g_leaderboards;

hostonline::NetState* CurrentNet()
{
    return hostonline::Net_Get(hostonline::GetState());
}

template <typename Record>
SteamAPICall_t AnswerNewCall(int id, const Record& record, bool failed)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    SteamAPICall_t call = hostonline::NewCallLocked(state);
    if (call != 0)
        hostonline::QueueLocked(state, id, record, call, failed || state.fault == OnlineFault::IoFailure);
    return call;
}

bool CallRefused()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return state.fault == OnlineFault::CallHandleZero;
}

std::uint64_t InfoField(std::uint64_t lobby, std::size_t field)
{
    hostonline::NetState* net = CurrentNet();
    std::string answer;
    if (net == nullptr || !hostonline::Net_Request(*net, "INFO " + std::to_string(lobby), &answer))
        return 0;
    std::vector<std::string> w = hostonline::SplitWords(answer);
    std::uint64_t value = 0;
    if (w.size() != 5 || !hostonline::onlinelobby::ParseU64Word(w[field], &value))
        return 0;
    return value;
}

} // namespace online_lobby_cpp

SteamAPICall_t OnlineMatchmaking::CreateLobby(int lobbyType, int maxMembers)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || online_lobby_cpp::CallRefused())
        return 0;
    std::string answer;
    std::uint64_t lobby = 0;
    bool made = hostonline::Net_Request(*net, "CREATE " + std::to_string(lobbyType) + " " + std::to_string(maxMembers),
                                        &answer) &&
                hostonline::onlinelobby::ParseU64Word(answer, &lobby);
    if (made)
        net->joined[lobby] = hostonline::JoinedLobby{net->user, 1};
    else
        std::fprintf(stderr, "online service: lobby not created: %s\n", answer.c_str());
    return online_lobby_cpp::AnswerNewCall(kCallbackLobbyCreated,
                                           LobbyCreated{made ? kOnlineResultOk : kOnlineResultFail, lobby}, false);
}

void OnlineMatchmaking::AddRequestLobbyListStringFilter(const char* key, const char* value, int comparison)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || key == nullptr || value == nullptr)
        return;
    std::string keyText = key;
    if (keyText.empty() || keyText.find_first_of(" \n\r\t") != std::string::npos || net->filters.size() >= 64)
        return;
    net->filters.push_back(keyText + " " + std::to_string(comparison) + " " + hostonline::HexEncode(value));
}

SteamAPICall_t OnlineMatchmaking::RequestLobbyList()
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || online_lobby_cpp::CallRefused())
        return 0;
    std::string line = "LIST " + std::to_string(net->filters.size());
    for (const std::string& f : net->filters)
        line += " " + f;
    net->filters.clear();
    net->listed.clear();
    std::string answer;
    bool ok = hostonline::Net_Request(*net, line, &answer);
    if (ok)
    {
        std::vector<std::string> w = hostonline::SplitWords(answer);
        std::uint64_t count = 0;
        ok = hostonline::onlinelobby::ParseU64Word(w[0], &count) && w.size() == count + 1;
        for (std::size_t i = 1; ok && i < w.size(); ++i)
        {
            std::uint64_t id = 0;
            ok = hostonline::onlinelobby::ParseU64Word(w[i], &id);
            net->listed.push_back(id);
        }
        if (!ok)
            net->listed.clear();
    }
    if (!ok)
        std::fprintf(stderr, "online service: lobby search failed: %s\n", answer.c_str());
    return online_lobby_cpp::AnswerNewCall(kCallbackLobbyMatchList,
                                           LobbyMatchList{static_cast<std::uint32_t>(net->listed.size())}, !ok);
}

std::uint64_t OnlineMatchmaking::GetLobbyByIndex(int index)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || index < 0 || static_cast<std::size_t>(index) >= net->listed.size())
        return 0;
    return net->listed[static_cast<std::size_t>(index)];
}

void OnlineMatchmaking::RequestLobbyData(std::uint64_t)
{
    // Lobby data is read from the directory when asked for; nothing to fetch ahead.
}

SteamAPICall_t OnlineMatchmaking::JoinLobby(std::uint64_t lobby)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || online_lobby_cpp::CallRefused())
        return 0;
    std::string answer;
    std::uint32_t response = 1;
    if (hostonline::Net_Request(*net, "JOIN " + std::to_string(lobby), &answer))
        net->joined[lobby] = hostonline::JoinedLobby{online_lobby_cpp::InfoField(lobby, 0),
                                                     static_cast<int>(online_lobby_cpp::InfoField(lobby, 1))};
    else
    {
        response = answer == "gone" ? 2 : answer == "full" ? 4 : answer == "locked" ? 5 : 6;
        std::fprintf(stderr, "online service: cannot join lobby %llu: %s\n", static_cast<unsigned long long>(lobby),
                     answer.c_str());
    }
    return online_lobby_cpp::AnswerNewCall(kCallbackLobbyEnter, LobbyEnter{lobby, response}, false);
}

void OnlineMatchmaking::LeaveLobby(std::uint64_t lobby)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || lobby == 0)
        return;
    std::string answer;
    hostonline::Net_Request(*net, "LEAVE " + std::to_string(lobby), &answer);
    net->joined.erase(lobby);
}

int OnlineMatchmaking::GetNumLobbyMembers(std::uint64_t lobby)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr)
        return 0;
    auto it = net->joined.find(lobby);
    if (it != net->joined.end())
        return it->second.members;
    return static_cast<int>(online_lobby_cpp::InfoField(lobby, 1));
}

std::uint64_t OnlineMatchmaking::GetLobbyMemberByIndex(std::uint64_t lobby, int index)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    std::string answer;
    std::uint64_t user = 0;
    if (net == nullptr ||
        !hostonline::Net_Request(*net, "MEMBER " + std::to_string(lobby) + " " + std::to_string(index), &answer) ||
        !hostonline::onlinelobby::ParseU64Word(answer, &user))
        return 0;
    return user;
}

std::uint64_t OnlineMatchmaking::GetLobbyOwner(std::uint64_t lobby)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr)
        return 0;
    // The lobbies the user is in are refreshed by every callback pump; others are asked for.
    auto it = net->joined.find(lobby);
    if (it != net->joined.end())
        return it->second.owner;
    return online_lobby_cpp::InfoField(lobby, 0);
}

bool OnlineMatchmaking::SetLobbyOwner(std::uint64_t lobby, std::uint64_t user)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    std::string answer;
    if (net == nullptr ||
        !hostonline::Net_Request(*net, "SETOWNER " + std::to_string(lobby) + " " + std::to_string(user), &answer))
        return false;
    auto it = net->joined.find(lobby);
    if (it != net->joined.end())
        it->second.owner = user;
    return true;
}

bool OnlineMatchmaking::SetLobbyJoinable(std::uint64_t lobby, bool joinable)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    std::string answer;
    return net != nullptr &&
           hostonline::Net_Request(*net, "JOINABLE " + std::to_string(lobby) + (joinable ? " 1" : " 0"), &answer);
}

bool OnlineMatchmaking::SetLobbyData(std::uint64_t lobby, const char* key, const char* value)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || key == nullptr || value == nullptr || *key == '\0' ||
        std::string(key).find_first_of(" \n\r\t") != std::string::npos)
        return false;
    std::string answer;
    return hostonline::Net_Request(
        *net, "SETDATA " + std::to_string(lobby) + " " + key + " " + hostonline::HexEncode(value), &answer);
}

const char* OnlineMatchmaking::GetLobbyData(std::uint64_t lobby, const char* key)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || key == nullptr || *key == '\0' ||
        std::string(key).find_first_of(" \n\r\t") != std::string::npos)
        return "";
    std::string answer;
    net->dataText.clear();
    if (hostonline::Net_Request(*net, "GETDATA " + std::to_string(lobby) + " " + key, &answer))
    {
        std::string value;
        if (hostonline::HexDecode(answer, &value))
            net->dataText = value.substr(0, value.find('\0'));
    }
    return net->dataText.c_str();
}

SteamAPICall_t OnlineLeaderboards::FindLeaderboard(const char* name)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || name == nullptr || online_lobby_cpp::CallRefused())
        return 0;
    std::string answer;
    std::uint64_t board = 0;
    bool found = hostonline::Net_Request(*net, "BOARD " + hostonline::HexEncode(name), &answer) &&
                 hostonline::onlinelobby::ParseU64Word(answer, &board);
    return online_lobby_cpp::AnswerNewCall(
        kCallbackLeaderboardFindResult,
        LeaderboardFindResult{found ? board : 0, static_cast<std::uint8_t>(found ? 1 : 0)}, false);
}

SteamAPICall_t OnlineLeaderboards::DownloadLeaderboardEntries(std::uint64_t board, int, int rankStart, int rankEnd)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || online_lobby_cpp::CallRefused())
        return 0;
    std::string answer;
    bool ok = hostonline::Net_Request(
        *net, "SCORES " + std::to_string(board) + " " + std::to_string(rankStart) + " " + std::to_string(rankEnd),
        &answer);
    std::vector<hostonline::DownloadedEntry> entries;
    if (ok)
    {
        std::vector<std::string> w = hostonline::SplitWords(answer);
        std::int64_t count = 0;
        std::size_t at = 1;
        ok = hostonline::ParseInt64(w[0], &count) && count >= 0 && count <= 100;
        for (std::int64_t i = 0; ok && i < count; ++i)
        {
            hostonline::DownloadedEntry e;
            std::int64_t rank = 0;
            std::int64_t score = 0;
            std::int64_t details = 0;
            ok = w.size() >= at + 4 && hostonline::onlinelobby::ParseU64Word(w[at], &e.entry.user) &&
                 hostonline::ParseInt64(w[at + 1], &rank) && hostonline::ParseInt64(w[at + 2], &score) &&
                 hostonline::ParseInt64(w[at + 3], &details) && details >= 0 && details <= kLeaderboardDetailsMax &&
                 w.size() >= at + 4 + static_cast<std::size_t>(details);
            if (!ok)
                break;
            e.entry.globalRank = static_cast<std::int32_t>(rank);
            e.entry.score = static_cast<std::int32_t>(score);
            e.entry.detailCount = static_cast<std::int32_t>(details);
            for (std::int64_t d = 0; ok && d < details; ++d)
            {
                std::int64_t v = 0;
                ok = hostonline::ParseInt64(w[at + 4 + static_cast<std::size_t>(d)], &v);
                e.details.push_back(static_cast<std::int32_t>(v));
            }
            at += 4 + static_cast<std::size_t>(details);
            entries.push_back(std::move(e));
        }
    }
    std::uint64_t handle = net->nextDownload++;
    int count = static_cast<int>(entries.size());
    if (ok)
    {
        if (net->downloads.size() >= 16)
            net->downloads.erase(net->downloads.begin());
        net->downloads[handle] = std::move(entries);
    }
    else
        std::fprintf(stderr, "online service: leaderboard download failed: %s\n", answer.c_str());
    return online_lobby_cpp::AnswerNewCall(kCallbackLeaderboardScoresDownloaded,
                                           LeaderboardScoresDownloaded{board, handle, count}, !ok);
}

bool OnlineLeaderboards::GetDownloadedLeaderboardEntry(std::uint64_t entries, int index, LeaderboardEntry* entry,
                                                       std::int32_t* details, int detailsMax)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || entry == nullptr)
        return false;
    auto it = net->downloads.find(entries);
    if (it == net->downloads.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size())
        return false;
    const hostonline::DownloadedEntry& e = it->second[static_cast<std::size_t>(index)];
    *entry = e.entry;
    for (int d = 0; details != nullptr && d < detailsMax && d < static_cast<int>(e.details.size()); ++d)
        details[d] = e.details[static_cast<std::size_t>(d)];
    return true;
}

SteamAPICall_t OnlineLeaderboards::UploadLeaderboardScore(std::uint64_t board, int, std::int32_t score,
                                                          const std::int32_t* details, int detailCount)
{
    hostonline::NetState* net = online_lobby_cpp::CurrentNet();
    if (net == nullptr || online_lobby_cpp::CallRefused() || detailCount < 0 || detailCount > kLeaderboardDetailsMax ||
        (detailCount > 0 && details == nullptr))
        return 0;
    std::string line =
        "SCORE " + std::to_string(board) + " " + std::to_string(score) + " " + std::to_string(detailCount);
    for (int d = 0; d < detailCount; ++d)
        line += " " + std::to_string(details[d]);
    std::string answer;
    bool ok = hostonline::Net_Request(*net, line, &answer);
    return online_lobby_cpp::AnswerNewCall(
        kCallbackLeaderboardScoreUploaded,
        LeaderboardScoreUploaded{static_cast<std::uint8_t>(ok ? 1 : 0), board, score}, false);
}

OnlineMatchmaking* SteamMatchmaking()
{
    return online_lobby_cpp::CurrentNet() != nullptr ? &online_lobby_cpp::g_matchmaking : nullptr;
}

OnlineLeaderboards* SteamLeaderboards()
{
    return online_lobby_cpp::CurrentNet() != nullptr ? &online_lobby_cpp::g_leaderboards : nullptr;
}

int OnlineHost_DirectoryPort()
{
    const char* text = std::getenv("HALVANE_ONLINE_DIRECTORY");
    std::int64_t port = 0;
    if (text != nullptr && hostonline::ParseInt64(text, &port) && port > 0 && port < 65536)
        return static_cast<int>(port);
    return 27015;
}

void OnlineHost_DropDirectoryConnection()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    if (state.net && state.net->directory >= 0)
    {
        close(state.net->directory);
        state.net->directory = -1;
        state.net->joined.clear();
        state.net->input.clear();
    }
}

namespace hostonline
{

std::string Net_PersonaOf(State& state, std::uint64_t user)
{
    {
        // Only a user who met others through the directory asks it for names.
        std::lock_guard guard(state.lock);
        if (!state.net)
            return {};
    }
    NetState* net = Net_Get(state);
    std::string answer;
    std::string persona;
    if (net == nullptr || !Net_Request(*net, "NAME " + std::to_string(user), &answer) || !HexDecode(answer, &persona))
        return {};
    return persona.substr(0, persona.find('\0'));
}

} // namespace hostonline
