// Start-up, shutdown, callback registration and the callback pump of the online service stand-in,
// with its user, friends, utilities and statistics interfaces.
#include "host/online/online_net.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace online_service_cpp
{
thread_local hostonline::State* g_currentInstance = nullptr;
}

namespace hostonline
{

State& DefaultState()
{
    static State* state = new State;
    return *state;
}

State& GetState()
{
    return online_service_cpp::g_currentInstance != nullptr ? *online_service_cpp::g_currentInstance : DefaultState();
}

SteamAPICall_t NewCallLocked(State& state)
{
    if (state.fault == OnlineFault::CallHandleZero)
        return 0;
    return state.nextCall++;
}

bool IsLoggedOnLocked(const State& state)
{
    return state.loggedOnOverride.value_or(state.account.loggedOn);
}

} // namespace hostonline

namespace online_service_cpp
{

bool RunningLocked(const hostonline::State& state)
{
    switch (state.mode)
    {
    case OnlineServiceMode::Running:
        return true;
    case OnlineServiceMode::Refusing:
        return false;
    case OnlineServiceMode::FromEnvironment:
        break;
    }
    const char* setting = std::getenv("HALVANE_ONLINE");
    if (setting == nullptr)
        return true;
    return std::strcmp(setting, "off") != 0 && std::strcmp(setting, "0") != 0 && std::strcmp(setting, "refuse") != 0;
}

OnlineUser g_user;
OnlineFriends g_friends;
OnlineUtils g_utils;
OnlineUserStats g_userStats;

template <typename Interface>
Interface* WhenInitialised(Interface* interface)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return state.initialised ? interface : nullptr;
}

} // namespace online_service_cpp

void SteamAPI_RegisterCallback(OnlineCallbackBase* callback, int callbackId)
{
    if (callback == nullptr)
        return;
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    for (auto& entry : state.registrations)
        if (entry.first == callback)
        {
            entry.second = callbackId;
            return;
        }
    state.registrations.emplace_back(callback, callbackId);
}

void SteamAPI_UnregisterCallback(OnlineCallbackBase* callback)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    std::erase_if(state.registrations, [&](const auto& entry) { return entry.first == callback; });
}

void SteamAPI_RegisterCallResult(OnlineCallbackBase* callback, SteamAPICall_t call)
{
    if (callback == nullptr)
        return;
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    for (auto& entry : state.callResults)
        if (entry.first == callback)
        {
            entry.second = call;
            return;
        }
    state.callResults.emplace_back(callback, call);
}

void SteamAPI_UnregisterCallResult(OnlineCallbackBase* callback, SteamAPICall_t call)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    std::erase_if(state.callResults,
                  [&](const auto& entry) { return entry.first == callback && entry.second == call; });
}

bool SteamAPI_Init()
{
    hostonline::State& state = hostonline::GetState();
    {
        std::lock_guard guard(state.lock);
        if (!online_service_cpp::RunningLocked(state))
            return false;
        if (state.initialised)
            return true;
    }
    // File work outside the lock; only the main thread starts the service.
    hostonline::Account account = hostonline::LoadOrCreateAccount();
    std::lock_guard guard(state.lock);
    state.account = std::move(account);
    state.initialised = true;
    state.statsReceived = false;
    return true;
}

void SteamAPI_Shutdown()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    hostonline::SetNetLocked(state, nullptr); // leaves the lobbies: the directory sees the user go
    state.initialised = false;
    state.statsReceived = false;
    state.queue.clear();
}

bool SteamAPI_IsSteamRunning()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return online_service_cpp::RunningLocked(state);
}

void SteamAPI_RunCallbacks()
{
    hostonline::State& state = hostonline::GetState();
    hostonline::Net_Poll(state);
    std::deque<hostonline::QueuedCallback> due;
    {
        std::lock_guard guard(state.lock);
        if (!state.initialised)
            return;
        hostonline::DrainInboxLocked(state);
        due.swap(state.queue);
    }
    for (const hostonline::QueuedCallback& entry : due)
    {
        if (entry.call != 0)
        {
            std::vector<OnlineCallbackBase*> waiting;
            {
                std::lock_guard guard(state.lock);
                for (auto it = state.callResults.begin(); it != state.callResults.end();)
                    if (it->second == entry.call)
                    {
                        waiting.push_back(it->first);
                        it = state.callResults.erase(it);
                    }
                    else
                        ++it;
            }
            for (OnlineCallbackBase* receiver : waiting)
                receiver->RunResult(entry.data.data(), entry.data.size(), entry.ioFailure);
            continue;
        }
        // Look the receivers up per callback: a receiver may unregister another one while it runs.
        std::vector<OnlineCallbackBase*> receivers;
        {
            std::lock_guard guard(state.lock);
            for (const auto& [callback, id] : state.registrations)
                if (id == entry.id)
                    receivers.push_back(callback);
        }
        for (OnlineCallbackBase* receiver : receivers)
        {
            bool stillRegistered = false;
            {
                std::lock_guard guard(state.lock);
                for (const auto& registration : state.registrations)
                    stillRegistered = stillRegistered || registration.first == receiver;
            }
            if (stillRegistered)
                receiver->Run(entry.data.data(), entry.data.size());
        }
    }
}

bool OnlineUser::BLoggedOn()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return state.initialised && hostonline::IsLoggedOnLocked(state);
}

std::uint64_t OnlineUser::GetSteamID()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return state.initialised ? state.account.steamId : 0;
}

const char* OnlineFriends::GetPersonaName()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    state.personaText = state.account.persona;
    return state.personaText.c_str();
}

int OnlineFriends::GetFriendCount(int flags)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    if ((flags & kFriendFlagImmediate) == 0 || !hostonline::IsLoggedOnLocked(state))
        return 0;
    return static_cast<int>(state.account.friends.size());
}

std::uint64_t OnlineFriends::GetFriendByIndex(int index, int flags)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    if ((flags & kFriendFlagImmediate) == 0 || index < 0 ||
        static_cast<std::size_t>(index) >= state.account.friends.size())
        return 0;
    return state.account.friends[static_cast<std::size_t>(index)].id;
}

const char* OnlineFriends::GetFriendPersonaName(std::uint64_t friendId)
{
    hostonline::State& state = hostonline::GetState();
    {
        std::lock_guard guard(state.lock);
        state.friendText.clear();
        for (const hostonline::Friend& f : state.account.friends)
            if (f.id == friendId)
                state.friendText = f.persona;
        if (!state.friendText.empty() || friendId == 0)
            return state.friendText.c_str();
        if (friendId == state.account.steamId)
        {
            state.friendText = state.account.persona;
            return state.friendText.c_str();
        }
    }
    // Users met in lobbies are known by name too, as the service knows everybody signed in.
    std::string persona = hostonline::Net_PersonaOf(state, friendId);
    std::lock_guard guard(state.lock);
    state.friendText = persona;
    return state.friendText.c_str();
}

void OnlineFriends::ActivateGameOverlay(const char*)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    hostonline::QueueLocked(state, kCallbackGameOverlayActivated, GameOverlayActivated{1});
}

std::uint32_t OnlineUtils::GetAppID()
{
    return kOnlineHostAppId;
}

const char* OnlineUtils::GetIPCountry()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return state.account.country.c_str(); // two letters; the account is replaced only by SteamAPI_Init
}

bool OnlineUserStats::RequestCurrentStats()
{
    hostonline::State& state = hostonline::GetState();
    {
        std::lock_guard guard(state.lock);
        if (!state.initialised || !hostonline::IsLoggedOnLocked(state))
            return false;
    }
    std::set<std::string> names = hostonline::LoadAchievements(kOnlineHostAppId);
    std::lock_guard guard(state.lock);
    state.achievements = std::move(names);
    state.statsReceived = true;
    hostonline::QueueLocked(state, kCallbackUserStatsReceived, UserStatsReceived{kOnlineHostAppId, kOnlineResultOk});
    return true;
}

bool OnlineUserStats::StoreStats()
{
    hostonline::State& state = hostonline::GetState();
    std::set<std::string> names;
    {
        std::lock_guard guard(state.lock);
        if (!state.initialised || !state.statsReceived)
            return false;
        names = state.achievements;
    }
    bool saved = hostonline::SaveAchievements(kOnlineHostAppId, names);
    std::lock_guard guard(state.lock);
    hostonline::QueueLocked(state, kCallbackUserStatsStored,
                            UserStatsStored{kOnlineHostAppId, saved ? kOnlineResultOk : kOnlineResultFail});
    return true;
}

namespace online_service_cpp
{

// Runs fn(achievements) under the lock for a valid name once the statistics were received.
template <typename Fn>
bool WithReceivedStats(const char* name, Fn&& fn)
{
    if (!hostonline::IsAchievementName(name))
        return false;
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    if (!state.initialised || !state.statsReceived)
        return false;
    fn(state.achievements);
    return true;
}

} // namespace online_service_cpp

bool OnlineUserStats::SetAchievement(const char* name)
{
    return online_service_cpp::WithReceivedStats(name, [&](std::set<std::string>& names) { names.insert(name); });
}

bool OnlineUserStats::GetAchievement(const char* name, bool* achieved)
{
    return achieved != nullptr && online_service_cpp::WithReceivedStats(name, [&](std::set<std::string>& names)
                                                                        { *achieved = names.count(name) != 0; });
}

bool OnlineUserStats::ClearAchievement(const char* name)
{
    return online_service_cpp::WithReceivedStats(name, [&](std::set<std::string>& names) { names.erase(name); });
}

OnlineUser* SteamUser()
{
    return online_service_cpp::WhenInitialised(&online_service_cpp::g_user);
}

OnlineFriends* SteamFriends()
{
    return online_service_cpp::WhenInitialised(&online_service_cpp::g_friends);
}

OnlineUtils* SteamUtils()
{
    return online_service_cpp::WhenInitialised(&online_service_cpp::g_utils);
}

OnlineUserStats* SteamUserStats()
{
    return online_service_cpp::WhenInitialised(&online_service_cpp::g_userStats);
}

void OnlineHost_SetMode(OnlineServiceMode mode)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    state.mode = mode;
}

void OnlineHost_Reset()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    state.mode = OnlineServiceMode::FromEnvironment;
    state.initialised = false;
    state.account = hostonline::Account{};
    state.loggedOnOverride.reset();
    state.queue.clear();
    state.registrations.clear();
    state.callResults.clear();
    state.statsReceived = false;
    state.achievements.clear();
    state.fault = OnlineFault::None;
    hostonline::SetNetLocked(state, nullptr);
}

OnlineInstance* OnlineHost_CreateInstance(const std::string& home)
{
    auto* instance = new hostonline::State;
    instance->home = home.empty() ? std::string(".") : home;
    return instance;
}

void OnlineHost_DestroyInstance(OnlineInstance* instance)
{
    if (instance == nullptr || instance == &hostonline::DefaultState())
        return;
    if (online_service_cpp::g_currentInstance == instance)
        online_service_cpp::g_currentInstance = nullptr;
    {
        std::lock_guard guard(instance->lock);
        hostonline::SetNetLocked(*instance, nullptr);
    }
    delete instance;
}

void OnlineHost_SelectInstance(OnlineInstance* instance)
{
    online_service_cpp::g_currentInstance = instance;
}

OnlineInstance* OnlineHost_CurrentInstance()
{
    return &hostonline::GetState();
}

void OnlineHost_SetFault(OnlineFault fault)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    state.fault = fault;
}

std::string OnlineHost_StateFolder()
{
    return hostonline::StateFolder();
}

void OnlineHost_PostLobbyJoinRequest(std::uint64_t lobbyId, std::uint64_t friendId)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    hostonline::QueueLocked(state, kCallbackGameLobbyJoinRequested, GameLobbyJoinRequested{lobbyId, friendId});
}

void OnlineHost_SetOverlayActive(bool active)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    hostonline::QueueLocked(state, kCallbackGameOverlayActivated,
                            GameOverlayActivated{static_cast<std::uint8_t>(active)});
}

void OnlineHost_SetLoggedOn(bool loggedOn)
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    state.loggedOnOverride = loggedOn;
}

int OnlineHost_QueuedCallbacks()
{
    hostonline::State& state = hostonline::GetState();
    std::lock_guard guard(state.lock);
    return static_cast<int>(state.queue.size());
}
