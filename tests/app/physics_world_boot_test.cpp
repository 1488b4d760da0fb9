// The physics world as boot step 27: made once, then counted; a failed init leaves the slot empty.
#include "app/service_slots.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "physics/engine/physics_world.h"

#include <gtest/gtest.h>

namespace
{

class PhysicsWorldBootTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        PhysicsStepSettings_Restore();
    }
    void TearDown() override
    {
        while (Services_Release(kServiceSlotPhysicsWorldIndex) > 0)
        {
        }
        ServiceSlots_Forget();
        Mem_ShutdownHeaps();
    }
    static std::int32_t Boot()
    {
        return Services_RunBootStep(kServiceSlotPhysicsWorldIndex, &PhysicsWorld_BootCreate, &PhysicsWorld_BootFinish);
    }
};

TEST_F(PhysicsWorldBootTest, SecondRequestAddsAReference)
{
    EXPECT_EQ(Boot(), S_OK);
    auto* world = static_cast<PhysicsWorld*>(ServiceSlots_Get(kServiceSlotPhysicsWorldIndex));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(PhysicsWorld_Instance(), world);
    EXPECT_EQ(Boot(), 1);
    EXPECT_EQ(world->referenceCount, 2);
    EXPECT_EQ(ServiceSlots_Get(kServiceSlotPhysicsWorldIndex), world);
    EXPECT_EQ(Services_Release(kServiceSlotPhysicsWorldIndex), 1);
    EXPECT_EQ(Services_Release(kServiceSlotPhysicsWorldIndex), 0);
    EXPECT_EQ(PhysicsWorld_Instance(), nullptr);
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount);
}

} // namespace
