// The heap's request paths against a plain model of the allocator: first fit from the request's bin,
// the bins as ordinary lists, every neighbour merged on free. The heap takes short cuts (a direct path
// for small low requests, remainders that keep their list place, branch-free unlinking); the model
// takes none, so any short cut that picks another block or orders a bin differently shows up here.
#include "core/heap.h"
#include "core/memory_heap.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <list>
#include <map>
#include <vector>

namespace
{

class HeapModel
{
public:
    HeapModel(std::uint32_t regionSize, bool pushFront) : pushFront_(pushFront), bins_(kHeapBinCount)
    {
        last_ = regionSize - 16;
        blocks_[0] = {0, Kind::Sentinel};
        blocks_[last_] = {0, Kind::Sentinel};
        blocks_[kHeapFirstBlockOffset] = {last_ - kHeapFirstBlockOffset - 16, Kind::Free};
        Insert(kHeapFirstBlockOffset);
    }

    // Header offset of the new block, or -1.
    std::int64_t Alloc(std::size_t size, std::uint32_t flags)
    {
        const std::uint32_t alignment = (flags & 0xFFFF) < 16 ? 16 : (flags & 0xFFFF);
        const std::uint32_t c = size == 0 ? 16 : static_cast<std::uint32_t>((size + 15) & ~std::size_t{15});
        const bool high = (flags & kAllocHigh) != 0;
        for (int b = Heap_BinIndex(c); b < kHeapBinCount; ++b)
        {
            const std::vector<std::uint32_t> order =
                high ? std::vector<std::uint32_t>(bins_[b].rbegin(), bins_[b].rend())
                     : std::vector<std::uint32_t>(bins_[b].begin(), bins_[b].end());
            for (std::uint32_t offset : order)
            {
                const std::uint32_t lowest = offset + 16;
                const std::uint32_t next = lowest + blocks_[offset].size;
                std::uint32_t start = 0;
                if (high)
                {
                    if (next - lowest < c)
                    {
                        continue;
                    }
                    start = (next - c) & ~(alignment - 1);
                    if (start < lowest)
                    {
                        continue;
                    }
                }
                else
                {
                    start = (lowest + alignment - 1) & ~(alignment - 1);
                    if (start > next || next - start < c)
                    {
                        continue;
                    }
                }
                Take(offset, start - 16, c, next);
                return start - 16;
            }
        }
        return -1;
    }

    void Free(std::uint32_t offset)
    {
        auto it = blocks_.find(offset);
        it->second.kind = Kind::Free;
        auto before = std::prev(it);
        if (before->second.kind == Kind::Free)
        {
            Remove(before->first);
            before->second.size += 16 + it->second.size;
            blocks_.erase(it);
            it = before;
        }
        auto after = std::next(it);
        if (after->second.kind == Kind::Free)
        {
            Remove(after->first);
            it->second.size += 16 + after->second.size;
            blocks_.erase(after);
        }
        Insert(it->first);
    }

    // Address-ordered blocks between the sentinels: {header offset, payload size, used}.
    struct Entry
    {
        std::uint32_t offset;
        std::uint32_t size;
        bool used;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> Blocks() const
    {
        std::vector<Entry> out;
        for (const auto& [offset, block] : blocks_)
        {
            if (block.kind != Kind::Sentinel)
            {
                out.push_back({offset, block.size, block.kind == Kind::Used});
            }
        }
        return out;
    }
    bool BinIs(int b, const std::uint32_t* offsets, int count) const
    {
        return count == static_cast<int>(bins_[b].size()) && std::equal(bins_[b].begin(), bins_[b].end(), offsets);
    }

private:
    enum class Kind
    {
        Free,
        Used,
        Sentinel,
    };
    struct Block
    {
        std::uint32_t size;
        Kind kind;
    };

    // Takes the binned free block at `offset` for a used block at `used` of `c` bytes; the pieces left
    // in front and behind stay free and are binned again, front first.
    void Take(std::uint32_t offset, std::uint32_t used, std::uint32_t c, std::uint32_t next)
    {
        Remove(offset);
        if (used != offset)
        {
            blocks_[offset].size = used - offset - 16;
            Insert(offset);
        }
        const std::uint32_t end = used + 16 + c;
        blocks_[used] = {next - used - 16, Kind::Used};
        if (next - end >= 16)
        {
            blocks_[used].size = c;
            blocks_[end] = {next - end - 16, Kind::Free};
            Insert(end);
        }
    }

    void Insert(std::uint32_t offset)
    {
        const std::uint32_t size = blocks_[offset].size;
        if (size == 0)
        {
            return; // header-only blocks stay out of the bins
        }
        const int b = Heap_BinIndex(size);
        std::list<std::uint32_t>& bin = bins_[b];
        if (pushFront_ && b != kHeapBinCount - 1)
        {
            bin.push_front(offset);
            return;
        }
        auto at = bin.begin();
        while (at != bin.end() && *at < offset)
        {
            ++at;
        }
        bin.insert(at, offset);
    }

    void Remove(std::uint32_t offset)
    {
        if (blocks_[offset].size != 0)
        {
            bins_[Heap_BinIndex(blocks_[offset].size)].remove(offset);
        }
    }

    bool pushFront_;
    std::uint32_t last_ = 0;
    std::map<std::uint32_t, Block> blocks_;
    std::vector<std::list<std::uint32_t>> bins_;
};

std::vector<HeapModel::Entry> Walk(MemoryHeap* heap)
{
    struct Context
    {
        MemoryHeap* heap;
        std::vector<HeapModel::Entry> blocks;
    } context{heap, {}};
    Heap_Walk(
        heap,
        [](void* raw, std::uint32_t tag, void* payload, std::size_t size)
        {
            auto* c = static_cast<Context*>(raw);
            const auto offset =
                static_cast<std::uint32_t>(static_cast<std::uint8_t*>(payload) - c->heap->regionBase - 16);
            c->blocks.push_back({offset, static_cast<std::uint32_t>(size), tag == kBlockTagUsed});
        },
        &context);
    return context.blocks;
}

// A heap of its own and the model, driven together; Matches compares every block and every bin.
class Twin
{
public:
    Twin(std::uint32_t regionSize, std::uint32_t heapFlags)
        : heap_(MemoryHeap_New()), model_(regionSize, (heapFlags & kHeapFlagPushFront) != 0), bin_(4096)
    {
        created_ = heap_ != nullptr && MemoryHeap_Create(heap_, regionSize, heapFlags) == S_OK;
    }
    ~Twin()
    {
        MemoryHeap_Destroy(heap_);
        MemoryHeap_Delete(heap_);
    }
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;

    bool created() const { return created_; }
    MemoryHeap* heap() const { return heap_; }

    // The heap's block (null when it has none), after checking the model chose the same one.
    std::uint8_t* Alloc(std::size_t size, std::uint32_t flags)
    {
        const std::int64_t expected = model_.Alloc(size, flags);
        auto* p = static_cast<std::uint8_t*>(Heap_Alloc(heap_, size, flags));
        EXPECT_EQ(p == nullptr ? -1 : p - heap_->regionBase - 16, expected) << "size " << size << " flags " << flags;
        return p;
    }
    void Free(std::uint8_t* p)
    {
        model_.Free(Offset(p));
        Heap_Free(BlockHeader_Of(p), heap_);
    }
    std::uint32_t Offset(const std::uint8_t* p) const { return static_cast<std::uint32_t>(p - heap_->regionBase - 16); }
    std::vector<std::uint32_t> HeapBin(int b)
    {
        const int count = Heap_BinBlocks(heap_, b, bin_.data(), static_cast<int>(bin_.size()));
        return {bin_.begin(), bin_.begin() + (count < 0 ? 0 : count)};
    }
    ::testing::AssertionResult Matches()
    {
        if (Walk(heap_) != model_.Blocks())
        {
            return ::testing::AssertionFailure() << "blocks differ";
        }
        for (int b = 0; b < kHeapBinCount; ++b)
        {
            const int count = Heap_BinBlocks(heap_, b, bin_.data(), static_cast<int>(bin_.size()));
            if (!model_.BinIs(b, bin_.data(), count))
            {
                return ::testing::AssertionFailure() << "bin " << b << " differs";
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    MemoryHeap* heap_;
    HeapModel model_;
    std::vector<std::uint32_t> bin_;
    bool created_ = false;
};

struct TrafficCase
{
    const char* name;
    std::uint32_t heapFlags;
    std::uint32_t minSize; // requests of minSize .. maxSize bytes, or of 0 .. smallMax bytes in
    std::uint32_t maxSize; // `smallShare` cases out of 8
    std::uint32_t smallMax;
    std::uint32_t smallShare;
    bool mixedPlacement;              // aligned and high requests besides the plain ones
    bool lifoFrees;                   // free the newest block, else a random one
    std::uint32_t alignmentSteps = 4; // mixed placement: alignments 16 << (0 .. alignmentSteps - 1)
};

class HeapAgainstModel : public ::testing::TestWithParam<TrafficCase>
{
};

TEST_P(HeapAgainstModel, SameBlocksSameBinsAfterEveryRequest)
{
    const TrafficCase& t = GetParam();
    Twin twin(256 * 1024, t.heapFlags);
    ASSERT_TRUE(twin.created());
    std::uint32_t x = 20240601u;
    auto next = [&x]
    {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    std::vector<std::uint8_t*> live;
    for (int step = 0; step < 2000; ++step)
    {
        if (live.empty() || next() % 5 < 3)
        {
            std::size_t size = next() % 8 < t.smallShare ? next() % (t.smallMax + 1)
                                                         : t.minSize + next() % (t.maxSize - t.minSize + 1);
            if (next() % 16 == 0)
            {
                size = 2000 + next() % 30000; // now and then a large one
            }
            std::uint32_t flags = kAllocLock;
            if (t.mixedPlacement)
            {
                flags |= (16u << (next() % t.alignmentSteps)) | ((next() % 3 == 0) ? kAllocHigh : 0u);
            }
            else
            {
                flags |= next() % 17; // alignments 0 .. 16 all count as 16
            }
            if (std::uint8_t* p = twin.Alloc(size, flags))
            {
                live.push_back(p);
            }
        }
        else
        {
            const std::size_t index = t.lifoFrees ? live.size() - 1 : next() % live.size();
            twin.Free(live[index]);
            live[index] = live.back();
            live.pop_back();
        }
        ASSERT_TRUE(twin.Matches()) << "step " << step;
        ASSERT_TRUE(Heap_Validate(twin.heap())) << "step " << step;
        ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
    }
    EXPECT_TRUE(Heap_Validate(twin.heap()));
    for (std::uint8_t* p : live)
    {
        twin.Free(p);
    }
    EXPECT_TRUE(twin.Matches());
    EXPECT_EQ(Walk(twin.heap()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, HeapAgainstModel,
    ::testing::Values(
        TrafficCase{"FrontPushingSmall", kHeapFlagLocked | kHeapFlagPushFront, 0, 300, 0, 0, false, false},
        TrafficCase{"AddressOrderedSmall", kHeapFlagLocked, 0, 300, 0, 0, false, false},
        TrafficCase{"FrontPushingMixed", kHeapFlagLocked | kHeapFlagPushFront, 0, 1500, 0, 0, true, false},
        // Aligned requests among the one-size bins, whose blocks the search skips by address class.
        TrafficCase{"FrontPushingSmallAligned", kHeapFlagLocked | kHeapFlagPushFront, 0, 200, 0, 0, true, false},
        TrafficCase{"AddressOrderedSmallAligned", kHeapFlagLocked, 0, 200, 0, 0, true, false},
        // The same with alignments up to 512 (above 128 every block of a one-size bin counts as a
        // candidate) and with the newest block freed first, so the same few bins fill and empty.
        TrafficCase{"FrontPushingSmallWideAligned", kHeapFlagLocked | kHeapFlagPushFront, 0, 200, 0, 0, true, false, 6},
        TrafficCase{"AddressOrderedSmallAlignedStack", kHeapFlagLocked, 0, 300, 0, 0, true, true},
        TrafficCase{"AddressOrderedMixed", kHeapFlagLocked, 0, 1500, 0, 0, true, false},
        // Many free blocks share the wide bins above 1024 bytes, and small requests carve them from either end.
        TrafficCase{"FrontPushingTiers", kHeapFlagLocked | kHeapFlagPushFront, 1100, 1300, 32, 3, true, false},
        TrafficCase{"AddressOrderedTiers", kHeapFlagLocked, 1100, 1300, 32, 3, true, false},
        TrafficCase{"FrontPushingStack", kHeapFlagLocked | kHeapFlagPushFront, 0, 1024, 0, 0, false, true}),
    [](const ::testing::TestParamInfo<TrafficCase>& info) { return std::string(info.param.name); });

// Three free blocks of 1140 bytes share bin 65 (1088 < payload <= 1152), freed A, B, C: a front-pushing
// bin lists them C, B, A. A carve that leaves the rest in the same bin takes the block out and inserts
// the rest again, so the rest moves to the front, unless the block was first already.
TEST(HeapListPlace, RemaindersInTheirOwnBinGoWhereAFreshInsertPutsThem)
{
    struct Case
    {
        const char* name;
        std::uint32_t heapFlags;
        std::size_t size;
        std::uint32_t flags;
        int taken;                 // 0 = A, 1 = B, 2 = C
        std::vector<int> expected; // bin 65 afterwards; 3 = the rest of the taken block
    };
    const Case cases[] = {
        // High placement walks from the last block: A, the oldest, keeps its header and moves first.
        {"high, front pushing", kHeapFlagLocked | kHeapFlagPushFront, 16, 16 | kAllocLock | kAllocHigh, 0, {0, 2, 1}},
        // Low placement takes C, the first, and the rest starts 32 bytes higher at the front.
        {"low, front pushing", kHeapFlagLocked | kHeapFlagPushFront, 16, 16 | kAllocLock, 2, {3, 1, 0}},
        // Address order: the rest stays where its block was.
        {"high, address order", kHeapFlagLocked, 16, 16 | kAllocLock | kAllocHigh, 2, {0, 1, 2}},
        {"low, address order", kHeapFlagLocked, 16, 16 | kAllocLock, 0, {3, 1, 2}},
        // Aligned low placement leaves a front piece with the old header and a tail behind the block.
        {"aligned low, front pushing", kHeapFlagLocked | kHeapFlagPushFront, 16, 256 | kAllocLock, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Twin twin(64 * 1024, c.heapFlags);
        ASSERT_TRUE(twin.created());
        std::uint8_t* block[3];
        for (std::uint8_t*& b : block)
        {
            b = twin.Alloc(1140, 16 | kAllocLock);
            ASSERT_NE(twin.Alloc(16, 16 | kAllocLock), nullptr); // a fence
        }
        ASSERT_EQ(Heap_BinIndex(1140), 65);
        for (std::uint8_t* b : block)
        {
            twin.Free(b);
        }
        std::uint8_t* p = twin.Alloc(c.size, c.flags);
        ASSERT_NE(p, nullptr);
        const std::uint32_t header = twin.Offset(block[c.taken]);
        EXPECT_GE(twin.Offset(p), header);
        EXPECT_LT(twin.Offset(p), header + 1140);
        if (!c.expected.empty())
        {
            std::vector<std::uint32_t> expected;
            for (int i : c.expected)
            {
                expected.push_back(i == 3 ? twin.Offset(p) + 16 + 16 : twin.Offset(block[i]));
            }
            EXPECT_EQ(twin.HeapBin(65), expected);
        }
        EXPECT_TRUE(twin.Matches());
    }
}

TEST(HeapBinBlocks, RefusesBadBinsAndCountsPastTheCapacity)
{
    MemoryHeap* heap = MemoryHeap_New();
    ASSERT_EQ(MemoryHeap_Create(heap, 64 * 1024, kHeapFlagLocked | kHeapFlagPushFront), S_OK);
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
    {
        blocks.push_back(Heap_Alloc(heap, 64, 16 | kAllocLock));
    }
    Heap_Free(BlockHeader_Of(blocks[0]), heap);
    Heap_Free(BlockHeader_Of(blocks[2]), heap);
    Heap_Free(BlockHeader_Of(blocks[4]), heap);
    std::uint32_t one = 0;
    EXPECT_EQ(Heap_BinBlocks(heap, Heap_BinIndex(64), &one, 1), 3);
    EXPECT_EQ(one, static_cast<std::uint32_t>(static_cast<std::uint8_t*>(blocks[4]) - heap->regionBase - 16));
    EXPECT_EQ(Heap_BinBlocks(heap, -1, &one, 1), -1);
    EXPECT_EQ(Heap_BinBlocks(heap, kHeapBinCount, &one, 1), -1);
    EXPECT_EQ(Heap_BinBlocks(nullptr, 0, &one, 1), -1);
    MemoryHeap_Destroy(heap);
    MemoryHeap_Delete(heap);
}

} // namespace
