#include "core/heap.h"
#include "core/heap_poison.h"
#include "core/memory_heap.h"
#include "runtime_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace memory_heap_test_cpp
{

struct Block
{
    std::uint32_t tag;
    std::uint8_t* payload;
    std::size_t size;
};

std::vector<Block> Walk(MemoryHeap* heap)
{
    std::vector<Block> blocks;
    Heap_Walk(
        heap,
        [](void* context, std::uint32_t tag, void* payload, std::size_t size) {
            static_cast<std::vector<Block>*>(context)->push_back({tag, static_cast<std::uint8_t*>(payload), size});
        },
        &blocks);
    return blocks;
}

// A small heap of its own per test, with the flags under test.
class SmallHeap : public ::testing::Test
{
protected:
    void Make(std::size_t size, std::uint32_t flags)
    {
        heap_ = MemoryHeap_New();
        ASSERT_NE(heap_, nullptr);
        ASSERT_EQ(MemoryHeap_Create(heap_, size, flags), S_OK);
    }
    void SetUp() override { Make(64 * 1024, kHeapFlagLocked); }
    void TearDown() override
    {
        EXPECT_TRUE(Heap_Validate(heap_));
        MemoryHeap_Destroy(heap_);
        MemoryHeap_Delete(heap_);
    }
    void* Alloc(std::size_t size, std::uint32_t flags = 16 | kAllocLock) { return Heap_Alloc(heap_, size, flags); }
    void Free(void* payload) { Heap_Free(BlockHeader_Of(payload), heap_); }

    MemoryHeap* heap_ = nullptr;
};

TEST(HeapBins, SizesMapToTheirBins)
{
    struct Case
    {
        std::size_t size;
        int bin;
    };
    const Case cases[] = {
        {16, 0},      {32, 1},      {1024, 63},    {1040, 64},    {1088, 64},     {1104, 65},
        {3072, 95},   {3088, 96},   {3328, 96},    {3344, 97},    {7168, 111},    {7184, 112},
        {15360, 119}, {15376, 120}, {31744, 123},  {31760, 124},  {48128, 124},   {48144, 125},
        {64512, 125}, {64528, 126}, {130048, 126}, {130064, 127}, {1 << 24, 127},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Heap_BinIndex(c.size), c.bin) << "size " << c.size;
    }
}

TEST_F(SmallHeap, FreshRegionHasOneFreeBlockAfter128Bytes)
{
    const std::vector<Block> blocks = Walk(heap_);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].tag, kBlockTagFree);
    EXPECT_EQ(blocks[0].payload, heap_->regionBase + kHeapFirstBlockOffset + sizeof(BlockHeader));
    EXPECT_EQ(blocks[0].size, heap_->regionSize - kHeapFirstBlockOffset - 2 * sizeof(BlockHeader));
}

TEST_F(SmallHeap, RequestsRoundToSixteenAndZeroGivesSixteen)
{
    struct Case
    {
        std::size_t request;
        std::size_t block;
    };
    for (const Case& c : {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{1000, 1008}})
    {
        void* p = Alloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Heap_BlockSize(heap_, p), c.block) << "request " << c.request;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        Free(p);
    }
    EXPECT_EQ(heap_->liveBlocks, 0);
    EXPECT_EQ(Walk(heap_).size(), 1u);
}

TEST_F(SmallHeap, FreeingNeighboursThenTheMiddleLeavesOneBlock)
{
    void* a = Alloc(64);
    void* b = Alloc(96);
    void* c = Alloc(128);
    void* d = Alloc(32); // keeps c away from the free tail
    Free(a);
    Free(c);
    ASSERT_EQ(Walk(heap_).size(), 5u);
    Free(b);
    const std::vector<Block> blocks = Walk(heap_);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].tag, kBlockTagFree);
    EXPECT_EQ(blocks[0].payload, a);
    EXPECT_EQ(blocks[0].size, 64u + 96u + 128u + 2 * sizeof(BlockHeader));
    EXPECT_EQ(blocks[1].payload, d);
    Free(d);
}

TEST_F(SmallHeap, AlignedLowPlacementLeavesAFreeBlockInFront)
{
    // The first free payload starts 144 bytes in: an odd multiple of 16.
    void* p = Alloc(100, 128 | kAllocLock);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 128, 0u);
    const std::vector<Block> blocks = Walk(heap_);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].tag, kBlockTagFree);
    EXPECT_EQ(blocks[0].size, static_cast<std::size_t>(static_cast<std::uint8_t*>(p) - blocks[0].payload) - 16);
    EXPECT_EQ(blocks[1].payload, p);
    EXPECT_EQ(blocks[1].tag, kBlockTagUsed);
    Free(p);
}

TEST_F(SmallHeap, HighPlacementCarvesFromTheTop)
{
    void* low = Alloc(64);
    void* high = Alloc(64, 16 | kAllocLock | kAllocHigh);
    ASSERT_NE(high, nullptr);
    EXPECT_GT(high, low);
    EXPECT_EQ(static_cast<std::uint8_t*>(high) + 64, heap_->regionBase + heap_->regionSize - sizeof(BlockHeader));
    void* aligned = Alloc(40, 256 | kAllocLock | kAllocHigh);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_LT(aligned, high);
    EXPECT_TRUE(Heap_Validate(heap_));
    Free(aligned);
    Free(high);
    Free(low);
    EXPECT_EQ(Walk(heap_).size(), 1u);
}

TEST_F(SmallHeap, FreeBlocksAreReusedInBinOrder)
{
    struct Case
    {
        std::uint32_t heapFlags;
        int expectedIndex; // which freed block the next request gets
    };
    // Address order takes the lowest block; front pushing takes the one freed last.
    for (const Case& c : {Case{kHeapFlagLocked, 0}, Case{kHeapFlagLocked | kHeapFlagPushFront, 2}})
    {
        MemoryHeap_Destroy(heap_);
        MemoryHeap_Delete(heap_);
        Make(64 * 1024, c.heapFlags);
        void* blocks[5];
        for (void*& b : blocks)
        {
            b = Alloc(64);
        }
        Free(blocks[0]);
        Free(blocks[2]);
        void* again = Alloc(64);
        EXPECT_EQ(again, blocks[c.expectedIndex]) << "heap flags " << std::hex << c.heapFlags;
    }
}

TEST_F(SmallHeap, ShrinkGivesTheTailBack)
{
    void* p = Alloc(512);
    void* fence = Alloc(32);
    EXPECT_EQ(Heap_Shrink(heap_, p, 100), p);
    EXPECT_EQ(Heap_BlockSize(heap_, p), 112u);
    std::vector<Block> blocks = Walk(heap_);
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].tag, kBlockTagFree);
    EXPECT_EQ(blocks[1].size, 512u - 112u - 16u);
    // Shrinking next to a free block merges the tail into it.
    Free(fence);
    EXPECT_EQ(Heap_Shrink(heap_, p, 40), p);
    blocks = Walk(heap_);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].payload, static_cast<std::uint8_t*>(p) + 48 + 16);
    // Too little to give back: nothing changes.
    EXPECT_EQ(Heap_Shrink(heap_, p, 40), p);
    EXPECT_EQ(Heap_BlockSize(heap_, p), 48u);
    Free(p);
}

TEST_F(SmallHeap, RelocateMovesIntoFreeNeighboursKeepingTheData)
{
    void* before = Alloc(256);
    void* moving = Alloc(200);
    void* after = Alloc(512);
    void* fence = Alloc(64);
    std::memset(moving, 0x5A, 200);
    Free(before);
    Free(after);

    void* up = Heap_Relocate(heap_, moving, 128 | kAllocLock | kAllocHigh);
    EXPECT_GT(up, moving);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(up) % 128, 0u);
    EXPECT_LE(static_cast<std::uint8_t*>(up) + 208, static_cast<std::uint8_t*>(fence) - 16);
    EXPECT_TRUE(Heap_Validate(heap_));
    void* down = Heap_Relocate(heap_, up, 128 | kAllocLock);
    EXPECT_LT(down, moving);
    EXPECT_TRUE(Heap_Validate(heap_));
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ(static_cast<std::uint8_t*>(down)[i], 0x5A) << "byte " << i;
    }
    // No free neighbour in the asked direction: the block stays.
    EXPECT_EQ(Heap_Relocate(heap_, down, 128 | kAllocLock), down);
    Free(down);
    Free(fence);
    EXPECT_EQ(Walk(heap_).size(), 1u);
}

TEST_F(SmallHeap, ExhaustionGivesNullAndLeavesTheHeapWhole)
{
    EXPECT_EQ(Alloc(1 << 20), nullptr);
    std::vector<void*> blocks;
    while (void* p = Alloc(1000))
    {
        blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_TRUE(Heap_Validate(heap_));
    for (void* p : blocks)
    {
        Free(p);
    }
    EXPECT_EQ(Walk(heap_).size(), 1u);
}

TEST_F(SmallHeap, SecondFreeIsReportedAndIgnored)
{
    void* a = Alloc(64);
    void* b = Alloc(64);
    Free(a);
    DiagCapture capture;
    Free(a);
    EXPECT_TRUE(capture.Contains("not a live block"));
    EXPECT_EQ(heap_->liveBlocks, 1);
    EXPECT_EQ(Heap_Alloc(heap_, 64, 0x12345 | kAllocLock), nullptr); // alignment not a power of two
    Free(b);
}

TEST_F(SmallHeap, RandomTrafficKeepsContentsAndStructure)
{
    struct Live
    {
        std::uint8_t* p;
        std::size_t size;
        std::uint8_t fill;
    };
    std::vector<Live> live;
    std::uint32_t x = 12345;
    auto next = [&x]
    {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    for (int step = 0; step < 3000; ++step)
    {
        if (live.empty() || next() % 3 != 0)
        {
            const std::size_t size = next() % 700;
            const std::uint32_t alignment = 16u << (next() % 4);
            const std::uint32_t flags = alignment | kAllocLock | ((next() & 1) != 0 ? kAllocHigh : 0u);
            auto* p = static_cast<std::uint8_t*>(Alloc(size, flags));
            if (p == nullptr)
            {
                continue;
            }
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
            const auto fill = static_cast<std::uint8_t>(step);
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else
        {
            const std::size_t index = next() % live.size();
            const Live victim = live[index];
            for (std::size_t i = 0; i < victim.size; ++i)
            {
                ASSERT_EQ(victim.p[i], victim.fill);
            }
            Free(victim.p);
            live[index] = live.back();
            live.pop_back();
        }
        if (step % 500 == 0)
        {
            ASSERT_TRUE(Heap_Validate(heap_));
        }
    }
    for (const Live& l : live)
    {
        Free(l.p);
    }
    EXPECT_EQ(Walk(heap_).size(), 1u);
}

#if defined(HALVANE_HEAP_POISONING)
TEST_F(SmallHeap, FreeMemoryAndHeadersArePoisoned)
{
    auto* p = static_cast<std::uint8_t*>(Alloc(20));
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 19));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 20)); // past the request
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1));  // the block header
    Free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
}
#endif

} // namespace memory_heap_test_cpp
