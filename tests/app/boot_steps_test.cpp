// The boot-step table: the 49 steps in their order and slots, the frame tasks of the "task" steps in
// their phases, the navigation built in place, the readiness count of the boot scene, and the entity
// registry's step released with the boot services.
#include "ai/ai_services.h"
#include "app/boot_steps.h"
#include "app/service_slots.h"
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "effect/effect_services.h"
#include "entity/entity_registry.h"
#include "entity/module/status_equip.h"
#include "game/game_links.h"
#include "resource/archive_kinds.h"

#include <gtest/gtest.h>
#include <vector>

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
        ParticleShadersReady.store(0);
    }
    void TearDown() override
    {
        BootServices_ReleaseAll();
        ServiceSlots_Forget();
        ParticleShadersReady.store(0);
        Mem_ShutdownHeaps();
    }
};

class ReadyService final : public ServiceBase
{
};

class LoadingService final : public ServiceBase
{
public:
    std::int32_t GetLoadState() override { return 1; }
};

ServiceBase* NewReady()
{
    return new ReadyService;
}

ServiceBase* NewLoading()
{
    return new LoadingService;
}

TEST(BootStepTable, FortyNineStepsInOrderFillEverySlotButTheTwoGameSessionSlots)
{
    std::vector<int> slots;
    for (int step = 1; step <= kBootStepCount; ++step)
    {
        const BootStepRow* row = BootSteps_Row(step);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->step, step);
        slots.push_back(row->slot);
    }
    std::vector<int> expected;
    for (int slot = 0; slot < kServiceSlotCount; ++slot)
        if (slot != kServiceSlotAttackManager && slot != kServiceSlotScoreCounter)
            expected.push_back(slot);
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(BootSteps_Row(0), nullptr);
    EXPECT_EQ(BootSteps_Row(50), nullptr);
    EXPECT_STREQ(BootSteps_Row(4)->service, "resource loader");
    EXPECT_STREQ(BootSteps_Row(27)->service, "physics world");
}

TEST_F(BootStepsTest, TaskStepsRegisterOneFrameTaskInTheirPhaseFreedWithTheService)
{
    struct TaskStep
    {
        int step;
        std::uint32_t phase;
    };
    const TaskStep steps[] = {{6, 27}, {13, 12}, {28, 2}, {34, 14}, {45, 36}};
    for (const TaskStep& s : steps)
    {
        const BootStepRow* row = BootSteps_Row(s.step);
        ASSERT_EQ(row->run(), 0) << row->service;
        ServiceBase* service = ServiceSlots_Get(row->slot);
        ASSERT_NE(service, nullptr) << row->service;
        ASSERT_NE(service->tasks, nullptr) << row->service;
        EXPECT_EQ(service->tasks->phase, s.phase) << row->service;
        EXPECT_EQ(service->tasks->ownerNext, nullptr) << row->service;
    }
    // Built in place: no items until stages bring their navigation data.
    auto* navigation = static_cast<Navigation*>(ServiceSlots_Get(kServiceSlotNavigation));
    EXPECT_EQ(navigation->itemCount, 0u);
    EXPECT_EQ(navigation->items, nullptr);
    EXPECT_EQ(BootSteps_Row(6)->run(), 1) << "a present service only gains a reference";
    // Still referenced elsewhere: shutdown's release leaves it in its slot.
    BootServices_ReleaseAll();
    ASSERT_NE(ServiceSlots_Get(kServiceSlotParticles), nullptr);
    EXPECT_EQ(ServiceSlots_Get(kServiceSlotParticles)->referenceCount, 1);
    Services_Release(kServiceSlotParticles);
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount);
    for (const TaskStep& s : steps)
        EXPECT_EQ(ServiceSlots_Get(BootSteps_Row(s.step)->slot), nullptr);
}

TEST_F(BootStepsTest, TheParticleManagerIsReadyOnceTheParticleShadersAreBuilt)
{
    ASSERT_EQ(BootStep_ParticleManager(), 0);
    ServiceBase* particles = ServiceSlots_Get(kServiceSlotParticles);
    EXPECT_EQ(particles->GetLoadState(), 1);
    ParticleShadersReady.store(1);
    EXPECT_EQ(particles->GetLoadState(), 0);
}

TEST_F(BootStepsTest, TheReadinessCountSeesEmptySlotsAndServicesStillLoading)
{
    for (int step = 1; step <= kBootStepCount; ++step)
        ASSERT_EQ(Services_RunBootStep(BootSteps_Row(step)->slot, &NewReady, nullptr), 0);
    EXPECT_EQ(BootSteps_CountReady(), 49);
    EXPECT_EQ(BootSteps_FirstNotReady(), 0);

    // A step that failed leaves its slot empty; a service that loads reports 1.
    Services_Release(BootSteps_Row(30)->slot);
    Services_Release(BootSteps_Row(12)->slot);
    ASSERT_EQ(Services_RunBootStep(BootSteps_Row(12)->slot, &NewLoading, nullptr), 0);
    EXPECT_EQ(BootSteps_CountReady(), 47);
    EXPECT_EQ(BootSteps_FirstNotReady(), 12);
    // The game-session slots are not boot services: filling them changes nothing.
    ASSERT_EQ(Services_RunBootStep(kServiceSlotAttackManager, &NewReady, nullptr), 0);
    EXPECT_EQ(BootSteps_CountReady(), 47);
    Services_Release(kServiceSlotAttackManager);
}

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

// The game state's step hands it the Status module's answers: the down state and the life maximum.
TEST_F(BootStepsTest, TheGameStateStepLinksTheStatusModule)
{
    GameStateLinks_Reset();
    const BootStepRow* row = BootSteps_Row(36);
    ASSERT_NE(row, nullptr);
    ASSERT_STREQ(row->service, "game state");
    row->run();
    const GameStateLinks& links = GameStateLinks_Get();
    EXPECT_EQ(links.statusIsState1, &Status_IsState1);
    EXPECT_EQ(links.lifeMaximum, &Status_GetLifeMaximum);
    GameStateLinks_Reset();
    Status_SetClassSource(nullptr);
}

} // namespace
