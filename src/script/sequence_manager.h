// The sequence manager: the service (boot step 11, service slot 10) that runs the game flow inside
// the scene "sequence". What exists of it so far is the part that outlives a stage: the restart
// snapshot that a retry re-acquires and that shutdown releases first.
//
//   auto* manager = static_cast<SequenceManager*>(ServiceSlots_Get(kServiceSlotSequenceManager));
//   if (manager != nullptr)
//       SequenceManager_ReleaseRetrySet(&manager->retrySet);   // shutdown, before the scene goes
//
// Thread contract: main thread.
#pragma once

#include "core/service_base.h"
#include "script/restart_snapshot.h"

class SequenceManager : public ServiceBase
{
public:
    // An empty snapshot.
    SequenceManager();
    // Releases what the snapshot still holds.
    ~SequenceManager() override;

    RestartSnapshot retrySet{};
};
