// The process the animation tests run in: heaps up and the decoder tables filled, as start-up does.
#include "animation/motion_track.h"
#include "core/heap.h"

#include <gtest/gtest.h>

namespace
{

class AnimationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        MotionDecoders_Init();
    }
    void TearDown() override { Mem_ShutdownHeaps(); }
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new AnimationEnvironment);

} // namespace
