#include "core/heap.h"

#include "core/diagnostics.h"
#include "core/fixed_pool.h"
#include "core/heap_poison.h"
#include "core/held_block.h"
#include "core/lock.h"
#include "core/memory_heap.h"
#include "core/sync.h"
#include "core/thread.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <pthread.h>

constexpr MemoryHeapSpec MemoryHeapTable[kHeapCount] = {
    {"GLOBAL", 0x1900000, 0x60000000, 16u | (32u << 8) | (8192u << 16)},
    {"RELOCATABLE", 0x1D00000, 0x40000000, 128u},
    {"EFFECT", 0x580000, 0x60000000, 16u},
    {"PHYSICS", 0x600000, 0x60000000, 16u},
    {"SOUND", 0x1200000, 0x60000000, 16u | (32u << 8) | (6144u << 16)},
    {"ENTITY", 0xB00000, 0x60000000, 16u},
    {"2D", 0x480000, 0x60000000, 8u | (24u << 8) | (1024u << 16)},
    {"RESOURCE", 0xA00000, 0x60000000, 16u},
    {"SCRIPT", 0x400000, 0x60000000, 16u | (48u << 8) | (20480u << 16)},
    {"STREAM", 0x700000, 0x40000000, 16u},
    {"TEMP", 0xC00000, 0x60000000, 128u},
};

namespace
{

constexpr int kPoolListCapacity = 64;
// Heaps of the table that carry a pool; Mem_Free checks their pools before any registered pool.
constexpr int kPooledHeaps[] = {kHeapGlobal, kHeapSound, kHeap2D, kHeapScript};
constexpr std::uint32_t kPoolInitFlags = 0xC0000080u; // alignment 128, high placement, lock

MemoryHeap* g_heaps[kHeapCount];
FixedPool* g_heapPools[kHeapCount];
// What a request needs to know of its heap's pool, side by side in one table: a request of fewer
// than `sizeLimit` bytes (the block size plus one; 0 without a pool) whose alignment divides
// `blockSize` is the pool's.
struct PoolFit
{
    std::uint32_t sizeLimit;
    std::uint32_t blockSize;
};
PoolFit g_poolFit[kHeapCount];

constexpr std::uint32_t LargestPoolBlock()
{
    std::uint32_t largest = 0;
    for (const MemoryHeapSpec& spec : MemoryHeapTable)
    {
        largest = MemoryHeapSpec_PoolBlockSize(spec) > largest ? MemoryHeapSpec_PoolBlockSize(spec) : largest;
    }
    return largest;
}
constexpr std::size_t kLargestPoolBlock = LargestPoolBlock();
// The memory of the heap pools, in the order of kPooledHeaps, for Mem_Free's first test: one subtraction
// and one comparison per pool ({0, 0} while a heap has no pool).
struct PoolRange
{
    std::uintptr_t base;
    std::size_t bytes;
    FixedPool* pool;
    int heapId;
};
PoolRange g_poolRanges[std::size(kPooledHeaps)];

void SetPoolRange(int heapId, FixedPool* pool)
{
    for (std::size_t i = 0; i < std::size(kPooledHeaps); ++i)
    {
        if (kPooledHeaps[i] == heapId)
        {
            g_poolRanges[i] = pool != nullptr ? PoolRange{reinterpret_cast<std::uintptr_t>(pool->base),
                                                          pool->totalBytes, pool, heapId}
                                              : PoolRange{0, 0, nullptr, heapId};
        }
    }
}

std::atomic<bool> g_ready{false};

// The thread's variables of the request and free paths sit at a fixed offset from the thread pointer
// (the local-exec model: one instruction per access). The core library is linked only into programs,
// never into a shared object; a link into one fails on these variables instead of running slower.
#define HALVANE_HEAP_TLS __attribute__((tls_model("local-exec")))

// Context 0 is the shared fallback; contexts 1..16 belong to bound threads.
MemoryContext g_contexts[kMemoryContextCount + 1];
thread_local int t_contextIndex HALVANE_HEAP_TLS = -1;
// The context t_contextIndex names, so that a request finds it in one load.
thread_local MemoryContext* t_context HALVANE_HEAP_TLS = &g_contexts[0];

CriticalSection g_bindingLock;
std::uint64_t g_bindings[kMemoryContextCount];

// The pools Mem_Free scans. Fixed capacity: readers scan it without a lock while others free.
FixedPool* g_poolList[kPoolListCapacity];
std::atomic<int> g_poolCount{0};
SpinLock g_poolListLock = 0;

PlatformAllocatorHooks g_platformAllocatorHooks;

// Per-thread caches of pool blocks. A pool block is handed out and taken back without an interlocked
// operation while the thread's cache has blocks or room; the pool itself is locked once per batch.
// Blocks in a cache count as used by their pool. Caches from before a heap shutdown are dropped by
// their epoch; a thread's cache goes back to the pools when the thread ends.
constexpr int kPoolCacheCapacity = 32;
constexpr int kPoolCacheBatch = 16;

struct PoolCacheSlot
{
    int count;
    void* blocks[kPoolCacheCapacity];
};

// Freed heap blocks of 16 to 1024 payload bytes wait in the thread's cache too, one stack per
// payload size: the next request of that size takes the last one freed, with no bin work and no
// merging (requests and small file images of the loader come and go at these sizes). They stay
// "held" in their heap (core/held_block.h): in use for the heap, dead for the program. A thread holds
// at most kHeldPerClass blocks of a size and, over the sizes up to 256, 1/64 of a heap's bytes, over
// the larger ones another 1/64; a request its heap cannot serve first gives the thread's held blocks
// of that heap back. Only requests with low placement use them: at alignment 16 or less any held block of the
// size, at 32 to 128 one that lies on the alignment.
constexpr int kHeldClasses = 64;
constexpr std::size_t kHeldLargestPayload = 1024;
// The classes up to 256 bytes share one 1/64 of a heap, the classes above another.
constexpr int kHeldSmallClasses = 16;
constexpr std::uint32_t kHeldPerClass = 96;
constexpr std::uint32_t kHeldRow = 128;
static_assert(kHeldRow > kHeldPerClass, "a row holds a class and the null entry below it");

// The null entry the stacks of a missing store stand on (see HeldClass). Never written.
void* g_noHeldBlock[1];

// One size class of a store: a stack of held blocks in the top of its row. A row is 1 KB and ends on
// a 1 KB boundary, where the top of a full stack stands; the stack starts the class's cap below that
// end, on a null entry. So a free sees a full stack in its top's ten low bits and a request sees an
// empty one in the entry it would take: neither loads a count or a limit. The records are 16 bytes
// apart: a payload size minus 16 (on a free) or a request size minus one with its low four bits
// cleared (on a request) is the byte offset of its class's record.
struct HeldClass
{
    void** top = g_noHeldBlock + 1;   // where the next held block goes
    void** floor = g_noHeldBlock + 1; // the lowest entry
};
constexpr std::size_t kHeldRowBytes = kHeldRow * sizeof(void*);
static_assert(sizeof(HeldClass) == 16, "a class record per 16 payload bytes");

// One heap's held blocks, made on the thread's first hold in that heap: where its blocks lie, the
// heaps' epoch it belongs to, the heap, then the class records. Only its thread holds, revives or
// frees its blocks, so a hold or a revival takes no heap lock (see core/held_block.h).
//
// Mem_Free's own path and the request path test no epoch. A store is kept fit for them instead: when
// the heaps shut down every thread's stores are emptied and closed (see CloseHeldStores), and while
// a pool is registered they stay closed to Mem_Free's own path (`holdSpan` 0), whose frees then go
// the long way, pools first. PrepareAndHold opens a store again for the current heaps.
struct HeldStore
{
    // The span Mem_Free's own path holds in: `span` while the store is open to it, else 0. Written
    // under g_threadCacheLock by whichever thread closes or opens it, read without a lock.
    std::size_t holdSpan;
    // The heap's region base less 16: a payload's header `next` less (payload - sizeOrigin) is its
    // payload size less 16, with no further step.
    std::uintptr_t sizeOrigin;
    std::size_t span; // payloads lie in [region + kHeldLowest, region + kHeldLowest + span)
    MemoryHeap* heap;
    std::uint32_t epoch;
    HeldClass classes[kHeldClasses];
    alignas(kHeldRowBytes) void* blocks[kHeldClasses][kHeldRow];
};

// The class record a byte offset names (see HeldClass).
inline HeldClass& HeldClassAt(HeldStore* store, std::size_t offset)
{
    return *reinterpret_cast<HeldClass*>(reinterpret_cast<std::uint8_t*>(store->classes) + offset);
}

// True when a class's stack has as many blocks as its cap allows (its top is the end of its row).
inline bool HeldFull(void** top)
{
    return (reinterpret_cast<std::uintptr_t>(top) & (kHeldRowBytes - 1)) == 0;
}

struct ThreadPoolCache
{
    std::uint32_t epoch;
    PoolCacheSlot slots[kHeapCount];
    HeldStore* held[kHeapCount]; // owned here; t_held names the same stores
    // Every thread's cache, so that a shutdown or a pool registration can close their stores.
    ThreadPoolCache* previous;
    ThreadPoolCache* next;
};

ThreadPoolCache* g_threadCaches;
SpinLock g_threadCacheLock = 0;

// The heaps' epoch: 1 at first, one more at every start-up and shutdown of the heaps.
std::atomic<std::uint32_t> g_poolEpoch{1};

// The store of a thread that has none for a heap: closed, empty and of epoch 0, which is never
// current, so the request and free paths need no test for a missing store. Nothing is ever written
// to it. Built at compile time: a request may come before any constructor of the program has run.
constinit HeldStore g_noHeldStore{};

// Closes every thread's stores to Mem_Free's own path; `empty` also drops what they hold (their
// heaps are going away). Frees on other threads may be running (a pool registration): a store they
// are holding in at this moment takes one more heap block, which is still a block of its heap.
void CloseHeldStores(bool empty)
{
    SpinLockGuard guard(&g_threadCacheLock);
    for (ThreadPoolCache* cache = g_threadCaches; cache != nullptr; cache = cache->next)
    {
        for (HeldStore*& entry : cache->held)
        {
            // Made by its thread without this lock: one still being made is not open yet.
            HeldStore* store = __atomic_load_n(&entry, __ATOMIC_ACQUIRE);
            if (store == nullptr)
            {
                continue;
            }
            __atomic_store_n(&store->holdSpan, 0, __ATOMIC_RELAXED);
            if (empty)
            {
                for (HeldClass& held : store->classes)
                {
                    held.top = held.floor;
                }
            }
        }
    }
}

// Opens a store of the current heaps to Mem_Free's own path unless a pool is registered (tested
// under the lock that CloseHeldStores takes after a registration counts its pool).
void OpenHeldStore(HeldStore* store)
{
    if (__atomic_load_n(&store->holdSpan, __ATOMIC_RELAXED) == store->span ||
        g_poolCount.load(std::memory_order_acquire) != 0)
    {
        return;
    }
    SpinLockGuard guard(&g_threadCacheLock);
    if (g_poolCount.load(std::memory_order_acquire) == 0)
    {
        __atomic_store_n(&store->holdSpan, store->span, __ATOMIC_RELAXED);
    }
}

// A thread's stores by heap (t_held) and by the heap's registry slot (t_heldBySlot, for a free to go
// from a block header to its store in one load); g_noHeldStore where it has none.
template <int kCount>
struct HeldStoreTable
{
    HeldStore* stores[kCount];
};

template <int kCount>
constexpr HeldStoreTable<kCount> NoHeldStores()
{
    HeldStoreTable<kCount> table{};
    for (HeldStore*& store : table.stores)
    {
        store = &g_noHeldStore;
    }
    return table;
}

thread_local ThreadPoolCache* t_poolCache HALVANE_HEAP_TLS = nullptr;
thread_local HeldStoreTable<kHeapCount> t_held HALVANE_HEAP_TLS = NoHeldStores<kHeapCount>();
pthread_key_t g_poolCacheKey;
pthread_once_t g_poolCacheKeyOnce = PTHREAD_ONCE_INIT;

// Table heaps by registry slot, for a free to find its heap from the block header in one load (span
// 0: the slot is not a heap of the table). The span ends before the last sentinel, or below the
// heap's pool.
struct HeldHeapOfSlot
{
    std::uintptr_t base;
    std::size_t span; // payloads lie in [base + kHeldLowest, base + kHeldLowest + span)
    MemoryHeap* heap;
    int heapId;
};
// The lowest payload of a heap: past the first sentinel and the first block's header.
constexpr std::uintptr_t kHeldLowest = kHeapFirstBlockOffset + sizeof(BlockHeader);
HeldHeapOfSlot g_heldSlots[kHeapRegistryCapacity];
thread_local HeldStoreTable<kHeapRegistryCapacity> t_heldBySlot HALVANE_HEAP_TLS =
    NoHeldStores<kHeapRegistryCapacity>();
// How many blocks of each size a thread may hold of each heap: together at most 1/64 of the heap for
// the sizes up to 256 bytes, and as much for the larger ones.
std::uint16_t g_heldCap[kHeapCount][kHeldClasses];

// The thread's store for a heap when it belongs to the current heaps, else null.
inline HeldStore* CurrentStore(int heapId)
{
    HeldStore* store = t_held.stores[heapId];
    return store->epoch == g_poolEpoch.load(std::memory_order_relaxed) ? store : nullptr;
}

// The held blocks of a current store go back to its heap for good.
void ReleaseHeld(HeldStore* store)
{
    for (int c = 0; c < kHeldClasses; ++c)
    {
        HeldClass& held = store->classes[c];
        for (void** entry = held.floor; entry != held.top; ++entry)
        {
            Heap_FreeHeld(store->heap, *entry);
        }
        held.top = held.floor;
    }
}

void FlushCache(ThreadPoolCache* cache)
{
    const std::uint32_t epoch = g_poolEpoch.load(std::memory_order_acquire);
    for (int id = 0; id < kHeapCount; ++id)
    {
        HeldStore* store = cache->held[id];
        if (store != nullptr && store->epoch == epoch && store->heap == g_heaps[id])
        {
            ReleaseHeld(store);
        }
    }
    if (cache->epoch != epoch)
    {
        return; // its pools are gone
    }
    for (int id = 0; id < kHeapCount; ++id)
    {
        PoolCacheSlot& slot = cache->slots[id];
        if (slot.count > 0 && g_heapPools[id] != nullptr)
        {
            FixedPool_PushBatch(g_heapPools[id], slot.blocks, slot.count, kAllocLock);
        }
        slot.count = 0;
    }
}

void ReleaseThreadCache(void* raw)
{
    auto* cache = static_cast<ThreadPoolCache*>(raw);
    FlushCache(cache);
    {
        SpinLockGuard guard(&g_threadCacheLock);
        (cache->previous != nullptr ? cache->previous->next : g_threadCaches) = cache->next;
        if (cache->next != nullptr)
        {
            cache->next->previous = cache->previous;
        }
    }
    t_poolCache = nullptr;
    t_heldBySlot = NoHeldStores<kHeapRegistryCapacity>();
    for (int id = 0; id < kHeapCount; ++id)
    {
        t_held.stores[id] = &g_noHeldStore;
        std::free(cache->held[id]);
    }
    std::free(cache);
}

void CreateCacheKey()
{
    pthread_key_create(&g_poolCacheKey, &ReleaseThreadCache);
}

// The calling thread's cache for the current heap epoch (null when it cannot be had).
ThreadPoolCache* ThreadCache()
{
    ThreadPoolCache* cache = t_poolCache;
    const std::uint32_t epoch = g_poolEpoch.load(std::memory_order_acquire);
    if (cache != nullptr)
    {
        if (cache->epoch != epoch)
        {
            for (PoolCacheSlot& slot : cache->slots)
            {
                slot.count = 0;
            }
            cache->epoch = epoch;
        }
        return cache;
    }
    pthread_once(&g_poolCacheKeyOnce, &CreateCacheKey);
    cache = static_cast<ThreadPoolCache*>(std::calloc(1, sizeof(ThreadPoolCache)));
    if (cache == nullptr)
    {
        return nullptr;
    }
    cache->epoch = epoch;
    {
        SpinLockGuard guard(&g_threadCacheLock);
        cache->next = g_threadCaches;
        if (cache->next != nullptr)
        {
            cache->next->previous = cache;
        }
        g_threadCaches = cache;
    }
    pthread_setspecific(g_poolCacheKey, cache);
    t_poolCache = cache;
    return cache;
}

__attribute__((noinline)) void* PoolAllocSlow(int heapId, FixedPool* pool, std::size_t size, std::uint32_t flags)
{
    ThreadPoolCache* cache = ThreadCache();
    if (cache == nullptr)
    {
        return FixedPool_Pop(pool, size, flags);
    }
    PoolCacheSlot& slot = cache->slots[heapId];
    if (slot.count == 0)
    {
        slot.count = FixedPool_PopBatch(pool, slot.blocks, kPoolCacheBatch, flags);
        if (slot.count == 0)
        {
            return nullptr;
        }
    }
    void* block = slot.blocks[--slot.count];
    HEAP_UNPOISON(block, size == 0 ? pool->blockSize : size);
    return block;
}

// True when every byte of the block is poisoned: in the test preset that marks a free pool block.
inline bool PoisonedThrough(const void* block, std::size_t size)
{
#if defined(HALVANE_HEAP_POISONING)
    return __asan_region_is_poisoned(const_cast<void*>(block), size) == block;
#else
    (void)block;
    (void)size;
    return false;
#endif
}

__attribute__((noinline)) HEAP_RAW void PoolFreeSlow(int heapId, FixedPool* pool, void* block)
{
    if (!FixedPool_IsBlock(pool, block))
    {
        Diag_Print("Mem_Free: %p is inside a pool but not one of its blocks\n", block);
        return;
    }
    if (PoisonedThrough(block, pool->blockSize))
    {
        Diag_Print("Mem_Free: pool block %p freed twice\n", block);
        return;
    }
    ThreadPoolCache* cache = ThreadCache();
    if (cache == nullptr)
    {
        FixedPool_Push(pool, block, kAllocLock);
        return;
    }
    PoolCacheSlot& slot = cache->slots[heapId];
    if (slot.count == kPoolCacheCapacity)
    {
        slot.count -= kPoolCacheBatch;
        FixedPool_PushBatch(pool, slot.blocks + slot.count, kPoolCacheBatch, kAllocLock);
    }
    HEAP_POISON(block, pool->blockSize);
    slot.blocks[slot.count++] = block;
}

// A block of a heap pool goes back into the thread's cache; the common case has room there.
HEAP_RAW inline void PoolFree(int heapId, FixedPool* pool, void* block)
{
    ThreadPoolCache* cache = t_poolCache;
    if (cache != nullptr && cache->epoch == g_poolEpoch.load(std::memory_order_relaxed) &&
        cache->slots[heapId].count < kPoolCacheCapacity && FixedPool_IsBlock(pool, block) &&
        !PoisonedThrough(block, pool->blockSize))
    {
        PoolCacheSlot& slot = cache->slots[heapId];
        HEAP_POISON(block, pool->blockSize);
        slot.blocks[slot.count++] = block;
        return;
    }
    PoolFreeSlow(heapId, pool, block);
}

inline MemoryContext* Context()
{
    return t_context;
}

void SetContextIndex(int index)
{
    t_contextIndex = index;
    t_context = &g_contexts[index + 1];
}

inline bool IsFallback(const MemoryContext* context)
{
    return context == &g_contexts[0];
}

void ResetContext(MemoryContext* context)
{
    context->currentHeap = kHeapGlobal;
    for (int i = 0; i < kHeapCount; ++i)
    {
        context->heapFlags[i] = MemoryHeapSpec_Alignment(MemoryHeapTable[i]) | kAllocLock;
    }
}

__attribute__((noinline, cold)) void* NoHeap(int heapId)
{
    Diag_Print("Mem_Alloc: no heap %d\n", heapId);
    return nullptr;
}

// A pool block from a batch of the pool, else a heap block. The arguments come in the order of
// Mem_Alloc's (the size first), so that its tail call moves as few registers as it can.
__attribute__((noinline)) void* PoolOrHeap(std::size_t size, std::uint32_t flags, int heapId)
{
    flags |= kAllocLock; // as AllocFrom promises
    if (void* block = PoolAllocSlow(heapId, g_heapPools[heapId], size, flags))
    {
        return block;
    }
    return Heap_Alloc(g_heaps[heapId], size, flags);
}

// A heap block from the heap's bins; when the heap has no room, this thread's held blocks of it go
// back and the heap is asked again. The arguments come in the order of Mem_Alloc's, as for PoolOrHeap.
__attribute__((noinline)) void* HeapBlock(std::size_t size, std::uint32_t flags, int heapId)
{
    flags |= kAllocLock; // as AllocFrom promises
    MemoryHeap* heap = g_heaps[heapId];
    void* block = Heap_Alloc(heap, size, flags);
    if (block == nullptr && heap != nullptr)
    {
        if (HeldStore* store = CurrentStore(heapId))
        {
            ReleaseHeld(store);
            block = Heap_Alloc(heap, size, flags);
        }
    }
    return block;
}

enum class HoldResult
{
    Held,
    Refused,    // not a live block of a table heap of the held sizes, or no room for it
    Unprepared, // the thread's cache, or its store for the heap, has to be made first (or, on Mem_Free's
                // own path, opened, or the block lies outside the store's span)
};

// Keeps a freed block of a table heap in the thread's cache when it is a live block of 16 to 1024
// payload bytes and the thread may hold more of that size and heap. Makes no call, so the free path
// that runs through it stays light; PrepareAndHold makes what is missing. `kOwnPath`: the form on
// Mem_Free's own path, which tests no epoch and holds only in an open store.
template <bool kOwnPath>
HEAP_RAW inline HoldResult TryHold(void* pointer)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    // The header is read only on the payload's own page, as Heap_FreeOwned does.
    if ((address & 15) != 0 || (address & 4095) < sizeof(BlockHeader))
    {
        return HoldResult::Refused;
    }
    const BlockHeader* header = static_cast<const BlockHeader*>(pointer) - 1;
    const std::uint32_t slot = header->owner;
    if (slot >= kHeapRegistryCapacity) [[unlikely]]
    {
        return HoldResult::Refused;
    }
    // Inside the heap's blocks; the owner slot names this heap already. On Mem_Free's own path a
    // store that is missing (g_noHeldStore), of earlier heaps or closed while a pool is registered
    // has no span: the block goes the long way, which makes or opens the store when it may.
    HeldStore* store = t_heldBySlot.stores[slot];
    if constexpr (!kOwnPath)
    {
        if (store->epoch != g_poolEpoch.load(std::memory_order_relaxed))
        {
            return HoldResult::Unprepared;
        }
    }
    const std::uintptr_t offset = address - store->sizeOrigin;
    if (offset - 16 - kHeldLowest >= (kOwnPath ? __atomic_load_n(&store->holdSpan, __ATOMIC_RELAXED) : store->span))
    {
        return kOwnPath ? HoldResult::Unprepared : HoldResult::Refused;
    }
    // The payload size from the header (stable while the block is live, and checked to be live
    // below): 16 to 1024 in steps of 16, in one test.
    const std::uintptr_t sizeLess16 = header->next - offset;
    if ((sizeLess16 & ~static_cast<std::uintptr_t>(kHeldLargestPayload - 16)) != 0)
    {
        return HoldResult::Refused;
    }
    const std::uintptr_t size = sizeLess16 + 16;
    HeldClass& held = HeldClassAt(store, size - 16);
    void** top = held.top;
    if (HeldFull(top) || !HeldBlock_HoldPlaced(pointer, size)) [[unlikely]]
    {
        return HoldResult::Refused; // full, or not a live block (reported by the usual path)
    }
    *top = pointer;
    held.top = top + 1;
    return HoldResult::Held;
}

// TryHold after making the thread's cache and its store for the block's heap, or taking up the
// current heaps (a store of earlier heaps is emptied without touching what it held).
HEAP_RAW bool PrepareAndHold(void* pointer)
{
    HoldResult result = TryHold<false>(pointer);
    if (result == HoldResult::Held)
    {
        // A store of the current heaps, closed to Mem_Free's own path: open it again unless a pool
        // is registered.
        OpenHeldStore(t_heldBySlot.stores[(static_cast<const BlockHeader*>(pointer) - 1)->owner]);
        return true;
    }
    if (result == HoldResult::Refused)
    {
        return false;
    }
    ThreadPoolCache* cache = g_ready.load(std::memory_order_relaxed) ? ThreadCache() : nullptr;
    if (cache == nullptr)
    {
        return false;
    }
    // TryHold has checked the slot. Only a block of a table heap is held.
    const std::uint32_t slot = (static_cast<const BlockHeader*>(pointer) - 1)->owner;
    const HeldHeapOfSlot& entry = g_heldSlots[slot];
    if (entry.heap == nullptr || reinterpret_cast<std::uintptr_t>(pointer) - entry.base - kHeldLowest >= entry.span)
    {
        return false;
    }
    const int heapId = entry.heapId;
    HeldStore* store = cache->held[heapId];
    if (store == nullptr)
    {
        void* memory = std::aligned_alloc(alignof(HeldStore), sizeof(HeldStore));
        if (memory == nullptr)
        {
            return false;
        }
        store = new (memory) HeldStore{}; // of epoch 0: made ready below
        __atomic_store_n(&cache->held[heapId], store, __ATOMIC_RELEASE);
    }
    const std::uint32_t epoch = g_poolEpoch.load(std::memory_order_relaxed);
    if (store->epoch != epoch || store->heap != entry.heap)
    {
        __atomic_store_n(&store->holdSpan, 0, __ATOMIC_RELAXED);
        store->epoch = epoch;
        store->heap = entry.heap;
        store->sizeOrigin = entry.base - 16;
        store->span = entry.span;
        for (int c = 0; c < kHeldClasses; ++c)
        {
            void** floor = store->blocks[c] + kHeldRow - g_heldCap[heapId][c];
            floor[-1] = nullptr;
            store->classes[c] = HeldClass{floor, floor};
        }
    }
    t_held.stores[heapId] = store;
    t_heldBySlot.stores[slot] = store;
    OpenHeldStore(store);
    return TryHold<false>(pointer) == HoldResult::Held;
}

// Hands out the held block at the top of a class's stack (`top[-1]`, not null).
inline void* TakeHeld(HeldClass* held, void** top, void* block, std::size_t size)
{
    held->top = top - 1;
    HeldBlock_Revive(block);
    HEAP_UNPOISON(block, size);
    return block;
}

// Pool of the heap first when it fits (the thread's cache, then the pool), then the heap itself (a
// block the thread holds, then the heap's bins). The common cases, a pool block from the thread's
// cache or a block the thread holds, take a few loads and make no call, so they save no registers;
// everything else is a call in tail position. Every request takes its heap's lock when the heap has
// one: the calls add kAllocLock to `flags`, so the common cases need not.
inline void* AllocFrom(int heapId, std::size_t size, std::uint32_t flags)
{
    if (static_cast<unsigned>(heapId) >= static_cast<unsigned>(kHeapCount))
    {
        return NoHeap(heapId);
    }
    // Only a request no larger than the largest pool block of the table looks at its heap's pool.
    const PoolFit& fit = g_poolFit[heapId];
    if (size <= kLargestPoolBlock && size < fit.sizeLimit && (((flags & kAllocAlignmentMask) - 1) & fit.blockSize) == 0)
    {
        ThreadPoolCache* cache = t_poolCache;
        if (cache != nullptr && cache->epoch == g_poolEpoch.load(std::memory_order_relaxed) &&
            cache->slots[heapId].count > 0)
        {
            PoolCacheSlot& slot = cache->slots[heapId];
            void* block = slot.blocks[--slot.count];
            HEAP_UNPOISON(block, size == 0 ? fit.blockSize : size);
            return block;
        }
        return PoolOrHeap(size, flags, heapId);
    }
    // A block this thread holds, of the request's payload size.
    const std::uint32_t placement = flags & (kAllocHigh | kAllocAlignmentMask);
    if (size - 1 < kHeldLargestPayload && placement <= 16)
    {
        // No epoch test: a store of earlier heaps was emptied at their shutdown, and a missing one
        // is g_noHeldStore, empty too.
        HeldStore* store = t_held.stores[heapId];
        HeldClass& held = HeldClassAt(store, (size - 1) & ~static_cast<std::size_t>(15));
        void** top = held.top;
        void* block = top[-1]; // null below the lowest entry
        if (block != nullptr) [[likely]]
        {
            return TakeHeld(&held, top, block, size);
        }
    }
    else if (size - 1 < kHeldLargestPayload && placement <= 128 && (placement & (placement - 1)) == 0)
    {
        // An aligned request (32 to 128, as the loader's file images ask) takes the last block freed of
        // its size when that block lies on the alignment, which a block freed by a request of the same
        // kind does; otherwise the heap's search serves it.
        HeldStore* store = t_held.stores[heapId];
        HeldClass& held = HeldClassAt(store, (size - 1) & ~static_cast<std::size_t>(15));
        void** top = held.top;
        void* block = top[-1];
        if (block != nullptr && (reinterpret_cast<std::uintptr_t>(block) & (placement - 1)) == 0)
        {
            return TakeHeld(&held, top, block, size);
        }
    }
    return HeapBlock(size, flags, heapId);
}

// Pools registered by other subsystems (the heap pools are checked on their own, first).
FixedPool* ExtraPoolOf(const void* pointer)
{
    const int count = g_poolCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        FixedPool* pool = __atomic_load_n(&g_poolList[i], __ATOMIC_ACQUIRE);
        if (pool != nullptr && FixedPool_Contains(pool, pointer))
        {
            return pool;
        }
    }
    return nullptr;
}

// Every pool Mem_Free scans: the heap pools, then the registered ones.
FixedPool* PoolOf(const void* pointer)
{
    for (int id : kPooledHeaps)
    {
        FixedPool* pool = g_heapPools[id];
        if (pool != nullptr && FixedPool_Contains(pool, pointer))
        {
            return pool;
        }
    }
    return ExtraPoolOf(pointer);
}

HEAP_RAW MemoryHeap* HeapOfBlock(const void* pointer)
{
    // The header's owner picks the heap; the region check keeps a stray pointer from steering it. A
    // header on the page before is not read (a foreign pointer may start a mapping): only a live block
    // of some heap is taken there.
    if ((reinterpret_cast<std::uintptr_t>(pointer) & 4095) < sizeof(BlockHeader))
    {
        return Heap_OwnerOf(pointer);
    }
    const auto* header = static_cast<const BlockHeader*>(pointer) - 1;
    MemoryHeap* heap = Heap_FromSlot(header->owner);
    return Heap_Contains(heap, pointer) ? heap : nullptr;
}

void* AllocSwitched(int heapId, std::size_t size)
{
    HeapScope scope;
    HeapScope_Enter(&scope, heapId, false);
    void* block = Mem_AllocAligned(size, 16);
    HeapScope_Leave(&scope);
    return block;
}

} // namespace

HRESULT Mem_InitHeaps()
{
    if (g_ready.load(std::memory_order_acquire))
    {
        Diag_Print("Mem_InitHeaps: the heaps are up already\n");
        return S_OK;
    }
    CriticalSection_Init(&g_bindingLock, 4096);
    std::memset(g_bindings, 0, sizeof g_bindings);
    // Blocks a thread still holds from earlier heaps are dropped with the old epoch.
    g_poolEpoch.fetch_add(1, std::memory_order_acq_rel);
    CloseHeldStores(true);
    for (int id = 0; id < kHeapCount; ++id)
    {
        MemoryHeap* heap = MemoryHeap_New();
        if (heap != nullptr && FAILED(MemoryHeap_Create(heap, MemoryHeapTable[id].size, MemoryHeapTable[id].flags)))
        {
            Diag_Print("Mem_InitHeaps: heap \"%s\" could not be reserved\n", MemoryHeapTable[id].name);
            MemoryHeap_Destroy(heap);
            MemoryHeap_Delete(heap);
            heap = nullptr;
        }
        g_heaps[id] = heap;
        g_heapPools[id] = nullptr;
        g_poolFit[id] = PoolFit{};
        for (int c = 0; c < kHeldClasses; ++c)
        {
            const int group = c < kHeldSmallClasses ? kHeldSmallClasses : kHeldClasses - kHeldSmallClasses;
            const std::size_t share = MemoryHeapTable[id].size / 64 / static_cast<std::size_t>(group);
            const std::size_t fits = share / ((c + 1) * 16 + sizeof(BlockHeader));
            g_heldCap[id][c] = static_cast<std::uint16_t>(fits < kHeldPerClass ? fits : kHeldPerClass);
        }
        if (heap != nullptr && heap->registrySlot < kHeapRegistryCapacity)
        {
            g_heldSlots[heap->registrySlot] =
                HeldHeapOfSlot{reinterpret_cast<std::uintptr_t>(heap->regionBase),
                               heap->regionSize - kHeldLowest - sizeof(BlockHeader), heap, id};
        }
    }
    for (MemoryContext& context : g_contexts)
    {
        ResetContext(&context);
    }
    SetContextIndex(-1);
    Mem_BindThread();

    for (int id = 0; id < kHeapCount; ++id)
    {
        const MemoryHeapSpec& spec = MemoryHeapTable[id];
        const std::uint32_t count = MemoryHeapSpec_PoolBlockCount(spec);
        if (count == 0 || g_heaps[id] == nullptr)
        {
            continue;
        }
        // Pools live at the top of their heap, 128-aligned, out of the way of ordinary blocks.
        const std::uint32_t blockSize = MemoryHeapSpec_PoolBlockSize(spec);
        const std::size_t bytes = static_cast<std::size_t>((blockSize + 3) & ~3u) * count;
        void* memory = Heap_Alloc(g_heaps[id], bytes, kPoolInitFlags);
        void* object = Heap_Alloc(g_heaps[id], sizeof(FixedPool), kPoolInitFlags);
        FixedPool* pool = object != nullptr ? new (object) FixedPool{} : nullptr;
        if (memory == nullptr || pool == nullptr || FAILED(FixedPool_Init(pool, kAllocLock, memory, blockSize, count)))
        {
            Diag_Print("Mem_InitHeaps: the pool of \"%s\" could not be built\n", spec.name);
            Mem_Free(object);
            Mem_Free(memory);
            continue;
        }
        g_heapPools[id] = pool; // scanned by Mem_Free ahead of the registered pools
        g_poolFit[id] = PoolFit{pool->blockSize + 1, pool->blockSize};
        SetPoolRange(id, pool);
        // The held span ends below the pool's memory: a pool block is never taken for a held one (the
        // few heap blocks left above the pool, in the slack of its alignment, are freed, not held).
        HeldHeapOfSlot& entry = g_heldSlots[g_heaps[id]->registrySlot];
        if (entry.heap == g_heaps[id])
        {
            entry.span = reinterpret_cast<std::uintptr_t>(pool->base) - entry.base - kHeldLowest;
        }
    }
    g_ready.store(true, std::memory_order_release);
    if (g_platformAllocatorHooks.publishHeapAllocator != nullptr)
    {
        g_platformAllocatorHooks.publishHeapAllocator();
    }
    return S_OK;
}

HRESULT Mem_ShutdownHeaps()
{
    if (!g_ready.load(std::memory_order_acquire))
    {
        return S_OK;
    }
    if (g_platformAllocatorHooks.restoreDefault != nullptr)
    {
        g_platformAllocatorHooks.restoreDefault();
    }
    // Every thread's cached pool blocks and held heap blocks belong to the pools and heaps going away;
    // from here on no block is held.
    g_poolEpoch.fetch_add(1, std::memory_order_acq_rel);
    CloseHeldStores(true);
    std::fill(std::begin(g_heldSlots), std::end(g_heldSlots), HeldHeapOfSlot{});
    {
        SpinLockGuard guard(&g_poolListLock);
        for (FixedPool*& entry : g_poolList)
        {
            __atomic_store_n(&entry, nullptr, __ATOMIC_RELEASE);
        }
        g_poolCount.store(0, std::memory_order_release);
    }
    for (int id = 0; id < kHeapCount; ++id)
    {
        FixedPool* pool = g_heapPools[id];
        if (pool == nullptr)
        {
            continue;
        }
        g_heapPools[id] = nullptr;
        g_poolFit[id] = PoolFit{};
        SetPoolRange(id, nullptr);
        void* memory = pool->base;
        FixedPool_Release(pool);
        pool->~FixedPool();
        Mem_Free(pool);
        Mem_Free(memory);
    }
    g_ready.store(false, std::memory_order_release);
    for (MemoryHeap*& heap : g_heaps)
    {
        MemoryHeap_Destroy(heap);
        MemoryHeap_Delete(heap);
        heap = nullptr;
    }
    Mem_UnbindThread();
    {
        CriticalSectionScope scope(&g_bindingLock);
        std::memset(g_bindings, 0, sizeof g_bindings);
    }
    CriticalSection_Delete(&g_bindingLock);
    return S_OK;
}

void Mem_FlushThreadCache()
{
    if (t_poolCache != nullptr)
    {
        FlushCache(t_poolCache);
    }
}

bool Mem_HeapsReady()
{
    return g_ready.load(std::memory_order_acquire);
}

void* Mem_Alloc(std::size_t size)
{
    const MemoryContext* context = Context();
    const int heapId = context->currentHeap;
    return AllocFrom(heapId, size, context->heapFlags[heapId]);
}

void* Mem_AllocAligned(std::size_t size, std::uint32_t alignment)
{
    const MemoryContext* context = Context();
    const int heapId = context->currentHeap;
    return AllocFrom(heapId, size,
                     (alignment & kAllocAlignmentMask) | (context->heapFlags[heapId] & 0xFFFF0000u) | kAllocLock);
}

void* Mem_AllocFromCurrentHeap(std::size_t size)
{
    const MemoryContext* context = Context();
    const int heapId = context->currentHeap;
    return AllocFrom(heapId, size, context->heapFlags[heapId] | kAllocLock | kAllocHigh);
}

void* Mem_AllocHigh128(std::size_t size)
{
    return AllocFrom(Context()->currentHeap, size, 0xC0000080u);
}

void* Mem_AllocInHeap(std::uint32_t alignment, std::size_t size, int heapId)
{
    return AllocFrom(heapId, size, (alignment & kAllocAlignmentMask) | kAllocLock);
}

void* Mem_AllocInHeapHigh(std::uint32_t alignment, std::size_t size, int heapId)
{
    return AllocFrom(heapId, size, (alignment & kAllocAlignmentMask) | kAllocLock | kAllocHigh);
}

void* Mem_AllocGlobal(std::size_t size)
{
    return AllocSwitched(kHeapGlobal, size);
}

void* Mem_AllocEntity(std::size_t size)
{
    return AllocSwitched(kHeapEntity, size);
}

void* Mem_New(std::size_t size)
{
    return Mem_Alloc(size);
}

void* Mem_NewArray(std::size_t size)
{
    return Mem_Alloc(size);
}

namespace
{

// A block for the heap's own free, or a report when it is none of ours.
__attribute__((noinline)) HEAP_RAW void FreeToHeap(void* pointer)
{
    if (!Heap_FreeOwned(pointer))
    {
        Diag_Print("Mem_Free: %p is not a block of the heaps\n", pointer);
    }
}

// Not a block of a heap pool: a registered pool's, a heap's, or none of ours. A heap block the thread
// can hold waits in its cache (`mayHold`: not refused already).
__attribute__((noinline)) HEAP_RAW void FreeOutsideHeapPools(void* pointer, bool mayHold)
{
    if (g_poolCount.load(std::memory_order_acquire) != 0)
    {
        if (FixedPool* pool = ExtraPoolOf(pointer))
        {
            FixedPool_Push(pool, pointer, kAllocLock);
            return;
        }
    }
    if (!mayHold || !PrepareAndHold(pointer))
    {
        FreeToHeap(pointer);
    }
}
} // namespace

namespace
{

// Mem_Free past the "GLOBAL" pool and the held blocks: the other heap pools, a registered pool, a
// heap's own free, or none of ours. `hold` is what the thread's held blocks said.
__attribute__((noinline)) HEAP_RAW void FreeBeyondHeld(void* pointer, HoldResult hold)
{
    if (pointer == nullptr)
    {
        return; // refused by the first tests of Mem_Free's path: no pool range or page holds address 0
    }
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    for (std::size_t i = 1; i < std::size(g_poolRanges); ++i)
    {
        const PoolRange& range = g_poolRanges[i];
        if (address - range.base < range.bytes)
        {
            PoolFree(range.heapId, range.pool, pointer);
            return;
        }
    }
    FreeOutsideHeapPools(pointer, hold == HoldResult::Unprepared);
}

} // namespace

HEAP_RAW void Mem_Free(void* pointer)
{
    // "GLOBAL"'s pool first, with its cache slot known at compile time: the most common free of all.
    static_assert(kPooledHeaps[0] == kHeapGlobal, "the first pool range is the \"GLOBAL\" pool");
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    if (address - g_poolRanges[0].base < g_poolRanges[0].bytes)
    {
        PoolFree(kHeapGlobal, g_poolRanges[0].pool, pointer);
        return;
    }
    // Then a heap block the thread can hold (never a block of a heap pool, whose memory lies above
    // every heap block); a registered pool, which may lie inside a heap, is looked for first (the
    // stores are closed to this path while one is registered: see HeldStore). All else is a call of
    // its own, so that this path saves no registers.
    const HoldResult hold = TryHold<true>(pointer);
    if (hold == HoldResult::Held)
    {
        return;
    }
    FreeBeyondHeld(pointer, hold);
}

void Mem_Delete(void* pointer)
{
    Mem_Free(pointer);
}

void Mem_DeleteArray(void* pointer)
{
    Mem_Free(pointer);
}

HEAP_RAW void* Mem_Shrink(void* pointer, std::size_t newSize)
{
    if (pointer == nullptr || PoolOf(pointer) != nullptr)
    {
        return pointer;
    }
    MemoryHeap* heap = HeapOfBlock(pointer);
    return heap != nullptr ? Heap_Shrink(heap, pointer, newSize) : pointer;
}

void* Mem_Relocate(void* pointer, bool upward)
{
    MemoryHeap* relocatable = g_heaps[kHeapRelocatable];
    if (pointer == nullptr || relocatable == nullptr || !Heap_Contains(relocatable, pointer) ||
        PoolOf(pointer) != nullptr)
    {
        return pointer;
    }
    return Heap_Relocate(relocatable, pointer, 128u | kAllocLock | (upward ? kAllocHigh : 0u));
}

int Mem_CurrentHeap()
{
    return Context()->currentHeap;
}

void HeapScope_Enter(HeapScope* scope, int heapId, bool high)
{
    MemoryContext* context = Context();
    scope->context = context;
    scope->heapId = heapId;
    if (IsFallback(context))
    {
        return;
    }
    if (static_cast<unsigned>(heapId) >= static_cast<unsigned>(kHeapCount))
    {
        Diag_Print("HeapScope_Enter: no heap %d\n", heapId);
        scope->context = &g_contexts[0];
        return;
    }
    scope->savedHeap = context->currentHeap;
    scope->savedFlags = context->heapFlags[heapId];
    context->currentHeap = heapId;
    context->heapFlags[heapId] = (high ? kAllocHigh : 0u) | (scope->savedFlags & kAllocAlignmentMask) | kAllocLock;
}

void HeapScope_Leave(HeapScope* scope)
{
    MemoryContext* context = scope->context;
    if (context == nullptr || IsFallback(context))
    {
        return;
    }
    context->heapFlags[scope->heapId] = scope->savedFlags;
    context->currentHeap = scope->savedHeap;
}

HRESULT Mem_BindThread()
{
    if (t_contextIndex >= 0)
    {
        return S_OK;
    }
    const std::uint64_t id = Thread_CurrentId();
    CriticalSectionScope scope(&g_bindingLock);
    for (int i = 0; i < kMemoryContextCount; ++i)
    {
        if (g_bindings[i] == 0)
        {
            g_bindings[i] = id;
            ResetContext(&g_contexts[i + 1]);
            SetContextIndex(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT Mem_UnbindThread()
{
    const std::uint64_t id = Thread_CurrentId();
    CriticalSectionScope scope(&g_bindingLock);
    for (int i = 0; i < kMemoryContextCount; ++i)
    {
        if (g_bindings[i] == id)
        {
            g_bindings[i] = 0;
            SetContextIndex(-1);
            return S_OK;
        }
    }
    return E_FAIL;
}

int Mem_ContextIndex()
{
    return t_contextIndex;
}

MemoryContext* Mem_ThreadContext()
{
    return Context();
}

MemoryHeap* Mem_Heap(int heapId)
{
    return static_cast<unsigned>(heapId) < static_cast<unsigned>(kHeapCount) ? g_heaps[heapId] : nullptr;
}

FixedPool* Mem_HeapPool(int heapId)
{
    return static_cast<unsigned>(heapId) < static_cast<unsigned>(kHeapCount) ? g_heapPools[heapId] : nullptr;
}

bool Mem_Owns(const void* pointer)
{
    if (pointer == nullptr)
    {
        return false;
    }
    if (PoolOf(pointer) != nullptr)
    {
        return true;
    }
    for (const MemoryHeap* heap : g_heaps)
    {
        if (Heap_Contains(heap, pointer))
        {
            return true;
        }
    }
    return false;
}

bool PoolList_Register(FixedPool* pool)
{
    if (pool == nullptr)
    {
        return false;
    }
    SpinLockGuard guard(&g_poolListLock);
    const int count = g_poolCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        if (g_poolList[i] == nullptr || g_poolList[i] == pool)
        {
            __atomic_store_n(&g_poolList[i], pool, __ATOMIC_RELEASE);
            return true;
        }
    }
    if (count == kPoolListCapacity)
    {
        Diag_Print("PoolList_Register: more than %d pools\n", kPoolListCapacity);
        return false;
    }
    __atomic_store_n(&g_poolList[count], pool, __ATOMIC_RELEASE);
    g_poolCount.store(count + 1, std::memory_order_release);
    CloseHeldStores(false);
    return true;
}

void PoolList_Unregister(FixedPool* pool)
{
    SpinLockGuard guard(&g_poolListLock);
    const int count = g_poolCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        if (g_poolList[i] == pool)
        {
            __atomic_store_n(&g_poolList[i], nullptr, __ATOMIC_RELEASE);
        }
    }
}

void Mem_SetPlatformAllocatorHooks(const PlatformAllocatorHooks& hooks)
{
    g_platformAllocatorHooks = hooks;
}

namespace
{

void* ProcessHeapAligned(std::size_t alignment, std::size_t size, bool zeroed)
{
    if (alignment == 0)
    {
        alignment = 8;
    }
    if ((alignment & (alignment - 1)) != 0 || size > (SIZE_MAX >> 1))
    {
        return nullptr;
    }
    if (alignment < sizeof(void*))
    {
        alignment = sizeof(void*);
    }
    const std::size_t total = size + alignment + sizeof(void*);
    void* raw = zeroed ? std::calloc(1, total) : std::malloc(total);
    if (raw == nullptr)
    {
        return nullptr;
    }
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    auto* result = reinterpret_cast<std::uint8_t*>((first + alignment - 1) & ~(alignment - 1));
    std::memcpy(result - sizeof(void*), &raw, sizeof raw);
    return result;
}

} // namespace

void* ProcessHeap_AllocAligned(std::size_t alignment, std::size_t size)
{
    return ProcessHeapAligned(alignment, size, false);
}

void* ProcessHeap_AllocAlignedZeroed(std::size_t alignment, std::size_t size)
{
    return ProcessHeapAligned(alignment, size, true);
}

void ProcessHeap_FreeAligned(void* pointer)
{
    if (pointer == nullptr)
    {
        return;
    }
    void* raw;
    std::memcpy(&raw, static_cast<std::uint8_t*>(pointer) - sizeof(void*), sizeof raw);
    std::free(raw);
}
