// The online service stand-in: the service's start-up and shutdown, its callback pump with queued
// callbacks and call results, the signed-in user with persona name and friends, the overlay, user
// statistics with achievements, and, shared between the programs of this machine, lobbies,
// peer-to-peer packets and leaderboards.
//
// Lobbies and leaderboards live in a lobby directory on 127.0.0.1 (port HALVANE_ONLINE_DIRECTORY,
// else 27015; see online_directory.h); the first instance that finds none starts it on a thread of
// its own process, and it ends after 10 s without clients. Packets travel with ENet between the
// loopback ports the users registered there (online_p2p.cpp): reliable or unreliable, a user's first
// packet raises kCallbackP2PSessionRequest and waits (10 s at most) for AcceptP2PSessionWithUser.
//
//   struct Overlay : OnlineCallbackBase { void Run(const void* data, std::size_t size) override {...} } overlay;
//   SteamAPI_RegisterCallback(&overlay, kCallbackGameOverlayActivated);
//   if (!SteamAPI_Init()) ...                         // the service is not running
//   SteamUserStats()->RequestCurrentStats();          // answered by kCallbackUserStatsReceived
//   SteamAPI_RunCallbacks();                          // once per frame: queued callbacks run here
//   SteamAPI_Shutdown();
//
// State lives in files under Host_HomeFolder()/online:
//   account.txt     "key=value" lines: steam_id, persona, logged_on (0/1), country, and one
//                   "friend=<id> <persona>" line per immediate friend; written with defaults on the
//                   first start-up when missing.
//   stats_<app>.txt one "achievement=<name>" line per unlocked achievement.
//   inbox/          events from outside the process (another program, a test): each file holds lines
//                   "lobby_join_requested <lobby id> <friend id>" or "overlay_activated <0|1>". Write
//                   the file elsewhere and rename it into the folder; the pump reads, queues and
//                   deletes it. Bad lines are reported on standard error and skipped.
//
// The service answers "running" unless told otherwise: HALVANE_ONLINE=off in the environment, or
// OnlineHost_SetMode(OnlineServiceMode::Refusing) from a test. Interface accessors answer null until
// SteamAPI_Init succeeded and again after SteamAPI_Shutdown.
//
// Thread contract: the program calls it from the main thread; callbacks run inside
// SteamAPI_RunCallbacks on the calling thread, without any lock of the stand-in held. The OnlineHost_
// test calls may come from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Callback ids and their records.
inline constexpr int kCallbackGameOverlayActivated = 331;
inline constexpr int kCallbackGameLobbyJoinRequested = 333;
inline constexpr int kCallbackLobbyEnter = 504;
inline constexpr int kCallbackLobbyChatUpdate = 506;
inline constexpr int kCallbackLobbyMatchList = 510;
inline constexpr int kCallbackLobbyCreated = 513;
inline constexpr int kCallbackUserStatsReceived = 1101;
inline constexpr int kCallbackUserStatsStored = 1102;
inline constexpr int kCallbackLeaderboardFindResult = 1104;
inline constexpr int kCallbackLeaderboardScoresDownloaded = 1105;
inline constexpr int kCallbackLeaderboardScoreUploaded = 1106;
inline constexpr int kCallbackP2PSessionRequest = 1202;

// The handle of an asynchronous call; 0 means the call was refused.
using SteamAPICall_t = std::uint64_t;

// Results carried by callbacks.
inline constexpr std::int32_t kOnlineResultOk = 1;
inline constexpr std::int32_t kOnlineResultFail = 2;
inline constexpr std::int32_t kOnlineResultInvalidParam = 8;

// Friend relationship flags.
inline constexpr int kFriendFlagImmediate = 0x04;

struct GameOverlayActivated
{
    std::uint8_t active;
};

struct GameLobbyJoinRequested
{
    std::uint64_t lobbyId;
    std::uint64_t friendId;
};

struct LobbyEnter
{
    std::uint64_t lobbyId;
    std::uint32_t response; // 1 success; 2 gone, 4 full, 5 locked (not joinable), 6 error
};

// Bits of LobbyChatUpdate::change.
inline constexpr std::uint32_t kChatMemberEntered = 0x01;
inline constexpr std::uint32_t kChatMemberLeft = 0x02;
inline constexpr std::uint32_t kChatMemberDisconnected = 0x04;
inline constexpr std::uint32_t kChatMemberKicked = 0x08;
inline constexpr std::uint32_t kChatMemberBanned = 0x10;

struct LobbyChatUpdate
{
    std::uint64_t lobbyId;
    std::uint64_t changedUser;
    std::uint64_t makingChange;
    std::uint32_t change;
};

struct LobbyMatchList
{
    std::uint32_t lobbiesMatching;
};

struct LobbyCreated
{
    std::int32_t result;
    std::uint64_t lobbyId;
};

struct P2PSessionRequest
{
    std::uint64_t remoteUser;
};

struct LeaderboardFindResult
{
    std::uint64_t board; // 0 when not found
    std::uint8_t found;
};

struct LeaderboardScoresDownloaded
{
    std::uint64_t board;
    std::uint64_t entries; // handle for GetDownloadedLeaderboardEntry
    std::int32_t count;
};

struct LeaderboardScoreUploaded
{
    std::uint8_t success;
    std::uint64_t board;
    std::int32_t score;
};

struct UserStatsReceived
{
    std::uint64_t gameId;
    std::int32_t result;
};

struct UserStatsStored
{
    std::uint64_t gameId;
    std::int32_t result;
};

// A registered receiver of one callback id; `data` points at the id's record.
class OnlineCallbackBase
{
public:
    virtual ~OnlineCallbackBase() = default;
    virtual void Run(const void* data, std::size_t size) = 0;
    // The answer of an asynchronous call; ioFailure set when the call could not be carried out.
    virtual void RunResult(const void* data, std::size_t size, bool ioFailure)
    {
        if (!ioFailure)
            Run(data, size);
    }
};

// One registration per object; registering again moves it to the new id. Unregistering an object that
// is not registered does nothing.
void SteamAPI_RegisterCallback(OnlineCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(OnlineCallbackBase* callback);

// A call result waits for the answer of one call handle; binding again replaces the handle.
void SteamAPI_RegisterCallResult(OnlineCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(OnlineCallbackBase* callback, SteamAPICall_t call);

// False when the service is not running. An account file that cannot be read or written is reported
// on standard error and the defaults are used for this run.
bool SteamAPI_Init();
void SteamAPI_Shutdown();
bool SteamAPI_IsSteamRunning();
// Reads the inbox, then runs every callback queued before this call, in order.
void SteamAPI_RunCallbacks();

class OnlineUser
{
public:
    bool BLoggedOn();
    std::uint64_t GetSteamID();
};

class OnlineFriends
{
public:
    // Valid until the next call of this interface.
    const char* GetPersonaName();
    // Only kFriendFlagImmediate has friends here; other flags count none.
    int GetFriendCount(int flags);
    // 0 for an index outside 0..count-1.
    std::uint64_t GetFriendByIndex(int index, int flags);
    // "" for an id that is not a friend; valid until the next call of this interface.
    const char* GetFriendPersonaName(std::uint64_t friendId);
    // Opens the overlay on a dialog: queues kCallbackGameOverlayActivated(1).
    void ActivateGameOverlay(const char* dialog);
};

class OnlineUtils
{
public:
    std::uint32_t GetAppID();
    // Two-letter country code of the user's connection.
    const char* GetIPCountry();
};

class OnlineUserStats
{
public:
    // Queues kCallbackUserStatsReceived; false while signed out.
    bool RequestCurrentStats();
    // Writes the unlocked achievements and queues kCallbackUserStatsStored; false before the
    // statistics were received.
    bool StoreStats();
    // Names are 1..127 characters of letters, digits and '_'; false for others or before the
    // statistics were received.
    bool SetAchievement(const char* name);
    bool GetAchievement(const char* name, bool* achieved);
    bool ClearAchievement(const char* name);
};

// Lobbies, kept by the lobby directory shared on the machine (see online_lobby.cpp).
inline constexpr int kLobbyTypeFriendsOnly = 1;
inline constexpr int kLobbyTypePublic = 2;
inline constexpr int kLobbyCompareEqualOrLess = -2;
inline constexpr int kLobbyCompareEqual = 0;

class OnlineMatchmaking
{
public:
    SteamAPICall_t CreateLobby(int lobbyType, int maxMembers);
    // Filters apply to the next RequestLobbyList only.
    void AddRequestLobbyListStringFilter(const char* key, const char* value, int comparison);
    SteamAPICall_t RequestLobbyList();
    std::uint64_t GetLobbyByIndex(int index);
    void RequestLobbyData(std::uint64_t lobby);
    SteamAPICall_t JoinLobby(std::uint64_t lobby);
    void LeaveLobby(std::uint64_t lobby);
    int GetNumLobbyMembers(std::uint64_t lobby);
    std::uint64_t GetLobbyMemberByIndex(std::uint64_t lobby, int index);
    std::uint64_t GetLobbyOwner(std::uint64_t lobby);
    bool SetLobbyOwner(std::uint64_t lobby, std::uint64_t user);
    bool SetLobbyJoinable(std::uint64_t lobby, bool joinable);
    // Owner only; keys 1..255 bytes without spaces or control characters, values up to 8 KiB.
    bool SetLobbyData(std::uint64_t lobby, const char* key, const char* value);
    // "" when missing; valid until the next call of this interface.
    const char* GetLobbyData(std::uint64_t lobby, const char* key);
};

// Peer-to-peer packets between users, carried by ENet between loopback ports.
inline constexpr int kP2PSendUnreliable = 0;
inline constexpr int kP2PSendUnreliableNoDelay = 1;
inline constexpr int kP2PSendReliable = 2;
inline constexpr std::uint32_t kP2PMaxPacketBytes = 512 * 1024;

class OnlineNetworking
{
public:
    // False for an unknown user, an empty or oversized packet, or a refused send.
    bool SendP2PPacket(std::uint64_t user, const void* data, std::uint32_t size, int sendType, int channel);
    bool IsP2PPacketAvailable(std::uint32_t* size, int channel);
    // A destination smaller than the packet discards it and answers false.
    bool ReadP2PPacket(void* dest, std::uint32_t capacity, std::uint32_t* size, std::uint64_t* remote, int channel);
    bool AcceptP2PSessionWithUser(std::uint64_t user);
};

// Leaderboards kept by the lobby directory.
inline constexpr int kLeaderboardDataRequestGlobal = 0;
inline constexpr int kLeaderboardUploadForceUpdate = 2;
inline constexpr int kLeaderboardDetailsMax = 64;

struct LeaderboardEntry
{
    std::uint64_t user;
    std::int32_t globalRank;
    std::int32_t score;
    std::int32_t detailCount;
};

class OnlineLeaderboards
{
public:
    SteamAPICall_t FindLeaderboard(const char* name);
    SteamAPICall_t DownloadLeaderboardEntries(std::uint64_t board, int request, int rankStart, int rankEnd);
    bool GetDownloadedLeaderboardEntry(std::uint64_t entries, int index, LeaderboardEntry* entry, std::int32_t* details,
                                       int detailsMax);
    SteamAPICall_t UploadLeaderboardScore(std::uint64_t board, int method, std::int32_t score,
                                          const std::int32_t* details, int detailCount);
};

OnlineUser* SteamUser();
OnlineFriends* SteamFriends();
OnlineUtils* SteamUtils();
OnlineUserStats* SteamUserStats();
OnlineMatchmaking* SteamMatchmaking();
OnlineNetworking* SteamNetworking();
OnlineLeaderboards* SteamLeaderboards();

// ---- Test and tool controls ----

enum class OnlineServiceMode
{
    FromEnvironment, // running unless HALVANE_ONLINE is "off", "0" or "refuse"
    Running,
    Refusing,
};
void OnlineHost_SetMode(OnlineServiceMode mode);
// Shuts the service down and forgets registrations, queued callbacks and the mode.
void OnlineHost_Reset();
// The folder of the state files.
std::string OnlineHost_StateFolder();
// Queues the callbacks that the service would send for an accepted invitation / the overlay.
void OnlineHost_PostLobbyJoinRequest(std::uint64_t lobbyId, std::uint64_t friendId);
void OnlineHost_SetOverlayActive(bool active);
// Signs the user in or out for this run (the account file keeps its value).
void OnlineHost_SetLoggedOn(bool loggedOn);
int OnlineHost_QueuedCallbacks();

// One user of the service in this process. The calls above act on the calling thread's current
// instance: the process's own (HALVANE_HOME) unless a test selected another one, so a test can run
// two or three users side by side.
namespace hostonline
{
struct State;
}
using OnlineInstance = hostonline::State;
// A new user whose state folder is `home`/online.
OnlineInstance* OnlineHost_CreateInstance(const std::string& home);
// Ends the instance as a killed program would: its directory connection and packet port close
// without leaving its lobbies. Null does nothing; the process's own instance cannot be destroyed.
void OnlineHost_DestroyInstance(OnlineInstance* instance);
// Null selects the process's own instance again.
void OnlineHost_SelectInstance(OnlineInstance* instance);
OnlineInstance* OnlineHost_CurrentInstance();

// Faults for tests, on the current instance.
enum class OnlineFault
{
    None,
    CallHandleZero, // asynchronous calls answer handle 0
    IoFailure,      // asynchronous calls answer with the input/output failure flag
    RefuseSends,    // SendP2PPacket answers false
};
void OnlineHost_SetFault(OnlineFault fault);
// Closes the current instance's connection to the lobby directory, as if the directory vanished.
void OnlineHost_DropDirectoryConnection();
// Stops a lobby directory that this process started and waits for its thread.
void OnlineHost_StopDirectory();
// The directory's port: HALVANE_ONLINE_DIRECTORY, else 27015.
int OnlineHost_DirectoryPort();
// The app id the service reports for the program.
inline constexpr std::uint32_t kOnlineHostAppId = 1;
