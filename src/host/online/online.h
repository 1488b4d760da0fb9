// The online service stand-in: the service's start-up and shutdown, its callback pump with queued
// callbacks, the signed-in user with persona name and friends, the overlay, and user statistics with
// achievements. It is built to grow (lobbies, peer-to-peer messages, leaderboards) behind the same
// registration and queue.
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
inline constexpr int kCallbackUserStatsReceived = 1101;
inline constexpr int kCallbackUserStatsStored = 1102;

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
};

// One registration per object; registering again moves it to the new id. Unregistering an object that
// is not registered does nothing.
void SteamAPI_RegisterCallback(OnlineCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(OnlineCallbackBase* callback);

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

OnlineUser* SteamUser();
OnlineFriends* SteamFriends();
OnlineUtils* SteamUtils();
OnlineUserStats* SteamUserStats();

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
// The app id the service reports for the program.
inline constexpr std::uint32_t kOnlineHostAppId = 1;
