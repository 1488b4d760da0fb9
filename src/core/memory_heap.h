// The heap core: a segregated-fit allocator over one reserved region with 16-byte block headers and
// 128 size bins. The front end (core/heap.h) is what the program calls; this layer is for start-up, the
// front end itself, and subsystems that hold a heap directly.
//
//   MemoryHeap* heap = MemoryHeap_New();
//   MemoryHeap_Create(heap, 1 << 20, kHeapFlagLocked | kHeapFlagPushFront);
//   void* p = Heap_Alloc(heap, 100, 16 | kAllocLock);
//   Heap_Free(BlockHeader_Of(p), heap);
//   MemoryHeap_Destroy(heap);
//   MemoryHeap_Delete(heap);
//
// Region layout: first sentinel at the region start, one free block whose header is 128 bytes in, last
// sentinel in the last 16 bytes. Every block is a 16-byte header directly before its payload; the
// payload size is (next header - header - 16). A free block with a payload of at least 16 bytes keeps
// its bin links in the payload's first 16 bytes; a header-only free block is in no bin.
//
// The header must stay 16 bytes: 64-bit pointers do not fit, so its links are byte offsets from the
// region base and its owner is the heap's slot in the heap registry.
//
// Thread contract: a heap created with kHeapFlagLocked locks every request that carries kAllocLock;
// without the lock the caller serialises. The lock is a spin lock with the program's back-off (a
// 40-microsecond yield after 128 attempts): a heap operation holds it for a few dozen instructions.
// While the process has a single thread the lock is not taken at all (core/heap_lock.h).
#pragma once

#include "core/lock.h"
#include "core/result.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kBlockTagUsed = 0x64657375u; // "used"
inline constexpr std::uint32_t kBlockTagFree = 0x65657266u; // "free"
inline constexpr std::uint32_t kBlockTagSys = 0x5F737973u;  // "sys_" (the two sentinels)
inline constexpr std::uint32_t kBlockTagVoid = 0x64696F76u; // "void" (merged away)
inline constexpr std::uint32_t kBlockTagHeld = 0x646C6568u; // "held" (freed into a thread's block cache)

inline constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu; // null offset
inline constexpr int kHeapBinCount = 128;
inline constexpr std::uint32_t kHeapFirstBlockOffset = 128;
inline constexpr int kHeapRegistryCapacity = 32;
// Bins of one payload size each (0..63) whose blocks are also counted by payload address modulo 128.
inline constexpr int kHeapResidueBins = 64;

struct BlockHeader
{
    std::uint32_t tag;
    std::uint32_t previous; // offset of the previous header (address order)
    std::uint32_t next;     // offset of the next header
    std::uint32_t owner;    // heap registry slot
};
static_assert(sizeof(BlockHeader) == 16, "the block header is 16 bytes: payloads follow it directly");

// Bin links of a free block, in the first 16 bytes of its payload.
struct FreeBlockLinks
{
    std::uint32_t reserved;
    std::uint32_t previousFree; // offset of the previous free block of the bin
    std::uint32_t nextFree;     // offset of the next free block of the bin
    std::int32_t bin;           // -1 while in no bin
};
static_assert(sizeof(FreeBlockLinks) == 16, "bin links fit the smallest binned payload");

struct HeapBin
{
    std::uint32_t first; // offsets, kNoBlock when empty
    std::uint32_t last;
    std::int32_t count;
};

struct alignas(16) MemoryHeap
{
    std::uint32_t firstSentinel; // offsets of the two sentinel headers
    std::uint32_t lastSentinel;
    std::uint8_t* regionBase;
    std::size_t regionSize;
    std::int32_t liveBlocks;
    std::uint32_t flags;
    std::uint32_t registrySlot;
    SpinLock lock;            // taken when the heap has kHeapFlagLocked and the request asks
    std::uint64_t binMask[2]; // bit b set while bin b holds a block: the search skips empty bins
    HeapBin bins[kHeapBinCount];
    // Blocks of bins 0..63 by payload address / 16 modulo 8: whether a block of one payload size can
    // hold a request at an alignment of 32 to 128 depends on that alone, so an aligned search skips a
    // bin none of whose blocks fits without walking it.
    std::uint32_t residueCount[kHeapResidueBins][8];
    // Bit r of byte b set while residueCount[b][r] is not 0, and eight zero bytes past the last small
    // bin: an aligned search tests the eight bins from its own in one 8-byte word.
    std::uint8_t residueClasses[kHeapResidueBins + 8];
};

// Bin of a payload size (a multiple of 16, at least 16). Free blocks and requests use the same function.
int Heap_BinIndex(std::size_t size);

// A cleared heap object (16-byte aligned, process heap); MemoryHeap_Delete frees it.
MemoryHeap* MemoryHeap_New();
void MemoryHeap_Delete(MemoryHeap* heap);
// Reserves the region and lays it out. 0, or E_FAIL when the region cannot be reserved, the size is
// outside 512 bytes .. 2 GB, or the registry is full.
HRESULT MemoryHeap_Create(MemoryHeap* heap, std::size_t size, std::uint32_t flags);
// Empties the bins, releases the region and the lock.
void MemoryHeap_Destroy(MemoryHeap* heap);

void* Heap_Alloc(MemoryHeap* heap, std::size_t size, std::uint32_t flags);
void Heap_Free(BlockHeader* header, MemoryHeap* heap);
// Frees a payload of whichever heap its region belongs to (the header's owner picks it, checked against
// the region). False, with nothing done, when the pointer lies in no heap; a pointer inside a heap that
// is not a live block is reported and ignored.
bool Heap_FreeOwned(void* payload);
void* Heap_Shrink(MemoryHeap* heap, void* payload, std::size_t newSize);

// Frees a block held by a thread cache (core/held_block.h) for good: merged with its free neighbours
// and binned as Heap_Free would. A block that is not held is reported and left alone.
void Heap_FreeHeld(MemoryHeap* heap, void* payload);
void* Heap_Relocate(MemoryHeap* heap, void* payload, std::uint32_t flags);

// The header before a payload (no check).
inline BlockHeader* BlockHeader_Of(void* payload)
{
    return reinterpret_cast<BlockHeader*>(static_cast<std::uint8_t*>(payload) - sizeof(BlockHeader));
}
// The heap whose region holds this payload as a live block, or null. Reads the header without
// trusting it: slot, region bounds and the "used" tag are all checked.
MemoryHeap* Heap_OwnerOf(const void* payload);
// True when the pointer lies in a region that some heap reserved at any time, live or released.
bool Heap_WasRegion(const void* pointer);
// The heap of a registry slot (null when free).
MemoryHeap* Heap_FromSlot(std::uint32_t slot);
bool Heap_Contains(const MemoryHeap* heap, const void* pointer);
// Payload size of a live block.
std::size_t Heap_BlockSize(const MemoryHeap* heap, const void* payload);

// Inspection for tests and tools (takes the heap's lock when it has one).
struct HeapStats
{
    std::int32_t liveBlocks;
    std::int32_t freeBlocks; // free blocks in bins
    std::int32_t emptyFree;  // header-only free blocks
    std::size_t freeBytes;   // payload bytes of free blocks
    std::size_t largestFree; // largest free payload
};
HeapStats Heap_Stats(MemoryHeap* heap);
// Walks every block and bin and checks links, tags, sizes and bin membership. True when consistent;
// otherwise the first fault is reported through Diag_Print.
bool Heap_Validate(MemoryHeap* heap);
// The blocks of bin `bin` in list order, as header offsets from the region base: up to `capacity` of
// them are stored, and the bin's length is returned (-1 for a bad bin or heap).
int Heap_BinBlocks(MemoryHeap* heap, int bin, std::uint32_t* offsets, int capacity);
// Calls `visit` for each block in address order (tag, payload pointer, payload size).
void Heap_Walk(MemoryHeap* heap, void (*visit)(void* context, std::uint32_t tag, void* payload, std::size_t size),
               void* context);
