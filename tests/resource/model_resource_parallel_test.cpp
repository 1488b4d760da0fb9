// The registry inside a parallel phase: destruction waits for the cleanup phase, and is scheduled once.
#include "core/frame_phase.h"
#include "core/platform_init.h"
#include "core/task_registry.h"
#include "core/workers.h"
#include "resource/model_resource_manager.h"

#include <gtest/gtest.h>

namespace
{

int g_freed = 0;
int g_deleted = 0;

class CountedObject final : public ResourceObject
{
public:
    ~CountedObject() override { ++g_deleted; }
    void FreeContent(bool) override { ++g_freed; }
};

// The workers give the phases their job arrays; the heaps are the test environment's.
class ModelResourceParallelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Platform_Init(), S_OK);
        Workers_OverrideProcessorCount(2);
        ASSERT_EQ(Workers_Start(), S_OK);
        Phases_Reset();
        TaskRegistry_Init();
        manager = ModelResourceManager_Create();
        ASSERT_NE(manager, nullptr);
        g_freed = 0;
        g_deleted = 0;
    }
    void TearDown() override
    {
        delete manager;
        Workers_Stop();
        Workers_OverrideProcessorCount(0);
        Platform_Shutdown();
    }

    ModelResourceManager* manager = nullptr;
};

TEST_F(ModelResourceParallelTest, AReleaseAndADiscardInOneParallelPhaseMakeOneCleanupJob)
{
    auto* object = new CountedObject;
    object->flags |= kResourceReady; // delay 0: destroyed in the frame of its release
    ModelResourceManager_Register(manager, object);
    ResourceObject_AddRef(object);
    const int jobsBefore = FramePhase_JobCount(Phases_Record(kPhaseCleanup));

    ThreadingActive.store(1, std::memory_order_release);
    ResourceObject_Release(object);
    ResourceObject_Release(object); // the last: a phase-39 job
    object->Discard();              // a discard of the same object in the same phase adds none
    ThreadingActive.store(0, std::memory_order_release);

    EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhaseCleanup)), jobsBefore + 1);
    EXPECT_NE(object->flags & kResourceDestroyScheduled, 0u);
    EXPECT_EQ(g_deleted, 0) << "nothing is freed inside the parallel phase";
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(g_deleted, 1);
}

} // namespace
