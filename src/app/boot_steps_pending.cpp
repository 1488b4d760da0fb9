// The boot steps whose services other subsystems' work brings: each keeps its slot filled with a bare
// service (ready at once) so the boot runs its 49 steps until the real step takes its place.
#include "app/service_slots.h"
#include "script/sequence_manager.h"

#include <cstdint>

namespace boot_steps_pending_cpp
{

class PendingService final : public ServiceBase
{
};

ServiceBase* NewPendingService()
{
    return new PendingService;
}

ServiceBase* NewSequenceManager()
{
    return new SequenceManager;
}

} // namespace boot_steps_pending_cpp

std::int32_t BootStep_LuaHost()
{
    return Services_RunBootStep(9, &boot_steps_pending_cpp::NewPendingService, nullptr);
}

std::int32_t BootStep_SequenceManager()
{
    return Services_RunBootStep(kServiceSlotSequenceManager, &boot_steps_pending_cpp::NewSequenceManager, nullptr);
}

std::int32_t BootStep_LineShapes()
{
    return Services_RunBootStep(49, &boot_steps_pending_cpp::NewPendingService, nullptr);
}
