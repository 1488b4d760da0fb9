// The network session as the boot makes it (boot step 15, service slot 14), and the lobby object as
// the service of slot 31 (boot step 31): the lobby of net_lobby.h with its phase-38 frame task, left
// (and destroyed) when its service is released at shutdown. Sessions join the session service with
// network play; until then it holds none.
//
//   BootStep_NetSession();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotNetSession = 14;
inline constexpr int kServiceSlotNetLobby = 31;

struct NetLobby;

class NetSession final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

// Owns the program's lobby (NetLobby_Get) from its boot step to its last release.
class NetLobbyService final : public ServiceBase
{
public:
    ~NetLobbyService() override;

    NetLobby* lobby = nullptr;
};

std::int32_t BootStep_NetSession();
std::int32_t BootStep_NetLobby();
