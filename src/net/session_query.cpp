#include "net/session_query.h"

namespace
{

NetSessionActiveQuery g_query = nullptr;

} // namespace

void NetSession_SetActiveQuery(NetSessionActiveQuery query)
{
    g_query = query;
}

bool Net_IsSessionActive()
{
    return g_query != nullptr && g_query();
}
