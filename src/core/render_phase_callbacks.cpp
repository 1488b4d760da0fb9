#include "core/render_phase_callbacks.h"

#include "core/task_registry.h"

namespace
{

// The task of one slot; its data is the service and its value the slot number.
void RunSlot(void* data, std::uint32_t slot, std::uint64_t context)
{
    auto* service = static_cast<RenderPhaseCallbacks*>(data);
    if (slot >= static_cast<std::uint32_t>(kRenderPhaseCallbackSlots))
    {
        return;
    }
    const RenderPhaseCallbackSlot& entry = service->slots[slot];
    const JobCallback callback = __atomic_load_n(&entry.callback, __ATOMIC_ACQUIRE);
    if (callback != nullptr)
    {
        callback(__atomic_load_n(&entry.argument, __ATOMIC_ACQUIRE), 0, context);
    }
}

} // namespace

bool RenderPhaseCallbacks_Init(RenderPhaseCallbacks* service)
{
    for (RenderPhaseCallbackSlot& slot : service->slots)
    {
        slot = {nullptr, nullptr};
    }
    RecursiveLock_Reset(&service->lock);
    service->taskList = nullptr;
    for (int i = 0; i < kRenderPhaseCallbackSlots; ++i)
    {
        TaskNode* node = TaskRegistry_Add(kPhaseRender, &RunSlot, service, static_cast<std::uint32_t>(i));
        if (node == nullptr)
        {
            return false;
        }
        node->flags |= kJobRunWhilePaused;
        TaskNode_PushFront(&service->taskList, node);
    }
    return true;
}

void RenderPhaseCallbacks_Shutdown(RenderPhaseCallbacks* service)
{
    TaskList_FreeAll(&service->taskList);
}

bool RenderPhaseCallbacks_Register(RenderPhaseCallbacks* service, JobCallback callback, void* argument)
{
    RecursiveLockGuard guard(&service->lock);
    for (RenderPhaseCallbackSlot& slot : service->slots)
    {
        if (slot.callback == nullptr)
        {
            __atomic_store_n(&slot.argument, argument, __ATOMIC_RELEASE);
            __atomic_store_n(&slot.callback, callback, __ATOMIC_RELEASE);
            return true;
        }
    }
    return false;
}

void RenderPhaseCallbacks_Unregister(RenderPhaseCallbacks* service, JobCallback callback, void* argument)
{
    RecursiveLockGuard guard(&service->lock);
    for (RenderPhaseCallbackSlot& slot : service->slots)
    {
        if (slot.callback == callback && slot.argument == argument)
        {
            __atomic_store_n(&slot.callback, static_cast<JobCallback>(nullptr), __ATOMIC_RELEASE);
            __atomic_store_n(&slot.argument, static_cast<void*>(nullptr), __ATOMIC_RELEASE);
            return;
        }
    }
}
