// Private state of the online service stand-in, shared by its source files. Not for callers.
#pragma once

#include "host/online/online.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hostonline
{

inline constexpr std::size_t kMaxPersonaBytes = 128;
inline constexpr std::size_t kMaxFriends = 250;
inline constexpr std::size_t kMaxStateFileBytes = 1 << 20;
inline constexpr std::size_t kMaxInboxFileBytes = 64 * 1024;

struct Friend
{
    std::uint64_t id = 0;
    std::string persona;
};

struct Account
{
    std::uint64_t steamId = 0;
    std::string persona;
    bool loggedOn = true;
    std::string country = "US";
    std::vector<Friend> friends;
};

struct QueuedCallback
{
    int id = 0;
    std::vector<std::uint8_t> data;
    SteamAPICall_t call = 0; // non-zero: the answer of that call, for its call results
    bool ioFailure = false;
};

// Lobby directory client and packet port of one instance (online_lobby.cpp, online_p2p.cpp).
struct NetState;
void DestroyNetState(NetState* net);
struct NetStateDeleter
{
    void operator()(NetState* net) const { DestroyNetState(net); }
};

struct State
{
    std::mutex lock;
    OnlineServiceMode mode = OnlineServiceMode::FromEnvironment;
    bool initialised = false;
    Account account;
    std::optional<bool> loggedOnOverride;
    std::deque<QueuedCallback> queue;
    std::vector<std::pair<OnlineCallbackBase*, int>> registrations;
    bool statsReceived = false;
    std::set<std::string> achievements;
    std::string personaText; // storage behind the texts handed out
    std::string friendText;
    std::string home; // empty: the process's own instance, Host_HomeFolder()
    OnlineFault fault = OnlineFault::None;
    std::vector<std::pair<OnlineCallbackBase*, SteamAPICall_t>> callResults;
    SteamAPICall_t nextCall = 1;
    std::unique_ptr<NetState, NetStateDeleter> net; // made on first use of lobbies or packets
    // The same pointer for the per-packet paths, read without taking the lock; set and cleared with
    // `net` (SetNetLocked).
    std::atomic<NetState*> netFast{nullptr};
};

// Replaces the instance's network state. Caller holds the lock.
inline void SetNetLocked(State& state, NetState* net)
{
    state.netFast.store(nullptr, std::memory_order_release);
    state.net.reset(net);
    state.netFast.store(net, std::memory_order_release);
}

// The one instance; never destroyed, so callbacks unregistered during exit still find it.
State& GetState();
State& DefaultState();

template <typename Record>
void QueueLocked(State& state, int id, const Record& record, SteamAPICall_t call = 0, bool ioFailure = false)
{
    QueuedCallback entry;
    entry.id = id;
    entry.data.resize(sizeof(Record));
    std::memcpy(entry.data.data(), &record, sizeof(Record));
    entry.call = call;
    entry.ioFailure = ioFailure;
    state.queue.push_back(std::move(entry));
}

// Starts an asynchronous call: 0 under the call-handle fault, else a new handle.
SteamAPICall_t NewCallLocked(State& state);
// Queues the answer of a call, with the input/output failure flag under that fault.
template <typename Record>
void AnswerCallLocked(State& state, SteamAPICall_t call, int id, const Record& record)
{
    QueueLocked(state, id, record, call, state.fault == OnlineFault::IoFailure);
}

// The instance's home folder.
std::string HomeFolder(const State& state);

bool IsLoggedOnLocked(const State& state);

// Files under the state folder. Problems are reported on standard error; readers keep defaults for
// what they could not read.
std::string StateFolder();
Account DefaultAccount();
Account LoadOrCreateAccount();
// Applies the "key=value" lines of an account file to the account; bad lines are reported and skipped.
void ParseAccountText(const std::string& text, const std::string& source, Account* account);
std::set<std::string> LoadAchievements(std::uint32_t appId);
bool SaveAchievements(std::uint32_t appId, const std::set<std::string>& names);
// Parses one inbox file's text; queues its events. Returns the number of lines refused.
int ParseInboxText(State& state, const std::string& text, const std::string& fileName);
// Reads, queues and deletes the files of the inbox. Caller holds the lock.
void DrainInboxLocked(State& state);

bool ParseUint64(const std::string& text, std::uint64_t* value);
bool IsAchievementName(const char* name);

} // namespace hostonline
