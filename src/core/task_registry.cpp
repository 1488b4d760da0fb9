#include "core/task_registry.h"

#include "core/diagnostics.h"
#include "core/lock.h"

#include <atomic>

namespace task_registry_cpp
{

TaskNode g_nodes[kTaskNodeCount];
TaskNode* g_freeHead = nullptr;
int g_freeCount = 0;
RecursiveLock g_lock;
bool g_started = false;
std::atomic<JobCallback> g_globalJob{nullptr};

bool IsPoolNode(const TaskNode* node)
{
    return node >= g_nodes && node < g_nodes + kTaskNodeCount;
}

// Unlinks the node from its phase bucket and puts it back on the free list (caller holds the lock).
void Release(TaskNode* node)
{
    if (node->phase != kTaskNoPhase)
    {
        FramePhase* phase = Phases_Record(static_cast<int>(node->phase));
        if (phase->taskHead == node)
        {
            phase->taskHead = node->bucketNext;
        }
        else if (node->bucketPrevious != nullptr)
        {
            node->bucketPrevious->bucketNext = node->bucketNext;
        }
        if (node->bucketNext != nullptr)
        {
            node->bucketNext->bucketPrevious = node->bucketPrevious;
        }
    }
    node->bucketPrevious = nullptr;
    node->bucketNext = nullptr;
    node->phase = kTaskNoPhase;
    node->ownerNext = g_freeHead;
    g_freeHead = node;
    g_freeCount += 1;
}

TaskNode* AddWith(int phase, JobCallback callback, void* data, std::uint32_t value, std::uint32_t flags)
{
    if (phase < 0 || phase >= kPhaseCount)
    {
        Diag_Print("TaskRegistry_Add: no phase %d\n", phase);
        return nullptr;
    }
    RecursiveLockGuard guard(&g_lock);
    TaskNode* node = g_freeHead;
    if (!g_started)
    {
        Diag_Print("TaskRegistry_Add: the task registry is not started (Workers_Start)\n");
        return nullptr;
    }
    if (node == nullptr)
    {
        Diag_Print("TaskRegistry_Add: all %d task nodes are in use; phase %d task not registered\n", kTaskNodeCount,
                   phase);
        return nullptr;
    }
    g_freeHead = node->ownerNext;
    g_freeCount -= 1;
    node->callback = callback;
    node->data = data;
    node->value = value;
    node->flags = flags;
    node->phase = static_cast<std::uint32_t>(phase);
    node->ownerNext = nullptr;
    node->bucketPrevious = nullptr;
    FramePhase* record = Phases_Record(phase);
    node->bucketNext = record->taskHead;
    if (record->taskHead != nullptr)
    {
        record->taskHead->bucketPrevious = node;
    }
    record->taskHead = node;
    return node;
}

} // namespace task_registry_cpp

void TaskRegistry_Init()
{
    RecursiveLock_Reset(&task_registry_cpp::g_lock);
    for (int p = 0; p < kPhaseCount; ++p)
    {
        Phases_Record(p)->taskHead = nullptr;
    }
    for (int i = 0; i < kTaskNodeCount; ++i)
    {
        TaskNode& node = task_registry_cpp::g_nodes[i];
        node = TaskNode{};
        node.phase = kTaskNoPhase;
        node.ownerNext = i + 1 < kTaskNodeCount ? &task_registry_cpp::g_nodes[i + 1] : nullptr;
    }
    task_registry_cpp::g_freeHead = &task_registry_cpp::g_nodes[0];
    task_registry_cpp::g_freeCount = kTaskNodeCount;
    task_registry_cpp::g_started = true;
}

TaskNode* TaskRegistry_Add(int phase, JobCallback callback, void* data, std::uint32_t value)
{
    return task_registry_cpp::AddWith(phase, callback, data, value, 0);
}

TaskNode* TaskRegistry_AddKind1(int phase, JobCallback callback, void* data)
{
    return task_registry_cpp::AddWith(phase, callback, data, 0, kJobBarrierBefore);
}

TaskNode* TaskRegistry_AddKind3(int phase, JobCallback callback, void* data)
{
    return task_registry_cpp::AddWith(phase, callback, data, 0, kJobBarrierBefore | kJobBarrierAfter);
}

TaskNode* TaskRegistry_AddGlobal(void* data, std::uint32_t value)
{
    JobCallback job = task_registry_cpp::g_globalJob.load(std::memory_order_acquire);
    if (job == nullptr)
    {
        Diag_Print("TaskRegistry_AddGlobal: no occlusion job is set\n");
        return nullptr;
    }
    return task_registry_cpp::AddWith(kPhaseSystemCullingSetup, job, data, value, kJobBarrierAfter);
}

void TaskRegistry_SetGlobalJob(JobCallback occlusionJob)
{
    task_registry_cpp::g_globalJob.store(occlusionJob, std::memory_order_release);
}

TaskNode* TaskNode_PushFront(TaskNode** ownerList, TaskNode* node)
{
    if (ownerList == nullptr || node == nullptr)
    {
        return node;
    }
    RecursiveLockGuard guard(&task_registry_cpp::g_lock);
    node->ownerNext = *ownerList;
    *ownerList = node;
    return node;
}

void TaskNode_Free(TaskNode* node)
{
    if (node == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&task_registry_cpp::g_lock);
    if (!task_registry_cpp::IsPoolNode(node) || node->phase == kTaskNoPhase)
    {
        Diag_Print("TaskNode_Free: %p is not a registered task\n", static_cast<void*>(node));
        return;
    }
    task_registry_cpp::Release(node);
}

void TaskList_FreeAll(TaskNode** ownerList)
{
    if (ownerList == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&task_registry_cpp::g_lock);
    TaskNode* node = *ownerList;
    *ownerList = nullptr;
    while (node != nullptr)
    {
        TaskNode* next = node->ownerNext;
        if (task_registry_cpp::IsPoolNode(node) && node->phase != kTaskNoPhase)
        {
            task_registry_cpp::Release(node);
        }
        node = next;
    }
}

void TaskList_Remove(TaskNode** ownerList, TaskNode* node)
{
    if (ownerList == nullptr || node == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&task_registry_cpp::g_lock);
    for (TaskNode** link = ownerList; *link != nullptr; link = &(*link)->ownerNext)
    {
        if (*link == node)
        {
            *link = node->ownerNext;
            if (node->phase != kTaskNoPhase)
            {
                task_registry_cpp::Release(node);
            }
            return;
        }
    }
}

int TaskRegistry_FreeCount()
{
    RecursiveLockGuard guard(&task_registry_cpp::g_lock);
    return task_registry_cpp::g_freeCount;
}
