// The entity registry's boot step: slot 13, one registry, released with the boot services.
#include "app/boot_steps.h"
#include "app/service_slots.h"
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/entity_registry.h"

#include <gtest/gtest.h>

namespace
{

class BootStepsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        HandleTable_Init();
    }
    void TearDown() override
    {
        ServiceSlots_Forget();
        Mem_ShutdownHeaps();
    }
};

TEST_F(BootStepsTest, EntityRegistryLivesInSlot13UntilTheBootServicesGo)
{
    EXPECT_EQ(EntityRegistry_Get(), nullptr);
    EXPECT_EQ(EntityRegistry_Create(), 0);
    EntityRegistry* registry = EntityRegistry_Get();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(ServiceSlots_Get(kServiceSlotEntityRegistry), registry);
    EXPECT_TRUE(registry->poolsBuilt);
    EXPECT_EQ(EntityRegistry_Create(), 1) << "a second step only adds a reference";
    EXPECT_EQ(registry->referenceCount, 2);
    EXPECT_EQ(Services_Release(kServiceSlotEntityRegistry), 1);
    BootServices_ReleaseAll();
    EXPECT_EQ(ServiceSlots_Get(kServiceSlotEntityRegistry), nullptr);
    EXPECT_EQ(EntityRegistry_Get(), nullptr);
}

} // namespace
