#include "core/node_pool.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

class NodePoolTest : public HeapsTest
{
protected:
    void SetUp() override
    {
        HeapsTest::SetUp();
        ASSERT_TRUE(NodePool_Init());
    }
    void TearDown() override
    {
        NodePool_Shutdown();
        HeapsTest::TearDown();
    }
};

TEST_F(NodePoolTest, EmptyPoolGivesNullWithADiagnostic)
{
    std::vector<void*> nodes;
    for (int i = 0; i < kNodePoolNodeCount; ++i)
    {
        void* node = NodePool_Take();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node) % 16, 0u);
        nodes.push_back(node);
    }
    EXPECT_EQ(NodePool_FreeCount(), 0);
    {
        DiagCapture capture;
        EXPECT_EQ(NodePool_Take(), nullptr);
        EXPECT_TRUE(capture.Contains("callback nodes are in use"));
    }
    NodePool_Return(nodes.back());
    EXPECT_EQ(NodePool_Take(), nodes.back());
    for (void* node : nodes)
    {
        NodePool_Return(node);
    }
    EXPECT_EQ(NodePool_FreeCount(), kNodePoolNodeCount);
}

TEST_F(NodePoolTest, StrayPointersAreNotTaken)
{
    DiagCapture capture;
    int elsewhere = 0;
    NodePool_Return(&elsewhere);
    void* node = NodePool_Take();
    NodePool_Return(static_cast<std::uint8_t*>(node) + 8);
    EXPECT_TRUE(capture.Contains("not a node"));
    EXPECT_EQ(NodePool_FreeCount(), kNodePoolNodeCount - 1);
    NodePool_Return(node);
    NodePool_Return(nullptr);
}

} // namespace
