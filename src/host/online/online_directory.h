// The lobby directory shared by every instance of the online service on this machine: users with
// their packet ports, lobbies (owner, members, limit, joinable, type, data), the members' pending
// changes and the leaderboards. It listens on 127.0.0.1 only; one instance that finds none starts it
// on a thread of its own process, and it ends after 10 s without clients.
//
// The protocol is one text line per request and one per answer ("OK ..." or "ERR <reason>");
// numbers are decimal, texts (data values, names) are hexadecimal bytes, "-" for an empty text.
//   HELLO <user> <port> <hex persona> binds the connection to the user and its packet port
//   NAME <user>                      -> OK <hex persona>
//   CREATE <type> <limit>            -> OK <lobby>             the caller owns and joins it
//   LIST <n> {<key> <cmp> <hex>}*    -> OK <n> <lobby>...      public, joinable, not full, matching
//   JOIN <lobby>                     -> OK | ERR gone|full|locked
//   LEAVE <lobby>                    -> OK
//   SETDATA <lobby> <key> <hex>      owner only
//   GETDATA <lobby> <key>            -> OK <hex>
//   INFO <lobby>                     -> OK <owner> <members> <limit> <joinable> <type>
//   MEMBER <lobby> <index>           -> OK <user>
//   SETOWNER <lobby> <user>          owner only, the user a member
//   JOINABLE <lobby> <0|1>           owner only
//   PEER <user>                      -> OK <port>
//   EVENTS                           -> OK <n> {<lobby> <user> <change>}* <m> {<lobby> <owner> <members>}*
//   BOARD <hex name>                 -> OK <board>             found or made
//   SCORE <board> <score> <n> <detail>*            kept when better or forced
//   SCORES <board> <first rank> <last rank>        -> OK <n> {<user> <rank> <score> <n> <detail>*}*
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace hostonline
{

inline constexpr std::size_t kDirectoryMaxLine = 64 * 1024;
inline constexpr int kDirectoryMaxLobbyMembers = 250;
inline constexpr int kDirectoryIdleSeconds = 10;

std::string HexEncode(const std::string& bytes);
// False for odd lengths or characters other than hexadecimal digits; "-" is the empty text.
bool HexDecode(const std::string& hex, std::string* bytes);
// Splits on single spaces.
std::vector<std::string> SplitWords(const std::string& line);
bool ParseInt64(const std::string& text, std::int64_t* value);

struct DirectoryChange
{
    std::uint64_t lobby = 0;
    std::uint64_t user = 0;
    std::uint32_t change = 0;
};

struct DirectoryLobby
{
    std::uint64_t owner = 0;
    std::vector<std::uint64_t> members; // in the order they entered
    int limit = 0;
    bool joinable = true;
    int type = 0;
    std::map<std::string, std::string> data;
};

struct DirectoryUser
{
    int port = 0;
    int connection = -1;
    std::deque<DirectoryChange> changes;
    std::string persona;
};

struct DirectoryScore
{
    std::uint64_t user = 0;
    std::int32_t score = 0;
    std::vector<std::int32_t> details;
};

// The directory's state and its request handler, without sockets (the server feeds it lines).
class Directory
{
public:
    // Answers one request line of a connection.
    std::string Handle(int connection, const std::string& line);
    // The connection closed: its user drops out of every lobby.
    void Disconnect(int connection);
    std::size_t LobbyCount() const { return lobbies_.size(); }

private:
    void RemoveMember(std::uint64_t lobbyId, std::uint64_t user, std::uint32_t change);
    void Tell(const DirectoryLobby& lobby, std::uint64_t lobbyId, std::uint64_t user, std::uint32_t change,
              std::uint64_t except);

    std::map<std::uint64_t, DirectoryLobby> lobbies_;
    std::map<std::uint64_t, DirectoryUser> users_;
    std::map<int, std::uint64_t> connections_;
    std::map<std::string, std::uint64_t> boardIds_;
    std::map<std::uint64_t, std::vector<DirectoryScore>> boards_;
    std::uint64_t nextLobby_ = 0x0186000000000001ull;
};

// Starts the directory on 127.0.0.1:port on a thread of this process; false when the port is taken.
bool Directory_Start(int port);
void Directory_Stop();

} // namespace hostonline
