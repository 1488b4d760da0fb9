#include "core/render_phase_callbacks.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/task_registry.h"

#include <atomic>
#include <new>

namespace
{

std::atomic<RenderPhaseCallbacks*> g_instance{nullptr};

// The task of one slot; its data is the service and its value the slot number.
void RunSlot(void* data, std::uint32_t slot, std::uint64_t context)
{
    RenderPhaseCallbacks_RunSlot(static_cast<RenderPhaseCallbacks*>(data), static_cast<int>(slot), context);
}

} // namespace

void RenderPhaseCallbacks_RunSlot(RenderPhaseCallbacks* service, int slot, std::uint64_t jobContext)
{
    if (service == nullptr || slot < 0 || slot >= kRenderPhaseCallbackSlots)
    {
        return;
    }
    const RenderPhaseCallbackSlot& entry = service->slots[slot];
    const JobCallback callback = __atomic_load_n(&entry.callback, __ATOMIC_ACQUIRE);
    if (callback != nullptr)
    {
        callback(__atomic_load_n(&entry.argument, __ATOMIC_ACQUIRE), 0, jobContext);
    }
}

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
    if (service == nullptr || callback == nullptr)
    {
        return false;
    }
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
    Diag_Print("RenderPhaseCallbacks_Register: all %d slots are in use\n", kRenderPhaseCallbackSlots);
    return false;
}

void RenderPhaseCallbacks_Unregister(RenderPhaseCallbacks* service, JobCallback callback, void* argument)
{
    if (service == nullptr)
    {
        return;
    }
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

RenderPhaseCallbacks* RenderPhaseCallbacks_Create()
{
    void* block = Mem_Alloc(sizeof(RenderPhaseCallbacks));
    if (block == nullptr)
    {
        Diag_Print("RenderPhaseCallbacks_Create: out of memory\n");
        return nullptr;
    }
    auto* service = new (block) RenderPhaseCallbacks{};
    if (!RenderPhaseCallbacks_Init(service))
    {
        Diag_Print("RenderPhaseCallbacks_Create: not every slot has its phase task\n");
    }
    g_instance.store(service, std::memory_order_release);
    return service;
}

void RenderPhaseCallbacks_Destroy(RenderPhaseCallbacks* service)
{
    if (service == nullptr)
    {
        return;
    }
    RenderPhaseCallbacks_Shutdown(service);
    RenderPhaseCallbacks* expected = service;
    g_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    service->~RenderPhaseCallbacks();
    Mem_Free(service);
}

RenderPhaseCallbacks* RenderPhaseCallbacks_Instance()
{
    return g_instance.load(std::memory_order_acquire);
}
