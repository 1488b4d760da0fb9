// The collision handle table: generations that fail closed, a full table, part records by handle, key
// and hit, the allocator switch at shutdown and the re-entrant lock.
#include "core/heap.h"
#include "physics/collision/collision_handle_table.h"
#include "support/test_collision_shape.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

class CollisionHandleTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        ASSERT_EQ(CollisionHandleTable_Init(), 0);
    }
    void TearDown() override
    {
        CollisionHandleTable_Shutdown();
        Mem_ShutdownHeaps();
    }
};

TEST_F(CollisionHandleTableTest, GenerationsAdvanceAndOldHandlesFailClosed)
{
    auto first = std::make_unique<TestShape>();
    const CollisionHandle h1 = first->handle;
    EXPECT_EQ(h1, 0x8000u); // entry 0, generation 1
    EXPECT_EQ(CollisionHandle_Resolve(h1), first.get());
    EXPECT_EQ(CollisionHandleTable_Registered(), 1u);
    CollisionHandleTable_Unregister(first.get());
    EXPECT_EQ(first->handle, kCollisionHandleNone);
    EXPECT_EQ(CollisionHandle_Resolve(h1), nullptr);

    auto second = std::make_unique<TestShape>();
    EXPECT_EQ(second->handle, 0x10000u); // the same entry, generation 2
    EXPECT_EQ(CollisionHandle_Resolve(h1), nullptr);
    EXPECT_EQ(CollisionHandle_Resolve(second->handle), second.get());

    // The generation runs 1..1023 and skips 0 when it wraps.
    for (int i = 2; i < 1023; ++i)
    {
        CollisionHandleTable_Unregister(second.get());
        CollisionHandle h;
        CollisionHandleTable_Register(second.get(), &h);
    }
    EXPECT_EQ(second->handle >> 15, 1023u);
    CollisionHandleTable_Unregister(second.get());
    CollisionHandle wrapped;
    CollisionHandleTable_Register(second.get(), &wrapped);
    EXPECT_EQ(wrapped, 0x8000u);
    EXPECT_EQ(second->handle, wrapped);
}

TEST_F(CollisionHandleTableTest, StaleForeignAndNoneResolveToNothing)
{
    TestShape shape;
    const CollisionHandle h = shape.handle;
    const std::uint32_t cases[] = {
        kCollisionHandleNone,
        (h & 0x7FFFu) | (7u << 15), // right entry, wrong generation
        (1u << 15) | 4096u,         // index beyond the table
        (1u << 15) | 5u,            // an entry never used
    };
    for (std::uint32_t handle : cases)
        EXPECT_EQ(CollisionHandle_Resolve(handle), nullptr) << std::hex << handle;
    // Bits 25-31 are not part of the handle: a PartKey and a PartMotion word resolve.
    EXPECT_EQ(CollisionHandle_Resolve(h | (5u << 25) | 0x80000000u), &shape);
}

TEST_F(CollisionHandleTableTest, AFullTableLeavesAllOnes)
{
    std::vector<std::unique_ptr<TestShape>> shapes;
    for (std::uint32_t i = 0; i < kCollisionHandleTableSize; ++i)
    {
        shapes.push_back(std::make_unique<TestShape>());
        ASSERT_NE(shapes.back()->handle, kCollisionHandleNone);
    }
    TestShape extra;
    EXPECT_EQ(extra.handle, kCollisionHandleNone);
    CollisionHandle out = 0;
    CollisionHandleTable_Register(&extra, &out);
    EXPECT_EQ(out, kCollisionHandleNone);
    EXPECT_EQ(CollisionHandleTable_Registered(), kCollisionHandleTableSize);
    // A freed entry is found again.
    const CollisionHandle freed = shapes[17]->handle;
    shapes[17].reset();
    CollisionHandleTable_Register(&extra, &out);
    EXPECT_EQ(out & 0x7FFFu, freed & 0x7FFFu);
    EXPECT_NE(out, freed);
}

TEST_F(CollisionHandleTableTest, PartRecordsByHandleKeyAndHit)
{
    PartMotion parts[8] = {};
    TestShape posed;
    posed.parts = parts;
    posed.partCount = 8;
    TestShape rigid;
    const PartKey key = posed.handle | (5u << 25);
    EXPECT_EQ(PartKey_GetPartRecord(key), &parts[5]);
    EXPECT_EQ(CollisionHandle_GetPartRecord(posed.handle, 5), &parts[5]);
    EXPECT_EQ(PartKey_GetPartRecord(rigid.handle | (5u << 25)), nullptr);
    EXPECT_EQ(CollisionHandle_GetPartRecord(kCollisionHandleNone, 0), nullptr);

    CollisionHit hit;
    CollisionHit_Clear(&hit);
    hit.SetShapeHandle(posed.handle);
    hit.SetPrimitiveIndex(3);
    EXPECT_EQ(CollisionHit_GetPartMotion(&hit), nullptr); // no part-motion flag: the table is not asked
    hit.flags = kHitFlagHit | kShapeFlagPartMoved;
    EXPECT_EQ(CollisionHit_GetPartMotion(&hit), &parts[3]);
    hit.flags = kHitFlagHit | kShapeFlagFollowsParts;
    EXPECT_EQ(CollisionHit_GetPartMotion(&hit), &parts[3]);
}

TEST_F(CollisionHandleTableTest, TheLastReleaseDestroysTheShapeInsideTheLock)
{
    TestShape shape;
    const CollisionHandle h = shape.handle;
    EXPECT_EQ(RefObject_AddRef(&shape), 2);
    EXPECT_EQ(RefObject_Release(&shape), 1);
    EXPECT_EQ(shape.destructed, 0);
    // The release takes the lock, the destructor takes it again to unregister, and a caller may
    // already hold it around both.
    CollisionLock_Enter();
    EXPECT_EQ(RefObject_Release(&shape), 0);
    CollisionLock_Leave();
    EXPECT_EQ(shape.destructed, 1);
    EXPECT_EQ(CollisionHandle_Resolve(h), nullptr);
    EXPECT_EQ(RefObject_Release(nullptr), 0);
}

TEST_F(CollisionHandleTableTest, StartAndShutdownSwitchTheAllocator)
{
    EXPECT_EQ(CollisionHandleTable_Init(), 1); // already built: kept
    EXPECT_EQ(CollisionAllocator_Current(), CollisionAllocator_Engine());
    TestShape kept;
    CollisionHandleTable_Shutdown();
    EXPECT_EQ(CollisionAllocator_Current(), CollisionAllocator_ProcessHeap());
    EXPECT_EQ(CollisionHandle_Resolve(kept.handle), nullptr);
    // Blocks still come and go through the process heap after shutdown.
    void* late = CollisionAllocator_Current()->AllocAligned(64, 16);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(late) % 16, 0u);
    CollisionAllocator_Current()->FreeAligned(late);
    CollisionHandleTable_Shutdown(); // twice is harmless
    ASSERT_EQ(CollisionHandleTable_Init(), 0);
}

TEST(CollisionHandleTableStart, NoMemoryForTheTableStopsStartUp)
{
    // Before the engine heaps exist every allocation fails.
    ASSERT_FALSE(Mem_HeapsReady());
    EXPECT_EQ(CollisionHandleTable_Init(), E_OUTOFMEMORY);
    EXPECT_EQ(CollisionHandle_Resolve(0x8000), nullptr);
    TestShape orphan; // registration finds no table: the shape keeps all ones
    EXPECT_EQ(orphan.handle, kCollisionHandleNone);
    CollisionHandleTable_Shutdown();
}

} // namespace
