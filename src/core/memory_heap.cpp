#include "core/memory_heap.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/heap_poison.h"
#include "core/lock.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace
{

constexpr std::uint32_t kLastBin = kHeapBinCount - 1;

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

inline int BinOf(std::size_t size)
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
    return static_cast<int>(kLastBin);
}

MemoryHeap* g_registry[kHeapRegistryCapacity];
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
HEAP_RAW inline BlockHeader* Hdr(const MemoryHeap* heap, std::uint32_t offset)
{
    return reinterpret_cast<BlockHeader*>(heap->regionBase + offset);
}

HEAP_RAW inline FreeBlockLinks* Links(const MemoryHeap* heap, std::uint32_t offset)
{
    return reinterpret_cast<FreeBlockLinks*>(heap->regionBase + offset + sizeof(BlockHeader));
}

HEAP_RAW inline std::size_t PayloadOf(const MemoryHeap* heap, std::uint32_t offset)
{
    return Hdr(heap, offset)->next - offset - sizeof(BlockHeader);
}

inline std::uint32_t OffsetOf(const MemoryHeap* heap, const void* pointer)
{
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(pointer) - heap->regionBase);
}

HEAP_RAW void WriteHeader(MemoryHeap* heap, std::uint32_t offset, std::uint32_t tag, std::uint32_t previous,
                          std::uint32_t next)
{
    BlockHeader* h = Hdr(heap, offset);
    h->tag = tag;
    h->previous = previous;
    h->next = next;
    h->owner = heap->registrySlot;
}

HEAP_RAW void ClearLinks(MemoryHeap* heap, std::uint32_t offset)
{
    FreeBlockLinks* links = Links(heap, offset);
    links->reserved = 0;
    links->previousFree = kNoBlock;
    links->nextFree = kNoBlock;
    links->bin = -1;
}

inline void MarkBin(MemoryHeap* heap, int bin, bool filled)
{
    const std::uint64_t bit = 1ull << (bin & 63);
    if (filled)
    {
        heap->binMask[bin >> 6] |= bit;
    }
    else
    {
        heap->binMask[bin >> 6] &= ~bit;
    }
}

// First bin at or above `bin` that holds a block, or -1.
inline int NextFilledBin(const MemoryHeap* heap, int bin)
{
    for (int word = bin >> 6; word < 2; ++word)
    {
        std::uint64_t bits = heap->binMask[word];
        if (word == bin >> 6)
        {
            bits &= ~0ull << (bin & 63);
        }
        if (bits != 0)
        {
            return word * 64 + __builtin_ctzll(bits);
        }
    }
    return -1;
}

// Takes a free block out of its bin; header-only blocks are in none.
HEAP_RAW void BinRemove(MemoryHeap* heap, std::uint32_t offset)
{
    if (PayloadOf(heap, offset) == 0)
    {
        return;
    }
    FreeBlockLinks* links = Links(heap, offset);
    if (links->bin < 0)
    {
        return;
    }
    HeapBin& bin = heap->bins[links->bin];
    if (links->previousFree == kNoBlock)
    {
        bin.first = links->nextFree;
    }
    else
    {
        Links(heap, links->previousFree)->nextFree = links->nextFree;
    }
    if (links->nextFree == kNoBlock)
    {
        bin.last = links->previousFree;
    }
    else
    {
        Links(heap, links->nextFree)->previousFree = links->previousFree;
    }
    bin.count -= 1;
    if (bin.count == 0)
    {
        MarkBin(heap, links->bin, false);
    }
    links->previousFree = kNoBlock;
    links->nextFree = kNoBlock;
    links->bin = -1;
}

HEAP_RAW void LinkBetween(MemoryHeap* heap, HeapBin& bin, std::uint32_t offset, std::uint32_t before,
                          std::uint32_t after)
{
    FreeBlockLinks* links = Links(heap, offset);
    links->previousFree = before;
    links->nextFree = after;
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

// Puts a free block (links cleared) into the bin of its payload.
HEAP_RAW void BinInsert(MemoryHeap* heap, std::uint32_t offset)
{
    const std::size_t payload = PayloadOf(heap, offset);
    if (payload == 0)
    {
        return;
    }
    const int index = BinOf(payload);
    HeapBin& bin = heap->bins[index];
    Links(heap, offset)->bin = index;
    bin.count += 1;
    MarkBin(heap, index, true);
    if (bin.first == kNoBlock)
    {
        LinkBetween(heap, bin, offset, kNoBlock, kNoBlock);
        return;
    }
    if ((heap->flags & kHeapFlagPushFront) != 0 && index != static_cast<int>(kLastBin))
    {
        LinkBetween(heap, bin, offset, kNoBlock, bin.first);
        return;
    }
    // Address order; walk from the end of the bin that is nearer by address.
    if (offset < bin.first)
    {
        LinkBetween(heap, bin, offset, kNoBlock, bin.first);
        return;
    }
    if (offset > bin.last)
    {
        LinkBetween(heap, bin, offset, bin.last, kNoBlock);
        return;
    }
    if (offset - bin.first < bin.last - offset)
    {
        std::uint32_t cursor = bin.first;
        while (cursor != kNoBlock && cursor < offset)
        {
            cursor = Links(heap, cursor)->nextFree;
        }
        LinkBetween(heap, bin, offset, Links(heap, cursor)->previousFree, cursor);
    }
    else
    {
        std::uint32_t cursor = bin.last;
        while (cursor != kNoBlock && cursor > offset)
        {
            cursor = Links(heap, cursor)->previousFree;
        }
        LinkBetween(heap, bin, offset, cursor, Links(heap, cursor)->nextFree);
    }
}

// Makes [offset, next header) a free block and bins it.
HEAP_RAW void AddFreeBlock(MemoryHeap* heap, std::uint32_t offset, std::uint32_t previous, std::uint32_t next)
{
    WriteHeader(heap, offset, kBlockTagFree, previous, next);
    Hdr(heap, next)->previous = offset;
    if (next - offset > sizeof(BlockHeader))
    {
        ClearLinks(heap, offset);
        BinInsert(heap, offset);
    }
}

// Lays out the span [low, high) around a used block at `used` with `size` payload bytes: a free block
// in front when the used block does not start the span, a free block behind when 16 bytes or more are
// left. `before` is the header that precedes the span.
HEAP_RAW void PlaceUsedBlock(MemoryHeap* heap, std::uint32_t low, std::uint32_t before, std::uint32_t used,
                             std::size_t size, std::uint32_t high)
{
    std::uint32_t usedPrevious = before;
    if (used != low)
    {
        WriteHeader(heap, low, kBlockTagFree, before, used);
        if (used - low > sizeof(BlockHeader))
        {
            ClearLinks(heap, low);
            BinInsert(heap, low);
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

class HeapLock
{
public:
    HeapLock(MemoryHeap* heap, std::uint32_t flags)
        : word_((flags & heap->flags & kHeapFlagLocked) != 0 ? &heap->lock : nullptr)
    {
        if (word_ != nullptr && !SpinLock_TryAcquire(word_))
        {
            SpinLock_Acquire(word_);
        }
    }
    ~HeapLock() { Release(); }
    // Unlocks early, before reporting: the diagnostic sink may allocate.
    void Release()
    {
        if (word_ != nullptr)
        {
            SpinLock_ReleaseStore(word_);
            word_ = nullptr;
        }
    }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

private:
    SpinLock* word_;
};

constexpr bool IsPowerOfTwo(std::size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

std::size_t RequestSize(std::size_t size)
{
    const std::size_t rounded = (size + 15) & ~static_cast<std::size_t>(15);
    return rounded == 0 ? 16 : rounded;
}

std::size_t Alignment(std::uint32_t flags)
{
    const std::size_t alignment = flags & 0xFFFFu;
    return alignment < 16 ? 16 : alignment;
}

// Carves a used block of `size` payload bytes at `start` out of the free block at `offset`.
HEAP_RAW void* Carve(MemoryHeap* heap, std::uint32_t offset, std::uint8_t* start, std::size_t size,
                     std::size_t requested)
{
    BinRemove(heap, offset);
    const std::uint32_t used = OffsetOf(heap, start) - sizeof(BlockHeader);
    PlaceUsedBlock(heap, offset, Hdr(heap, offset)->previous, used, size, Hdr(heap, offset)->next);
    heap->liveBlocks += 1;
    HEAP_UNPOISON(start, requested);
    return start;
}

HEAP_RAW bool LiveBlock(const MemoryHeap* heap, const void* payload)
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    if (heap == nullptr || heap->regionBase == nullptr || (reinterpret_cast<std::uintptr_t>(bytes) & 15) != 0 ||
        bytes < heap->regionBase + kHeapFirstBlockOffset + sizeof(BlockHeader) ||
        bytes >= heap->regionBase + heap->regionSize - sizeof(BlockHeader))
    {
        return false;
    }
    const BlockHeader* header = reinterpret_cast<const BlockHeader*>(bytes - sizeof(BlockHeader));
    return header->tag == kBlockTagUsed && header->owner == heap->registrySlot;
}

HEAP_RAW void FreeLocked(MemoryHeap* heap, BlockHeader* header, void* payload)
{
    const std::uint32_t offset = OffsetOf(heap, header);
    HEAP_POISON(payload, PayloadOf(heap, offset));
    heap->liveBlocks -= 1;
    header->tag = kBlockTagFree;
    std::uint32_t merged = offset;
    const std::uint32_t previous = header->previous;
    if (Hdr(heap, previous)->tag == kBlockTagFree)
    {
        BinRemove(heap, previous);
        Hdr(heap, previous)->next = header->next;
        Hdr(heap, header->next)->previous = previous;
        header->tag = kBlockTagVoid;
        merged = previous;
    }
    const std::uint32_t next = Hdr(heap, merged)->next;
    if (Hdr(heap, next)->tag == kBlockTagFree)
    {
        BinRemove(heap, next);
        const std::uint32_t after = Hdr(heap, next)->next;
        Hdr(heap, merged)->next = after;
        Hdr(heap, after)->previous = merged;
        Hdr(heap, next)->tag = kBlockTagVoid;
    }
    if (PayloadOf(heap, merged) > 0)
    {
        ClearLinks(heap, merged);
        BinInsert(heap, merged);
    }
}

} // namespace

int Heap_BinIndex(std::size_t size)
{
    return BinOf(size);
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
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
    {
        return E_FAIL;
    }
    std::uint32_t slot = kNoBlock;
    {
        SpinLockGuard guard(&g_registryLock);
        for (std::uint32_t i = 0; i < kHeapRegistryCapacity; ++i)
        {
            if (g_registry[i] == nullptr)
            {
                __atomic_store_n(&g_registry[i], heap, __ATOMIC_RELEASE);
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
        SpinLockGuard guard(&g_registryLock);
        const auto begin = reinterpret_cast<std::uintptr_t>(region);
        bool known = false;
        for (int i = 0; i < g_pastRegionCount; ++i)
        {
            known = known || (g_pastRegions[i].begin == begin && g_pastRegions[i].end == begin + size);
        }
        if (!known && g_pastRegionCount < kPastRegionCapacity)
        {
            g_pastRegions[g_pastRegionCount++] = {begin, begin + size};
        }
    }
    heap->regionBase = static_cast<std::uint8_t*>(region);
    heap->regionSize = size;
    heap->liveBlocks = 0;
    heap->firstSentinel = 0;
    heap->lastSentinel = static_cast<std::uint32_t>(size - sizeof(BlockHeader));
    HEAP_POISON(region, size);
    WriteHeader(heap, heap->firstSentinel, kBlockTagSys, kNoBlock, kHeapFirstBlockOffset);
    WriteHeader(heap, heap->lastSentinel, kBlockTagSys, kHeapFirstBlockOffset, kNoBlock);
    AddFreeBlock(heap, kHeapFirstBlockOffset, heap->firstSentinel, heap->lastSentinel);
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
    HEAP_UNPOISON(heap->regionBase, heap->regionSize);
    munmap(heap->regionBase, heap->regionSize);
    {
        SpinLockGuard guard(&g_registryLock);
        if (heap->registrySlot < kHeapRegistryCapacity && g_registry[heap->registrySlot] == heap)
        {
            __atomic_store_n(&g_registry[heap->registrySlot], nullptr, __ATOMIC_RELEASE);
        }
    }
    heap->regionBase = nullptr;
    heap->regionSize = 0;
    heap->registrySlot = kNoBlock;
    heap->liveBlocks = 0;
}

HEAP_RAW void* Heap_Alloc(MemoryHeap* heap, std::size_t size, std::uint32_t flags)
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
    const bool high = (flags & 0x80000000u) != 0;
    const std::uintptr_t mask = alignment - 1;
    HeapLock lock(heap, flags);
    for (int b = NextFilledBin(heap, BinOf(c)); b >= 0;
         b = b < static_cast<int>(kLastBin) ? NextFilledBin(heap, b + 1) : -1)
    {
        const HeapBin& bin = heap->bins[b];
        for (std::uint32_t offset = high ? bin.last : bin.first; offset != kNoBlock;
             offset = high ? Links(heap, offset)->previousFree : Links(heap, offset)->nextFree)
        {
            const auto header = reinterpret_cast<std::uintptr_t>(heap->regionBase + offset);
            const auto next = reinterpret_cast<std::uintptr_t>(heap->regionBase + Hdr(heap, offset)->next);
            const std::uintptr_t lowest = header + sizeof(BlockHeader);
            if (next - lowest < c)
            {
                continue;
            }
            std::uintptr_t start;
            if (high)
            {
                start = (next - c) & ~mask;
                if (start < lowest)
                {
                    continue;
                }
            }
            else
            {
                start = (lowest + mask) & ~mask;
                if (start > next || next - start < c)
                {
                    continue;
                }
            }
            return Carve(heap, offset, reinterpret_cast<std::uint8_t*>(start), c, size);
        }
    }
    return nullptr;
}

HEAP_RAW void Heap_Free(BlockHeader* header, MemoryHeap* heap)
{
    if (header == nullptr || heap == nullptr)
    {
        return;
    }
    void* payload = reinterpret_cast<std::uint8_t*>(header) + sizeof(BlockHeader);
    // Reported after the lock is dropped: the diagnostic sink may allocate.
    bool live = true;
    {
        HeapLock lock(heap, kHeapFlagLocked);
        live = LiveBlock(heap, payload);
        if (live)
        {
            FreeLocked(heap, header, payload);
        }
    }
    if (!live)
    {
        Diag_Print("Heap_Free: %p is not a live block of this heap (freed twice?)\n", payload);
    }
}

HEAP_RAW void* Heap_Shrink(MemoryHeap* heap, void* payload, std::size_t newSize)
{
    if (heap == nullptr || payload == nullptr)
    {
        return payload;
    }
    HeapLock lock(heap, kHeapFlagLocked);
    if (!LiveBlock(heap, payload))
    {
        lock.Release();
        Diag_Print("Heap_Shrink: %p is not a live block of this heap\n", payload);
        return payload;
    }
    const std::uint32_t offset = OffsetOf(heap, payload) - sizeof(BlockHeader);
    const std::size_t size = PayloadOf(heap, offset);
    const std::size_t keep = RequestSize(newSize);
    if (keep > size || size - keep < sizeof(BlockHeader))
    {
        return payload;
    }
    const std::uint32_t tail = offset + static_cast<std::uint32_t>(sizeof(BlockHeader) + keep);
    HEAP_POISON(static_cast<std::uint8_t*>(payload) + keep, size - keep);
    std::uint32_t next = Hdr(heap, offset)->next;
    if (Hdr(heap, next)->tag == kBlockTagFree)
    {
        BinRemove(heap, next);
        Hdr(heap, next)->tag = kBlockTagVoid;
        next = Hdr(heap, next)->next;
    }
    Hdr(heap, offset)->next = tail;
    AddFreeBlock(heap, tail, offset, next);
    return payload;
}

HEAP_RAW void* Heap_Relocate(MemoryHeap* heap, void* payload, std::uint32_t flags)
{
    if (heap == nullptr || payload == nullptr)
    {
        return payload;
    }
    const std::size_t alignment = Alignment(flags);
    if (!IsPowerOfTwo(alignment))
    {
        return payload;
    }
    const std::uintptr_t mask = alignment - 1;
    HeapLock lock(heap, flags);
    if (!LiveBlock(heap, payload))
    {
        lock.Release();
        Diag_Print("Heap_Relocate: %p is not a live block of this heap\n", payload);
        return payload;
    }
    const std::uint32_t offset = OffsetOf(heap, payload) - sizeof(BlockHeader);
    const std::size_t size = PayloadOf(heap, offset);
    const std::uint32_t previous = Hdr(heap, offset)->previous;
    const std::uint32_t next = Hdr(heap, offset)->next;
    const bool previousFree = Hdr(heap, previous)->tag == kBlockTagFree;
    const bool nextFree = Hdr(heap, next)->tag == kBlockTagFree;
    // The span the block and its free neighbours cover; the block is carved again inside it.
    const std::uint32_t low = previousFree ? previous : offset;
    const std::uint32_t high = nextFree ? Hdr(heap, next)->next : next;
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
    const std::uint32_t before = Hdr(heap, low)->previous;
    if (previousFree)
    {
        BinRemove(heap, previous);
    }
    if (nextFree)
    {
        BinRemove(heap, next);
    }
    auto* destination = reinterpret_cast<std::uint8_t*>(target);
    HEAP_UNPOISON(payload, size);
    HEAP_UNPOISON(destination, size);
    std::memmove(destination, payload, size);

    PlaceUsedBlock(heap, low, before, OffsetOf(heap, destination) - sizeof(BlockHeader), size, high);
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
    for (MemoryHeap*& entry : g_registry)
    {
        MemoryHeap* heap = __atomic_load_n(&entry, __ATOMIC_ACQUIRE);
        if (heap != nullptr && Heap_Contains(heap, payload))
        {
            return LiveBlock(heap, payload) ? heap : nullptr;
        }
    }
    return nullptr;
}

bool Heap_WasRegion(const void* pointer)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    SpinLockGuard guard(&g_registryLock);
    for (int i = 0; i < g_pastRegionCount; ++i)
    {
        if (address >= g_pastRegions[i].begin && address < g_pastRegions[i].end)
        {
            return true;
        }
    }
    return false;
}

MemoryHeap* Heap_FromSlot(std::uint32_t slot)
{
    return slot < kHeapRegistryCapacity ? __atomic_load_n(&g_registry[slot], __ATOMIC_ACQUIRE) : nullptr;
}

bool Heap_Contains(const MemoryHeap* heap, const void* pointer)
{
    const auto* bytes = static_cast<const std::uint8_t*>(pointer);
    return heap != nullptr && heap->regionBase != nullptr &&
           static_cast<std::size_t>(bytes - heap->regionBase) < heap->regionSize;
}

HEAP_RAW std::size_t Heap_BlockSize(const MemoryHeap* heap, const void* payload)
{
    if (!LiveBlock(heap, payload))
    {
        return 0;
    }
    return PayloadOf(heap, OffsetOf(heap, payload) - sizeof(BlockHeader));
}

HEAP_RAW void Heap_Walk(MemoryHeap* heap,
                        void (*visit)(void* context, std::uint32_t tag, void* payload, std::size_t size), void* context)
{
    if (heap == nullptr || heap->regionBase == nullptr)
    {
        return;
    }
    HeapLock lock(heap, kHeapFlagLocked);
    for (std::uint32_t offset = Hdr(heap, heap->firstSentinel)->next; offset != heap->lastSentinel;
         offset = Hdr(heap, offset)->next)
    {
        visit(context, Hdr(heap, offset)->tag, heap->regionBase + offset + sizeof(BlockHeader),
              PayloadOf(heap, offset));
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
    HeapLock lock(heap, kHeapFlagLocked);
    const char* fault = nullptr;
    std::uint32_t faultOffset = 0;
    int live = 0;
    int binned = 0;
    std::uint32_t previous = heap->firstSentinel;
    bool previousFree = false;
    for (std::uint32_t offset = Hdr(heap, previous)->next;; offset = Hdr(heap, offset)->next)
    {
        if (offset <= previous || offset > heap->lastSentinel || (offset & 15) != 0)
        {
            fault = "next link out of order";
            faultOffset = previous;
            break;
        }
        if (Hdr(heap, offset)->previous != previous)
        {
            fault = "previous link does not match";
            faultOffset = offset;
            break;
        }
        if (Hdr(heap, offset)->owner != heap->registrySlot)
        {
            fault = "owner is another heap";
            faultOffset = offset;
            break;
        }
        if (offset == heap->lastSentinel)
        {
            if (Hdr(heap, offset)->tag != kBlockTagSys)
            {
                fault = "last sentinel overwritten";
                faultOffset = offset;
            }
            break;
        }
        const std::uint32_t tag = Hdr(heap, offset)->tag;
        if (tag == kBlockTagUsed)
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
            const std::size_t payload = PayloadOf(heap, offset);
            if (payload > 0)
            {
                binned += 1;
                if (Links(heap, offset)->bin != Heap_BinIndex(payload))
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
        std::uint32_t before = kNoBlock;
        for (std::uint32_t offset = bin.first; offset != kNoBlock; offset = Links(heap, offset)->nextFree)
        {
            if (offset >= heap->lastSentinel || Hdr(heap, offset)->tag != kBlockTagFree ||
                Links(heap, offset)->bin != b || Links(heap, offset)->previousFree != before || count > binned)
            {
                fault = "bin list broken";
                faultOffset = offset;
                break;
            }
            const bool ordered = (heap->flags & kHeapFlagPushFront) == 0 || b == static_cast<int>(kLastBin);
            if (ordered && before != kNoBlock && offset < before)
            {
                fault = "bin out of address order";
                faultOffset = offset;
                break;
            }
            before = offset;
            count += 1;
        }
        if (fault == nullptr && (count != bin.count || bin.last != before))
        {
            fault = "bin count or tail does not match";
        }
        if (fault == nullptr && ((heap->binMask[b >> 6] >> (b & 63)) & 1) != (count > 0 ? 1u : 0u))
        {
            fault = "bin mask does not match";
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
