// Collision objects made from shapes: without sets ready at once (the ready callback inside the
// factory); in sets ready only once the queue took them in, and on their last release out of the sets
// before the placed object and its shape go; released while going in, they wait for the adds; a spec
// the collision layer cannot make fails the factory with nothing left registered.
#include "collision_set_test_support.h"
#include "entity/shape_resource.h"
#include "physics/collision/collision_handle_table.h"

using namespace rtest;

namespace
{

class ShapeResourceTest : public CollisionSetObjectTest
{
protected:
    void SetUp() override
    {
        CollisionSetObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        registered_ = CollisionHandleTable_Registered();
    }

    // Phase 38 of one frame (the objects' polls and the registry), then the set queue.
    void RunFrame(bool applyQueue = true) { RunSetFrame(applyQueue); }

    static ShapeSpec Box()
    {
        ShapeSpec spec;
        spec.type = kShapeSpecBox;
        spec.typeMask = 0x10;
        spec.box.centre = {0.0f, 0.5f, 0.0f, 0.87f};
        spec.box.halfExtents = {0.5f, 0.5f, 0.5f, 0.0f};
        spec.box.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        return spec;
    }

    static void CountReady(ResourceObject*, std::uintptr_t counter, std::uintptr_t)
    {
        ++*reinterpret_cast<int*>(counter);
    }

    std::uint32_t registered_ = 0;
};

TEST_F(ShapeResourceTest, WithoutSetsTheObjectIsPlacedAndReadyInsideTheFactory)
{
    int calls = 0;
    const ResourceReadyCallback callback{&ShapeResourceTest::CountReady, reinterpret_cast<std::uintptr_t>(&calls), 0};
    Mat44 world;
    Mat44_SetIdentity(&world);
    world.r[3] = {10.0f, 0.0f, 0.0f, 1.0f};
    ShapeResource* object = ShapeResource_Create(manager_, &world, Box(), 0, nullptr, 42, &callback);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(object->state, kShapeReady);
    EXPECT_EQ(object->userValue, 42);
    EXPECT_EQ(object->flags & kResourceReady, kResourceReady);
    ASSERT_NE(object->object, nullptr);
    EXPECT_EQ(object->object, CollisionHandle_Resolve(object->handle));
    // The placed box answers where the placement put it.
    EXPECT_NEAR(object->object->bounds.centre.x, 10.0f, 1e-4f);
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_ + 2) << "the box and its placement";
    EXPECT_EQ(ResourceObject_Release(object), 0);
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_) << "no delay: both go at once";
    EXPECT_EQ(manager_->lists[kResourceSettled].count, 0u);
}

TEST_F(ShapeResourceTest, InTwoSetsItIsReadyAfterTheQueueAndLeavesThemBeforeItGoes)
{
    const std::uint32_t worlds[] = {0, 1};
    ShapeResource* object = ShapeResource_Create(manager_, nullptr, Box(), 2, worlds, 7, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->state, kShapeAdding);
    EXPECT_EQ(object->flags & kResourceReady, 0u);
    EXPECT_EQ(object->object, nullptr) << "resolved only once in its sets";
    EXPECT_EQ(sets_->requestCount.load(), 2);
    RunFrame(); // the queue takes both in
    RunFrame(); // the poll sees it
    EXPECT_EQ(object->state, kShapeReady);
    EXPECT_EQ(object->flags & kResourceReady, kResourceReady);
    EXPECT_NE(object->object, nullptr);

    ResourceObject_Release(object);
    EXPECT_EQ(object->state, kShapeRemoving);
    EXPECT_NE(object->flags & kResourceDetaching, 0u);
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_ + 2) << "still in the sets";
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_);
    EXPECT_EQ(manager_->lists[kResourceSettled].count + manager_->lists[kResourceLoading].count, 0u);
}

TEST_F(ShapeResourceTest, ReleasedWhileGoingInItWaitsForTheAddsThenLeaves)
{
    const std::uint32_t worlds[] = {1};
    ShapeResource* object = ShapeResource_Create(manager_, nullptr, Box(), 1, worlds, 0, nullptr);
    ASSERT_NE(object, nullptr);
    ResourceObject_Release(object);
    EXPECT_EQ(object->state, kShapeAdding) << "the add is still on its way";
    RunFrame(false);
    EXPECT_EQ(object->state, kShapeAdding);
    CollisionSetManager_Apply(sets_, 0);
    RunFrame(false); // the add is done: the remove goes out
    EXPECT_EQ(object->state, kShapeRemoving);
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_);
    EXPECT_EQ(manager_->lists[kResourceSettled].count + manager_->lists[kResourceLoading].count, 0u);
}

TEST_F(ShapeResourceTest, SpecsTheLayerCannotMakeFailTheFactoryWithNothingLeft)
{
    const std::uint32_t worlds[5] = {};
    ShapeSpec empty;
    empty.type = kShapeSpecPrimitives;
    ShapeSpec unknown = Box();
    unknown.type = static_cast<ShapeSpecType>(3);
    EXPECT_EQ(ShapeResource_Create(manager_, nullptr, empty, 0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(ShapeResource_Create(manager_, nullptr, unknown, 0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(ShapeResource_Create(manager_, nullptr, Box(), 5, worlds, 0, nullptr), nullptr) << "four sets at most";
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_);
    EXPECT_EQ(sets_->requestCount.load(), 0);
    EXPECT_EQ(manager_->lists[kResourceSettled].count + manager_->lists[kResourceLoading].count, 0u);
}

TEST_F(ShapeResourceTest, SpheresAndCapsulesTakeNoReadyCallbackAndCapsulesNoUserValue)
{
    int calls = 0;
    const ResourceReadyCallback callback{&ShapeResourceTest::CountReady, reinterpret_cast<std::uintptr_t>(&calls), 0};
    ShapeSpec sphere;
    sphere.type = kShapeSpecSphere;
    sphere.sphere = {{0.0f, 0.0f, 0.0f, 1.0f}};
    ShapeSpec capsule;
    capsule.type = kShapeSpecCapsule;
    capsule.capsule.start = {0.0f, 0.0f, 0.0f, 0.25f};
    capsule.capsule.direction = {0.0f, 1.0f, 0.0f, 0.0f};
    capsule.capsule.end = {0.0f, 1.0f, 0.0f, 1.0f};
    ShapeResource* a = ShapeResource_Create(manager_, nullptr, sphere, 0, nullptr, 9, &callback);
    ShapeResource* b = ShapeResource_Create(manager_, nullptr, capsule, 0, nullptr, 9, &callback);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a->userValue, 9);
    EXPECT_EQ(b->userValue, 0);
    ResourceObject_Release(a);
    ResourceObject_Release(b);
    EXPECT_EQ(CollisionHandleTable_Registered(), registered_);
}

} // namespace
