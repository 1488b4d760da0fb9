// Shared set-up of the physics engine tests: the heaps (bodies live in heap 3), the task registry and
// the default step settings; the world, when a test makes one, is destroyed at the end.
#pragma once

#include "core/heap.h"
#include "core/program_ids.h"
#include "core/task_registry.h"
#include "physics/engine/body_proxy.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/physics_world.h"

#include <gtest/gtest.h>

class PhysicsEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        ProgramId_Reset();
        PhysicsStepSettings_Restore();
        PhysicsObjectList_Init();
    }
    void TearDown() override
    {
        delete world;
        world = nullptr;
        PhysicsObjectList_DestroyAll();
        Mem_ShutdownHeaps();
    }

    PhysicsWorld* MakeWorld()
    {
        world = static_cast<PhysicsWorld*>(PhysicsWorld_BootCreate());
        EXPECT_NE(world, nullptr);
        EXPECT_EQ(PhysicsWorld_BootFinish(world), S_OK);
        return world;
    }

    static PhysicsMaterial Material(float density = 1.0f, float mass = 0.0f)
    {
        return PhysicsMaterial{0.2f, 0.5f, density, mass};
    }

    PhysicsWorld* world = nullptr;
};
