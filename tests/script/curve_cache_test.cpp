// The curve cache and the line-shape service: shared samplers, distance tables and their lookups.
#include "app/boot_steps.h"
#include "core/quat.h"
#include "entity/entity_registry.h"
#include "script/curve_cache.h"
#include "script/sequence_manager.h"
#include "script_test_support.h"

namespace
{

TEST(LineShapeLookupTest, ClampedAndWrappedTables)
{
    const LineShapePair closed[] = {{90, 0}, {10, 20}};
    EXPECT_FLOAT_EQ(LineShape_WrappedLookup(closed, 2, 95, 100), 5);
    EXPECT_FLOAT_EQ(LineShape_WrappedLookup(closed, 2, 5, 100), 15);
    EXPECT_FLOAT_EQ(LineShape_WrappedLookup(closed, 2, 50, 100), 0); // outside every segment: y0

    const LineShapePair open[] = {{10, 0}, {20, 5}, {40, 25}};
    EXPECT_FLOAT_EQ(LineShape_ClampedLookup(open, 3, 2), 0);
    EXPECT_FLOAT_EQ(LineShape_ClampedLookup(open, 3, 15), 2.5f);
    EXPECT_FLOAT_EQ(LineShape_ClampedLookup(open, 3, 30), 15);
    EXPECT_FLOAT_EQ(LineShape_ClampedLookup(open, 3, 99), 25);
    EXPECT_FLOAT_EQ(LineShape_ClampedLookup(open, 1, 99), 0);
    EXPECT_FLOAT_EQ(LineShape_ClampedLookup(open, 0, 99), 0);
}

class CurveCacheTest : public stest::ScriptTest
{
protected:
    void SetUp() override
    {
        stest::ScriptTest::SetUp();
        ASSERT_GE(EntityRegistry_Create(), 0);
        ASSERT_EQ(BootStep_LineShapes(), 0);
    }

    // A straight line shape along x from `from` to `to` in `pieces` equal steps.
    LineShape* Line(std::uint32_t id, float from, float to, int pieces, bool closed = false)
    {
        auto* shape = new LineShape;
        std::vector<Vec4> points;
        for (int i = 0; i <= pieces; ++i)
            points.push_back(Vec4{from + (to - from) * static_cast<float>(i) / static_cast<float>(pieces), 0, 0, 1});
        LineShape_SetPoints(shape, points.data(), static_cast<int>(points.size()), closed);
        EXPECT_TRUE(EntityRegistry_RegisterWithId(EntityRegistry_Get(), shape, id));
        return shape;
    }
};

TEST_F(CurveCacheTest, SamplersAreSharedAndFreedAtTheLastRelease)
{
    LineShape* shape = Line(0x18000001, 0, 100, 4);
    CurveCache* cache = CurveCache_Get();
    const CurveSampler* a = CurveCache_Acquire(cache, shape->id);
    const CurveSampler* b = CurveCache_Acquire(cache, shape->id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(a->length, 100);
    EXPECT_NEAR(CurveSampler_Project(a, Vec4{25, 3, 0, 1}), 0.25f, 1e-5);
    CurveCache_Release(cache, shape->id);
    EXPECT_EQ(cache->records.size(), 1u);
    CurveCache_ReleaseSampler(cache, b);
    EXPECT_TRUE(cache->records.empty());
    // An id that is no line shape gives a sampler without curve.
    const CurveSampler* none = CurveCache_Acquire(cache, 12345);
    ASSERT_NE(none, nullptr);
    EXPECT_LT(CurveSampler_Project(none, Vec4{}), 0.0f);
    CurveCache_Release(cache, 12345);
    EntityRegistry_Unregister(EntityRegistry_Get(), shape);
    Object_Destroy(shape);
}

TEST_F(CurveCacheTest, RelationsMapDistancesAndPositionsAcrossLineShapes)
{
    LineShape* key = Line(0x18000010, 0, 100, 10);
    LineShape* related = Line(0x18000011, 50, 100, 5); // lies along the key's second half
    LineShapeService* service = LineShapeService_Create();
    EXPECT_EQ(LineShapeService_Create(), service);
    LineShapeService_Release(service);
    LineShapeService_SetRelation(service, key->id, related->id);
    LineShapeService_SetRelation(service, key->id, 777); // no such entity: a relation without target
    EXPECT_EQ(LineShapeService_GetRelationCount(service, key->id), 2);
    EXPECT_EQ(LineShapeService_FindRelationIndex(service, key->id, related->id), 0);
    EXPECT_EQ(LineShapeService_FindRelationIndex(service, key->id, 5), -1);
    EXPECT_NE(LineShapeService_FindKeyCurve(service, related->id), nullptr);
    EXPECT_NEAR(LineShapeService_MapDistance(service, key->id, related->id, 75), 25, 1e-3);
    EXPECT_NEAR(LineShapeService_MapDistance(service, key->id, related->id, 10), 0, 1e-3); // below: y0
    EXPECT_EQ(LineShapeService_MapDistance(service, key->id, 777, 75), 0);
    EXPECT_EQ(LineShapeService_GetRelationFlags(service, key->id, 1), 0u);
    Vec4 position{};
    ASSERT_TRUE(LineShapeService_GetRelatedPosition(service, &position, key->id, 0, 75, 5));
    EXPECT_NEAR(position.x, 80, 1e-3);
    EXPECT_FALSE(LineShapeService_GetRelatedPosition(service, &position, key->id, 1, 75, 5));
    EXPECT_NEAR(LineShapeService_ProjectDistance(service, key->id, Vec4{42, 9, 0, 1}), 42, 1e-3);
    EXPECT_EQ(LineShapeService_ProjectDistance(service, 999, Vec4{}), 0);
    LineShapeService_Release(service);
    EXPECT_EQ(LineShapeService_Get(), nullptr);
    EXPECT_TRUE(CurveCache_Get()->records.empty());
    EntityRegistry_Unregister(EntityRegistry_Get(), key);
    EntityRegistry_Unregister(EntityRegistry_Get(), related);
    Object_Destroy(key);
    Object_Destroy(related);
}

} // namespace

namespace
{

// The sequence system's AI goal offsets place an entity relative to its target once per frame.
TEST_F(CurveCacheTest, AiGoalOffsetsPlaceEntitiesInTheirTargetsFrame)
{
    auto* manager = new SequenceManager;
    auto* entity = new Entity;
    auto* target = new Entity;
    ASSERT_TRUE(EntityRegistry_RegisterWithId(EntityRegistry_Get(), entity, 0x01000001));
    ASSERT_TRUE(EntityRegistry_RegisterWithId(EntityRegistry_Get(), target, 0x01000002));
    target->SetPositionAndRotation(Vec4{10, 0, 0, 1}, Quat_Normalize(Quat{0, 0.70710678f, 0, 0.70710678f}));
    for (int i = 0; i < kSequenceAiGoalCapacity; ++i)
        EXPECT_TRUE(Sequence_AddAiGoalOffset(manager, entity->id, target->id, Vec4{0, 0, 2, 0}));
    EXPECT_FALSE(Sequence_AddAiGoalOffset(manager, entity->id, target->id, Vec4{})); // the list holds 8
    Sequence_AiGoalJob(manager);
    EXPECT_EQ(manager->aiGoalCount, 0);
    const Vec4 turned = Quat_RotateVector(Vec4{0, 0, 2, 0}, target->rotation);
    EXPECT_NEAR(entity->position.x, 10 + turned.x, 1e-4);
    EXPECT_NEAR(entity->position.z, turned.z, 1e-4);
    EXPECT_NEAR(entity->rotation.y, target->rotation.y, 1e-6);
    EntityRegistry_Unregister(EntityRegistry_Get(), entity);
    EntityRegistry_Unregister(EntityRegistry_Get(), target);
    Object_Destroy(entity);
    Object_Destroy(target);
    delete manager;
}

} // namespace
