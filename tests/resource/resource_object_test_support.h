// Shared set-up of the tests of resource objects (models, collision images): the loader of
// LoaderTest with the workers running (they own the phase job arrays, so they start before the loader
// registers its tasks), this thread bound to a memory context, and a model resource manager.
// A test that adds services of its own sets them up after SetUp and takes them down before TearDown;
// one that must release them after the manager deletes manager_ itself first (TearDown skips it).
#pragma once

#include "core/frame_phase.h"
#include "core/memory_heap.h"
#include "core/workers.h"
#include "loader_test_support.h"
#include "resource/model_resource_manager.h"

namespace rtest
{

class ResourceObjectTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        Workers_OverrideProcessorCount(2);
        ASSERT_EQ(Workers_Start(), S_OK);
        bound_ = Mem_ContextIndex() < 0 && Mem_BindThread() == S_OK;
        LoaderTest::SetUp();
        manager_ = ModelResourceManager_Create();
        ASSERT_NE(manager_, nullptr);
        Phases_Reset();
    }

    void TearDown() override
    {
        delete manager_;
        manager_ = nullptr;
        LoaderTest::TearDown();
        if (bound_)
            Mem_UnbindThread();
        Workers_Stop();
        Workers_OverrideProcessorCount(0);
    }

    ModelResourceManager* manager_ = nullptr;
    bool bound_ = false;
};

} // namespace rtest
