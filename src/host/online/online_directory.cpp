// The lobby directory: its request handler and its loopback server thread.
#include "host/online/online_directory.h"

#include "core/hex_digit.h"
#include "host/online/online.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace hostonline
{

std::string HexEncode(const std::string& bytes)
{
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

namespace directoryfile
{

bool IsKey(const std::string& key)
{
    if (key.empty() || key.size() > 255)
        return false;
    return std::none_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

// Compares a lobby's value with a filter's: as numbers when both are numbers, else as texts.
int CompareValues(const std::string& lobbyValue, const std::string& filterValue)
{
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (ParseInt64(lobbyValue, &a) && ParseInt64(filterValue, &b))
        return a < b ? -1 : (a > b ? 1 : 0);
    int c = lobbyValue.compare(filterValue);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Matches(int order, int comparison)
{
    switch (comparison)
    {
    case -2:
        return order <= 0;
    case -1:
        return order < 0;
    case 0:
        return order == 0;
    case 1:
        return order > 0;
    case 2:
        return order >= 0;
    case 3:
        return order != 0;
    default:
        return false;
    }
}

bool ParseU64(const std::string& text, std::uint64_t* value)
{
    std::int64_t v = 0;
    if (text.empty() || text[0] == '-' || !ParseInt64(text, &v))
        return false;
    *value = static_cast<std::uint64_t>(v);
    return true;
}

} // namespace directoryfile

bool HexDecode(const std::string& hex, std::string* bytes)
{
    bytes->clear();
    if (hex == "-")
        return true;
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    bytes->reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
    {
        int hi = HexDigit(hex[i]);
        int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes->push_back(static_cast<char>(hi << 4 | lo));
    }
    return true;
}

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= line.size())
    {
        std::size_t space = line.find(' ', start);
        if (space == std::string::npos)
            space = line.size();
        words.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

bool ParseInt64(const std::string& text, std::int64_t* value)
{
    if (text.empty() || text.size() > 20)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    // Unsigned ids above the signed range are carried as their two's-complement bit pattern.
    unsigned __int128 v = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > 0xFFFFFFFFFFFFFFFFull)
            return false;
    }
    std::uint64_t bits = static_cast<std::uint64_t>(v);
    *value = static_cast<std::int64_t>(text[0] == '-' ? 0 - bits : bits);
    return true;
}

void Directory::Tell(const DirectoryLobby& lobby, std::uint64_t lobbyId, std::uint64_t user, std::uint32_t change,
                     std::uint64_t except)
{
    for (std::uint64_t member : lobby.members)
    {
        if (member == except)
            continue;
        auto it = users_.find(member);
        if (it != users_.end() && it->second.changes.size() < 4096)
            it->second.changes.push_back(DirectoryChange{lobbyId, user, change});
    }
}

void Directory::RemoveMember(std::uint64_t lobbyId, std::uint64_t user, std::uint32_t change)
{
    auto it = lobbies_.find(lobbyId);
    if (it == lobbies_.end())
        return;
    DirectoryLobby& lobby = it->second;
    auto position = std::find(lobby.members.begin(), lobby.members.end(), user);
    if (position == lobby.members.end())
        return;
    std::size_t index = static_cast<std::size_t>(position - lobby.members.begin());
    lobby.members.erase(position);
    if (lobby.members.empty())
    {
        lobbies_.erase(it);
        return;
    }
    // The owner role moves to the member who entered after the one leaving.
    if (lobby.owner == user)
        lobby.owner = lobby.members[index % lobby.members.size()];
    Tell(lobby, lobbyId, user, change, 0);
}

void Directory::Disconnect(int connection)
{
    auto it = connections_.find(connection);
    if (it == connections_.end())
        return;
    std::uint64_t user = it->second;
    connections_.erase(it);
    std::vector<std::uint64_t> joined;
    for (const auto& [id, lobby] : lobbies_)
        if (std::find(lobby.members.begin(), lobby.members.end(), user) != lobby.members.end())
            joined.push_back(id);
    for (std::uint64_t id : joined)
        RemoveMember(id, user, kChatMemberDisconnected);
    users_.erase(user);
}

std::string Directory::Handle(int connection, const std::string& line)
{
    using directoryfile::ParseU64;
    std::vector<std::string> w = SplitWords(line);
    const std::string& verb = w[0];
    auto bad = [] { return std::string("ERR bad request"); };

    if (verb == "HELLO")
    {
        std::uint64_t user = 0;
        std::int64_t port = 0;
        std::string persona;
        if (w.size() != 4 || !ParseU64(w[1], &user) || user == 0 || !ParseInt64(w[2], &port) || port <= 0 ||
            port > 65535 || !HexDecode(w[3], &persona) || persona.size() > 128)
            return bad();
        if (connections_.count(connection) != 0)
            return "ERR already introduced";
        auto existing = users_.find(user);
        if (existing != users_.end())
            return "ERR user already connected";
        users_[user] = DirectoryUser{static_cast<int>(port), connection, {}, persona};
        connections_[connection] = user;
        return "OK";
    }
    auto self = connections_.find(connection);
    if (self == connections_.end())
        return "ERR introduce first";
    std::uint64_t me = self->second;

    auto lobbyArg = [&](std::size_t i, DirectoryLobby** lobby, std::uint64_t* id)
    {
        if (w.size() <= i || !ParseU64(w[i], id))
            return false;
        auto it = lobbies_.find(*id);
        *lobby = it == lobbies_.end() ? nullptr : &it->second;
        return true;
    };
    auto isMember = [&](const DirectoryLobby& lobby, std::uint64_t user)
    { return std::find(lobby.members.begin(), lobby.members.end(), user) != lobby.members.end(); };
    DirectoryLobby* lobby = nullptr;
    std::uint64_t lobbyId = 0;

    if (verb == "CREATE")
    {
        std::int64_t type = 0;
        std::int64_t limit = 0;
        if (w.size() != 3 || !ParseInt64(w[1], &type) || (type != 1 && type != 2) || !ParseInt64(w[2], &limit) ||
            limit < 1 || limit > kDirectoryMaxLobbyMembers)
            return bad();
        std::uint64_t id = nextLobby_++;
        DirectoryLobby& made = lobbies_[id];
        made.owner = me;
        made.members.push_back(me);
        made.limit = static_cast<int>(limit);
        made.type = static_cast<int>(type);
        return "OK " + std::to_string(id);
    }
    if (verb == "LIST")
    {
        std::int64_t count = 0;
        if (w.size() < 2 || !ParseInt64(w[1], &count) || count < 0 || count > 64 ||
            w.size() != 2 + static_cast<std::size_t>(count) * 3)
            return bad();
        struct Filter
        {
            std::string key;
            int comparison;
            std::string value;
        };
        std::vector<Filter> filters;
        for (std::int64_t i = 0; i < count; ++i)
        {
            Filter f;
            std::int64_t comparison = 0;
            std::size_t at = 2 + static_cast<std::size_t>(i) * 3;
            if (!directoryfile::IsKey(w[at]) || !ParseInt64(w[at + 1], &comparison) || comparison < -2 ||
                comparison > 3 || !HexDecode(w[at + 2], &f.value))
                return bad();
            f.key = w[at];
            f.comparison = static_cast<int>(comparison);
            filters.push_back(std::move(f));
        }
        std::string answer;
        int found = 0;
        for (const auto& [id, candidate] : lobbies_)
        {
            if (candidate.type != kLobbyTypePublic || !candidate.joinable ||
                static_cast<int>(candidate.members.size()) >= candidate.limit)
                continue;
            bool all = true;
            for (const Filter& f : filters)
            {
                auto value = candidate.data.find(f.key);
                if (value == candidate.data.end() ||
                    !directoryfile::Matches(directoryfile::CompareValues(value->second, f.value), f.comparison))
                    all = false;
            }
            if (!all)
                continue;
            answer += " " + std::to_string(id);
            if (++found == 50)
                break;
        }
        return "OK " + std::to_string(found) + answer;
    }
    if (verb == "JOIN")
    {
        if (w.size() != 2 || !lobbyArg(1, &lobby, &lobbyId))
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        if (isMember(*lobby, me))
            return "OK";
        if (static_cast<int>(lobby->members.size()) >= lobby->limit)
            return "ERR full";
        if (!lobby->joinable)
            return "ERR locked";
        lobby->members.push_back(me);
        Tell(*lobby, lobbyId, me, kChatMemberEntered, me);
        return "OK";
    }
    if (verb == "LEAVE")
    {
        if (w.size() != 2 || !lobbyArg(1, &lobby, &lobbyId))
            return bad();
        RemoveMember(lobbyId, me, kChatMemberLeft);
        return "OK";
    }
    if (verb == "SETDATA")
    {
        std::string value;
        if (w.size() != 4 || !lobbyArg(1, &lobby, &lobbyId) || !directoryfile::IsKey(w[2]) ||
            !HexDecode(w[3], &value) || value.size() > 8192)
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        if (lobby->owner != me)
            return "ERR not the owner";
        if (lobby->data.size() >= 64 && lobby->data.count(w[2]) == 0)
            return "ERR too many keys";
        lobby->data[w[2]] = value;
        return "OK";
    }
    if (verb == "GETDATA")
    {
        if (w.size() != 3 || !lobbyArg(1, &lobby, &lobbyId) || !directoryfile::IsKey(w[2]))
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        auto value = lobby->data.find(w[2]);
        return "OK " + HexEncode(value == lobby->data.end() ? std::string() : value->second);
    }
    if (verb == "INFO")
    {
        if (w.size() != 2 || !lobbyArg(1, &lobby, &lobbyId))
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        return "OK " + std::to_string(lobby->owner) + " " + std::to_string(lobby->members.size()) + " " +
               std::to_string(lobby->limit) + " " + (lobby->joinable ? "1" : "0") + " " + std::to_string(lobby->type);
    }
    if (verb == "MEMBER")
    {
        std::int64_t index = 0;
        if (w.size() != 3 || !lobbyArg(1, &lobby, &lobbyId) || !ParseInt64(w[2], &index))
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        if (index < 0 || index >= static_cast<std::int64_t>(lobby->members.size()))
            return "ERR no such member";
        return "OK " + std::to_string(lobby->members[static_cast<std::size_t>(index)]);
    }
    if (verb == "SETOWNER")
    {
        std::uint64_t user = 0;
        if (w.size() != 3 || !lobbyArg(1, &lobby, &lobbyId) || !ParseU64(w[2], &user))
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        if (lobby->owner != me)
            return "ERR not the owner";
        if (!isMember(*lobby, user))
            return "ERR not a member";
        lobby->owner = user;
        return "OK";
    }
    if (verb == "JOINABLE")
    {
        if (w.size() != 3 || !lobbyArg(1, &lobby, &lobbyId) || (w[2] != "0" && w[2] != "1"))
            return bad();
        if (lobby == nullptr)
            return "ERR gone";
        if (lobby->owner != me)
            return "ERR not the owner";
        lobby->joinable = w[2] == "1";
        return "OK";
    }
    // PEER answers a user's port, NAME the user's persona name.
    if (verb == "PEER" || verb == "NAME")
    {
        std::uint64_t user = 0;
        if (w.size() != 2 || !ParseU64(w[1], &user))
            return bad();
        auto it = users_.find(user);
        if (it == users_.end())
            return "ERR unknown user";
        return "OK " + (verb == "PEER" ? std::to_string(it->second.port) : HexEncode(it->second.persona));
    }
    if (verb == "EVENTS")
    {
        if (w.size() != 1)
            return bad();
        DirectoryUser& user = users_[me];
        std::string answer = "OK " + std::to_string(user.changes.size());
        for (const DirectoryChange& c : user.changes)
            answer += " " + std::to_string(c.lobby) + " " + std::to_string(c.user) + " " + std::to_string(c.change);
        user.changes.clear();
        std::string joined;
        int count = 0;
        for (const auto& [id, candidate] : lobbies_)
            if (isMember(candidate, me))
            {
                joined += " " + std::to_string(id) + " " + std::to_string(candidate.owner) + " " +
                          std::to_string(candidate.members.size());
                ++count;
            }
        return answer + " " + std::to_string(count) + joined;
    }
    if (verb == "BOARD")
    {
        std::string name;
        if (w.size() != 2 || !HexDecode(w[1], &name) || name.empty() || name.size() > 128)
            return bad();
        auto it = boardIds_.find(name);
        if (it == boardIds_.end())
        {
            if (boardIds_.size() >= 256)
                return "ERR too many boards";
            it = boardIds_.emplace(name, boardIds_.size() + 1).first;
        }
        return "OK " + std::to_string(it->second);
    }
    if (verb == "SCORE")
    {
        std::uint64_t board = 0;
        std::int64_t score = 0;
        std::int64_t count = 0;
        if (w.size() < 4 || !ParseU64(w[1], &board) || !ParseInt64(w[2], &score) || !ParseInt64(w[3], &count) ||
            count < 0 || count > kLeaderboardDetailsMax || w.size() != 4 + static_cast<std::size_t>(count) ||
            score < INT32_MIN || score > INT32_MAX)
            return bad();
        bool known = false;
        for (const auto& entry : boardIds_)
            known = known || entry.second == board;
        if (!known)
            return "ERR unknown board";
        DirectoryScore entry{me, static_cast<std::int32_t>(score), {}};
        for (std::int64_t i = 0; i < count; ++i)
        {
            std::int64_t d = 0;
            if (!ParseInt64(w[4 + static_cast<std::size_t>(i)], &d) || d < INT32_MIN || d > INT32_MAX)
                return bad();
            entry.details.push_back(static_cast<std::int32_t>(d));
        }
        std::vector<DirectoryScore>& scores = boards_[board];
        auto it = std::find_if(scores.begin(), scores.end(), [&](const DirectoryScore& s) { return s.user == me; });
        if (it != scores.end())
            *it = std::move(entry);
        else if (scores.size() < 100000)
            scores.push_back(std::move(entry));
        std::stable_sort(scores.begin(), scores.end(),
                         [](const DirectoryScore& a, const DirectoryScore& b) { return a.score > b.score; });
        return "OK";
    }
    if (verb == "SCORES")
    {
        std::uint64_t board = 0;
        std::int64_t first = 0;
        std::int64_t last = 0;
        if (w.size() != 4 || !ParseU64(w[1], &board) || !ParseInt64(w[2], &first) || !ParseInt64(w[3], &last))
            return bad();
        const std::vector<DirectoryScore>& scores = boards_[board];
        first = std::max<std::int64_t>(first, 1);
        last = std::min<std::int64_t>(last, static_cast<std::int64_t>(scores.size()));
        std::string answer;
        int count = 0;
        for (std::int64_t rank = first; rank <= last && count < 100; ++rank, ++count)
        {
            const DirectoryScore& s = scores[static_cast<std::size_t>(rank - 1)];
            answer += " " + std::to_string(s.user) + " " + std::to_string(rank) + " " + std::to_string(s.score) + " " +
                      std::to_string(s.details.size());
            for (std::int32_t d : s.details)
                answer += " " + std::to_string(d);
        }
        return "OK " + std::to_string(count) + answer;
    }
    return "ERR unknown request";
}

namespace directoryfile
{

struct Server
{
    std::mutex lock;
    std::thread thread;
    std::atomic<bool> stop{false};
    bool running = false;
};

Server& GetServer()
{
    static Server* server = new Server;
    return *server;
}

void Serve(int listener, std::atomic<bool>* stop)
{
    Directory directory;
    struct Client
    {
        int fd;
        std::string input;
    };
    std::vector<Client> clients;
    auto lastClient = std::chrono::steady_clock::now();
    while (!stop->load())
    {
        std::vector<pollfd> fds;
        fds.push_back(pollfd{listener, POLLIN, 0});
        for (const Client& c : clients)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (clients.empty())
        {
            if (std::chrono::steady_clock::now() - lastClient > std::chrono::seconds(kDirectoryIdleSeconds))
                break;
        }
        else
            lastClient = std::chrono::steady_clock::now();
        if (ready <= 0)
            continue;
        std::vector<int> closed;
        for (std::size_t i = 1; i < fds.size(); ++i)
        {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            Client& client = clients[i - 1];
            char buffer[8192];
            ssize_t got = recv(client.fd, buffer, sizeof buffer, 0);
            if (got <= 0)
            {
                closed.push_back(client.fd);
                continue;
            }
            client.input.append(buffer, static_cast<std::size_t>(got));
            std::size_t newline;
            bool drop = false;
            while ((newline = client.input.find('\n')) != std::string::npos)
            {
                std::string line = client.input.substr(0, newline);
                client.input.erase(0, newline + 1);
                std::string answer = directory.Handle(client.fd, line) + "\n";
                std::size_t sent = 0;
                while (sent < answer.size())
                {
                    ssize_t n = send(client.fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                    {
                        drop = true;
                        break;
                    }
                    sent += static_cast<std::size_t>(n);
                }
                if (drop)
                    break;
            }
            if (client.input.size() > kDirectoryMaxLine)
            {
                std::fprintf(stderr, "online directory: a request line is longer than %zu bytes; closing\n",
                             kDirectoryMaxLine);
                drop = true;
            }
            if (drop)
                closed.push_back(client.fd);
        }
        for (int fd : closed)
        {
            directory.Disconnect(fd);
            close(fd);
            std::erase_if(clients, [&](const Client& c) { return c.fd == fd; });
        }
        if ((fds[0].revents & POLLIN) != 0)
        {
            int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0)
            {
                clients.push_back(Client{fd, {}});
                lastClient = std::chrono::steady_clock::now();
            }
        }
    }
    for (const Client& c : clients)
        close(c.fd);
    close(listener);
}

} // namespace directoryfile

bool Directory_Start(int port)
{
    directoryfile::Server& server = directoryfile::GetServer();
    std::lock_guard guard(server.lock);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0)
    {
        close(listener);
        return false;
    }
    // A directory of ours that ended by itself leaves a finished thread to collect.
    if (server.thread.joinable())
        server.thread.join();
    server.stop = false;
    server.thread = std::thread(directoryfile::Serve, listener, &server.stop);
    server.running = true;
    return true;
}

void Directory_Stop()
{
    directoryfile::Server& server = directoryfile::GetServer();
    std::lock_guard guard(server.lock);
    server.stop = true;
    if (server.thread.joinable())
        server.thread.join();
    server.running = false;
}

} // namespace hostonline

void OnlineHost_StopDirectory()
{
    hostonline::Directory_Stop();
}
