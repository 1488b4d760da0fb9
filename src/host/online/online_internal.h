// Private state of the online service stand-in, shared by its source files. Not for callers.
#pragma once

#include "host/online/online.h"

#include <cstdint>
#include <cstring>
#include <deque>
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
};

// The one instance; never destroyed, so callbacks unregistered during exit still find it.
State& GetState();

template <typename Record>
void QueueLocked(State& state, int id, const Record& record)
{
    QueuedCallback entry;
    entry.id = id;
    entry.data.resize(sizeof(Record));
    std::memcpy(entry.data.data(), &record, sizeof(Record));
    state.queue.push_back(std::move(entry));
}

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
