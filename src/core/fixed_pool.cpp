#include "core/fixed_pool.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/heap_lock.h"
#include "core/heap_poison.h"

#include <cstring>
#include <new>

namespace
{

constexpr std::uintptr_t kNotOwned = 1;

HEAP_RAW inline std::uint32_t& LinkOf(FixedPool* pool, std::uint32_t offset)
{
    return *reinterpret_cast<std::uint32_t*>(pool->base + offset);
}

inline bool WantsLock(const FixedPool* pool, std::uint32_t flags)
{
    return (flags & pool->flags & 0x40000000u) != 0;
}

} // namespace

HEAP_RAW HRESULT FixedPool_Init(FixedPool* pool, std::uint32_t flags, void* memory, std::uint32_t blockSize,
                                std::uint32_t count)
{
    if (pool == nullptr || blockSize == 0 || count == 0 || count >= kNoPoolBlock / 4)
    {
        return E_INVALIDARG;
    }
    const std::uint32_t size = (blockSize + 3) & ~3u;
    const std::size_t total = static_cast<std::size_t>(size) * count;
    if (total >= kNoPoolBlock)
    {
        return E_INVALIDARG;
    }
    std::uintptr_t tagged = reinterpret_cast<std::uintptr_t>(memory) | kNotOwned;
    if (memory == nullptr)
    {
        memory = Mem_AllocAligned(total, 16);
        if (memory == nullptr)
        {
            return E_OUTOFMEMORY;
        }
        tagged = reinterpret_cast<std::uintptr_t>(memory);
    }
    pool->blockSize = size;
    pool->blockCount = count;
    pool->usedCount = 0;
    pool->base = static_cast<std::uint8_t*>(memory);
    pool->totalBytes = total;
    pool->requestedBlockSize = blockSize;
    pool->memory = tagged;
    pool->flags = flags;
    pool->lock = 0;
    pool->divisibility = ~0ull / size + 1;
    HEAP_POISON(pool->base, total);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t offset = i * size;
        LinkOf(pool, offset) = i + 1 < count ? offset + size : kNoPoolBlock;
    }
    pool->freeHead = 0;
    return S_OK;
}

FixedPool* FixedPool_Create(std::uint32_t flags, void* memory, std::uint32_t blockSize, std::uint32_t count)
{
    void* object = Mem_New(sizeof(FixedPool));
    if (object == nullptr)
    {
        return nullptr;
    }
    auto* pool = new (object) FixedPool{};
    if (FAILED(FixedPool_Init(pool, flags, memory, blockSize, count)))
    {
        pool->~FixedPool();
        Mem_Free(pool);
        return nullptr;
    }
    return pool;
}

void FixedPool_Release(FixedPool* pool)
{
    if (pool == nullptr || pool->base == nullptr)
    {
        return;
    }
    HEAP_UNPOISON(pool->base, pool->totalBytes);
    if ((pool->memory & kNotOwned) == 0)
    {
        Mem_Free(reinterpret_cast<void*>(pool->memory));
    }
    pool->base = nullptr;
    pool->totalBytes = 0;
    pool->memory = 0;
    pool->freeHead = kNoPoolBlock;
}

void FixedPool_Destroy(FixedPool* pool)
{
    if (pool == nullptr)
    {
        return;
    }
    FixedPool_Release(pool);
    pool->~FixedPool();
    Mem_Free(pool);
}

HEAP_RAW void* FixedPool_Pop(FixedPool* pool, std::size_t size, std::uint32_t flags)
{
    if (pool == nullptr || size > pool->blockSize)
    {
        return nullptr;
    }
    HeapLockScope lock(&pool->lock, WantsLock(pool, flags));
    const std::uint32_t head = pool->freeHead;
    if (head == kNoPoolBlock)
    {
        return nullptr;
    }
    pool->freeHead = LinkOf(pool, head);
    pool->usedCount += 1;
    void* block = pool->base + head;
    // A zero-byte request gets the whole block: it has nothing to protect, and a live block must
    // never look entirely poisoned (that is how a second free is recognised).
    HEAP_UNPOISON(block, size == 0 ? pool->blockSize : size);
    return block;
}

HEAP_RAW void FixedPool_Push(FixedPool* pool, void* block, std::uint32_t flags)
{
    if (pool == nullptr || block == nullptr)
    {
        return;
    }
    const std::size_t offset = static_cast<std::uint8_t*>(block) - pool->base;
    if (!FixedPool_IsBlock(pool, block))
    {
        Diag_Print("FixedPool_Push: %p is not a block of this pool\n", block);
        return;
    }
#if defined(HALVANE_HEAP_POISONING)
    // A block that is poisoned all through is already free.
    if (__asan_region_is_poisoned(block, pool->blockSize) == block)
    {
        Diag_Print("FixedPool_Push: block %p freed twice\n", block);
        return;
    }
#endif
    HeapLockScope lock(&pool->lock, WantsLock(pool, flags));
    HEAP_POISON(block, pool->blockSize);
    LinkOf(pool, static_cast<std::uint32_t>(offset)) = pool->freeHead;
    pool->freeHead = static_cast<std::uint32_t>(offset);
    pool->usedCount -= 1;
}

HEAP_RAW int FixedPool_PopBatch(FixedPool* pool, void** blocks, int count, std::uint32_t flags)
{
    HeapLockScope lock(&pool->lock, WantsLock(pool, flags));
    int taken = 0;
    while (taken < count && pool->freeHead != kNoPoolBlock)
    {
        const std::uint32_t head = pool->freeHead;
        pool->freeHead = LinkOf(pool, head);
        blocks[taken++] = pool->base + head;
    }
    pool->usedCount += static_cast<std::uint32_t>(taken);
    return taken;
}

HEAP_RAW void FixedPool_PushBatch(FixedPool* pool, void* const* blocks, int count, std::uint32_t flags)
{
    HeapLockScope lock(&pool->lock, WantsLock(pool, flags));
    for (int i = 0; i < count; ++i)
    {
        const auto offset = static_cast<std::uint32_t>(static_cast<std::uint8_t*>(blocks[i]) - pool->base);
        LinkOf(pool, offset) = pool->freeHead;
        pool->freeHead = offset;
    }
    pool->usedCount -= static_cast<std::uint32_t>(count);
}
