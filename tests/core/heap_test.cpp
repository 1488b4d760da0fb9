#include "core/fixed_pool.h"
#include "core/heap.h"
#include "core/heap_poison.h"
#include "core/memory_heap.h"
#include "runtime_fixture.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

bool FromPool(int heapId, const void* p)
{
    const FixedPool* pool = Mem_HeapPool(heapId);
    return pool != nullptr && FixedPool_Contains(pool, p);
}

// Makes the 16 bytes before `block` read as the header of a live 64-byte block of `heap`.
void ForgeLiveHeader(std::uint8_t* block, const MemoryHeap* heap)
{
    BlockHeader forged{};
    forged.tag = kBlockTagUsed;
    forged.next = static_cast<std::uint32_t>(block + 64 - heap->regionBase);
    forged.owner = heap->registrySlot;
    std::memcpy(block - sizeof(BlockHeader), &forged, sizeof forged);
}

using FrontEnd = HeapsTest;

TEST_F(FrontEnd, EveryHeapOfTheTableIsUp)
{
    for (int id = 0; id < kHeapCount; ++id)
    {
        ASSERT_NE(Mem_Heap(id), nullptr) << MemoryHeapTable[id].name;
        EXPECT_EQ(Mem_Heap(id)->regionSize, MemoryHeapTable[id].size);
        EXPECT_EQ(Mem_HeapPool(id) != nullptr, MemoryHeapSpec_PoolBlockCount(MemoryHeapTable[id]) != 0);
    }
    EXPECT_EQ(Mem_HeapPool(kHeapScript)->blockSize, 48u);
    EXPECT_EQ(Mem_HeapPool(kHeapScript)->blockCount, 20480u);
    EXPECT_EQ(Mem_CurrentHeap(), kHeapGlobal);
    EXPECT_EQ(Mem_ContextIndex(), 0);
}

TEST_F(FrontEnd, PoolServesRequestsThatFitItsBlocks)
{
    struct Case
    {
        int heap;
        std::size_t size;
        std::uint32_t alignment; // 0: the heap's default through Mem_Alloc
        bool pool;
    };
    const Case cases[] = {
        {kHeapGlobal, 32, 0, true},  {kHeapGlobal, 33, 0, false},  {kHeapGlobal, 1, 0, true},
        {kHeap2D, 24, 0, true},      {kHeap2D, 24, 16, false},     {kHeap2D, 25, 0, false},
        {kHeapScript, 48, 16, true}, {kHeapScript, 48, 32, false}, {kHeapSound, 32, 32, true},
        {kHeapEntity, 16, 0, false},
    };
    for (const Case& c : cases)
    {
        ScopedHeap scope(c.heap);
        void* p = c.alignment == 0 ? Mem_Alloc(c.size) : Mem_AllocAligned(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(FromPool(c.heap, p), c.pool) << MemoryHeapTable[c.heap].name << " size " << c.size;
        if (!c.pool)
        {
            EXPECT_EQ(Heap_OwnerOf(p), Mem_Heap(c.heap));
        }
        Mem_Free(p);
    }
}

TEST_F(FrontEnd, ZeroBytesFromAHeapGivesASixteenByteBlock)
{
    ScopedHeap scope(kHeapEntity);
    void* p = Mem_Alloc(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Heap_BlockSize(Mem_Heap(kHeapEntity), p), 16u);
    Mem_Free(p);
}

TEST_F(FrontEnd, ExhaustedPoolFallsBackToItsHeap)
{
    FixedPool* pool = Mem_HeapPool(kHeap2D);
    std::vector<void*> blocks;
    ScopedHeap scope(kHeap2D);
    for (std::uint32_t i = 0; i < pool->blockCount; ++i)
    {
        blocks.push_back(Mem_Alloc(24));
        ASSERT_TRUE(FromPool(kHeap2D, blocks.back()));
    }
    EXPECT_EQ(pool->usedCount, pool->blockCount);
    void* extra = Mem_Alloc(24);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(FromPool(kHeap2D, extra));
    EXPECT_EQ(Heap_OwnerOf(extra), Mem_Heap(kHeap2D));
    Mem_Free(extra);
    for (void* p : blocks)
    {
        Mem_Free(p);
    }
    Mem_FlushThreadCache();
    EXPECT_EQ(pool->usedCount, 0u);
}

TEST_F(FrontEnd, PoolBlocksWaitInTheThreadCacheUntilFlushedOrTheThreadEnds)
{
    FixedPool* pool = Mem_HeapPool(kHeapGlobal);
    void* first = Mem_Alloc(32);
    Mem_Free(first);
    EXPECT_EQ(Mem_Alloc(32), first); // the block just freed comes straight back
    Mem_Free(first);
    EXPECT_GT(pool->usedCount, 0u); // it waits in this thread's cache
    Mem_FlushThreadCache();
    EXPECT_EQ(pool->usedCount, 0u);

    std::thread(
        []
        {
            std::vector<void*> blocks;
            for (int i = 0; i < 100; ++i)
            {
                blocks.push_back(Mem_Alloc(20));
            }
            for (void* p : blocks)
            {
                Mem_Free(p);
            }
        })
        .join();
    EXPECT_EQ(pool->usedCount, 0u); // given back when the thread ended
}

TEST_F(FrontEnd, SmallHeapBlocksWaitInTheThreadCacheAsHeldBlocks)
{
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    ScopedHeap scope(kHeapEntity);
    void* a = Mem_Alloc(100);
    void* big = Mem_Alloc(2000); // above the cached sizes: freed into the heap at once
    ASSERT_NE(a, nullptr);
    ASSERT_NE(big, nullptr);
    Mem_Free(big);
    EXPECT_EQ(entity->liveBlocks, 1);
    Mem_Free(a);
    EXPECT_EQ(entity->liveBlocks, 1) << "the freed block is held, still in use for the heap";
    EXPECT_EQ(Heap_OwnerOf(a), nullptr) << "but no longer a live block";
    EXPECT_TRUE(Heap_Validate(entity));
#if defined(HALVANE_HEAP_POISONING)
    EXPECT_TRUE(__asan_address_is_poisoned(a));
#endif
    EXPECT_EQ(Mem_Alloc(97), a) << "a request of the same payload size takes it back";
    EXPECT_EQ(Heap_OwnerOf(a), entity);
    Mem_Free(a);
    {
        DiagCapture capture;
        Mem_Shrink(a, 16);
        Mem_Relocate(a, false);
        EXPECT_NE(capture.text(), "") << "a held block is a dead pointer";
    }
    Mem_FlushThreadCache();
    EXPECT_EQ(entity->liveBlocks, 0);
    EXPECT_EQ(Heap_Stats(entity).freeBlocks, 1) << "flushed blocks merge like any free";
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, OnlyBlocksOfSixteenToOneThousandTwentyFourBytesAreHeld)
{
    struct Case
    {
        std::size_t size;
        bool held;
    };
    const Case cases[] = {{1, true},   {16, true},  {17, true},   {100, true},   {240, true},   {256, true},
                          {257, true}, {600, true}, {1024, true}, {1025, false}, {1040, false}, {4096, false}};
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    ScopedHeap scope(kHeapEntity);
    for (const Case& c : cases)
    {
        void* p = Mem_Alloc(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        Mem_Free(p);
        EXPECT_EQ(entity->liveBlocks, c.held ? 1 : 0) << c.size;
        EXPECT_EQ(Heap_OwnerOf(p), nullptr) << c.size << " bytes: dead once freed, held or not";
        void* again = Mem_Alloc(c.size);
        if (c.held)
        {
            EXPECT_EQ(again, p) << c.size << " bytes come back from the thread's cache";
        }
        Mem_Free(again);
        Mem_FlushThreadCache();
        EXPECT_EQ(entity->liveBlocks, 0) << c.size;
    }
    EXPECT_TRUE(Heap_Validate(entity));
}

// An aligned request (the loader's file images ask for 128) takes the last held block of its size only
// when that block lies on its alignment: a misaligned one stays held for the next plain request, and
// the heap's search serves the aligned one. Alignments that are not powers of two are still refused.
TEST_F(FrontEnd, AlignedRequestsTakeAHeldBlockOnlyWhenItLiesOnTheirAlignment)
{
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    ScopedHeap scope(kHeapEntity);
    for (const std::uint32_t alignment : {32u, 64u, 128u})
    {
        // An aligned block freed comes back to the next aligned request of its size.
        void* image = Mem_AllocInHeap(alignment, 190, kHeapEntity);
        ASSERT_NE(image, nullptr) << alignment;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(image) % alignment, 0u) << alignment;
        Mem_Free(image);
        EXPECT_EQ(entity->liveBlocks, 1) << alignment << ": held";
        EXPECT_EQ(Mem_AllocInHeap(alignment, 177, kHeapEntity), image) << alignment;
        Mem_Free(image);
        Mem_FlushThreadCache();

        // A held block off the alignment is left for a plain request (blocks of 190 bytes lie 208
        // apart, so their addresses do not all share one alignment).
        std::vector<void*> plain;
        void* misaligned = nullptr;
        while (misaligned == nullptr && plain.size() < 64)
        {
            void* p = Mem_AllocInHeap(16, 190, kHeapEntity);
            ASSERT_NE(p, nullptr);
            plain.push_back(p);
            if (reinterpret_cast<std::uintptr_t>(p) % alignment != 0)
                misaligned = p;
        }
        ASSERT_NE(misaligned, nullptr) << alignment;
        Mem_Free(misaligned);
        void* aligned = Mem_AllocInHeap(alignment, 190, kHeapEntity);
        ASSERT_NE(aligned, nullptr) << alignment;
        EXPECT_NE(aligned, misaligned) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % alignment, 0u) << alignment;
        EXPECT_EQ(Mem_AllocInHeap(16, 190, kHeapEntity), misaligned) << alignment << ": still held";
        Mem_Free(aligned);
        for (void* p : plain)
            Mem_Free(p);
        Mem_FlushThreadCache();
        EXPECT_EQ(entity->liveBlocks, 0) << alignment;
    }
    {
        void* p = Mem_AllocInHeap(16, 190, kHeapEntity);
        ASSERT_NE(p, nullptr);
        Mem_Free(p);
        DiagCapture capture;
        EXPECT_EQ(Mem_AllocInHeap(48, 190, kHeapEntity), nullptr) << "48 is not a power of two";
        EXPECT_NE(capture.text(), "");
        Mem_FlushThreadCache();
    }
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, AThreadHoldsAtMostItsShareOfEachSize)
{
    // Of each heap and payload size a thread holds at most 96 blocks and, up to 256 bytes, a sixteenth
    // of 1/64 of the heap's bytes (headers counted), above that a forty-eighth; the first blocks freed
    // are held, the rest go back to the heap, and the held ones come back last freed first.
    struct Case
    {
        int heapId;
        std::size_t size;
    };
    const Case cases[] = {{kHeapEntity, 16},   {kHeapEntity, 256}, {kHeap2D, 256},      {kHeap2D, 100},
                          {kHeapPhysics, 200}, {kHeapEntity, 272}, {kHeapEntity, 1024}, {kHeap2D, 600}};
    for (const Case& c : cases)
    {
        MemoryHeap* heap = Mem_Heap(c.heapId);
        const int baseline = heap->liveBlocks;
        const std::size_t payload = (c.size + 15) / 16 * 16;
        const std::size_t group = payload <= 256 ? 16 : 48;
        const std::size_t share = MemoryHeapTable[c.heapId].size / 64 / group / (payload + 16);
        const int expected = static_cast<int>(share < 96 ? share : 96);
        ScopedHeap scope(c.heapId);
        std::vector<void*> blocks(static_cast<std::size_t>(expected) + 20);
        for (void*& p : blocks)
        {
            p = Mem_Alloc(c.size);
            ASSERT_NE(p, nullptr);
        }
        for (void* p : blocks)
        {
            Mem_Free(p);
        }
        EXPECT_EQ(heap->liveBlocks - baseline, expected) << MemoryHeapTable[c.heapId].name << " " << c.size;
        for (int i = expected - 1; i >= 0; --i)
        {
            EXPECT_EQ(Mem_Alloc(c.size), blocks[static_cast<std::size_t>(i)]) << c.size << " #" << i;
        }
        for (int i = 0; i < expected; ++i)
        {
            Mem_Free(blocks[static_cast<std::size_t>(i)]);
        }
        Mem_FlushThreadCache();
        EXPECT_EQ(heap->liveBlocks, baseline) << MemoryHeapTable[c.heapId].name << " " << c.size;
        EXPECT_TRUE(Heap_Validate(heap));
    }
}

TEST_F(FrontEnd, FreesOfOtherHeapsLeaveTheHeldBlocksAlone)
{
    // A heap outside the table frees its blocks through Mem_Free as well; its registry slot has no
    // store of held blocks, and looking for one must not empty the stores of the table heaps.
    void* heldGlobal = Mem_Alloc(64);
    ASSERT_NE(heldGlobal, nullptr);
    Mem_Free(heldGlobal);
    ScopedHeap scope(kHeapEntity);
    void* held = Mem_Alloc(64);
    ASSERT_NE(held, nullptr);
    Mem_Free(held);
    MemoryHeap* own = MemoryHeap_New();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(MemoryHeap_Create(own, 1 << 20, kHeapFlagLocked), S_OK);
    void* outside = Heap_Alloc(own, 64, 16 | kAllocLock);
    ASSERT_NE(outside, nullptr);
    Mem_Free(outside);
    EXPECT_EQ(own->liveBlocks, 0) << "the block went back to its own heap, not into a thread's cache";
    EXPECT_EQ(Mem_Alloc(64), held) << "the entity heap's held block is still there";
    EXPECT_EQ(Mem_AllocInHeap(16, 64, kHeapGlobal), heldGlobal) << "and so is the global heap's";
    MemoryHeap_Destroy(own);
    MemoryHeap_Delete(own);
}

TEST_F(FrontEnd, HeldBlocksComeAndGoWhileTheProcessHasThreads)
{
    // With a second thread alive the heaps take their locks, on a path of its own.
    std::atomic<bool> done{false};
    std::thread idle(
        [&done]
        {
            while (!done.load())
            {
                std::this_thread::yield();
            }
        });
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    {
        ScopedHeap scope(kHeapEntity);
        std::vector<void*> blocks;
        for (std::size_t size = 16; size <= 256; size += 16)
        {
            blocks.push_back(Mem_Alloc(size));
        }
        for (void* p : blocks)
        {
            Mem_Free(p);
        }
        EXPECT_EQ(entity->liveBlocks, static_cast<int>(blocks.size())) << "all of them held";
        for (std::size_t size = 256; size >= 16; size -= 16)
        {
            EXPECT_EQ(Mem_Alloc(size), blocks[size / 16 - 1]) << size;
        }
        for (void* p : blocks)
        {
            Mem_Free(p);
        }
        DiagCapture capture;
        Mem_Free(blocks[0]);
        EXPECT_NE(capture.text(), "") << "a second free of a held block is reported";
    }
    done.store(true);
    idle.join();
    Mem_FlushThreadCache();
    EXPECT_EQ(entity->liveBlocks, 0);
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, HeldBlocksTakenBackWhileTheirNeighboursAreFreedStayLive)
{
    // One thread holds its blocks and takes them back without the heap's lock while another frees and
    // allocates the large blocks between them under it: each of those frees reads the tag of a block
    // that may be changing, and must leave it alone. Every block comes back live and goes back once.
    constexpr int kPairs = 32;
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    void* small[kPairs];
    void* large[kPairs];
    {
        ScopedHeap scope(kHeapEntity);
        for (int i = 0; i < kPairs; ++i)
        {
            small[i] = Mem_Alloc(64);
            large[i] = Mem_Alloc(2048); // never held: freed into the heap, merging with free neighbours
        }
    }
    DiagCapture capture;
    std::atomic<bool> done{false};
    std::thread other(
        [&]
        {
            ASSERT_EQ(Mem_BindThread(), S_OK);
            {
                ScopedHeap scope(kHeapEntity);
                while (!done.load())
                {
                    for (void*& p : large)
                    {
                        Mem_Free(p);
                        p = Mem_Alloc(2048);
                        ASSERT_NE(p, nullptr);
                    }
                }
            }
            Mem_UnbindThread();
        });
    {
        ScopedHeap scope(kHeapEntity);
        for (int round = 0; round < 4000; ++round)
        {
            for (void*& p : small)
            {
                Mem_Free(p);       // held by this thread
                p = Mem_Alloc(64); // the same block, taken back
                ASSERT_NE(p, nullptr);
            }
        }
    }
    done.store(true);
    other.join();
    for (void* p : small)
    {
        EXPECT_EQ(Heap_OwnerOf(p), entity) << "a block handed out is live";
        Mem_Free(p);
    }
    for (void* p : large)
    {
        Mem_Free(p);
    }
    Mem_FlushThreadCache();
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(entity->liveBlocks, 0);
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, HeldBlocksGoBackWhenTheirHeapRunsShort)
{
    // Fill "2D" with 256-byte blocks and free them all: the thread holds the first ones freed (as many
    // as it may), the rest merge. A request larger than the largest free block then fits only once the
    // held blocks go back and merge too.
    MemoryHeap* heap = Mem_Heap(kHeap2D);
    const int baseline = heap->liveBlocks; // the pool's own blocks
    ScopedHeap scope(kHeap2D);
    std::vector<void*> blocks;
    while (void* p = Mem_Alloc(256))
    {
        blocks.push_back(p);
    }
    ASSERT_GT(blocks.size(), 1000u);
    for (void* p : blocks)
    {
        Mem_Free(p);
    }
    ASSERT_GT(heap->liveBlocks, baseline) << "some blocks are held";
    const std::size_t beyond = Heap_Stats(heap).largestFree + 1024;
    void* whole = Mem_Alloc(beyond);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(heap->liveBlocks, baseline + 1);
    Mem_Free(whole);
    EXPECT_EQ(heap->liveBlocks, baseline);
    EXPECT_TRUE(Heap_Validate(heap));
}

TEST_F(FrontEnd, ScopesNestAndRestoreHeapAndFlags)
{
    const std::uint32_t entityFlags = Mem_ThreadContext()->heapFlags[kHeapEntity];
    void* low = nullptr;
    void* high = nullptr;
    {
        ScopedHeap entity(kHeapEntity);
        low = Mem_Alloc(256);
        {
            ScopedHeap top(kHeapEntity, true);
            EXPECT_EQ(Mem_ThreadContext()->heapFlags[kHeapEntity], 16u | kAllocLock | kAllocHigh);
            high = Mem_Alloc(256);
            {
                ScopedHeap temp(kHeapTemp);
                EXPECT_EQ(Mem_CurrentHeap(), kHeapTemp);
            }
            EXPECT_EQ(Mem_CurrentHeap(), kHeapEntity);
        }
        EXPECT_EQ(Mem_ThreadContext()->heapFlags[kHeapEntity], entityFlags);
    }
    EXPECT_EQ(Mem_CurrentHeap(), kHeapGlobal);
    EXPECT_EQ(Heap_OwnerOf(low), Mem_Heap(kHeapEntity));
    EXPECT_EQ(Heap_OwnerOf(high), Mem_Heap(kHeapEntity));
    EXPECT_GT(static_cast<std::uint8_t*>(high), static_cast<std::uint8_t*>(low) + 1024 * 1024);
    Mem_Free(low);
    Mem_Free(high);
}

TEST_F(FrontEnd, NamedHeapHelpersIgnoreTheCurrentHeap)
{
    ScopedHeap scope(kHeapScript);
    void* entity = Mem_AllocEntity(100);
    void* global = Mem_AllocGlobal(100);
    void* stream = Mem_AllocInHeapHigh(64, 100, kHeapStream);
    EXPECT_EQ(Mem_CurrentHeap(), kHeapScript);
    EXPECT_EQ(Heap_OwnerOf(entity), Mem_Heap(kHeapEntity));
    EXPECT_EQ(Heap_OwnerOf(global), Mem_Heap(kHeapGlobal));
    EXPECT_EQ(Heap_OwnerOf(stream), Mem_Heap(kHeapStream));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stream) % 64, 0u);
    EXPECT_EQ(Mem_AllocInHeap(16, 10, kHeapCount), nullptr);
    void* aligned = Mem_AllocHigh128(1000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 128, 0u);
    EXPECT_EQ(Heap_OwnerOf(aligned), Mem_Heap(kHeapScript));
    for (void* p : {entity, global, stream, aligned})
    {
        Mem_Free(p);
    }
}

TEST_F(FrontEnd, UnboundThreadAllocatesFromGlobalEvenInsideAScope)
{
    int heapSeen = -1;
    MemoryHeap* owner = nullptr;
    std::thread thread(
        [&]
        {
            ScopedHeap scope(kHeapEntity);
            heapSeen = Mem_CurrentHeap();
            void* p = Mem_Alloc(200);
            owner = Heap_OwnerOf(p);
            void* entity = Mem_AllocEntity(200); // the switch is skipped for the fallback context too
            EXPECT_EQ(Heap_OwnerOf(entity), Mem_Heap(kHeapGlobal));
            Mem_Free(entity);
            Mem_Free(p);
        });
    thread.join();
    EXPECT_EQ(heapSeen, kHeapGlobal);
    EXPECT_EQ(owner, Mem_Heap(kHeapGlobal));
}

TEST_F(FrontEnd, SixteenContextsThenBindingFails)
{
    // The main thread holds one context already.
    std::atomic<int> bound{0};
    std::atomic<int> failed{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kMemoryContextCount; ++i)
    {
        threads.emplace_back(
            [&]
            {
                if (Mem_BindThread() == S_OK)
                {
                    bound += 1;
                }
                else
                {
                    failed += 1;
                    EXPECT_EQ(Mem_ContextIndex(), -1);
                }
                while (!release.load())
                {
                    std::this_thread::yield();
                }
                if (Mem_ContextIndex() >= 0)
                {
                    EXPECT_EQ(Mem_UnbindThread(), S_OK);
                }
                else
                {
                    EXPECT_EQ(Mem_UnbindThread(), E_FAIL);
                }
            });
    }
    while (bound.load() + failed.load() < kMemoryContextCount)
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(bound.load(), kMemoryContextCount - 1);
    EXPECT_EQ(failed.load(), 1);
    release = true;
    for (std::thread& t : threads)
    {
        t.join();
    }
}

TEST_F(FrontEnd, BlocksFreedOnOtherThreadsGoBackToTheirHeap)
{
    std::vector<void*> blocks;
    {
        ScopedHeap scope(kHeapResource);
        for (int i = 0; i < 64; ++i)
        {
            blocks.push_back(Mem_Alloc(i % 2 == 0 ? 32 : 300));
        }
    }
    std::thread(
        [&]
        {
            for (void* p : blocks)
            {
                Mem_Free(p);
            }
        })
        .join();
    EXPECT_EQ(Mem_Heap(kHeapResource)->liveBlocks, 0);
    EXPECT_TRUE(Heap_Validate(Mem_Heap(kHeapResource)));
}

TEST_F(FrontEnd, ThreadsAllocatingTogetherKeepEveryHeapWhole)
{
    constexpr int kThreads = 4;
    const int globalBaseline = Mem_Heap(kHeapGlobal)->liveBlocks; // the pool's own blocks
    RunOnThreads(kThreads,
                 [](int t)
                 {
                     ASSERT_EQ(Mem_BindThread(), S_OK);
                     std::uint32_t x = 77u + t;
                     std::vector<void*> live;
                     for (int i = 0; i < 4000; ++i)
                     {
                         x = x * 1664525u + 1013904223u;
                         if (live.size() < 64 && (x >> 30) != 0)
                         {
                             ScopedHeap scope(static_cast<int>((x >> 8) % 3) == 0 ? kHeapGlobal : kHeapEntity);
                             void* p = Mem_Alloc((x >> 12) % 200);
                             ASSERT_NE(p, nullptr);
                             std::memset(p, t, (x >> 12) % 200);
                             live.push_back(p);
                         }
                         else if (!live.empty())
                         {
                             Mem_Free(live[(x >> 4) % live.size()]);
                             live[(x >> 4) % live.size()] = live.back();
                             live.pop_back();
                         }
                     }
                     for (void* p : live)
                     {
                         Mem_Free(p);
                     }
                     Mem_UnbindThread();
                 });
    EXPECT_TRUE(Heap_Validate(Mem_Heap(kHeapGlobal)));
    EXPECT_TRUE(Heap_Validate(Mem_Heap(kHeapEntity)));
    EXPECT_EQ(Mem_Heap(kHeapGlobal)->liveBlocks, globalBaseline);
    EXPECT_EQ(Mem_Heap(kHeapEntity)->liveBlocks, 0);
    EXPECT_EQ(Mem_HeapPool(kHeapGlobal)->usedCount, 0u);
}

TEST_F(FrontEnd, StrayPointersAreReportedNotFreed)
{
    DiagCapture capture;
    int onStack = 0;
    Mem_Free(&onStack);
    void* foreign = std::malloc(64);
    Mem_Free(foreign);
    std::free(foreign);
    auto* block = static_cast<std::uint8_t*>(Mem_AllocEntity(128));
    std::memset(block, 0, 128);
    Mem_Free(block + 32); // inside a block, not its start
    EXPECT_EQ(Mem_Heap(kHeapEntity)->liveBlocks, 1);
    Mem_Free(block);
    Mem_Free(block); // a second time, while the first free waits in the thread's cache
    Mem_FlushThreadCache();
    EXPECT_EQ(Mem_Heap(kHeapEntity)->liveBlocks, 0);
    EXPECT_TRUE(Heap_Validate(Mem_Heap(kHeapEntity)));
#if defined(HALVANE_HEAP_POISONING)
    // Pool blocks carry no header: a second free is recognised by its poisoning.
    void* pooled = Mem_Alloc(32);
    Mem_Free(pooled);
    Mem_Free(pooled);
    Mem_FlushThreadCache();
    EXPECT_EQ(Mem_HeapPool(kHeapGlobal)->usedCount, 0u);
#endif
    EXPECT_NE(capture.text(), "");
    Mem_Free(nullptr);
}

TEST_F(FrontEnd, FreeingNullDoesNothingWithOrWithoutRegisteredPools)
{
    DiagCapture capture;
    Mem_Free(nullptr);
    FixedPool* pool = FixedPool_Create(kAllocLock, nullptr, 64, 8);
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(PoolList_Register(pool));
    Mem_Free(nullptr);
    PoolList_Unregister(pool);
    FixedPool_Destroy(pool);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(FrontEnd, ARegisteredPoolInsideAHeapBlockGetsItsBlocksBackBeforeAnyHold)
{
    // A pool laid in a heap block: the 16 bytes before one of its blocks are made to read as a live
    // block header of that heap with a held size (64 bytes), yet the block is the pool's. Heap blocks
    // are still held while the pool is registered, and a second free of one is still reported.
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    ScopedHeap scope(kHeapEntity);
    void* first = Mem_Alloc(48); // held: the thread's store for the heap is made before the pool comes
    ASSERT_NE(first, nullptr);
    Mem_Free(first);
    void* memory = Mem_Alloc(4 * 64);
    ASSERT_NE(memory, nullptr);
    FixedPool* pool = FixedPool_Create(kAllocLock, memory, 64, 4);
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(PoolList_Register(pool));
    std::vector<std::uint8_t*> blocks;
    for (int i = 0; i < 4; ++i)
    {
        blocks.push_back(static_cast<std::uint8_t*>(FixedPool_Pop(pool, 64, kAllocLock)));
        ASSERT_NE(blocks.back(), nullptr);
    }
    std::uint8_t* target = pool->base + 64;
    ForgeLiveHeader(target, entity);
    {
        DiagCapture capture;
        Mem_Free(target);
        EXPECT_EQ(capture.text(), "");
    }
    EXPECT_EQ(pool->usedCount, 3u) << "the block went back to its pool";
    EXPECT_EQ(FixedPool_Pop(pool, 64, kAllocLock), target);

    void* held = Mem_Alloc(64);
    ASSERT_NE(held, nullptr);
    const int live = entity->liveBlocks;
    Mem_Free(held);
    EXPECT_EQ(entity->liveBlocks, live) << "held while the pool is registered";
    {
        DiagCapture capture;
        Mem_Free(held);
        EXPECT_NE(capture.text(), "") << "a second free of a held block is reported";
    }
    EXPECT_EQ(Mem_Alloc(64), held);
    Mem_Free(held);
    PoolList_Unregister(pool);
    FixedPool_Destroy(pool);
    Mem_Free(memory);
    Mem_FlushThreadCache();
    EXPECT_EQ(entity->liveBlocks, 0);
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, APoolRegisteredOnOneThreadGetsItsBlocksBackFromAnother)
{
    // As above, with the pool registered while another thread's store for the heap is open: that
    // thread's next free of the forged block must find the pool first as well.
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    std::atomic<int> step{0};
    auto waitFor = [&step](int value)
    {
        while (step.load() != value)
        {
            std::this_thread::yield();
        }
    };
    void* target = nullptr;
    int liveAfterFirst = 0;
    std::thread worker(
        [&]
        {
            Mem_Free(Mem_AllocInHeap(16, 64, kHeapEntity)); // held: the worker's store is made and open
            liveAfterFirst = entity->liveBlocks;
            step.store(1);
            waitFor(2);
            Mem_Free(target);
            Mem_FlushThreadCache();
            step.store(3);
        });
    waitFor(1);
    ASSERT_EQ(liveAfterFirst, 1) << "the worker holds its block";
    void* memory = Mem_AllocInHeap(16, 4 * 64, kHeapEntity);
    ASSERT_NE(memory, nullptr);
    FixedPool* pool = FixedPool_Create(kAllocLock, memory, 64, 4);
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(PoolList_Register(pool));
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(FixedPool_Pop(pool, 64, kAllocLock), nullptr);
    }
    std::uint8_t* block = pool->base + 128;
    ForgeLiveHeader(block, entity);
    target = block;
    {
        DiagCapture capture;
        step.store(2);
        waitFor(3);
        EXPECT_EQ(capture.text(), "");
    }
    worker.join();
    EXPECT_EQ(pool->usedCount, 3u) << "the block went back to its pool";
    PoolList_Unregister(pool);
    FixedPool_Destroy(pool);
    Mem_Free(memory);
    Mem_FlushThreadCache();
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, FreeingByOwnerNeverReadsBeforeAForeignPage)
{
    // A foreign pointer at the start of a page whose predecessor is unmapped: there is no header to read.
    const long page = sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(munmap(pages, static_cast<std::size_t>(page)), 0);
    std::uint8_t* foreign = pages + page;
    EXPECT_FALSE(Heap_FreeOwned(foreign));
    EXPECT_FALSE(Heap_FreeOwned(foreign + 8)); // not 16-aligned
    {
        DiagCapture capture;
        Mem_Free(foreign);
        EXPECT_TRUE(capture.Contains("not a block of the heaps"));
    }
    EXPECT_EQ(Mem_Shrink(foreign, 8), foreign);
    munmap(foreign, static_cast<std::size_t>(page));

    // A payload of ours that starts a page: its header is on the page before, found through the regions.
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    const auto base = reinterpret_cast<std::uintptr_t>(entity->regionBase);
    const std::size_t pad = (static_cast<std::size_t>(page) - (base + kHeapFirstBlockOffset + 32) % page) % page;
    void* before = Mem_AllocInHeap(16, pad, kHeapEntity); // the first block, sized so the next payload starts a page
    void* aligned = Mem_AllocInHeap(16, 64, kHeapEntity);
    ASSERT_NE(aligned, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % page, 0u);
    EXPECT_TRUE(Heap_FreeOwned(aligned));
    EXPECT_EQ(entity->liveBlocks, 1);
    EXPECT_TRUE(Heap_FreeOwned(before));
    EXPECT_EQ(entity->liveBlocks, 0);
    EXPECT_TRUE(Heap_Validate(entity));
}

TEST_F(FrontEnd, PageStartPayloadsOfSeveralHeapsGoBackToTheirOwn)
{
    // Page-aligned payloads of two heaps freed by turns: each goes to the heap whose region holds it,
    // whichever heap the free before found; a foreign page start is still refused afterwards.
    const long page = sysconf(_SC_PAGESIZE);
    const auto alignment = static_cast<std::uint32_t>(page);
    MemoryHeap* entity = Mem_Heap(kHeapEntity);
    MemoryHeap* effect = Mem_Heap(kHeapEffect);
    const std::int32_t entityLive = entity->liveBlocks;
    const std::int32_t effectLive = effect->liveBlocks;
    void* blocks[] = {Mem_AllocInHeap(alignment, 64, kHeapEntity), Mem_AllocInHeap(alignment, 64, kHeapEffect),
                      Mem_AllocInHeap(alignment, 200, kHeapEntity), Mem_AllocInHeap(alignment, 32, kHeapEffect)};
    for (void* block : blocks)
    {
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
    }
    EXPECT_TRUE(Heap_FreeOwned(blocks[1]));
    EXPECT_EQ(effect->liveBlocks, effectLive + 1);
    EXPECT_TRUE(Heap_FreeOwned(blocks[0]));
    EXPECT_EQ(entity->liveBlocks, entityLive + 1);
    EXPECT_TRUE(Heap_FreeOwned(blocks[2]));
    EXPECT_TRUE(Heap_FreeOwned(blocks[3]));
    EXPECT_EQ(entity->liveBlocks, entityLive);
    EXPECT_EQ(effect->liveBlocks, effectLive);
    EXPECT_TRUE(Heap_Validate(entity));
    EXPECT_TRUE(Heap_Validate(effect));

    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(munmap(pages, static_cast<std::size_t>(page)), 0);
    EXPECT_FALSE(Heap_FreeOwned(pages + page));
    munmap(pages + page, static_cast<std::size_t>(page));
}

TEST_F(FrontEnd, RelocateAndShrinkTouchOnlyWhatTheyMay)
{
    void* relocatable = Mem_AllocInHeap(128, 4096, kHeapRelocatable);
    void* mover = Mem_AllocInHeap(128, 1000, kHeapRelocatable);
    std::memset(mover, 0x3C, 1000);
    Mem_Free(relocatable);
    void* moved = Mem_Relocate(mover, false);
    EXPECT_LT(moved, mover);
    EXPECT_EQ(static_cast<std::uint8_t*>(moved)[999], 0x3C);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved) % 128, 0u);

    void* other = Mem_AllocEntity(1000);
    EXPECT_EQ(Mem_Relocate(other, true), other);
    EXPECT_EQ(Mem_Shrink(other, 100), other);
    EXPECT_EQ(Heap_BlockSize(Mem_Heap(kHeapEntity), other), 112u);
    void* pooled = Mem_Alloc(8);
    EXPECT_EQ(Mem_Shrink(pooled, 4), pooled);
    for (void* p : {moved, other, pooled})
    {
        Mem_Free(p);
    }
}

TEST(HeapsLifecycle, AllocationsFailOutsideStartUpAndShutdown)
{
    EXPECT_EQ(Mem_Alloc(16), nullptr);
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    void* p = Mem_Alloc(16);
    EXPECT_NE(p, nullptr);
    Mem_Free(p);
    EXPECT_EQ(Mem_ShutdownHeaps(), S_OK);
    EXPECT_EQ(Mem_Alloc(16), nullptr);
    ASSERT_EQ(Mem_InitHeaps(), S_OK); // and up again
    EXPECT_EQ(Mem_ContextIndex(), 0);
    EXPECT_EQ(Mem_ShutdownHeaps(), S_OK);
    EXPECT_EQ(Mem_ContextIndex(), -1);
}

TEST(HeapsLifecycle, AThreadKeepsNoBlockOfHeapsThatWentAway)
{
    // A thread that holds a block and outlives a shutdown and start-up of the heaps: its next request
    // of that size is a new block of the new heap (counted by it), and its frees are held again.
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    std::atomic<int> step{0};
    void* held = nullptr;
    void* fresh = nullptr;
    int liveWithFresh = 0;
    void* again = nullptr;
    auto waitFor = [&step](int value)
    {
        while (step.load() != value)
        {
            std::this_thread::yield();
        }
    };
    std::thread worker(
        [&]
        {
            // The first block stays live, so that the held one is not where a new heap puts its first.
            void* kept = Mem_Alloc(64);
            held = Mem_Alloc(64);
            Mem_Free(held);
            (void)kept;
            step.store(1);
            waitFor(2);
            fresh = Mem_Alloc(64);
            liveWithFresh = Mem_Heap(kHeapGlobal)->liveBlocks;
            Mem_Free(fresh);
            again = Mem_Alloc(64);
            Mem_Free(again);
            Mem_FlushThreadCache();
            step.store(3);
        });
    waitFor(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Heap_OwnerOf(held), nullptr) << "held by the worker";
    Mem_ShutdownHeaps();
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    MemoryHeap* global = Mem_Heap(kHeapGlobal);
    const int live = global->liveBlocks;
    step.store(2);
    waitFor(3);
    worker.join();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(liveWithFresh, live + 1) << "a block of the new heap, not one held from the old";
    EXPECT_EQ(again, fresh) << "held again under the new heaps";
    EXPECT_EQ(global->liveBlocks, live);
    EXPECT_TRUE(Heap_Validate(global));
    Mem_ShutdownHeaps();
}

TEST(HeapsLifecycle, PlatformAllocatorIsPublishedAndRestored)
{
    static int published = 0;
    static int restored = 0;
    published = restored = 0;
    Mem_SetPlatformAllocatorHooks({[] { published += 1; }, [] { restored += 1; }});
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(restored, 0);
    Mem_ShutdownHeaps();
    EXPECT_EQ(restored, 1);
    Mem_SetPlatformAllocatorHooks({});
}

TEST(ProcessHeap, AlignedBlocksKeepTheirRawPointer)
{
    struct Case
    {
        std::size_t alignment;
        std::size_t expected;
    };
    for (const Case& c : {Case{0, 8}, Case{16, 16}, Case{128, 128}, Case{4096, 4096}})
    {
        auto* p = static_cast<std::uint8_t*>(ProcessHeap_AllocAligned(c.alignment, 100));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.expected, 0u) << c.alignment;
        std::memset(p, 1, 100);
        ProcessHeap_FreeAligned(p);
        auto* z = static_cast<std::uint8_t*>(ProcessHeap_AllocAlignedZeroed(c.alignment, 64));
        ASSERT_NE(z, nullptr);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ(z[i], 0);
        }
        ProcessHeap_FreeAligned(z);
    }
    EXPECT_EQ(ProcessHeap_AllocAligned(24, 10), nullptr);
    ProcessHeap_FreeAligned(nullptr);
}

} // namespace
