#include "net/net_session_service.h"

#include "core/service_table.h"
#include "net/net_lobby.h"

namespace net_session_service_cpp
{

ServiceBase* NewNetSession()
{
    return new NetSession;
}

HRESULT InitNetSession(ServiceBase* service)
{
    static_cast<NetSession*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewNetLobbyService()
{
    return new NetLobbyService;
}

// The lobby itself is made (with its frame task) by its own boot routine; the service owns it.
HRESULT BootLobby(ServiceBase* service)
{
    const std::int32_t result = NetLobby_Boot();
    if (result < 0)
        return result;
    static_cast<NetLobbyService*>(service)->lobby = NetLobby_Get();
    return S_OK;
}

} // namespace net_session_service_cpp

NetLobbyService::~NetLobbyService()
{
    if (lobby != nullptr && lobby == NetLobby_Get())
        NetLobby_Destroy(lobby, 1);
}

std::int32_t BootStep_NetLobby()
{
    return Services_RunBootStep(kServiceSlotNetLobby, &net_session_service_cpp::NewNetLobbyService,
                                &net_session_service_cpp::BootLobby);
}

std::int32_t BootStep_NetSession()
{
    return Services_RunBootStep(kServiceSlotNetSession, &net_session_service_cpp::NewNetSession,
                                &net_session_service_cpp::InitNetSession);
}
