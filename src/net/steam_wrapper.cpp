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

} // namespace

SteamWrapper::SteamWrapper() = default;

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
