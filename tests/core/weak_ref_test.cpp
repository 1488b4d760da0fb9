#include "core/weak_ref.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

class Target : public WeakRefTarget
{
};

TEST(WeakRefTest, ReferencesReadNullOnceTheTargetDies)
{
    auto target = std::make_unique<Target>();
    WeakRefNode a;
    WeakRefNode b;
    WeakRef_Set(&a, target.get());
    WeakRef_Set(&b, target.get());
    EXPECT_EQ(target->anchor.count, 2);
    EXPECT_EQ(WeakRef_Get(&a), target.get());
    target.reset();
    EXPECT_EQ(WeakRef_Get(&a), nullptr);
    EXPECT_EQ(WeakRef_Get(&b), nullptr);
    EXPECT_EQ(a.next, nullptr);
}

TEST(WeakRefTest, RepointingMovesTheNodeBetweenAnchors)
{
    Target first;
    Target second;
    WeakRefNode nodes[3];
    for (WeakRefNode& n : nodes)
    {
        WeakRef_Set(&n, &first);
    }
    WeakRef_Set(&nodes[1], &second);
    EXPECT_EQ(first.anchor.count, 2);
    EXPECT_EQ(second.anchor.count, 1);
    // The first anchor's list still runs node 0 -> node 2 -> back to the anchor.
    EXPECT_EQ(first.anchor.list.next, &nodes[0]);
    EXPECT_EQ(nodes[0].next, &nodes[2]);
    EXPECT_EQ(nodes[2].next, &first.anchor.list);
    EXPECT_EQ(first.anchor.list.previous, &nodes[2]);
    WeakRef_Set(&nodes[0], nullptr);
    WeakRef_Set(&nodes[2], nullptr);
    EXPECT_EQ(first.anchor.count, 0);
    EXPECT_EQ(first.anchor.list.next, &first.anchor.list);
    WeakRef_Set(&nodes[1], nullptr);
}

TEST(WeakRefTest, AssignMovesTheTargetAndAnEmptySourceEmptiesTheDestination)
{
    Target target;
    WeakRefNode source;
    WeakRefNode destination;
    WeakRef_Set(&source, &target);
    WeakRef_Assign(&destination, &source);
    EXPECT_EQ(WeakRef_Get(&destination), &target);
    EXPECT_EQ(WeakRef_Get(&source), nullptr);
    EXPECT_EQ(target.anchor.count, 1);
    WeakRef_Assign(&destination, &source);
    EXPECT_EQ(WeakRef_Get(&destination), nullptr);
    EXPECT_EQ(target.anchor.count, 0);
    WeakRef_Assign(&destination, &destination);
}

TEST(WeakRefTest, ResetWithStoresAPointAndDropsTheTarget)
{
    Target target;
    WeakTargetOrPoint holder;
    WeakRef_Set(&holder.node, &target);
    const float point[4] = {1, 2, 3, 1};
    WeakRef_ResetWith(&holder, point);
    EXPECT_EQ(holder.isPoint, 1u);
    EXPECT_EQ(WeakRef_Get(&holder.node), nullptr);
    EXPECT_EQ(holder.point[2], 3.0f);
    EXPECT_EQ(target.anchor.count, 0);
}

TEST(WeakRefTest, NodesDyingBeforeTheirTargetUnlinkThemselves)
{
    Target target;
    {
        WeakRefNode shortLived;
        WeakRef_Set(&shortLived, &target);
        EXPECT_EQ(target.anchor.count, 1);
    }
    EXPECT_EQ(target.anchor.count, 0);
    EXPECT_EQ(target.anchor.list.next, &target.anchor.list);
}

} // namespace
