// The program's memory: eleven named heaps of fixed size, four of them with a pool of small blocks,
// and a per-thread memory context that names the current heap.
//
//   Mem_InitHeaps();                          // first step of start-up (binds the calling thread)
//   void* a = Mem_Alloc(64);                  // the calling thread's current heap ("GLOBAL" at first)
//   {
//       ScopedHeap scope(kHeapEntity);        // HeapScope_Enter / HeapScope_Leave
//       robot = Mem_New(sizeof(Robot));       // from "ENTITY"
//   }
//   void* e = Mem_AllocEntity(256);           // "ENTITY" whatever the current heap
//   Mem_Free(a);                              // any thread; the block's owner picks the heap
//   Mem_ShutdownHeaps();                      // last step of shutdown
//
// A thread that never called Mem_BindThread uses the shared fallback context: it always allocates from
// "GLOBAL" with the defaults, and heap switches leave that context alone. Bind every long-lived thread
// that allocates for a subsystem (workers, save data) and unbind it before it ends.
//
// Allocation flags (the 32-bit word of every heap request): bits 0-15 alignment (a power of two; below
// 16 counts as 16), bit 30 take the heap's lock, bit 31 high placement (carve from the top of a free
// block). Pools serve a request first when their block size is at least the size and a multiple of the
// alignment.
//
// A thread keeps a few free pool blocks, and freed heap blocks of up to 1024 bytes, of its own (see
// Mem_FlushThreadCache).
//
// Global operator new and delete are Mem_New and Mem_Free in the game program, which links the object
// library halvane_core_operators (core/global_operators.cc); libraries, tools and tests do not.
//
// Allocation never falls back to another heap: an exhausted heap gives null. Before Mem_InitHeaps and
// after Mem_ShutdownHeaps every allocation gives null (tests call Mem_InitHeaps first, as the program does).
//
// Thread contract: every function may be called from any thread; heaps and pools lock themselves.
// Mem_InitHeaps / Mem_ShutdownHeaps on the main thread while no other thread allocates.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

struct MemoryHeap;
struct FixedPool;

enum MemoryHeapId : std::int32_t
{
    kHeapGlobal = 0,
    kHeapRelocatable = 1,
    kHeapEffect = 2,
    kHeapPhysics = 3,
    kHeapSound = 4,
    kHeapEntity = 5,
    kHeap2D = 6,
    kHeapResource = 7,
    kHeapScript = 8,
    kHeapStream = 9,
    kHeapTemp = 10,
};
inline constexpr int kHeapCount = 11;

// Allocation flags.
inline constexpr std::uint32_t kAllocAlignmentMask = 0x0000FFFFu;
inline constexpr std::uint32_t kAllocLock = 0x40000000u;
inline constexpr std::uint32_t kAllocHigh = 0x80000000u;
// Heap flags.
inline constexpr std::uint32_t kHeapFlagLocked = 0x40000000u;    // the heap has a critical section
inline constexpr std::uint32_t kHeapFlagPushFront = 0x20000000u; // free blocks go to the front of their bin

// One record of the heap table. `poolSpec` is read as bytes {default alignment, pool block size,
// pool block count (16 bits)}.
struct MemoryHeapSpec
{
    const char* name;
    std::uint32_t size;
    std::uint32_t flags;
    std::uint32_t poolSpec;
};
extern const MemoryHeapSpec MemoryHeapTable[kHeapCount];

constexpr std::uint32_t MemoryHeapSpec_Alignment(const MemoryHeapSpec& s)
{
    return s.poolSpec & 0xFF;
}
constexpr std::uint32_t MemoryHeapSpec_PoolBlockSize(const MemoryHeapSpec& s)
{
    return (s.poolSpec >> 8) & 0xFF;
}
constexpr std::uint32_t MemoryHeapSpec_PoolBlockCount(const MemoryHeapSpec& s)
{
    return s.poolSpec >> 16;
}

// Per-thread memory context: the current heap and one flags word per heap (default alignment, bit 30,
// bit 31 while a high-placement scope is active).
struct alignas(64) MemoryContext
{
    std::int32_t currentHeap;
    std::uint32_t heapFlags[kHeapCount];
    std::uint8_t reserved[128 - 4 - 4 * kHeapCount];
};
static_assert(sizeof(MemoryContext) == 128, "seventeen 128-byte contexts");
inline constexpr int kMemoryContextCount = 16; // bound contexts; the fallback comes on top

// Scope record of a heap switch.
struct HeapScope
{
    MemoryContext* context;
    std::int32_t savedHeap;
    std::int32_t heapId;
    std::uint32_t savedFlags;
};

// Start-up and shutdown (main thread). Mem_InitHeaps returns 0; a heap whose region cannot be reserved
// stays null. Mem_ShutdownHeaps returns 0.
HRESULT Mem_InitHeaps();
HRESULT Mem_ShutdownHeaps();
bool Mem_HeapsReady();

// Front end: the calling thread's current heap.
void* Mem_Alloc(std::size_t size);
void* Mem_AllocAligned(std::size_t size, std::uint32_t alignment);
void* Mem_AllocFromCurrentHeap(std::size_t size); // high placement
void* Mem_AllocHigh128(std::size_t size);         // alignment 128, high placement
// A named heap regardless of the context.
void* Mem_AllocInHeap(std::uint32_t alignment, std::size_t size, int heapId);
void* Mem_AllocInHeapHigh(std::uint32_t alignment, std::size_t size, int heapId);
// Heap 0 / heap 5 with alignment 16 and low placement, whatever the current heap.
void* Mem_AllocGlobal(std::size_t size);
void* Mem_AllocEntity(std::size_t size);
// The object and array forms (the program's global new and new[]).
void* Mem_New(std::size_t size);
void* Mem_NewArray(std::size_t size);

// Frees a block of any heap or registered pool, from any thread. Null is ignored; a pointer that is not
// a live block is reported and ignored.
void Mem_Free(void* pointer);
void Mem_Delete(void* pointer);
void Mem_DeleteArray(void* pointer);

// Gives the end of a heap block back; returns the same pointer (pool blocks are left alone).
void* Mem_Shrink(void* pointer, std::size_t newSize);
// "RELOCATABLE" blocks only: moves the block into free space next to it (alignment 128); other
// pointers come back unchanged.
void* Mem_Relocate(void* pointer, bool upward);

int Mem_CurrentHeap();
// Makes `heapId` current with flags (high << 31) | alignment | bit 30; Leave restores both. Both do
// nothing for a thread on the fallback context.
void HeapScope_Enter(HeapScope* scope, int heapId, bool high);
void HeapScope_Leave(HeapScope* scope);

class ScopedHeap
{
public:
    explicit ScopedHeap(int heapId, bool high = false) { HeapScope_Enter(&scope_, heapId, high); }
    ~ScopedHeap() { HeapScope_Leave(&scope_); }
    ScopedHeap(const ScopedHeap&) = delete;
    ScopedHeap& operator=(const ScopedHeap&) = delete;

private:
    HeapScope scope_;
};

// 0, or E_FAIL when all 16 contexts are bound (the thread stays on the fallback context).
HRESULT Mem_BindThread();
// 0, or E_FAIL when the calling thread holds no context.
HRESULT Mem_UnbindThread();
// Context index of the calling thread (-1 on the fallback context) and its context record.
int Mem_ContextIndex();
MemoryContext* Mem_ThreadContext();

// The heap and pool objects (null when absent).
MemoryHeap* Mem_Heap(int heapId);
FixedPool* Mem_HeapPool(int heapId);
// True when the pointer lies inside a heap region or a registered pool (a block of ours).
bool Mem_Owns(const void* pointer);
// Each thread keeps a few free blocks of every heap pool for itself (taken from and given back to the
// pool in batches, so a pool request needs no interlocked operation); those blocks count as used by
// the pool. It also holds heap blocks of 16 to 1024 payload bytes that it freed, for its next requests
// of the same size (at most 1/64 of a heap for sizes up to 256 bytes and another 1/64 for larger ones;
// given back when that heap runs short): they count as live blocks of their heap, but a second free of
// one is still reported. This gives the calling thread's blocks back at once; a thread's cache also
// goes back when the thread ends.
void Mem_FlushThreadCache();

// Pools that Mem_Free scans besides the four heap pools (which it always checks first). Register before
// other threads free into them; at most 64.
bool PoolList_Register(FixedPool* pool);
void PoolList_Unregister(FixedPool* pool);

// The platform layer's allocator interface is published when the heaps are up and set back to its
// default at shutdown; the platform layer installs these two callbacks before start-up.
struct PlatformAllocatorHooks
{
    void (*publishHeapAllocator)() = nullptr;
    void (*restoreDefault)() = nullptr;
};
void Mem_SetPlatformAllocatorHooks(const PlatformAllocatorHooks& hooks);

// Process-heap blocks with a chosen alignment (0 means 8); the raw pointer is kept in the word before
// the result. Independent of the named heaps; usable at any time.
void* ProcessHeap_AllocAligned(std::size_t alignment, std::size_t size);
void* ProcessHeap_AllocAlignedZeroed(std::size_t alignment, std::size_t size);
void ProcessHeap_FreeAligned(void* pointer);
