// Shared by the entity tests: heaps, the task registry and the handle table per test, the worker
// set and frame phases where a test runs phases, the entity registry, and small entity classes.
#pragma once

#include "core/frame_phase.h"
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/task_registry.h"
#include "core/workers.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "support/diag_capture.h"

#include <gtest/gtest.h>

// Entity classes of the tests: a cover point (class 6), a weapon (3) and an Automata (1).
class TestCoverPoint : public Entity
{
    HALVANE_ENTITY_CLASS(TestCoverPoint, Entity, 6)
    using Entity::Entity;
};
class TestWeapon : public Entity
{
    HALVANE_ENTITY_CLASS(TestWeapon, Entity, 3)
    using Entity::Entity;
};
class TestAutomata : public Entity
{
    HALVANE_ENTITY_CLASS(TestAutomata, Entity, 1)
    using Entity::Entity;
};

// Heaps, task registry, handle table and a fresh registry around each test.
class EntityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        HandleTable_Init();
        registry = static_cast<EntityRegistry*>(EntityRegistry_New());
        ASSERT_NE(registry, nullptr);
        ASSERT_TRUE(registry->poolsBuilt);
    }
    void TearDown() override
    {
        delete registry;
        EXPECT_EQ(EntityRegistry_Get(), nullptr);
        Mem_ShutdownHeaps();
    }

    EntityRegistry* registry = nullptr;
};

// The same with the worker set running, so frame phases can be run.
class EntityPhaseTest : public EntityTest
{
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        ASSERT_EQ(Platform_Init(), S_OK);
        Workers_OverrideProcessorCount(4);
        ASSERT_EQ(Workers_Start(), S_OK);
        Phases_Reset();
    }
    void TearDown() override
    {
        Workers_Stop();
        Workers_OverrideProcessorCount(0);
        Platform_Shutdown();
        EntityTest::TearDown();
    }
    // One whole frame's worth of the phases these tests use.
    void RunFrame()
    {
        Phases_Reset();
        Phases_RunParallel(5);
        Phases_RunDrawPrepare();
        Phases_RunDraw();
        Phases_RunSerial(kPhaseCleanup);
    }
};
