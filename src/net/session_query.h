// Whether a network session is active, as the window procedure and the frame loop ask it.
//
//   if (Net_IsSessionActive()) ...   // false while no session service exists
//
// The network session service registers its query when it is built at boot and removes it when it
// goes. Thread contract: main thread.
#pragma once

using NetSessionActiveQuery = bool (*)();

// Null: no session service exists.
void NetSession_SetActiveQuery(NetSessionActiveQuery query);
bool Net_IsSessionActive();
