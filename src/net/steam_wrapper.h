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
#include "net/room_settings.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

// Indexes of the lobby data keys.
enum LobbyKey : int
{
    kLobbyKeyRoomName = 0,
    kLobbyKeyRevision = 1,
    kLobbyKeyRule = 2,
    kLobbyKeyStageId = 3,
    kLobbyKeyLanguage = 4,
    kLobbyKeyMemberMax = 5,
    kLobbyKeyExtraMap = 6,
    kLobbyKeyFriendlyFire = 7,
    kLobbyKeyPrivate = 8,
    kLobbyKeyLevel = 9,
    kLobbyKeyIsPlaying = 10,
    kLobbyKeyHostName = 11,
    kLobbyKeyCoop = 12,
    kLobbyKeyCount = 13,
};

// One downloaded leaderboard entry.
struct SteamLeaderboardEntry
{
    std::int32_t globalRank;
    std::int32_t details[5]; // words 1 to 5: score, two values, kills, deaths
    float killDeathRatio;
    std::int32_t detail7;
    std::uint64_t userId;
};

// What the transport asks to upload.
struct SteamUploadRequest
{
    std::int32_t details[10]; // details[0] is word 1
    std::int32_t kind;        // 0 versus, 1 co-operative
    std::int32_t state;
    std::uint64_t board;
};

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

    // ---- Lobbies (the current lobby unless one is passed) ----
    static const char* LobbyKeyName(int index);
    // Types: kLobbyTypeFriendsOnly, kLobbyTypePublic. The settings are written as lobby data once
    // the lobby exists.
    void CreateLobby(int type, std::uint8_t maxMembers, const RoomSettings& settings);
    void RequestLobbyList();
    void AddStringFilter(int keyIndex, std::uint8_t value, int comparison);
    void JoinLobby(std::uint64_t lobby);
    void LeaveLobby();
    std::uint64_t GetLobbyByIndex(int index);
    std::uint64_t GetLobbyOwner() { return GetLobbyOwner(currentLobby_); }
    std::uint64_t GetLobbyOwner(std::uint64_t lobby);
    int GetNumLobbyMembers() { return GetNumLobbyMembers(currentLobby_); }
    int GetNumLobbyMembers(std::uint64_t lobby);
    bool SetLobbyOwner(std::uint64_t user);
    bool SetLobbyJoinable(bool joinable);
    void SetLobbyData(int keyIndex, std::uint8_t value);
    void SetHostName(const char* name);
    // Room name from ROOM_NAME (UTF-8, at most 31 units kept) and the decimal settings; missing keys 0.
    void ReadListedRoom(RoomSettings* out, std::uint64_t lobby);
    int GetLobbyIsPlaying(std::uint64_t lobby);
    std::string GetLobbyHostName(std::uint64_t lobby);
    int GetLobbiesFound() const { return lobbiesFound_; }
    int GetLobbyState() const { return lobbyState_; }
    std::uint64_t CurrentLobby() const { return currentLobby_; }
    const RoomSettings& LobbyRequest() const { return lobbyRequest_; }
    // The oldest member change not yet taken (changes are kept in order, so none is lost when
    // several arrive in one frame).
    bool TakeLobbyChatUpdate(std::uint64_t* user, std::uint32_t* change);
    bool IsLobbyMember(std::uint64_t user);

    // ---- Leaderboards ----
    static const char* LeaderboardName(int board);
    void RequestLeaderboardDownload(int board, int centre);
    void StepDownload();
    int GetDownloadState() const { return downloadState_; }
    int GetEntryCount() const { return entryCount_; }
    SteamLeaderboardEntry GetEntry(int index) const;
    int DownloadBoard() const { return downloadBoard_; }
    int DownloadCentre() const { return downloadCentre_; }
    SteamUploadRequest& UploadRequest() { return upload_; }
    void StepUpload();
    int GetUploadState() const { return upload_.state; }

    // The transport's IsOnline call counter; IsLoggedOn restarts it.
    int& OnlineCheckCounter() { return onlineCheckCounter_; }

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

    // Waits for the answer of one call; binding a new call first forgets the one still awaited.
    template <typename Record, void (SteamWrapper::*Handler)(const Record&, bool)>
    class CallResult : public OnlineCallbackBase
    {
    public:
        explicit CallResult(SteamWrapper* owner) : owner_(owner) {}
        ~CallResult() override { Cancel(); }
        void Bind(SteamAPICall_t call)
        {
            Cancel();
            call_ = call;
            SteamAPI_RegisterCallResult(this, call);
        }
        void Cancel()
        {
            if (call_ != 0)
                SteamAPI_UnregisterCallResult(this, call_);
            call_ = 0;
        }
        void Run(const void* data, std::size_t size) override { RunResult(data, size, false); }
        void RunResult(const void* data, std::size_t size, bool ioFailure) override
        {
            call_ = 0;
            Record record{};
            if (size >= sizeof(Record))
                std::memcpy(&record, data, sizeof record);
            else
                ioFailure = true; // an answer shorter than its record is taken as failed
            (owner_->*Handler)(record, ioFailure);
        }

    private:
        SteamWrapper* owner_;
        SteamAPICall_t call_ = 0;
    };

    void OnLobbyCreated(const LobbyCreated& record, bool ioFailure);
    void OnLobbyMatchList(const LobbyMatchList& record, bool ioFailure);
    void OnLobbyEntered(const LobbyEnter& record, bool ioFailure);
    void OnLeaderboardFound(const LeaderboardFindResult& record, bool ioFailure);
    void OnScoresDownloaded(const LeaderboardScoresDownloaded& record, bool ioFailure);
    void OnScoreUploaded(const LeaderboardScoreUploaded& record, bool ioFailure);
    void OnSessionRequest(const P2PSessionRequest& record);
    void OnLobbyChatUpdate(const LobbyChatUpdate& record);
    void Upload(std::int32_t score);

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
    int lobbiesFound_ = 0;
    std::uint64_t currentLobby_ = 0;
    RoomSettings lobbyRequest_{};
    int lobbyState_ = 0;
    std::deque<std::pair<std::uint64_t, std::uint32_t>> chatUpdates_;
    std::string hostNameText_;
    int onlineCheckCounter_ = 0;
    SteamUploadRequest upload_{};
    SteamLeaderboardEntry entries_[100]{};
    int entryCount_ = 0;
    int downloadState_ = 0;
    int downloadBoard_ = 0;
    int downloadCentre_ = 0;
    std::uint64_t downloadHandle_ = 0;

    Receiver<kCallbackUserStatsReceived, UserStatsReceived, &SteamWrapper::OnStatsReceived> statsReceivedCb_{this};
    Receiver<kCallbackUserStatsStored, UserStatsStored, &SteamWrapper::OnStatsStored> statsStoredCb_{this};
    Receiver<kCallbackGameOverlayActivated, GameOverlayActivated, &SteamWrapper::OnOverlayActivated> overlayCb_{this};
    Receiver<kCallbackGameLobbyJoinRequested, GameLobbyJoinRequested, &SteamWrapper::OnLobbyJoinRequested> joinCb_{
        this};
    Receiver<kCallbackP2PSessionRequest, P2PSessionRequest, &SteamWrapper::OnSessionRequest> sessionCb_{this};
    Receiver<kCallbackLobbyChatUpdate, LobbyChatUpdate, &SteamWrapper::OnLobbyChatUpdate> chatCb_{this};
    CallResult<LobbyCreated, &SteamWrapper::OnLobbyCreated> createdResult_{this};
    CallResult<LobbyMatchList, &SteamWrapper::OnLobbyMatchList> listResult_{this};
    CallResult<LobbyEnter, &SteamWrapper::OnLobbyEntered> enterResult_{this};
    CallResult<LeaderboardFindResult, &SteamWrapper::OnLeaderboardFound> findResult_{this};
    CallResult<LeaderboardScoresDownloaded, &SteamWrapper::OnScoresDownloaded> downloadResult_{this};
    CallResult<LeaderboardScoreUploaded, &SteamWrapper::OnScoreUploaded> uploadResult_{this};
};

// The single wrapper, built on first use.
SteamWrapper& SteamEvents_Get();
// SteamEvents_Get().Init(): false is fatal to start-up.
bool Steam_Init();
// SteamEvents_Get().FrameStep(): run after SteamAPI_RunCallbacks at the start of every frame.
void Steam_FrameStep();
