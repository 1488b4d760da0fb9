#include "net/net_lobby.h"

#include "core/result.h"
#include "core/task_registry.h"
#include "net/steam_transport.h"

#include <new>

namespace
{

NetLobby* g_lobby = nullptr;

constexpr JoinBufferSettings kJoinBuffers{0, 1024, 0.1f, 0, 1024, 0.1f};

void NetLobbyPumpJob(void* data, std::uint32_t, std::uint64_t)
{
    NetLobby_PumpTransport(static_cast<NetLobby*>(data));
}

} // namespace

void NetLobby_Construct(NetLobby* lobby)
{
    *lobby = NetLobby{};
    lobby->references = 1;
    lobby->flags = 0xFF;
}

std::int32_t NetLobby_Boot()
{
    if (g_lobby != nullptr)
    {
        ++g_lobby->references;
        return 1;
    }
    auto* lobby = new (std::align_val_t{128}, std::nothrow) NetLobby;
    if (lobby == nullptr)
        return E_FAIL;
    NetLobby_Construct(lobby);
    TaskNode_PushFront(&lobby->tasks, TaskRegistry_Add(kLobbyTaskPhase, &NetLobbyPumpJob, lobby, 0));
    g_lobby = lobby;
    return 0;
}

NetLobby* NetLobby_Get()
{
    return g_lobby;
}

void NetLobby_Destroy(NetLobby* lobby, std::uint32_t flags)
{
    if (lobby == nullptr)
        return;
    NetLobby_DestroyTransport(lobby);
    TaskList_FreeAll(&lobby->tasks);
    if ((flags & 1u) != 0)
    {
        if (g_lobby == lobby)
            g_lobby = nullptr;
        ::operator delete (lobby, std::align_val_t{128});
    }
}

void NetLobby_PumpTransport(NetLobby* lobby)
{
    if (lobby != nullptr && lobby->transport != nullptr)
        lobby->transport->Update();
}

int NetLobby_CreateTransport(NetLobby* lobby)
{
    SteamTransport* transport = lobby->steam != nullptr ? new (std::nothrow) SteamTransport(*lobby->steam)
                                                        : new (std::nothrow) SteamTransport();
    if (transport == nullptr)
        return 1;
    lobby->transport = transport;
    transport->AddListener(&NetLobby_OnTransportEvent, lobby);
    return 1;
}

int NetLobby_DestroyTransport(NetLobby* lobby)
{
    delete lobby->transport;
    lobby->transport = nullptr;
    return 1;
}

void NetLobby_OnTransportEvent(void* target, std::int32_t code, std::int32_t)
{
    auto* lobby = static_cast<NetLobby*>(target);
    std::uint32_t& f = lobby->flags;
    switch (code)
    {
    case kEventRoomCreated:
        f |= kLobbyCreateDone | kLobbyCreateOk;
        break;
    case kEventCreateFailed:
        f = (f | kLobbyCreateDone) & ~kLobbyCreateOk;
        break;
    case kEventRoomListReady:
        f |= kLobbyListDone | kLobbyListOk;
        break;
    case kEventListCancelled:
        f = (f | kLobbyListDone) & ~kLobbyListOk;
        break;
    case kEventWelcomed:
        f |= kLobbyJoinDone | kLobbyJoinOk;
        break;
    case kEventJoinFailed:
        f = (f | kLobbyJoinDone) & ~kLobbyJoinOk;
        break;
    case kEventLeftRoom:
        f |= kLobbyLeaveDone;
        break;
    case kEventGameStarted:
        f |= kLobbyStartDone;
        break;
    case kEventBackToRoom:
        f |= kLobbyReturnDone;
        break;
    case kEventMemberFlagChanged:
        f |= kLobbyFlagDone;
        break;
    case kEventLeaderboardEntryRead:
    case kEventLeaderboardFailed:
        f &= ~kLobbyLeaderboardReady;
        break;
    case kEventLeaderboardReady:
        f |= kLobbyLeaderboardReady;
        break;
    case kEventRefreshRequested:
        f |= kLobbyRefreshDone | kLobbyRefreshOk;
        break;
    default:
        break;
    }
}

namespace
{

// Requests are made only while a transport exists; without one they do nothing and answer 0.
template <typename Call>
int NetLobbyRequest(NetLobby* lobby, std::uint32_t clear, Call&& call)
{
    if (lobby == nullptr || lobby->transport == nullptr)
        return 0;
    lobby->flags &= ~clear;
    return call(*lobby->transport);
}

} // namespace

int NetLobby_CreateLobby(NetLobby* lobby, const RoomSettings& settings)
{
    return NetLobbyRequest(lobby, 0x101, [&](SessionTransport& t) { return t.CreateRoom(settings); });
}

int NetLobby_RequestLobbyList(NetLobby* lobby, const RoomFilter& filter)
{
    return NetLobbyRequest(lobby, 0x2, [&](SessionTransport& t) { return t.RequestRoomList(filter); });
}

int NetLobby_JoinLobby(NetLobby* lobby, std::uint32_t listIndex)
{
    return NetLobbyRequest(lobby, 0x404,
                           [&](SessionTransport& t) { return t.JoinListedRoom(listIndex, kJoinBuffers); });
}

int NetLobby_JoinById(NetLobby* lobby, std::uint64_t lobbyId)
{
    return NetLobbyRequest(lobby, 0x4, [&](SessionTransport& t) { return t.JoinRoom(lobbyId, kJoinBuffers); });
}

int NetLobby_Leave(NetLobby* lobby)
{
    return NetLobbyRequest(lobby, 0x8, [](SessionTransport& t) { return t.Leave(); });
}

int NetLobby_StartGame(NetLobby* lobby)
{
    return NetLobbyRequest(lobby, 0x10, [](SessionTransport& t) { return t.StartGame(); });
}

int NetLobby_MarkGameStarted(NetLobby* lobby)
{
    return NetLobbyRequest(lobby, 0x10, [](SessionTransport& t) { return t.MarkGameStarted(); });
}

int NetLobby_ReturnToRoom(NetLobby* lobby)
{
    return NetLobbyRequest(lobby, 0x20, [](SessionTransport& t) { return t.ReturnToRoom(); });
}

int NetLobby_EndGame(NetLobby* lobby)
{
    return NetLobbyRequest(lobby, 0x20, [](SessionTransport& t) { return t.EndGame(); });
}

int NetLobby_SetMemberFlag(NetLobby* lobby, std::uint8_t index, std::uint8_t value)
{
    return NetLobbyRequest(lobby, 0x40, [&](SessionTransport& t) { return t.SetMemberFlag(index, value); });
}

int NetLobby_SetOwnMemberFlag(NetLobby* lobby, std::uint8_t value)
{
    return NetLobbyRequest(lobby, 0x40, [&](SessionTransport& t) { return t.SetMemberFlag(t.GetOwnIndex(), value); });
}

int NetLobby_RequestRefresh(NetLobby* lobby, std::int32_t)
{
    return NetLobbyRequest(lobby, 0x80, [](SessionTransport& t) { return t.RequestRefresh(); });
}

int NetLobby_GetOwnIndex(NetLobby* lobby)
{
    SessionTransport* t = lobby != nullptr ? lobby->transport : nullptr;
    if (t == nullptr)
        return -1;
    for (int i = 0; i < t->GetMemberCount() && i < 256; ++i)
    {
        auto index = static_cast<std::uint8_t>(i);
        if (t->IsMemberIndex(index) && t->IsOwnIndex(index))
            return i;
    }
    return -1;
}

std::uint8_t NetLobby_GetOwnMemberFlag(NetLobby* lobby)
{
    SessionTransport* t = lobby != nullptr ? lobby->transport : nullptr;
    return t != nullptr ? t->GetMemberFlag(t->GetOwnIndex()) : 255;
}

int NetLobby_CountMembersWithFlag(NetLobby* lobby, std::uint8_t value)
{
    SessionTransport* t = lobby != nullptr ? lobby->transport : nullptr;
    if (t == nullptr || t->GetMemberCount() < 1)
        return 0;
    int count = 0;
    for (int i = 0; i < t->GetMemberCount() && i < 256; ++i)
    {
        auto index = static_cast<std::uint8_t>(i);
        if (t->IsMemberIndex(index) && t->GetMemberFlag(index) == value)
            ++count;
    }
    return count;
}

int NetLobby_AllMembersReady(NetLobby* lobby)
{
    SessionTransport* t = lobby != nullptr ? lobby->transport : nullptr;
    if (t == nullptr || !t->IsHost())
        return 0;
    if (t->GetMemberCount() <= 0)
        return 1;
    for (int i = 0; i < t->GetMemberCount() && i < 256; ++i)
    {
        auto index = static_cast<std::uint8_t>(i);
        if (t->IsMemberIndex(index) && !t->IsOwnIndex(index) && !t->QueryMemberReady(index))
            return 0;
    }
    return 1;
}

int NetLobby_SwitchTeam(NetLobby* lobby)
{
    int a = NetLobby_CountMembersWithFlag(lobby, 1);
    int b = NetLobby_CountMembersWithFlag(lobby, 2);
    std::uint8_t own = NetLobby_GetOwnMemberFlag(lobby);
    if (own == 2 || b > 7)
    {
        if (a > 7)
            return 1;
        return NetLobby_SetOwnMemberFlag(lobby, 1);
    }
    return NetLobby_SetOwnMemberFlag(lobby, 2);
}
