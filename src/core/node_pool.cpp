#include "core/node_pool.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/heap_poison.h"

namespace
{

struct NodePoolState
{
    void* freeHead = nullptr;
    std::uint8_t* base = nullptr;
    int nodeCount = 0;
    int freeCount = 0;
    SpinLock lock = 0;
};
NodePoolState g_nodePool;

// Free nodes are poisoned in the test preset; only the pool reads their link word.
HEAP_RAW void* NextOf(void* node)
{
    return *static_cast<void**>(node);
}

HEAP_RAW void SetNext(void* node, void* next)
{
    *static_cast<void**>(node) = next;
}

bool IsNode(const void* pointer)
{
    const auto* bytes = static_cast<const std::uint8_t*>(pointer);
    const std::size_t offset = static_cast<std::size_t>(bytes - g_nodePool.base);
    return g_nodePool.base != nullptr && offset < kNodePoolBlockSize && offset % kNodePoolNodeSize == 0;
}

} // namespace

HEAP_RAW bool NodePool_Init()
{
    SpinLockGuard guard(&g_nodePool.lock);
    if (g_nodePool.base != nullptr)
    {
        return true;
    }
    auto* base = static_cast<std::uint8_t*>(Mem_AllocGlobal(kNodePoolBlockSize));
    if (base == nullptr)
    {
        Diag_Print("NodePool_Init: no memory for %d nodes\n", kNodePoolNodeCount);
        return false;
    }
    HEAP_POISON(base, kNodePoolBlockSize);
    for (int i = 0; i < kNodePoolNodeCount; ++i)
    {
        void* next = i + 1 < kNodePoolNodeCount ? base + (i + 1) * kNodePoolNodeSize : nullptr;
        SetNext(base + i * kNodePoolNodeSize, next);
    }
    g_nodePool.base = base;
    g_nodePool.freeHead = base;
    g_nodePool.nodeCount = kNodePoolNodeCount;
    g_nodePool.freeCount = kNodePoolNodeCount;
    return true;
}

void NodePool_Shutdown()
{
    SpinLockGuard guard(&g_nodePool.lock);
    if (g_nodePool.base == nullptr)
    {
        return;
    }
    HEAP_UNPOISON(g_nodePool.base, kNodePoolBlockSize);
    Mem_Free(g_nodePool.base);
    g_nodePool.base = nullptr;
    g_nodePool.freeHead = nullptr;
    g_nodePool.nodeCount = 0;
    g_nodePool.freeCount = 0;
}

HEAP_RAW void* NodePool_Take()
{
    SpinLockGuard guard(&g_nodePool.lock);
    void* node = g_nodePool.freeHead;
    if (node == nullptr)
    {
        Diag_Print("NodePool_Take: all %d callback nodes are in use\n", g_nodePool.nodeCount);
        return nullptr;
    }
    g_nodePool.freeHead = NextOf(node);
    g_nodePool.freeCount -= 1;
    HEAP_UNPOISON(node, kNodePoolNodeSize);
    return node;
}

HEAP_RAW void NodePool_Return(void* node)
{
    if (node == nullptr)
    {
        return;
    }
    SpinLockGuard guard(&g_nodePool.lock);
    if (!IsNode(node))
    {
        Diag_Print("NodePool_Return: %p is not a node of the pool\n", node);
        return;
    }
    HEAP_POISON(node, kNodePoolNodeSize);
    SetNext(node, g_nodePool.freeHead);
    g_nodePool.freeHead = node;
    g_nodePool.freeCount += 1;
}

int NodePool_FreeCount()
{
    SpinLockGuard guard(&g_nodePool.lock);
    return g_nodePool.freeCount;
}
