// The Steam wrapper: the one object through which the game talks to the online service for start-up
// and shutdown, the per-frame callback pump, invitations, the overlay, friends and personas, and
// statistics with achievements. Asynchronous answers land in plain fields that callers poll.
//
//   if (!Steam_Init()) ...                           // start-up: fatal message 5001
//   SteamEvents_Get().RunCallbacks();                // once per frame, main thread
//   if (SteamEvents_Get().TakeJoinRequested())       // an accepted invitation or "+connect_lobby"
//       lobby = SteamEvents_Get().TakePendingLobby();
//   SteamEvents_Get().Shutdown();                    // shutdown
//
// Built on first use by SteamEvents_Get(); it registers its callbacks then and unregisters them at
// program exit. Thread contract: main thread only; callbacks run inside RunCallbacks.
#pragma once

#include "host/online/online.h"

#include <cstdint>
#include <cstring>

class SteamWrapper
{
public:
    SteamWrapper();
    ~SteamWrapper();
    SteamWrapper(const SteamWrapper&) = delete;
    SteamWrapper& operator=(const SteamWrapper&) = delete;

    // True at once when already initialised; otherwise starts the service, keeps its app id and asks
    // for the user's statistics.
    bool Init();
    // The service's callbacks, then the statistics pump and the friends count.
    void RunCallbacks();
    // The per-frame work after the service's callbacks: statistics pump and friends count.
    void FrameStep();
    // Stops the service when this wrapper started it and the service still runs.
    void Shutdown();

    bool IsInitialised() const { return initialised_ != 0; }
    // The user exists, is signed in and the friends count has been read (0 or more).
    bool IsLoggedOn();
    std::uint64_t GetUserId();

    void SetPendingLobby(std::uint64_t lobby) { pendingLobby_ = lobby; }
    void MarkJoinRequested() { joinRequested_ = 1; }
    bool TakeJoinRequested();
    std::uint64_t TakePendingLobby();
    std::uint64_t PendingFriend() const { return pendingFriend_; }
    void ShowInviteDialog();
    bool IsOverlayActive() const { return overlayActive_ != 0; }

    // "" while the service is not started.
    const char* GetPersonaName();
    const char* GetFriendPersonaName(std::uint64_t user);
    // The i-th immediate friend's persona name; "" outside 0..count-1.
    const char* GetFriendName(int index);
    // The count read by the last RunCallbacks; -1 before the first.
    int GetFriendCount() const { return friendsCount_; }
    bool IsFriend(std::uint64_t user);

    // Achievement number 1..kAchievementCount; false for other numbers or when the service refuses.
    bool SetAchievement(int number);
    void MarkStatsUnstored() { statsStored_ = 0; }
    void MarkStatsUnreceived() { statsReceived_ = 0; }
    bool StatsReceived() const { return statsReceived_ != 0; }
    bool StatsStored() const { return statsStored_ != 0; }
    std::uint64_t AppId() const { return appId_; }

    static constexpr int kAchievementCount = 49;
    // Name of achievement number 1..49, null for other numbers.
    static const char* AchievementName(int number);

private:
    template <int Id, typename Record, void (SteamWrapper::*Handler)(const Record&)>
    class Receiver : public OnlineCallbackBase
    {
    public:
        explicit Receiver(SteamWrapper* owner) : owner_(owner) { SteamAPI_RegisterCallback(this, Id); }
        ~Receiver() override { SteamAPI_UnregisterCallback(this); }
        void Run(const void* data, std::size_t size) override
        {
            if (size < sizeof(Record))
                return; // a record shorter than its id promises is not read
            Record record;
            std::memcpy(&record, data, sizeof record);
            (owner_->*Handler)(record);
        }

    private:
        SteamWrapper* owner_;
    };

    void OnStatsReceived(const UserStatsReceived& record);
    void OnStatsStored(const UserStatsStored& record);
    void OnOverlayActivated(const GameOverlayActivated& record);
    void OnLobbyJoinRequested(const GameLobbyJoinRequested& record);

    std::uint64_t appId_ = 0;
    std::uint8_t initialised_ = 0;
    std::uint8_t statsStored_ = 1;
    std::uint8_t statsReceived_ = 0;
    std::uint8_t overlayActive_ = 0;
    std::uint8_t joinRequested_ = 0;
    std::uint64_t pendingLobby_ = 0;
    std::uint64_t pendingFriend_ = 0;
    int friendsCount_ = -1;

    Receiver<kCallbackUserStatsReceived, UserStatsReceived, &SteamWrapper::OnStatsReceived> statsReceivedCb_{this};
    Receiver<kCallbackUserStatsStored, UserStatsStored, &SteamWrapper::OnStatsStored> statsStoredCb_{this};
    Receiver<kCallbackGameOverlayActivated, GameOverlayActivated, &SteamWrapper::OnOverlayActivated> overlayCb_{this};
    Receiver<kCallbackGameLobbyJoinRequested, GameLobbyJoinRequested, &SteamWrapper::OnLobbyJoinRequested> joinCb_{
        this};
};

// The single wrapper, built on first use.
SteamWrapper& SteamEvents_Get();
// SteamEvents_Get().Init(): false is fatal to start-up.
bool Steam_Init();
// SteamEvents_Get().FrameStep(): run after SteamAPI_RunCallbacks at the start of every frame.
void Steam_FrameStep();
