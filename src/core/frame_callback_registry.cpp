#include "core/frame_callback_registry.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/task_registry.h"

#include <atomic>
#include <new>

namespace
{

std::atomic<FrameCallbackRegistry*> g_instance{nullptr};

// The task's data is the slot record; the registry is found from the slot's place in the array.
void SlotTask(void* data, std::uint32_t value, std::uint64_t jobContext)
{
    auto* registry = static_cast<FrameCallbackRegistry*>(data);
    FrameCallbackRegistry_RunSlot(registry, static_cast<int>(value), jobContext);
}

} // namespace

FrameCallbackRegistry* FrameCallbackRegistry_Create()
{
    void* block = Mem_Alloc(sizeof(FrameCallbackRegistry));
    if (block == nullptr)
    {
        Diag_Print("FrameCallbackRegistry_Create: out of memory\n");
        return nullptr;
    }
    auto* registry = new (block) FrameCallbackRegistry{};
    registry->taskList = nullptr;
    for (int i = 0; i < kFrameCallbackSlots; ++i)
    {
        TaskNode* node = TaskRegistry_Add(kPhaseRender, &SlotTask, registry, static_cast<std::uint32_t>(i));
        TaskNode_PushFront(&registry->taskList, node);
    }
    g_instance.store(registry, std::memory_order_release);
    return registry;
}

void FrameCallbackRegistry_Destroy(FrameCallbackRegistry* registry)
{
    if (registry == nullptr)
        return;
    TaskList_FreeAll(&registry->taskList);
    FrameCallbackRegistry* expected = registry;
    g_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    registry->~FrameCallbackRegistry();
    Mem_Free(registry);
}

FrameCallbackRegistry* FrameCallbackRegistry_Instance()
{
    return g_instance.load(std::memory_order_acquire);
}

bool FrameCallbackRegistry_Add(FrameCallbackRegistry* registry, JobCallback function, void* data)
{
    if (registry == nullptr || function == nullptr)
        return false;
    RecursiveLockGuard guard(&registry->lock);
    for (FrameCallbackSlot& slot : registry->slots)
    {
        if (slot.function == nullptr)
        {
            slot.function = function;
            slot.data = data;
            return true;
        }
    }
    Diag_Print("FrameCallbackRegistry_Add: all %d slots are in use\n", kFrameCallbackSlots);
    return false;
}

bool FrameCallbackRegistry_Remove(FrameCallbackRegistry* registry, JobCallback function, void* data)
{
    if (registry == nullptr)
        return false;
    RecursiveLockGuard guard(&registry->lock);
    for (FrameCallbackSlot& slot : registry->slots)
    {
        if (slot.function == function && slot.data == data)
        {
            slot.function = nullptr;
            slot.data = nullptr;
            return true;
        }
    }
    return false;
}

void FrameCallbackRegistry_RunSlot(FrameCallbackRegistry* registry, int slot, std::uint64_t jobContext)
{
    if (registry == nullptr || slot < 0 || slot >= kFrameCallbackSlots)
        return;
    JobCallback function;
    void* data;
    {
        RecursiveLockGuard guard(&registry->lock);
        function = registry->slots[slot].function;
        data = registry->slots[slot].data;
    }
    if (function != nullptr)
        function(data, 0, jobContext);
}
