#include "core/memory_heap.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/heap_lock.h"
#include "core/heap_poison.h"
#include "core/held_block.h"
#include "core/lock.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

// The helpers of the request paths are forced inline: a heap request is a few dozen instructions of
// list surgery, and calls between them would cost as much as the work. They read headers and free
// payloads, which are poisoned in the test preset, so they and all their callers are HEAP_RAW.
#define HEAP_INLINE HEAP_RAW inline __attribute__((always_inline))

namespace memory_heap_cpp
{

constexpr int kLastBin = kHeapBinCount - 1;

struct BinTier
{
    std::size_t base;
    std::size_t step;
    int count;
    int firstBin;
};
// Above 1024 bytes: six tiers of growing steps, then one bin for everything above 130048.
constexpr BinTier kTiers[] = {
    {1024, 64, 32, 64},    {3072, 256, 16, 96},    {7168, 1024, 8, 112},
    {15360, 4096, 4, 120}, {31744, 16384, 2, 124}, {64512, 65536, 1, 126},
};
static_assert(kTiers[5].base + kTiers[5].step * kTiers[5].count == 130048, "the last tier ends at 130048");
static_assert(kTiers[5].firstBin + kTiers[5].count == kLastBin, "bin 127 holds everything above the tiers");
static_assert(kHeapBinCount == 128, "the bin mask is two 64-bit words");

// The tiers as written above, walked one by one: the reference for BinOf.
constexpr int BinOfByTiers(std::size_t size)
{
    if (size <= 1024)
    {
        return size < 16 ? 0 : static_cast<int>(size / 16) - 1;
    }
    for (const BinTier& tier : kTiers)
    {
        if (size <= tier.base + tier.step * tier.count)
        {
            return static_cast<int>((size - tier.base + tier.step - 1) / tier.step) + tier.firstBin - 1;
        }
    }
    return kLastBin;
}

// Tier k (0..5) covers (1024 (2^(k+1) - 1), 1024 (2^(k+2) - 1)] in steps of 64 x 4^k, from bin
// 128 - (64 >> k): every request and every free computes a bin, so the tier comes from a bit scan.
constexpr int BinOf(std::size_t size)
{
    if (size <= 1024)
    {
        return size < 16 ? 0 : static_cast<int>(size / 16) - 1;
    }
    if (size > 130048)
    {
        return kLastBin;
    }
    const int k = 62 - __builtin_clzll(((size - 1) >> 10) + 1);
    const std::size_t base = ((std::size_t{2} << k) - 1) << 10;
    const int shift = 6 + 2 * k;
    return static_cast<int>((size - base + (std::size_t{1} << shift) - 1) >> shift) + kLastBin - (64 >> k);
}

constexpr bool BinOfMatchesTiers()
{
    for (std::size_t size = 16; size <= 140000; size += 16)
    {
        if (BinOf(size) != BinOfByTiers(size))
        {
            return false;
        }
    }
    return BinOf(std::size_t{1} << 31) == kLastBin;
}
static_assert(BinOfMatchesTiers(), "the bit-scan bin function is the tier table");

MemoryHeap* g_registry[kHeapRegistryCapacity];
// Registry slot of the heap that held the last page-aligned payload freed (its header lies on the page
// before, which Heap_FreeOwned reads only once a region is known to hold the payload).
std::uint32_t g_pageStartSlot = 0;
SpinLock g_registryLock = 0;

// Every region ever reserved, kept after release so that late frees of its blocks (static destructors
// running after shutdown) can be recognised and ignored.
struct PastRegion
{
    std::uintptr_t begin;
    std::uintptr_t end;
};
constexpr int kPastRegionCapacity = 256;
PastRegion g_pastRegions[kPastRegionCapacity];
int g_pastRegionCount = 0;

// Header and link access. These run without address checks: headers and free payloads are poisoned
// in the test preset, and only the allocator may touch them.
HEAP_INLINE BlockHeader* Hdr(const MemoryHeap* heap, std::uint32_t offset)
{
    return reinterpret_cast<BlockHeader*>(heap->regionBase + offset);
}

HEAP_INLINE FreeBlockLinks* Links(const MemoryHeap* heap, std::uint32_t offset)
{
    return reinterpret_cast<FreeBlockLinks*>(heap->regionBase + offset + sizeof(BlockHeader));
}

HEAP_INLINE std::size_t PayloadOf(const MemoryHeap* heap, std::uint32_t offset)
{
    return Hdr(heap, offset)->next - offset - sizeof(BlockHeader);
}

inline std::uint32_t OffsetOf(const MemoryHeap* heap, const void* pointer)
{
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(pointer) - heap->regionBase);
}

HEAP_INLINE void WriteHeader(MemoryHeap* heap, std::uint32_t offset, std::uint32_t tag, std::uint32_t previous,
                             std::uint32_t next)
{
    BlockHeader* h = Hdr(heap, offset);
    h->tag = tag;
    h->previous = previous;
    h->next = next;
    h->owner = heap->registrySlot;
}

// The payload address of the block at `offset` in steps of 16, modulo 8 (the region base is page-aligned).
HEAP_INLINE int ResidueOf(std::uint32_t offset)
{
    return static_cast<int>(((offset + sizeof(BlockHeader)) >> 4) & 7);
}

// Counts the block at `offset` into (delta 1) or out of (delta -1, or 0 for no change) bin `index`.
HEAP_INLINE void CountResidue(MemoryHeap* heap, int index, std::uint32_t offset, std::uint32_t delta)
{
    if (index < kHeapResidueBins)
    {
        const int residue = ResidueOf(offset);
        const std::uint32_t count = heap->residueCount[index][residue] += delta;
        std::uint8_t& classes = heap->residueClasses[index];
        classes = static_cast<std::uint8_t>((classes & ~(1u << residue)) | (count != 0 ? 1u << residue : 0u));
    }
}

// CountResidue with delta 1: the class is present afterwards whatever it held.
HEAP_INLINE void CountResidueIn(MemoryHeap* heap, int index, std::uint32_t offset)
{
    if (index < kHeapResidueBins)
    {
        const int residue = ResidueOf(offset);
        heap->residueCount[index][residue] += 1;
        heap->residueClasses[index] = static_cast<std::uint8_t>(heap->residueClasses[index] | (1u << residue));
    }
}

// Bins 127 always, and every bin of a heap without kHeapFlagPushFront, keep address order.
inline bool OrderedBin(const MemoryHeap* heap, int bin)
{
    return (heap->flags & kHeapFlagPushFront) == 0 || bin == kLastBin;
}

// First bin at or above `bin` that holds a block, or -1.
inline int NextFilledBin(const MemoryHeap* heap, int bin)
{
    if (bin < 64)
    {
        const std::uint64_t low = heap->binMask[0] & (~0ull << bin);
        if (low != 0)
        {
            return __builtin_ctzll(low);
        }
        bin = 64;
    }
    const std::uint64_t high = heap->binMask[1] & (~0ull << (bin - 64));
    return high != 0 ? 64 + __builtin_ctzll(high) : -1;
}

// The word that links to the block after `before` in `bin` (the bin's first when `before` is none), and
// the one that links back to the block before `after` (the bin's last when `after` is none). Chosen
// without a branch: which neighbours a block has in its bin is as random as the order of frees.
HEAP_INLINE std::uint32_t* ForwardLink(MemoryHeap* heap, HeapBin& bin, std::uint32_t before)
{
    const std::uintptr_t viaBlock = reinterpret_cast<std::uintptr_t>(heap->regionBase) + before + sizeof(BlockHeader) +
                                    offsetof(FreeBlockLinks, nextFree);
    const auto viaBin = reinterpret_cast<std::uintptr_t>(&bin.first);
    return reinterpret_cast<std::uint32_t*>(before == kNoBlock ? viaBin : viaBlock);
}

HEAP_INLINE std::uint32_t* BackwardLink(MemoryHeap* heap, HeapBin& bin, std::uint32_t after)
{
    const std::uintptr_t viaBlock = reinterpret_cast<std::uintptr_t>(heap->regionBase) + after + sizeof(BlockHeader) +
                                    offsetof(FreeBlockLinks, previousFree);
    const auto viaBin = reinterpret_cast<std::uintptr_t>(&bin.last);
    return reinterpret_cast<std::uint32_t*>(after == kNoBlock ? viaBin : viaBlock);
}

// Links the block at `offset` into `bin` (number `index`) between `before` and `after`, either of
// which may be kNoBlock for an end of the bin. With branches: its callers know which end they are at
// nearly always (BinInsert's front-pushing path, which does not, has its own form).
HEAP_INLINE void LinkBetween(MemoryHeap* heap, HeapBin& bin, int index, std::uint32_t offset, std::uint32_t before,
                             std::uint32_t after)
{
    FreeBlockLinks* links = Links(heap, offset);
    links->reserved = 0;
    links->previousFree = before;
    links->nextFree = after;
    links->bin = index;
    if (before == kNoBlock)
    {
        bin.first = offset;
    }
    else
    {
        Links(heap, before)->nextFree = offset;
    }
    if (after == kNoBlock)
    {
        bin.last = offset;
    }
    else
    {
        Links(heap, after)->previousFree = offset;
    }
}

// Links read in place of a block that is in no bin (its own payload may lie past the region's end).
constexpr FreeBlockLinks kUnbinned = {0, kNoBlock, kNoBlock, 0};

// Takes the block at `offset` out of its bin when `binned` is true, else changes nothing; no branch on
// either. The block's own links are left as they are: it is handed out, absorbed or linked again.
HEAP_INLINE void BinUnlinkIf(MemoryHeap* heap, std::uint32_t offset, bool binned)
{
    const FreeBlockLinks* links = binned ? Links(heap, offset) : &kUnbinned;
    const int index = links->bin;
    const std::uint32_t before = links->previousFree;
    const std::uint32_t after = links->nextFree;
    HeapBin& bin = heap->bins[index];
    std::uint32_t unused[2];
    *(binned ? ForwardLink(heap, bin, before) : &unused[0]) = after;
    *(binned ? BackwardLink(heap, bin, after) : &unused[1]) = before;
    bin.count -= binned ? 1 : 0;
    CountResidue(heap, index, offset, binned ? ~0u : 0u);
    const std::uint64_t bit = 1ull << (index & 63);
    std::uint64_t& mask = heap->binMask[index >> 6];
    mask = (mask & ~bit) | (bin.count != 0 ? bit : 0);
}

// Takes a block with a payload out of its bin: BinUnlinkIf with branches, for the allocation paths,
// whose blocks mostly sit at a known end of their bin (the first, or the only one).
HEAP_INLINE void BinUnlink(MemoryHeap* heap, std::uint32_t offset)
{
    const FreeBlockLinks* links = Links(heap, offset);
    const int index = links->bin;
    const std::uint32_t before = links->previousFree;
    const std::uint32_t after = links->nextFree;
    HeapBin& bin = heap->bins[index];
    if (before == kNoBlock)
    {
        bin.first = after;
    }
    else
    {
        Links(heap, before)->nextFree = after;
    }
    if (after == kNoBlock)
    {
        bin.last = before;
    }
    else
    {
        Links(heap, after)->previousFree = before;
    }
    CountResidue(heap, index, offset, ~0u);
    if (--bin.count == 0)
    {
        heap->binMask[index >> 6] &= ~(1ull << (index & 63));
    }
}

// Takes a free block out of its bin; header-only blocks are in none.
HEAP_INLINE void BinRemove(MemoryHeap* heap, std::uint32_t offset)
{
    if (PayloadOf(heap, offset) != 0)
    {
        BinUnlink(heap, offset);
    }
}

// Puts the free block at `offset` (payload bytes > 0) into the bin of its payload: at the front of a
// front-pushing bin, else in address order, walking from the end of the bin that is nearer by address.
HEAP_INLINE void BinInsert(MemoryHeap* heap, std::uint32_t offset, std::size_t payload)
{
    const int index = BinOf(payload);
    HeapBin& bin = heap->bins[index];
    heap->binMask[index >> 6] |= 1ull << (index & 63);
    bin.count += 1;
    CountResidueIn(heap, index, offset);
    if (!OrderedBin(heap, index))
    {
        // At the front; whether the bin was empty is as random as the order of frees, so the word
        // that links back to the new block is chosen without a branch.
        const std::uint32_t after = bin.first;
        FreeBlockLinks* links = Links(heap, offset);
        links->reserved = 0;
        links->previousFree = kNoBlock;
        links->nextFree = after;
        links->bin = index;
        *BackwardLink(heap, bin, after) = offset;
        bin.first = offset;
        return;
    }
    // Address order (an empty bin's first is kNoBlock, above every offset).
    std::uint32_t before = kNoBlock;
    std::uint32_t after = kNoBlock;
    if (offset < bin.first)
    {
        after = bin.first;
    }
    else if (offset > bin.last)
    {
        before = bin.last;
    }
    else if (offset - bin.first < bin.last - offset)
    {
        after = bin.first;
        while (after < offset)
        {
            after = Links(heap, after)->nextFree;
        }
        before = Links(heap, after)->previousFree;
    }
    else
    {
        before = bin.last;
        while (before > offset)
        {
            before = Links(heap, before)->previousFree;
        }
        after = Links(heap, before)->nextFree;
    }
    LinkBetween(heap, bin, index, offset, before, after);
}

// The binned block at `from` has become the free block at `to` with `payload` bytes, covering from's
// old span (to == from when only its size changed). It keeps from's place in the list wherever taking
// it out and inserting it again would put it back there: the same bin, and either address order (no
// other binned block lies inside the span) or from is the first of a front-pushing bin. Otherwise it
// is taken out and inserted; a header-only block stays out.
HEAP_INLINE void BinReplace(MemoryHeap* heap, std::uint32_t from, std::uint32_t to, std::size_t payload)
{
    const FreeBlockLinks* old = Links(heap, from);
    const int index = old->bin;
    if (payload == 0)
    {
        BinUnlink(heap, from);
        return;
    }
    HeapBin& bin = heap->bins[index];
    if (BinOf(payload) != index || (!OrderedBin(heap, index) && bin.first != from))
    {
        BinUnlink(heap, from);
        BinInsert(heap, to, payload);
        return;
    }
    if (to == from)
    {
        return;
    }
    CountResidue(heap, index, from, ~0u);
    CountResidueIn(heap, index, to);
    LinkBetween(heap, bin, index, to, old->previousFree, old->nextFree);
}

// Makes [offset, next header) a free block and bins it.
HEAP_INLINE void AddFreeBlock(MemoryHeap* heap, std::uint32_t offset, std::uint32_t previous, std::uint32_t next)
{
    WriteHeader(heap, offset, kBlockTagFree, previous, next);
    Hdr(heap, next)->previous = offset;
    if (next - offset > sizeof(BlockHeader))
    {
        BinInsert(heap, offset, next - offset - sizeof(BlockHeader));
    }
}

// Lays out the span [low, high) around a used block at `used` with `size` payload bytes: a free block
// in front when the used block does not start the span, a free block behind when 16 bytes or more are
// left. `before` is the header that precedes the span; nothing of the span is in a bin.
HEAP_RAW void PlaceUsedBlock(MemoryHeap* heap, std::uint32_t low, std::uint32_t before, std::uint32_t used,
                             std::size_t size, std::uint32_t high)
{
    std::uint32_t usedPrevious = before;
    if (used != low)
    {
        WriteHeader(heap, low, kBlockTagFree, before, used);
        if (used - low > sizeof(BlockHeader))
        {
            BinInsert(heap, low, used - low - sizeof(BlockHeader));
        }
        usedPrevious = low;
    }
    const std::uint32_t end = used + static_cast<std::uint32_t>(sizeof(BlockHeader) + size);
    if (high - end >= sizeof(BlockHeader))
    {
        WriteHeader(heap, used, kBlockTagUsed, usedPrevious, end);
        AddFreeBlock(heap, end, used, high);
    }
    else
    {
        WriteHeader(heap, used, kBlockTagUsed, usedPrevious, high);
        Hdr(heap, high)->previous = used;
    }
}

constexpr bool IsPowerOfTwo(std::size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

inline std::size_t RequestSize(std::size_t size)
{
    const std::size_t rounded = (size + 15) & ~static_cast<std::size_t>(15);
    return rounded == 0 ? 16 : rounded;
}

inline std::size_t Alignment(std::uint32_t flags)
{
    const std::size_t alignment = flags & 0xFFFFu;
    return alignment < 16 ? 16 : alignment;
}

inline bool WantsLock(const MemoryHeap* heap, std::uint32_t flags)
{
    return (flags & heap->flags & kHeapFlagLocked) != 0;
}

// Carves a used block of `size` payload bytes at `start` out of the binned free block at `offset`
// (start - 16 lies inside it, and so does the payload's end). Same result as taking the block out of
// its bin, writing the used header, and inserting the free block left in front and the one left
// behind, in that order; but a remainder keeps the block's list place when that is where inserting it
// again would put it (BinReplace), and header fields that hold the right value are not written again.
HEAP_INLINE void* Carve(MemoryHeap* heap, std::uint32_t offset, std::uint8_t* start, std::size_t size,
                        std::size_t requested)
{
    BlockHeader* header = Hdr(heap, offset);
    const std::uint32_t used = OffsetOf(heap, start) - static_cast<std::uint32_t>(sizeof(BlockHeader));
    const std::uint32_t next = header->next;
    const std::uint32_t end = used + static_cast<std::uint32_t>(sizeof(BlockHeader) + size);
    const bool tail = next - end >= sizeof(BlockHeader);
    if (used == offset)
    {
        // The used block keeps the header (previous and owner are right already).
        if (tail)
        {
            WriteHeader(heap, end, kBlockTagFree, used, next);
            Hdr(heap, next)->previous = end;
            BinReplace(heap, offset, end, next - end - sizeof(BlockHeader));
            header->next = end;
        }
        else
        {
            BinUnlink(heap, offset);
        }
        header->tag = kBlockTagUsed;
    }
    else
    {
        // The old header stays as the free block in front; the links go before the used header is
        // written, which may lie over them.
        BinReplace(heap, offset, offset, used - offset - sizeof(BlockHeader));
        header->next = used;
        WriteHeader(heap, used, kBlockTagUsed, offset, tail ? end : next);
        if (tail)
        {
            AddFreeBlock(heap, end, used, next);
        }
        else
        {
            Hdr(heap, next)->previous = used;
        }
    }
    heap->liveBlocks += 1;
    HEAP_UNPOISON(start, requested);
    return start;
}

// Carves `size` payload bytes from the bottom of the first block of bin `b` (which has room): the same
// result as Carve, for the common case with the list work of a first block.
HEAP_INLINE void* CarveFirst(MemoryHeap* heap, int b, std::size_t size, std::size_t requested)
{
    HeapBin& bin = heap->bins[b];
    const std::uint32_t offset = bin.first;
    BlockHeader* header = Hdr(heap, offset);
    const std::uint32_t after = Links(heap, offset)->nextFree;
    const std::uint32_t next = header->next;
    const std::uint32_t end = offset + static_cast<std::uint32_t>(sizeof(BlockHeader) + size);
    const std::uint32_t spare = next - end;
    bool popFront = true;
    if (spare >= sizeof(BlockHeader))
    {
        WriteHeader(heap, end, kBlockTagFree, offset, next);
        Hdr(heap, next)->previous = end;
        header->next = end;
        const std::size_t tail = spare - sizeof(BlockHeader);
        if (tail != 0)
        {
            const int index = BinOf(tail);
            if (index == b)
            {
                // The rest stays first in the same bin: taking the block out and inserting the rest
                // (at the front, or in address order below every other block) puts it right there.
                CountResidue(heap, b, offset, ~0u);
                CountResidueIn(heap, b, end);
                LinkBetween(heap, bin, b, end, kNoBlock, after);
                popFront = false;
            }
        }
        if (popFront)
        {
            BinUnlink(heap, offset);
            if (tail != 0)
            {
                BinInsert(heap, end, tail);
            }
        }
    }
    else
    {
        BinUnlink(heap, offset);
    }
    header->tag = kBlockTagUsed;
    heap->liveBlocks += 1;
    void* start = heap->regionBase + offset + sizeof(BlockHeader);
    HEAP_UNPOISON(start, requested);
    return start;
}

HEAP_INLINE bool LiveBlock(const MemoryHeap* heap, const void* payload)
{
    return HeldBlock_IsLive(heap, payload);
}

// Frees a live block: merges it with a free block before and after it, takes those out of their bins
// and bins the result. Header words that would get the value they hold already are written anyway:
// a store is cheaper than a branch that guesses wrong half the time. Not a neighbour's tag, though,
// unless the neighbour is free: a held neighbour's thread may be changing it (core/held_block.h).
HEAP_INLINE void FreeLocked(MemoryHeap* heap, BlockHeader* header, void* payload)
{
    const std::uint32_t offset = OffsetOf(heap, header);
    const std::uint32_t previous = header->previous;
    const std::uint32_t next = header->next;
    HEAP_POISON(payload, next - offset - sizeof(BlockHeader));
    heap->liveBlocks -= 1;
    BlockHeader* previousHeader = Hdr(heap, previous);
    BlockHeader* nextHeader = Hdr(heap, next);
    const bool previousFree = BlockHeader_Tag(previousHeader) == kBlockTagFree;
    const bool nextFree = BlockHeader_Tag(nextHeader) == kBlockTagFree;
    const std::uint32_t merged = previousFree ? previous : offset;
    const std::uint32_t end = nextFree ? nextHeader->next : next;
    header->tag = previousFree ? kBlockTagVoid : kBlockTagFree;
    Hdr(heap, merged)->next = end;
    // Without a branch: a next block that is not free has the void tag written into a scratch header.
    BlockHeader scratch;
    (nextFree ? nextHeader : &scratch)->tag = kBlockTagVoid;
    Hdr(heap, end)->previous = merged;
    // Header-only neighbours are in no bin.
    BinUnlinkIf(heap, previous, previousFree && offset - previous > sizeof(BlockHeader));
    BinUnlinkIf(heap, next, nextFree && end - next > sizeof(BlockHeader));
    BinInsert(heap, merged, end - merged - sizeof(BlockHeader));
}

inline MemoryHeap* SlotHeap(std::uint32_t slot)
{
    return slot < kHeapRegistryCapacity ? __atomic_load_n(&g_registry[slot], __ATOMIC_ACQUIRE) : nullptr;
}

inline bool InRegion(const MemoryHeap* heap, const void* pointer)
{
    const auto* bytes = static_cast<const std::uint8_t*>(pointer);
    return heap != nullptr && heap->regionBase != nullptr &&
           static_cast<std::size_t>(bytes - heap->regionBase) < heap->regionSize;
}

// Frees `payload` when it is a live block of `heap`; otherwise reports it.
HEAP_INLINE void FreeChecked(MemoryHeap* heap, void* payload)
{
    HeapLockScope lock(&heap->lock, (heap->flags & kHeapFlagLocked) != 0);
    if (LiveBlock(heap, payload))
    {
        FreeLocked(heap, BlockHeader_Of(payload), payload);
        return;
    }
    // Reported after the lock is dropped: the diagnostic sink may allocate.
    lock.Release();
    Diag_Print("Heap_Free: %p is not a live block of this heap (freed twice?)\n", payload);
}

} // namespace memory_heap_cpp

int Heap_BinIndex(std::size_t size)
{
    return memory_heap_cpp::BinOf(size);
}

MemoryHeap* MemoryHeap_New()
{
    void* memory = std::aligned_alloc(alignof(MemoryHeap), sizeof(MemoryHeap));
    if (memory == nullptr)
    {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(MemoryHeap));
    auto* heap = new (memory) MemoryHeap;
    heap->registrySlot = kNoBlock;
    for (HeapBin& bin : heap->bins)
    {
        bin = {kNoBlock, kNoBlock, 0};
    }
    return heap;
}

void MemoryHeap_Delete(MemoryHeap* heap)
{
    if (heap != nullptr)
    {
        heap->~MemoryHeap();
        std::free(heap);
    }
}

HEAP_RAW HRESULT MemoryHeap_Create(MemoryHeap* heap, std::size_t size, std::uint32_t flags)
{
    if (heap == nullptr)
    {
        return E_INVALIDARG;
    }
    size &= ~static_cast<std::size_t>(15);
    if (size < 512 || size > 0x80000000u)
    {
        Diag_Print("MemoryHeap_Create: size %zu is outside 512 bytes .. 2 GB\n", size);
        return E_FAIL;
    }
    heap->flags = flags;
    for (HeapBin& bin : heap->bins)
    {
        bin = {kNoBlock, kNoBlock, 0};
    }
    heap->binMask[0] = heap->binMask[1] = 0;
    std::memset(heap->residueCount, 0, sizeof heap->residueCount);
    std::memset(heap->residueClasses, 0, sizeof heap->residueClasses);
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
    {
        return E_FAIL;
    }
    std::uint32_t slot = kNoBlock;
    {
        SpinLockGuard guard(&memory_heap_cpp::g_registryLock);
        for (std::uint32_t i = 0; i < kHeapRegistryCapacity; ++i)
        {
            if (memory_heap_cpp::g_registry[i] == nullptr)
            {
                __atomic_store_n(&memory_heap_cpp::g_registry[i], heap, __ATOMIC_RELEASE);
                slot = i;
                break;
            }
        }
    }
    if (slot == kNoBlock)
    {
        Diag_Print("MemoryHeap_Create: more than %d heaps\n", kHeapRegistryCapacity);
        munmap(region, size);
        return E_FAIL;
    }
    heap->registrySlot = slot;
    {
        SpinLockGuard guard(&memory_heap_cpp::g_registryLock);
        const auto begin = reinterpret_cast<std::uintptr_t>(region);
        bool known = false;
        for (int i = 0; i < memory_heap_cpp::g_pastRegionCount; ++i)
        {
            known = known || (memory_heap_cpp::g_pastRegions[i].begin == begin &&
                              memory_heap_cpp::g_pastRegions[i].end == begin + size);
        }
        if (!known && memory_heap_cpp::g_pastRegionCount < memory_heap_cpp::kPastRegionCapacity)
        {
            memory_heap_cpp::g_pastRegions[memory_heap_cpp::g_pastRegionCount++] = {begin, begin + size};
        }
    }
    heap->regionBase = static_cast<std::uint8_t*>(region);
    heap->regionSize = size;
    heap->liveBlocks = 0;
    heap->firstSentinel = 0;
    heap->lastSentinel = static_cast<std::uint32_t>(size - sizeof(BlockHeader));
    HEAP_POISON(region, size);
    memory_heap_cpp::WriteHeader(heap, heap->firstSentinel, kBlockTagSys, kNoBlock, kHeapFirstBlockOffset);
    memory_heap_cpp::WriteHeader(heap, heap->lastSentinel, kBlockTagSys, kHeapFirstBlockOffset, kNoBlock);
    memory_heap_cpp::AddFreeBlock(heap, kHeapFirstBlockOffset, heap->firstSentinel, heap->lastSentinel);
    heap->lock = 0;
    return S_OK;
}

HEAP_RAW void MemoryHeap_Destroy(MemoryHeap* heap)
{
    if (heap == nullptr || heap->regionBase == nullptr)
    {
        return;
    }
    for (HeapBin& bin : heap->bins)
    {
        bin = {kNoBlock, kNoBlock, 0};
    }
    heap->binMask[0] = heap->binMask[1] = 0;
    std::memset(heap->residueCount, 0, sizeof heap->residueCount);
    std::memset(heap->residueClasses, 0, sizeof heap->residueClasses);
    HEAP_UNPOISON(heap->regionBase, heap->regionSize);
    munmap(heap->regionBase, heap->regionSize);
    {
        SpinLockGuard guard(&memory_heap_cpp::g_registryLock);
        if (heap->registrySlot < kHeapRegistryCapacity && memory_heap_cpp::g_registry[heap->registrySlot] == heap)
        {
            __atomic_store_n(&memory_heap_cpp::g_registry[heap->registrySlot], nullptr, __ATOMIC_RELEASE);
        }
    }
    heap->regionBase = nullptr;
    heap->regionSize = 0;
    heap->registrySlot = kNoBlock;
    heap->liveBlocks = 0;
}

namespace memory_heap_cpp
{

// Which address classes (payload address / 16 modulo 8) of the blocks of small bin first + s (s = 0..7)
// hold a request of the request bin first's size at alignment 16 k (k = 2, 4, 8), as byte s of one
// word. Every block of bin b has the payload size 16 (b + 1), so the spare is s steps of 16. With t
// the class modulo k, a block fits with low placement when the padding 16 ((-t) mod k) is at most
// 16 s, and with high placement when the start rounded down, 16 ((t + s) mod k) below the top spare,
// stays inside: both come to t = 0 or s >= k - t. From s = k - 1 on every class fits.
constexpr std::uint64_t FitClasses(unsigned k)
{
    std::uint64_t word = 0;
    for (unsigned s = 0; s < 8; ++s)
    {
        std::uint64_t classes = 0;
        for (unsigned r = 0; r < 8; ++r)
        {
            const unsigned t = r & (k - 1);
            classes |= (t == 0 || s >= k - t) ? 1u << r : 0u;
        }
        word |= classes << (8 * s);
    }
    return word;
}
constexpr std::uint64_t kFitClasses[] = {FitClasses(2), FitClasses(4), FitClasses(8)};
static_assert(FitClasses(8) >> 56 == 0xFF && (FitClasses(8) & 0xFF) == 0x01,
              "spare 7 fits every class, spare 0 only 0");

// The filled small bins (0..63) at or above the request's bin `first` that hold a block able to take
// the request (c = 16 (first + 1) bytes) at `alignment`. A bin eight or more steps above the request's
// fits with any block; the eight from `first` are tested by their address classes in one word. At
// alignment 16 or less, or above 128, every block of a filled bin fits.
inline std::uint64_t SmallBinsThatMayFit(const MemoryHeap* heap, int first, std::size_t alignment)
{
    if (first >= kHeapResidueBins)
    {
        return 0;
    }
    if (alignment <= 16 || alignment > 128)
    {
        return heap->binMask[0] & (~0ull << first);
    }
    const std::uint64_t beyond = first + 8 < 64 ? heap->binMask[0] & (~0ull << (first + 8)) : 0;
    std::uint64_t window;
    std::memcpy(&window, heap->residueClasses + first, sizeof window); // byte s: bin first + s
    window &= kFitClasses[__builtin_ctzll(alignment) - 5];
    // One bit per byte that is not zero, gathered into the low byte (bit s for byte s).
    window |= window >> 4;
    window |= window >> 2;
    window |= window >> 1;
    window &= 0x0101010101010101ull;
    const std::uint64_t fitting = (window * 0x0102040810204080ull) >> 56;
    return (fitting << first) | beyond;
}

// The first bin at or above `bin` among the small bins `small` and the filled bins from 64 on, or -1.
inline int NextCandidateBin(const MemoryHeap* heap, std::uint64_t small, int bin)
{
    if (bin < 64)
    {
        const std::uint64_t low = small & (~0ull << bin);
        if (low != 0)
        {
            return __builtin_ctzll(low);
        }
        bin = 64;
    }
    const std::uint64_t high = heap->binMask[1] & (~0ull << (bin - 64));
    return high != 0 ? 64 + __builtin_ctzll(high) : -1;
}

// Any request: first fit from the request's bin upward, lowest or highest address first.
__attribute__((noinline)) HEAP_RAW void* AllocSearch(MemoryHeap* heap, std::size_t size, std::uint32_t flags)
{
    if (heap == nullptr || heap->regionBase == nullptr || size > heap->regionSize)
    {
        return nullptr;
    }
    const std::size_t alignment = Alignment(flags);
    if (!IsPowerOfTwo(alignment))
    {
        Diag_Print("Heap_Alloc: alignment %zu is not a power of two\n", alignment);
        return nullptr;
    }
    const std::size_t c = RequestSize(size);
    const std::uintptr_t mask = alignment - 1;
    const auto base = reinterpret_cast<std::uintptr_t>(heap->regionBase);
    const int first = BinOf(c);
    HeapLockScope lock(&heap->lock, WantsLock(heap, flags));
    // Small bins none of whose blocks fits are skipped unvisited: the walk below finds a block in the
    // first small bin left (a bin of one payload size fits by the address class alone).
    const std::uint64_t small = SmallBinsThatMayFit(heap, first, alignment);
    for (int b = NextCandidateBin(heap, small, first); b >= 0;
         b = b < kLastBin ? NextCandidateBin(heap, small, b + 1) : -1)
    {
        const HeapBin& bin = heap->bins[b];
        if ((flags & kAllocHigh) == 0)
        {
            // Low placement: lowest address first, the payload at the bottom of the block.
            for (std::uint32_t offset = bin.first; offset != kNoBlock; offset = Links(heap, offset)->nextFree)
            {
                const std::uintptr_t next = base + Hdr(heap, offset)->next;
                const std::uintptr_t start = (base + offset + sizeof(BlockHeader) + mask) & ~mask;
                if (start <= next && next - start >= c)
                {
                    return Carve(heap, offset, reinterpret_cast<std::uint8_t*>(start), c, size);
                }
            }
        }
        else
        {
            // High placement: highest address first, the payload at the top of the block.
            for (std::uint32_t offset = bin.last; offset != kNoBlock; offset = Links(heap, offset)->previousFree)
            {
                const std::uintptr_t lowest = base + offset + sizeof(BlockHeader);
                const std::uintptr_t next = base + Hdr(heap, offset)->next;
                if (next - lowest < c)
                {
                    continue;
                }
                const std::uintptr_t start = (next - c) & ~mask;
                if (start >= lowest)
                {
                    return Carve(heap, offset, reinterpret_cast<std::uint8_t*>(start), c, size);
                }
            }
        }
    }
    return nullptr;
}

} // namespace memory_heap_cpp

HEAP_RAW void* Heap_Alloc(MemoryHeap* heap, std::size_t size, std::uint32_t flags)
{
    // The usual request, 1 to 1024 bytes at alignment 16 or less with low placement: the first block of
    // the first filled bin at or above the request's bin fits, and it is the one the search would take.
    // Bins 0-63 hold one payload size each, and any bin above the request's holds larger payloads only.
    if ((flags & (kAllocHigh | kAllocAlignmentMask)) <= 16 && size - 1 < 1024 && heap != nullptr &&
        heap->regionBase != nullptr)
    {
        const std::size_t c = (size + 15) & ~static_cast<std::size_t>(15);
        HeapLockScope lock(&heap->lock, memory_heap_cpp::WantsLock(heap, flags));
        const int b = memory_heap_cpp::NextFilledBin(heap, static_cast<int>(c / 16) - 1);
        return b >= 0 ? memory_heap_cpp::CarveFirst(heap, b, c, size) : nullptr;
    }
    return memory_heap_cpp::AllocSearch(heap, size, flags);
}

HEAP_RAW void Heap_Free(BlockHeader* header, MemoryHeap* heap)
{
    if (header != nullptr && heap != nullptr)
    {
        memory_heap_cpp::FreeChecked(heap, reinterpret_cast<std::uint8_t*>(header) + sizeof(BlockHeader));
    }
}

HEAP_RAW bool Heap_FreeOwned(void* payload)
{
    // A payload is 16-aligned. Its header is read for the owner slot only when it lies on the payload's
    // own page (a foreign pointer at the start of a mapping may have nothing readable before it);
    // otherwise the regions are searched.
    const auto address = reinterpret_cast<std::uintptr_t>(payload);
    if ((address & 15) != 0)
    {
        return false;
    }
    MemoryHeap* heap = nullptr;
    if ((address & 4095) >= sizeof(BlockHeader))
    {
        heap = memory_heap_cpp::SlotHeap(static_cast<const BlockHeader*>(payload)[-1].owner);
        if (!memory_heap_cpp::InRegion(heap, payload))
        {
            return false;
        }
    }
    else
    {
        // The heap the last search found first: page-aligned payloads mostly come from one heap.
        // Regions do not overlap, so it is the heap the search would find.
        const std::uint32_t hinted = __atomic_load_n(&memory_heap_cpp::g_pageStartSlot, __ATOMIC_RELAXED);
        heap = memory_heap_cpp::SlotHeap(hinted);
        if (!memory_heap_cpp::InRegion(heap, payload))
        {
            heap = nullptr;
            for (std::uint32_t slot = 0; slot < kHeapRegistryCapacity; ++slot)
            {
                MemoryHeap* candidate = memory_heap_cpp::SlotHeap(slot);
                if (memory_heap_cpp::InRegion(candidate, payload))
                {
                    heap = candidate;
                    __atomic_store_n(&memory_heap_cpp::g_pageStartSlot, slot, __ATOMIC_RELAXED);
                    break;
                }
            }
            if (heap == nullptr)
            {
                return false;
            }
        }
    }
    memory_heap_cpp::FreeChecked(heap, payload);
    return true;
}

HEAP_RAW void Heap_FreeHeld(MemoryHeap* heap, void* payload)
{
    HeapLockScope lock(&heap->lock, (heap->flags & kHeapFlagLocked) != 0);
    BlockHeader* header = BlockHeader_Of(payload);
    if (header->tag != kBlockTagHeld)
    {
        lock.Release();
        Diag_Print("Heap_FreeHeld: %p is not a held block\n", payload);
        return;
    }
    header->tag = kBlockTagUsed;
    memory_heap_cpp::FreeLocked(heap, header, payload);
}

HEAP_RAW void* Heap_Shrink(MemoryHeap* heap, void* payload, std::size_t newSize)
{
    if (heap == nullptr || payload == nullptr)
    {
        return payload;
    }
    HeapLockScope lock(&heap->lock, (heap->flags & kHeapFlagLocked) != 0);
    if (!memory_heap_cpp::LiveBlock(heap, payload))
    {
        lock.Release();
        Diag_Print("Heap_Shrink: %p is not a live block of this heap\n", payload);
        return payload;
    }
    const std::uint32_t offset = memory_heap_cpp::OffsetOf(heap, payload) - sizeof(BlockHeader);
    const std::size_t size = memory_heap_cpp::PayloadOf(heap, offset);
    const std::size_t keep = memory_heap_cpp::RequestSize(newSize);
    if (keep > size || size - keep < sizeof(BlockHeader))
    {
        return payload;
    }
    const std::uint32_t tail = offset + static_cast<std::uint32_t>(sizeof(BlockHeader) + keep);
    HEAP_POISON(static_cast<std::uint8_t*>(payload) + keep, size - keep);
    std::uint32_t next = memory_heap_cpp::Hdr(heap, offset)->next;
    if (BlockHeader_Tag(memory_heap_cpp::Hdr(heap, next)) == kBlockTagFree)
    {
        memory_heap_cpp::BinRemove(heap, next);
        memory_heap_cpp::Hdr(heap, next)->tag = kBlockTagVoid;
        next = memory_heap_cpp::Hdr(heap, next)->next;
    }
    memory_heap_cpp::Hdr(heap, offset)->next = tail;
    memory_heap_cpp::AddFreeBlock(heap, tail, offset, next);
    return payload;
}

HEAP_RAW void* Heap_Relocate(MemoryHeap* heap, void* payload, std::uint32_t flags)
{
    if (heap == nullptr || payload == nullptr)
    {
        return payload;
    }
    const std::size_t alignment = memory_heap_cpp::Alignment(flags);
    if (!memory_heap_cpp::IsPowerOfTwo(alignment))
    {
        return payload;
    }
    const std::uintptr_t mask = alignment - 1;
    HeapLockScope lock(&heap->lock, memory_heap_cpp::WantsLock(heap, flags));
    if (!memory_heap_cpp::LiveBlock(heap, payload))
    {
        lock.Release();
        Diag_Print("Heap_Relocate: %p is not a live block of this heap\n", payload);
        return payload;
    }
    const std::uint32_t offset = memory_heap_cpp::OffsetOf(heap, payload) - sizeof(BlockHeader);
    const std::size_t size = memory_heap_cpp::PayloadOf(heap, offset);
    const std::uint32_t previous = memory_heap_cpp::Hdr(heap, offset)->previous;
    const std::uint32_t next = memory_heap_cpp::Hdr(heap, offset)->next;
    const bool previousFree = BlockHeader_Tag(memory_heap_cpp::Hdr(heap, previous)) == kBlockTagFree;
    const bool nextFree = BlockHeader_Tag(memory_heap_cpp::Hdr(heap, next)) == kBlockTagFree;
    // The span the block and its free neighbours cover; the block is carved again inside it.
    const std::uint32_t low = previousFree ? previous : offset;
    const std::uint32_t high = nextFree ? memory_heap_cpp::Hdr(heap, next)->next : next;
    const auto start = reinterpret_cast<std::uintptr_t>(payload);
    std::uintptr_t target;
    if ((flags & 0x80000000u) != 0)
    {
        if (!nextFree)
        {
            return payload;
        }
        target = (reinterpret_cast<std::uintptr_t>(heap->regionBase + high) - size) & ~mask;
        if (target <= start)
        {
            return payload;
        }
    }
    else
    {
        if (!previousFree)
        {
            return payload;
        }
        target = (reinterpret_cast<std::uintptr_t>(heap->regionBase + low) + sizeof(BlockHeader) + mask) & ~mask;
        if (target >= start)
        {
            return payload;
        }
    }
    const std::uint32_t before = memory_heap_cpp::Hdr(heap, low)->previous;
    if (previousFree)
    {
        memory_heap_cpp::BinRemove(heap, previous);
    }
    if (nextFree)
    {
        memory_heap_cpp::BinRemove(heap, next);
    }
    auto* destination = reinterpret_cast<std::uint8_t*>(target);
    HEAP_UNPOISON(payload, size);
    HEAP_UNPOISON(destination, size);
    std::memmove(destination, payload, size);

    memory_heap_cpp::PlaceUsedBlock(heap, low, before,
                                    memory_heap_cpp::OffsetOf(heap, destination) - sizeof(BlockHeader), size, high);
    // Everything of the span outside the moved payload is free memory again.
    const auto spanStart = heap->regionBase + low;
    HEAP_POISON(spanStart, destination - spanStart);
    HEAP_POISON(destination + size, heap->regionBase + high - (destination + size));
    HEAP_UNPOISON(destination, size);
    return destination;
}

HEAP_RAW MemoryHeap* Heap_OwnerOf(const void* payload)
{
    if (payload == nullptr || (reinterpret_cast<std::uintptr_t>(payload) & 15) != 0)
    {
        return nullptr;
    }
    // Find the region first: the header of a foreign pointer is not ours to read.
    for (MemoryHeap*& entry : memory_heap_cpp::g_registry)
    {
        MemoryHeap* heap = __atomic_load_n(&entry, __ATOMIC_ACQUIRE);
        if (heap != nullptr && Heap_Contains(heap, payload))
        {
            return memory_heap_cpp::LiveBlock(heap, payload) ? heap : nullptr;
        }
    }
    return nullptr;
}

bool Heap_WasRegion(const void* pointer)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    SpinLockGuard guard(&memory_heap_cpp::g_registryLock);
    for (int i = 0; i < memory_heap_cpp::g_pastRegionCount; ++i)
    {
        if (address >= memory_heap_cpp::g_pastRegions[i].begin && address < memory_heap_cpp::g_pastRegions[i].end)
        {
            return true;
        }
    }
    return false;
}

MemoryHeap* Heap_FromSlot(std::uint32_t slot)
{
    return memory_heap_cpp::SlotHeap(slot);
}

bool Heap_Contains(const MemoryHeap* heap, const void* pointer)
{
    return memory_heap_cpp::InRegion(heap, pointer);
}

HEAP_RAW std::size_t Heap_BlockSize(const MemoryHeap* heap, const void* payload)
{
    if (!memory_heap_cpp::LiveBlock(heap, payload))
    {
        return 0;
    }
    return memory_heap_cpp::PayloadOf(heap, memory_heap_cpp::OffsetOf(heap, payload) - sizeof(BlockHeader));
}

HEAP_RAW int Heap_BinBlocks(MemoryHeap* heap, int bin, std::uint32_t* offsets, int capacity)
{
    if (heap == nullptr || heap->regionBase == nullptr || bin < 0 || bin >= kHeapBinCount)
    {
        return -1;
    }
    HeapLockScope lock(&heap->lock, (heap->flags & kHeapFlagLocked) != 0);
    int count = 0;
    for (std::uint32_t offset = heap->bins[bin].first; offset != kNoBlock && count <= heap->bins[bin].count;
         offset = memory_heap_cpp::Links(heap, offset)->nextFree)
    {
        if (count < capacity)
        {
            offsets[count] = offset;
        }
        count += 1;
    }
    return count;
}

HEAP_RAW void Heap_Walk(MemoryHeap* heap,
                        void (*visit)(void* context, std::uint32_t tag, void* payload, std::size_t size), void* context)
{
    if (heap == nullptr || heap->regionBase == nullptr)
    {
        return;
    }
    HeapLockScope lock(&heap->lock, (heap->flags & kHeapFlagLocked) != 0);
    for (std::uint32_t offset = memory_heap_cpp::Hdr(heap, heap->firstSentinel)->next; offset != heap->lastSentinel;
         offset = memory_heap_cpp::Hdr(heap, offset)->next)
    {
        visit(context, BlockHeader_Tag(memory_heap_cpp::Hdr(heap, offset)),
              heap->regionBase + offset + sizeof(BlockHeader), memory_heap_cpp::PayloadOf(heap, offset));
    }
}

HeapStats Heap_Stats(MemoryHeap* heap)
{
    HeapStats stats{};
    if (heap == nullptr || heap->regionBase == nullptr)
    {
        return stats;
    }
    stats.liveBlocks = heap->liveBlocks;
    Heap_Walk(
        heap,
        [](void* context, std::uint32_t tag, void*, std::size_t size)
        {
            auto* s = static_cast<HeapStats*>(context);
            if (tag != kBlockTagFree)
            {
                return;
            }
            if (size == 0)
            {
                s->emptyFree += 1;
                return;
            }
            s->freeBlocks += 1;
            s->freeBytes += size;
            s->largestFree = size > s->largestFree ? size : s->largestFree;
        },
        &stats);
    return stats;
}

HEAP_RAW bool Heap_Validate(MemoryHeap* heap)
{
    if (heap == nullptr || heap->regionBase == nullptr)
    {
        return false;
    }
    HeapLockScope lock(&heap->lock, (heap->flags & kHeapFlagLocked) != 0);
    const char* fault = nullptr;
    std::uint32_t faultOffset = 0;
    int live = 0;
    int binned = 0;
    std::uint32_t previous = heap->firstSentinel;
    bool previousFree = false;
    for (std::uint32_t offset = memory_heap_cpp::Hdr(heap, previous)->next;;
         offset = memory_heap_cpp::Hdr(heap, offset)->next)
    {
        if (offset <= previous || offset > heap->lastSentinel || (offset & 15) != 0)
        {
            fault = "next link out of order";
            faultOffset = previous;
            break;
        }
        if (memory_heap_cpp::Hdr(heap, offset)->previous != previous)
        {
            fault = "previous link does not match";
            faultOffset = offset;
            break;
        }
        if (memory_heap_cpp::Hdr(heap, offset)->owner != heap->registrySlot)
        {
            fault = "owner is another heap";
            faultOffset = offset;
            break;
        }
        if (offset == heap->lastSentinel)
        {
            if (memory_heap_cpp::Hdr(heap, offset)->tag != kBlockTagSys)
            {
                fault = "last sentinel overwritten";
                faultOffset = offset;
            }
            break;
        }
        const std::uint32_t tag = BlockHeader_Tag(memory_heap_cpp::Hdr(heap, offset));
        if (tag == kBlockTagUsed || tag == kBlockTagHeld)
        {
            live += 1;
            previousFree = false;
        }
        else if (tag == kBlockTagFree)
        {
            if (previousFree)
            {
                fault = "two free blocks side by side";
                faultOffset = offset;
                break;
            }
            previousFree = true;
            const std::size_t payload = memory_heap_cpp::PayloadOf(heap, offset);
            if (payload > 0)
            {
                binned += 1;
                if (memory_heap_cpp::Links(heap, offset)->bin != Heap_BinIndex(payload))
                {
                    fault = "free block in the wrong bin";
                    faultOffset = offset;
                    break;
                }
            }
        }
        else
        {
            fault = "bad block tag";
            faultOffset = offset;
            break;
        }
        previous = offset;
    }
    if (fault == nullptr && live != heap->liveBlocks)
    {
        fault = "live count does not match";
    }
    int listed = 0;
    for (int b = 0; fault == nullptr && b < kHeapBinCount; ++b)
    {
        const HeapBin& bin = heap->bins[b];
        int count = 0;
        std::uint32_t residues[8] = {};
        std::uint32_t before = kNoBlock;
        for (std::uint32_t offset = bin.first; offset != kNoBlock;
             offset = memory_heap_cpp::Links(heap, offset)->nextFree)
        {
            if (offset >= heap->lastSentinel || memory_heap_cpp::Hdr(heap, offset)->tag != kBlockTagFree ||
                memory_heap_cpp::Links(heap, offset)->bin != b ||
                memory_heap_cpp::Links(heap, offset)->previousFree != before || count > binned)
            {
                fault = "bin list broken";
                faultOffset = offset;
                break;
            }
            const bool ordered =
                (heap->flags & kHeapFlagPushFront) == 0 || b == static_cast<int>(memory_heap_cpp::kLastBin);
            if (ordered && before != kNoBlock && offset < before)
            {
                fault = "bin out of address order";
                faultOffset = offset;
                break;
            }
            before = offset;
            count += 1;
            residues[memory_heap_cpp::ResidueOf(offset)] += 1;
        }
        if (fault == nullptr && (count != bin.count || bin.last != before))
        {
            fault = "bin count or tail does not match";
        }
        if (fault == nullptr && ((heap->binMask[b >> 6] >> (b & 63)) & 1) != (count > 0 ? 1u : 0u))
        {
            fault = "bin mask does not match";
        }
        if (fault == nullptr && b < kHeapResidueBins &&
            std::memcmp(residues, heap->residueCount[b], sizeof residues) != 0)
        {
            fault = "bin address counts do not match";
        }
        for (int r = 0; fault == nullptr && b < kHeapResidueBins && r < 8; ++r)
        {
            if (((heap->residueClasses[b] >> r) & 1u) != (residues[r] != 0 ? 1u : 0u))
            {
                fault = "bin address classes do not match";
            }
        }
        listed += count;
    }
    if (fault == nullptr && listed != binned)
    {
        fault = "free blocks missing from the bins";
    }
    lock.Release();
    if (fault != nullptr)
    {
        Diag_Print("Heap_Validate: %s (block at offset 0x%x)\n", fault, faultOffset);
        return false;
    }
    return true;
}

#undef HEAP_INLINE
