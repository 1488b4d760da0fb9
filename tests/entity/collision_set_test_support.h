// The fixture of the tests of resource objects that enter collision sets: the resource registry and
// loader of ResourceObjectTest plus a collision set manager, and a frame that runs phase 38 (the
// objects' polls and the registry) and then applies the set queue.
#pragma once

#include "core/workers.h"
#include "entity/collision_set_manager.h"
#include "resource/resource_object_test_support.h"

namespace rtest
{

class CollisionSetObjectTest : public ResourceObjectTest
{
protected:
    void SetUp() override
    {
        ResourceObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CollisionSetManager_Create(), 0);
        sets_ = CollisionSetManager_Get();
        Phases_Reset();
    }
    void TearDown() override
    {
        delete manager_;
        manager_ = nullptr;
        CollisionSetManager_Release();
        ResourceObjectTest::TearDown();
    }

    // Phase 38 of one frame, then the set queue (left alone with `applyQueue` false, to see a poll's
    // pushes still waiting).
    void RunSetFrame(bool applyQueue)
    {
        Phases_Reset();
        Phases_RunDraw();
        Phases_RunSerial(kPhaseCleanup);
        if (applyQueue)
            CollisionSetManager_Apply(sets_, 0);
    }

    CollisionSetManager* sets_ = nullptr;
};

} // namespace rtest
