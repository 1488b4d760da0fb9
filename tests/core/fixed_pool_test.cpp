#include "core/fixed_pool.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{

using FixedPoolTest = HeapsTest;

TEST_F(FixedPoolTest, HandsOutEveryBlockOnceThenRefuses)
{
    FixedPool* pool = FixedPool_Create(kHeapFlagLocked, nullptr, 10, 50); // 10 rounds to 12
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->blockSize, 12u);
    EXPECT_EQ(pool->requestedBlockSize, 10u);
    EXPECT_EQ(FixedPool_Pop(pool, 13), nullptr); // larger than a block
    std::set<void*> seen;
    for (int i = 0; i < 50; ++i)
    {
        void* b = FixedPool_Pop(pool, 12);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(seen.insert(b).second);
        EXPECT_TRUE(FixedPool_Contains(pool, b));
    }
    EXPECT_EQ(FixedPool_Pop(pool, 4), nullptr);
    EXPECT_EQ(pool->usedCount, 50u);
    for (void* b : seen)
    {
        FixedPool_Push(pool, b);
    }
    EXPECT_EQ(pool->usedCount, 0u);
    FixedPool_Destroy(pool);
}

TEST_F(FixedPoolTest, ForeignAndMisalignedBlocksAreRefused)
{
    std::vector<std::uint8_t> memory(32 * 8);
    FixedPool* pool = FixedPool_Create(0, memory.data(), 32, 8);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->memory & 1, 1u); // not owned
    void* b = FixedPool_Pop(pool, 32, 0);
    DiagCapture capture;
    FixedPool_Push(pool, static_cast<std::uint8_t*>(b) + 4, 0);
    int elsewhere = 0;
    FixedPool_Push(pool, &elsewhere, 0);
    EXPECT_TRUE(capture.Contains("not a block of this pool"));
    EXPECT_EQ(pool->usedCount, 1u);
    FixedPool_Push(pool, b, 0);
    EXPECT_EQ(FixedPool_Create(0, nullptr, 0, 8), nullptr);
    EXPECT_EQ(FixedPool_Create(0, nullptr, 8, 0), nullptr);
    FixedPool_Destroy(pool);
}

} // namespace
