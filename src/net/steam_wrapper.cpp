#include "net/steam_wrapper.h"

#include "net/temp_text.h"

#include <array>

namespace
{

constexpr std::array<const char*, SteamWrapper::kAchievementCount> kAchievementNames = {
    "eTrophy_ID_Chapter1Clear",
    "eTrophy_ID_Chapter2Clear",
    "eTrophy_ID_Chapter3Clear",
    "eTrophy_ID_Chapter4Clear",
    "eTrophy_ID_Chapter5Clear",
    "eTrophy_ID_Chapter6Clear",
    "eTrophy_ID_MinigameSwimClear",
    "eTrophy_ID_MinigameSliderClear",
    "eTrophy_ID_MinigameBikeChaseClear",
    "eTrophy_ID_MinigameVanChaseClear",
    "eTrophy_ID_MinigameTruckChaseClear",
    "eTrophy_ID_AllMember",
    "eTrophy_ID_SecretTime",
    "eTrophy_ID_RescueGRW",
    "eTrophy_ID_Comrade",
    "eTrophy_ID_Jumper",
    "eTrophy_ID_SpiderKiller",
    "eTrophy_ID_Hacker",
    "eTrophy_ID_Jackpot",
    "eTrophy_ID_DropshipKiller",
    "eTrophy_ID_SmashMaster",
    "eTrophy_ID_MultiKillMaster",
    "eTrophy_ID_HeadshotMaster",
    "eTrophy_ID_OneshotMaster",
    "eTrophy_ID_Medic",
    "eTrophy_ID_Friendship",
    "eTrophy_ID_AllVendor",
    "eTrophy_ID_Waster",
    "eTrophy_ID_AssaultShooterKiller",
    "eTrophy_ID_Tactician",
    "eTrophy_ID_Remodeling",
    "eTrophy_ID_RemodelingMania",
    "eTrophy_ID_TrustMax_Garrow",
    "eTrophy_ID_TrustMax_Lisk",
    "eTrophy_ID_TrustMax_Emrik",
    "eTrophy_ID_TrustMax_Tovah",
    "eTrophy_ID_TrustMax_Vesk",
    "eTrophy_ID_TrustMax_Okemi",
    "eTrophy_ID_DataCollector",
    "eTrophy_ID_AllData",
    "eTrophy_ID_AllSkill",
    "eTrophy_ID_HardClear",
    "eTrophy_ID_VeryHardClear",
    "eTrophy_ID_Netgame_FirstVictory",
    "eTrophy_ID_Netgame_CoopStageClear",
    "eTrophy_ID_Netgame_CoopAllStageClear",
    "eTrophy_ID_Netgame_AllModeVictory",
    "eTrophy_ID_Netgame_Veteran",
    "eTrophy_ID_Netgame_AllChallengeClear",
};

constexpr std::array<const char*, kLobbyKeyCount> kLobbyKeyNames = {
    "ROOM_NAME",     "REVISION", "RULE",  "STAGE_ID",  "LANGUAGE",  "MEMBER_MAX", "EXTRA_MAP",
    "FRIENDLY_FIRE", "PRIVATE",  "LEVEL", "ISPLAYING", "HOST_NAME", "COOP",
};

constexpr std::array<const char*, 3> kLeaderboardNames = {"LEADERBOARD_VS", "LEADERBOARD_KD", "LEADERBOARD_COOP"};

int SteamWrapperDecimal(const char* text)
{
    // Missing or malformed values read as 0, as an empty text does.
    long value = 0;
    for (const char* p = text; p != nullptr && *p >= '0' && *p <= '9' && value < 100000000; ++p)
        value = value * 10 + (*p - '0');
    return static_cast<int>(value);
}

} // namespace

SteamWrapper::SteamWrapper()
{
    lobbyRequest_.memberMax = 10;
}

SteamWrapper::~SteamWrapper() = default; // the receivers unregister themselves

const char* SteamWrapper::AchievementName(int number)
{
    if (number < 1 || number > kAchievementCount)
        return nullptr;
    return kAchievementNames[static_cast<std::size_t>(number - 1)];
}

bool SteamWrapper::Init()
{
    if (initialised_ != 0)
        return true;
    bool started = SteamAPI_Init();
    initialised_ = started ? 1 : 0;
    if (started)
    {
        OnlineUtils* utils = SteamUtils();
        appId_ = utils != nullptr ? utils->GetAppID() : 0;
        if (OnlineUserStats* stats = SteamUserStats())
            stats->RequestCurrentStats();
    }
    return started;
}

void SteamWrapper::RunCallbacks()
{
    SteamAPI_RunCallbacks();
    FrameStep();
}

void SteamWrapper::FrameStep()
{
    if (OnlineUserStats* stats = SteamUserStats())
    {
        if (statsStored_ == 0 && stats->StoreStats())
        {
            statsReceived_ = 0;
            statsStored_ = 1;
        }
        // Asked again every frame until the statistics arrive.
        if (statsReceived_ == 0)
            stats->RequestCurrentStats();
    }
    OnlineFriends* friends = SteamFriends();
    friendsCount_ = friends != nullptr ? friends->GetFriendCount(kFriendFlagImmediate) : -1;
}

void SteamWrapper::Shutdown()
{
    if (initialised_ != 0 && SteamAPI_IsSteamRunning())
    {
        initialised_ = 0;
        SteamAPI_Shutdown();
    }
}

bool SteamWrapper::IsLoggedOn()
{
    onlineCheckCounter_ = 0;
    OnlineUser* user = SteamUser();
    return user != nullptr && user->BLoggedOn() && friendsCount_ >= 0;
}

std::uint64_t SteamWrapper::GetUserId()
{
    OnlineUser* user = SteamUser();
    return user != nullptr ? user->GetSteamID() : 0;
}

bool SteamWrapper::TakeJoinRequested()
{
    bool requested = joinRequested_ != 0;
    joinRequested_ = 0;
    return requested;
}

std::uint64_t SteamWrapper::TakePendingLobby()
{
    std::uint64_t lobby = pendingLobby_;
    pendingLobby_ = 0;
    return lobby;
}

void SteamWrapper::ShowInviteDialog()
{
    if (OnlineFriends* friends = SteamFriends())
        friends->ActivateGameOverlay("LobbyInvite");
}

const char* SteamWrapper::GetPersonaName()
{
    OnlineFriends* friends = SteamFriends();
    return friends != nullptr ? friends->GetPersonaName() : "";
}

const char* SteamWrapper::GetFriendPersonaName(std::uint64_t user)
{
    OnlineFriends* friends = SteamFriends();
    return friends != nullptr ? friends->GetFriendPersonaName(user) : "";
}

const char* SteamWrapper::GetFriendName(int index)
{
    OnlineFriends* friends = SteamFriends();
    if (friends == nullptr)
        return "";
    std::uint64_t id = friends->GetFriendByIndex(index, kFriendFlagImmediate);
    return id != 0 ? friends->GetFriendPersonaName(id) : "";
}

bool SteamWrapper::IsFriend(std::uint64_t user)
{
    OnlineFriends* friends = SteamFriends();
    if (friends == nullptr)
        return false;
    for (int i = 0; i < friendsCount_; ++i)
        if (friends->GetFriendByIndex(i, kFriendFlagImmediate) == user)
            return true;
    return false;
}

bool SteamWrapper::SetAchievement(int number)
{
    const char* name = AchievementName(number);
    OnlineUserStats* stats = SteamUserStats();
    if (name == nullptr || stats == nullptr)
        return false;
    if (!stats->SetAchievement(name))
    {
        Str_FormatTemp("Failed  %s\n", name);
        return false;
    }
    Str_FormatTemp("Achieved  %s\n", name);
    statsStored_ = 0;
    return true;
}

void SteamWrapper::OnStatsReceived(const UserStatsReceived& record)
{
    if (record.gameId == appId_ && record.result == kOnlineResultOk)
        statsReceived_ = 1;
}

void SteamWrapper::OnStatsStored(const UserStatsStored& record)
{
    // The service reverted the statistics: take them as freshly received.
    if (record.gameId == appId_ && record.result == kOnlineResultInvalidParam)
        statsReceived_ = 1;
}

void SteamWrapper::OnOverlayActivated(const GameOverlayActivated& record)
{
    overlayActive_ = record.active != 0 ? 1 : 0;
}

void SteamWrapper::OnLobbyJoinRequested(const GameLobbyJoinRequested& record)
{
    joinRequested_ = 1;
    pendingLobby_ = record.lobbyId;
    pendingFriend_ = record.friendId;
}

SteamWrapper& SteamEvents_Get()
{
    static SteamWrapper wrapper;
    return wrapper;
}

bool Steam_Init()
{
    return SteamEvents_Get().Init();
}

void Steam_FrameStep()
{
    SteamEvents_Get().FrameStep();
}

const char* SteamWrapper::LobbyKeyName(int index)
{
    if (index < 0 || index >= kLobbyKeyCount)
        return nullptr;
    return kLobbyKeyNames[static_cast<std::size_t>(index)];
}

const char* SteamWrapper::LeaderboardName(int board)
{
    if (board < 0 || board > 2)
        return nullptr;
    return kLeaderboardNames[static_cast<std::size_t>(board)];
}

void SteamWrapper::CreateLobby(int type, std::uint8_t maxMembers, const RoomSettings& settings)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    SteamAPICall_t call = matchmaking != nullptr ? matchmaking->CreateLobby(type, maxMembers) : 0;
    if (call == 0)
    {
        lobbyState_ = -1;
        return;
    }
    createdResult_.Bind(call);
    lobbyRequest_ = settings;
    lobbyState_ = 0;
}

void SteamWrapper::RequestLobbyList()
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    SteamAPICall_t call = matchmaking != nullptr ? matchmaking->RequestLobbyList() : 0;
    if (call == 0)
    {
        lobbyState_ = -1;
        return;
    }
    listResult_.Bind(call);
    lobbyState_ = 0;
}

void SteamWrapper::AddStringFilter(int keyIndex, std::uint8_t value, int comparison)
{
    const char* key = LobbyKeyName(keyIndex);
    if (key == nullptr)
        return;
    std::string text = std::to_string(value);
    Str_FormatTemp("%s ...... %s..... %d", key, text.c_str(), comparison);
    if (OnlineMatchmaking* matchmaking = SteamMatchmaking())
        matchmaking->AddRequestLobbyListStringFilter(key, text.c_str(), comparison);
}

void SteamWrapper::JoinLobby(std::uint64_t lobby)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    SteamAPICall_t call = matchmaking != nullptr ? matchmaking->JoinLobby(lobby) : 0;
    if (call == 0)
    {
        lobbyState_ = -1;
        return;
    }
    currentLobby_ = lobby;
    enterResult_.Bind(call);
    lobbyState_ = 0;
}

void SteamWrapper::LeaveLobby()
{
    Str_FormatTemp("Steam() Leave Lobby %llu\n", static_cast<unsigned long long>(currentLobby_));
    if (OnlineMatchmaking* matchmaking = SteamMatchmaking())
        matchmaking->LeaveLobby(currentLobby_);
}

std::uint64_t SteamWrapper::GetLobbyByIndex(int index)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr ? matchmaking->GetLobbyByIndex(index) : 0;
}

std::uint64_t SteamWrapper::GetLobbyOwner(std::uint64_t lobby)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr && lobby != 0 ? matchmaking->GetLobbyOwner(lobby) : 0;
}

int SteamWrapper::GetNumLobbyMembers(std::uint64_t lobby)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr && lobby != 0 ? matchmaking->GetNumLobbyMembers(lobby) : 0;
}

bool SteamWrapper::SetLobbyOwner(std::uint64_t user)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr && matchmaking->SetLobbyOwner(currentLobby_, user);
}

bool SteamWrapper::SetLobbyJoinable(bool joinable)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr && matchmaking->SetLobbyJoinable(currentLobby_, joinable);
}

void SteamWrapper::SetLobbyData(int keyIndex, std::uint8_t value)
{
    const char* key = LobbyKeyName(keyIndex);
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    if (key != nullptr && matchmaking != nullptr)
        matchmaking->SetLobbyData(currentLobby_, key, std::to_string(value).c_str());
}

void SteamWrapper::SetHostName(const char* name)
{
    if (OnlineMatchmaking* matchmaking = SteamMatchmaking())
        matchmaking->SetLobbyData(currentLobby_, "HOST_NAME", name != nullptr ? name : "");
}

void SteamWrapper::ReadListedRoom(RoomSettings* out, std::uint64_t lobby)
{
    *out = RoomSettings{};
    out->memberMax = 10;
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
        return;
    RoomName_FromUtf8(matchmaking->GetLobbyData(lobby, "ROOM_NAME"), out->name);
    auto read = [&](int key)
    { return static_cast<std::uint8_t>(SteamWrapperDecimal(matchmaking->GetLobbyData(lobby, LobbyKeyName(key)))); };
    out->rule = read(kLobbyKeyRule);
    out->stageId = read(kLobbyKeyStageId);
    out->language = read(kLobbyKeyLanguage);
    out->memberMax = read(kLobbyKeyMemberMax);
    out->extraMap = read(kLobbyKeyExtraMap);
    out->friendlyFire = read(kLobbyKeyFriendlyFire);
    out->isPrivate = read(kLobbyKeyPrivate);
    out->level = read(kLobbyKeyLevel);
}

int SteamWrapper::GetLobbyIsPlaying(std::uint64_t lobby)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr ? SteamWrapperDecimal(matchmaking->GetLobbyData(lobby, "ISPLAYING")) : 0;
}

std::string SteamWrapper::GetLobbyHostName(std::uint64_t lobby)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    return matchmaking != nullptr ? matchmaking->GetLobbyData(lobby, "HOST_NAME") : std::string();
}

bool SteamWrapper::TakeLobbyChatUpdate(std::uint64_t* user, std::uint32_t* change)
{
    if (chatUpdates_.empty())
        return false;
    *user = chatUpdates_.front().first;
    *change = chatUpdates_.front().second;
    chatUpdates_.pop_front();
    return true;
}

bool SteamWrapper::IsLobbyMember(std::uint64_t user)
{
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr || currentLobby_ == 0 || user == 0)
        return false;
    int count = matchmaking->GetNumLobbyMembers(currentLobby_);
    for (int i = 0; i < count; ++i)
        if (matchmaking->GetLobbyMemberByIndex(currentLobby_, i) == user)
            return true;
    return false;
}

void SteamWrapper::OnLobbyCreated(const LobbyCreated& record, bool ioFailure)
{
    if (ioFailure || record.result != kOnlineResultOk)
    {
        lobbyState_ = -1;
        return;
    }
    currentLobby_ = record.lobbyId;
    OnlineMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        lobbyState_ = -1;
        return;
    }
    const RoomSettings& r = lobbyRequest_;
    auto set = [&](int key, const std::string& value)
    { matchmaking->SetLobbyData(currentLobby_, LobbyKeyName(key), value.c_str()); };
    set(kLobbyKeyCoop, r.rule == 1 ? "1" : "0");
    set(kLobbyKeyRoomName, RoomName_ToUtf8(r.name));
    set(kLobbyKeyRule, std::to_string(r.rule));
    set(kLobbyKeyStageId, std::to_string(r.stageId));
    set(kLobbyKeyLanguage, std::to_string(r.language));
    set(kLobbyKeyMemberMax, std::to_string(r.memberMax));
    set(kLobbyKeyExtraMap, std::to_string(r.extraMap));
    set(kLobbyKeyFriendlyFire, std::to_string(r.friendlyFire));
    set(kLobbyKeyPrivate, std::to_string(r.isPrivate));
    set(kLobbyKeyLevel, std::to_string(r.level));
    set(kLobbyKeyHostName, GetPersonaName());
    set(kLobbyKeyRevision, std::to_string(r.revision & 0xFFu));
    Str_FormatTemp("Steam Lobby Created----------------------------------------");
    Str_FormatTemp("Lobby ID      :: %llu", static_cast<unsigned long long>(currentLobby_));
    lobbyState_ = 1;
}

void SteamWrapper::OnLobbyMatchList(const LobbyMatchList& record, bool ioFailure)
{
    if (ioFailure)
    {
        lobbyState_ = -1;
        return;
    }
    Str_FormatTemp("Steam() Num Lobbies found %u \n", record.lobbiesMatching);
    lobbiesFound_ = static_cast<int>(record.lobbiesMatching);
    if (OnlineMatchmaking* matchmaking = SteamMatchmaking())
        for (int i = 0; i < lobbiesFound_; ++i)
            matchmaking->RequestLobbyData(matchmaking->GetLobbyByIndex(i));
    lobbyState_ = 1;
}

void SteamWrapper::OnLobbyEntered(const LobbyEnter& record, bool ioFailure)
{
    // A refused join (full, locked, gone) fails as a failed call does.
    if (!ioFailure && record.lobbyId == currentLobby_ && record.response == 1)
    {
        Str_FormatTemp("Steam() Joined Lobby\n");
        lobbyState_ = 1;
    }
    else
        lobbyState_ = -1;
}

void SteamWrapper::OnSessionRequest(const P2PSessionRequest& record)
{
    if (!IsLobbyMember(record.remoteUser))
        return;
    Str_FormatTemp("Steam() Accepted Connection with user %llu\n", static_cast<unsigned long long>(record.remoteUser));
    if (OnlineNetworking* networking = SteamNetworking())
        networking->AcceptP2PSessionWithUser(record.remoteUser);
}

void SteamWrapper::OnLobbyChatUpdate(const LobbyChatUpdate& record)
{
    std::uint32_t change = 0;
    if ((record.change & kChatMemberEntered) != 0)
        change = 1;
    else if ((record.change & (kChatMemberLeft | kChatMemberDisconnected)) != 0)
        change = (record.change & kChatMemberLeft) != 0 ? 2 : 4;
    else if ((record.change & (kChatMemberKicked | kChatMemberBanned)) != 0)
        change = (record.change & kChatMemberKicked) != 0 ? 8 : 16;
    if (change == 0)
        return;
    if (chatUpdates_.size() >= 256)
        chatUpdates_.pop_front();
    chatUpdates_.emplace_back(record.changedUser, change);
}

void SteamWrapper::RequestLeaderboardDownload(int board, int centre)
{
    downloadBoard_ = board;
    downloadCentre_ = centre;
    entryCount_ = 0;
    for (SteamLeaderboardEntry& e : entries_)
        e = SteamLeaderboardEntry{};
    downloadState_ = 1;
}

void SteamWrapper::StepDownload()
{
    OnlineLeaderboards* boards = SteamLeaderboards();
    if (downloadState_ == 1)
    {
        const char* name = LeaderboardName(downloadBoard_);
        SteamAPICall_t call = boards != nullptr && name != nullptr ? boards->FindLeaderboard(name) : 0;
        if (call == 0)
        {
            downloadState_ = -1;
            return;
        }
        findResult_.Bind(call);
        downloadState_ = 2;
    }
    else if (downloadState_ == 3)
    {
        SteamAPICall_t call = boards != nullptr
                                  ? boards->DownloadLeaderboardEntries(downloadHandle_, kLeaderboardDataRequestGlobal,
                                                                       downloadCentre_ - 48, downloadCentre_ + 48)
                                  : 0;
        if (call == 0)
        {
            downloadState_ = -1;
            return;
        }
        downloadResult_.Bind(call);
        downloadState_ = 4;
    }
}

SteamLeaderboardEntry SteamWrapper::GetEntry(int index) const
{
    if (index < 0 || index >= entryCount_)
        return SteamLeaderboardEntry{};
    return entries_[index];
}

void SteamWrapper::OnLeaderboardFound(const LeaderboardFindResult& record, bool ioFailure)
{
    bool found = !ioFailure && record.found != 0;
    if (downloadState_ == 2)
    {
        downloadHandle_ = record.board;
        downloadState_ = found ? 3 : -1;
        return;
    }
    if (upload_.state == 2 || upload_.state == 6 || upload_.state == 10)
    {
        upload_.board = record.board;
        upload_.state = found ? upload_.state + 1 : -1;
    }
}

void SteamWrapper::OnScoresDownloaded(const LeaderboardScoresDownloaded& record, bool ioFailure)
{
    if (ioFailure || downloadState_ != 4)
    {
        downloadState_ = -1;
        return;
    }
    Str_FormatTemp("SteamLeaderboard ---");
    Str_FormatTemp("Entries Found %d", record.count);
    OnlineLeaderboards* boards = SteamLeaderboards();
    entryCount_ = 0;
    for (int i = 0; boards != nullptr && i < record.count && i < 100; ++i)
    {
        LeaderboardEntry entry{};
        std::int32_t details[10] = {};
        if (!boards->GetDownloadedLeaderboardEntry(record.entries, i, &entry, details, 10))
            break;
        float kills = static_cast<float>(details[3]);
        float deaths = static_cast<float>(details[4]);
        float ratio = details[4] == 0 ? kills : kills / deaths;
        Str_FormatTemp("Kill death %d -- %d -- %f", details[3], details[4], static_cast<double>(ratio));
        SteamLeaderboardEntry& e = entries_[i];
        e.globalRank = entry.globalRank;
        for (int d = 0; d < 5; ++d)
            e.details[d] = details[d];
        e.killDeathRatio = ratio;
        e.detail7 = details[6];
        e.userId = entry.user;
        entryCount_ = i + 1;
    }
    downloadState_ = 5;
}

void SteamWrapper::Upload(std::int32_t score)
{
    OnlineLeaderboards* boards = SteamLeaderboards();
    SteamAPICall_t call =
        boards != nullptr
            ? boards->UploadLeaderboardScore(upload_.board, kLeaderboardUploadForceUpdate, score, upload_.details, 10)
            : 0;
    if (call == 0)
    {
        upload_.state = -1;
        return;
    }
    uploadResult_.Bind(call);
    ++upload_.state;
}

void SteamWrapper::StepUpload()
{
    OnlineLeaderboards* boards = SteamLeaderboards();
    auto find = [&](const char* name)
    {
        SteamAPICall_t call = boards != nullptr ? boards->FindLeaderboard(name) : 0;
        if (call == 0)
        {
            upload_.state = -1;
            return;
        }
        findResult_.Bind(call);
        ++upload_.state;
    };
    switch (upload_.state)
    {
    case 1:
        find("LEADERBOARD_VS");
        break;
    case 3:
        Upload(upload_.details[0]);
        break;
    case 5:
        find("LEADERBOARD_KD");
        break;
    case 7:
    {
        float ratio = 0;
        std::memcpy(&ratio, &upload_.details[5], sizeof ratio);
        Upload(static_cast<std::int32_t>(ratio * 1000.0f));
        break;
    }
    case 9:
        find("LEADERBOARD_COOP");
        break;
    case 11:
        Upload(upload_.details[0]);
        Str_FormatTemp("Steam() Leaderboard Post Success");
        break;
    case 13:
        Str_FormatTemp("Steam() Leaderboard Post Success");
        break;
    case -1:
        Str_FormatTemp("Steam() Leaderboard Post Failed");
        break;
    default:
        break;
    }
}

void SteamWrapper::OnScoreUploaded(const LeaderboardScoreUploaded& record, bool ioFailure)
{
    if (ioFailure || record.success == 0)
    {
        upload_.state = -1;
        return;
    }
    upload_.board = 0;
    statsStored_ = 0;
    if (upload_.state == 4)
        upload_.state = 5;
    else if (upload_.state == 8 || upload_.state == 12)
        upload_.state = 13;
}
