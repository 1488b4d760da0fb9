// The lobby object: owns the session transport, pumps it once per frame, and turns its events into a
// word of completion flags that the screens poll (a request clears its bits; the matching event sets
// the finished bit and, on success, the success bit).
//
//   NetLobby_Boot();                                   // boot step: the global lobby and its frame task
//   NetLobby* lobby = NetLobby_Get();
//   NetLobby_CreateTransport(lobby);                   // entering network play
//   NetLobby_CreateLobby(lobby, settings);             // flags & 0x1 finished, & 0x100 succeeded
//   NetLobby_DestroyTransport(lobby);                  // leaving network play
//
// Thread contract: main thread (the pump is a frame task of the render phase, serial with the frame).
#pragma once

#include "net/session_transport.h"

#include <cstdint>

struct TaskNode;
class SteamWrapper;

inline constexpr std::uint32_t kLobbyCreateDone = 0x1;
inline constexpr std::uint32_t kLobbyListDone = 0x2;
inline constexpr std::uint32_t kLobbyJoinDone = 0x4;
inline constexpr std::uint32_t kLobbyLeaveDone = 0x8;
inline constexpr std::uint32_t kLobbyStartDone = 0x10;
inline constexpr std::uint32_t kLobbyReturnDone = 0x20;
inline constexpr std::uint32_t kLobbyFlagDone = 0x40;
inline constexpr std::uint32_t kLobbyRefreshDone = 0x80;
inline constexpr std::uint32_t kLobbyCreateOk = 0x100;
inline constexpr std::uint32_t kLobbyListOk = 0x200;
inline constexpr std::uint32_t kLobbyJoinOk = 0x400;
inline constexpr std::uint32_t kLobbyLeaderboardReady = 0x800;
inline constexpr std::uint32_t kLobbyRefreshOk = 0x1000;
inline constexpr int kLobbyTaskPhase = 38;

struct NetLobby
{
    std::int32_t references = 1;
    TaskNode* tasks = nullptr;
    SessionTransport* transport = nullptr;
    std::uint32_t flags = 0xFF;
    SteamWrapper* steam = nullptr; // the wrapper the transport uses; null: the program's own
};

// Boot step: 1 when the lobby existed (a reference is added), 0 when made, E_FAIL when it could not be.
std::int32_t NetLobby_Boot();
NetLobby* NetLobby_Get();
// Destroys the transport, frees the tasks, and frees the object when bit 0 of flags is set.
void NetLobby_Destroy(NetLobby* lobby, std::uint32_t flags);
void NetLobby_Construct(NetLobby* lobby);
void NetLobby_PumpTransport(NetLobby* lobby);
int NetLobby_CreateTransport(NetLobby* lobby);
int NetLobby_DestroyTransport(NetLobby* lobby);
void NetLobby_OnTransportEvent(void* lobby, std::int32_t code, std::int32_t argument);

int NetLobby_CreateLobby(NetLobby* lobby, const RoomSettings& settings);
int NetLobby_RequestLobbyList(NetLobby* lobby, const RoomFilter& filter);
int NetLobby_JoinLobby(NetLobby* lobby, std::uint32_t listIndex);
int NetLobby_JoinById(NetLobby* lobby, std::uint64_t lobbyId);
int NetLobby_Leave(NetLobby* lobby);
int NetLobby_StartGame(NetLobby* lobby);
int NetLobby_MarkGameStarted(NetLobby* lobby);
int NetLobby_ReturnToRoom(NetLobby* lobby);
int NetLobby_EndGame(NetLobby* lobby);
int NetLobby_SetMemberFlag(NetLobby* lobby, std::uint8_t index, std::uint8_t value);
int NetLobby_SetOwnMemberFlag(NetLobby* lobby, std::uint8_t value);
int NetLobby_RequestRefresh(NetLobby* lobby, std::int32_t argument);

int NetLobby_GetOwnIndex(NetLobby* lobby);
std::uint8_t NetLobby_GetOwnMemberFlag(NetLobby* lobby);
int NetLobby_CountMembersWithFlag(NetLobby* lobby, std::uint8_t value);
int NetLobby_AllMembersReady(NetLobby* lobby);
int NetLobby_SwitchTeam(NetLobby* lobby);
