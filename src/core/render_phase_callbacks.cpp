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

namespace render_phase_callbacks
{

struct RenderPhaseCallbackPair
{
    JobCallback callback;
    void* argument;
};

// Both halves of the slot as one writer left them: read again while a change is under way or happened
// between the two reads.
RenderPhaseCallbackPair ReadPair(const RenderPhaseCallbackSlot& slot)
{
    for (;;)
    {
        const std::uint32_t before = __atomic_load_n(&slot.sequence, __ATOMIC_ACQUIRE);
        if ((before & 1u) != 0)
        {
            __builtin_ia32_pause();
            continue;
        }
        const RenderPhaseCallbackPair pair{__atomic_load_n(&slot.callback, __ATOMIC_RELAXED),
                                           __atomic_load_n(&slot.argument, __ATOMIC_RELAXED)};
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        if (__atomic_load_n(&slot.sequence, __ATOMIC_RELAXED) == before)
        {
            return pair;
        }
    }
}

// Changes the pair; writers also exclude each other through the sequence word, since the recursive
// lock locks only while a phase runs.
void WritePair(RenderPhaseCallbackSlot& slot, JobCallback callback, void* argument)
{
    std::uint32_t sequence = __atomic_load_n(&slot.sequence, __ATOMIC_RELAXED);
    for (;;)
    {
        if ((sequence & 1u) == 0 && __atomic_compare_exchange_n(&slot.sequence, &sequence, sequence + 1, true,
                                                                __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        {
            break;
        }
        __builtin_ia32_pause();
        sequence = __atomic_load_n(&slot.sequence, __ATOMIC_RELAXED);
    }
    __atomic_thread_fence(__ATOMIC_RELEASE);
    __atomic_store_n(&slot.callback, callback, __ATOMIC_RELAXED);
    __atomic_store_n(&slot.argument, argument, __ATOMIC_RELAXED);
    __atomic_store_n(&slot.sequence, sequence + 2, __ATOMIC_RELEASE);
}

} // namespace render_phase_callbacks

using render_phase_callbacks::RenderPhaseCallbackPair;

void RenderPhaseCallbacks_RunSlot(RenderPhaseCallbacks* service, int slot, std::uint64_t jobContext)
{
    if (service == nullptr || slot < 0 || slot >= kRenderPhaseCallbackSlots)
    {
        return;
    }
    const RenderPhaseCallbackPair pair = render_phase_callbacks::ReadPair(service->slots[slot]);
    if (pair.callback != nullptr)
    {
        pair.callback(pair.argument, 0, jobContext);
    }
}

bool RenderPhaseCallbacks_Init(RenderPhaseCallbacks* service)
{
    for (RenderPhaseCallbackSlot& slot : service->slots)
    {
        slot = {nullptr, nullptr, 0};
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
        if (render_phase_callbacks::ReadPair(slot).callback == nullptr)
        {
            render_phase_callbacks::WritePair(slot, callback, argument);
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
        const RenderPhaseCallbackPair pair = render_phase_callbacks::ReadPair(slot);
        if (pair.callback == callback && pair.argument == argument)
        {
            render_phase_callbacks::WritePair(slot, nullptr, nullptr);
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
