// The frame-time record: one measurement per frame with its clamps, the frozen and forced steps,
// the totals of unpaused frames and the step published when a freeze ends.
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"

#include <gtest/gtest.h>

namespace
{

class FrameTimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FrameTime_Clear();
        ModeWord_Store(0);
    }
    void TearDown() override
    {
        FrameTime_Clear();
        ModeWord_Store(0);
    }
};

struct MeasureCase
{
    const char* name;
    std::uint32_t elapsedNs;
    std::uint32_t mode;
    float forcedStep;
    float dt;
    std::int32_t ticks;
    float realDt;
    float clampedDt;
};

TEST_F(FrameTimeTest, MeasurementClampsAndOverrides)
{
    const MeasureCase cases[] = {
        // The first frame measures from counter 0: far more than 2.15 s converts to 0x80000000.
        {"first frame", 0x80000000u, 0, 0.0f, 1.0f / 12.0f, 250, 1.0f, 1.0f / 12.0f},
        {"5 ms", 5000000, 0, 0.0f, 1.0f / 60.0f, 50, 0.005f, 1.0f / 60.0f},
        {"20 ms", 20000000, 0, 0.0f, 0.02f, 60, 0.02f, 0.02f},
        {"half a second", 500000000, 0, 0.0f, 1.0f / 12.0f, 250, 0.5f, 1.0f / 12.0f},
        {"zero", 0, 0, 0.0f, 1.0f / 60.0f, 50, 1e-9f, 1.0f / 60.0f},
        {"frozen", 16666666, kModeFrozen, 0.0f, 1e-6f, 0, 0.016666666f, 1.0f / 60.0f},
        {"forced one second", 16666666, 0, 1.0f, 0.2f, 600, 0.016666666f, 1.0f / 60.0f},
        {"forced beats frozen", 16666666, kModeFrozen, 0.05f, 0.05f, 150, 0.016666666f, 1.0f / 60.0f},
    };
    for (const MeasureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameTime_Clear();
        FrameTime_SetForcedStep(c.forcedStep);
        FrameTime_Advance(1234, c.elapsedNs, c.mode);
        const FrameTime& ft = FrameTime_Get();
        EXPECT_NEAR(ft.dt, c.dt, c.dt * 1e-5f);
        EXPECT_EQ(ft.ticks, c.ticks);
        EXPECT_NEAR(ft.realDt, c.realDt, c.realDt * 1e-5f);
        EXPECT_NEAR(ft.clampedDt, c.clampedDt, c.clampedDt * 1e-5f);
        EXPECT_NEAR(ft.invDt, 1.0f / c.dt, 1.0f / c.dt * 1e-5f);
        EXPECT_FLOAT_EQ(ft.halfDt, 0.5f * ft.dt);
        EXPECT_FLOAT_EQ(ft.dtSquared, ft.dt * ft.dt);
        EXPECT_FLOAT_EQ(ft.invDtSquared, ft.invDt * ft.invDt);
        EXPECT_FLOAT_EQ(ft.dtVec.w, ft.dt);
        EXPECT_FLOAT_EQ(ft.halfDtVec.x, ft.halfDt);
        EXPECT_FLOAT_EQ(ft.invDtSquaredVec.z, ft.invDtSquared);
        EXPECT_EQ(ft.lastCounter, 1234u);
        EXPECT_EQ(ft.forcedStep, 0.0f) << "a forced step is used once";
    }
}

TEST_F(FrameTimeTest, ForcedStepLastsOneFrame)
{
    FrameTime_SetForcedStep(1.0f);
    FrameTime_Advance(1, 16666666, 0);
    EXPECT_NEAR(FrameTime_Get().dt, 0.2f, 1e-6f);
    FrameTime_Advance(2, 5000000, 0);
    EXPECT_NEAR(FrameTime_Get().dt, 1.0f / 60.0f, 1e-7f);
}

TEST_F(FrameTimeTest, TotalsCountOnlyUnpausedFrames)
{
    EXPECT_TRUE(FrameTime_Advance(1, 20000000, 0));
    EXPECT_FALSE(FrameTime_Advance(2, 20000000, kModePaused)) << "a paused frame leaves the shader clock";
    EXPECT_FALSE(FrameTime_Advance(3, 20000000, kModeFrozen)) << "a frozen frame has no ticks";
    const FrameTime& ft = FrameTime_Get();
    EXPECT_EQ(ft.frameCount, 2u);
    EXPECT_EQ(ft.totalTicks, 60u);
    EXPECT_NEAR(ft.totalSeconds, 0.020001f, 1e-6f);
    EXPECT_NEAR(ft.totalRealSeconds, 0.04f, 1e-6f);
    FrameTime_SetShaderTime(2.5f);
    EXPECT_EQ(ft.shaderTimeTicks, 7500);
    FrameTime_ResetTotals();
    EXPECT_EQ(ft.frameCount, 0u);
    EXPECT_EQ(ft.totalTicks, 0u);
    EXPECT_EQ(ft.totalSeconds, 0.0f);
    EXPECT_EQ(ft.totalRealSeconds, 0.0f);
    EXPECT_EQ(ft.shaderTime, 0.0f);
    EXPECT_EQ(ft.shaderTimeTicks, 0);
    EXPECT_NEAR(ft.dt, 1e-6f, 1e-9f) << "the step itself stays";
}

TEST_F(FrameTimeTest, UnfreezeAfterAFrozenStepPublishesOneNineHundredSixtieth)
{
    ModeWord_Store(kModeFrozen | kModePaused);
    FrameTime_Advance(1, 16666666, ModeWord_Get());
    ASSERT_EQ(FrameTime_Get().ticks, 0);
    FrameTime_Unfreeze();
    const FrameTime& ft = FrameTime_Get();
    EXPECT_EQ(ModeWord_Get(), kModePaused) << "only bit 2 is cleared";
    EXPECT_FLOAT_EQ(ft.dt, 0.0010416660f);
    EXPECT_EQ(ft.ticks, 3);
    EXPECT_FLOAT_EQ(ft.halfDt, 0.000520833f);
    EXPECT_FLOAT_EQ(ft.invDt, 960.00061f);
    EXPECT_FLOAT_EQ(ft.dtSquared, 1.0850681e-6f);
    EXPECT_FLOAT_EQ(ft.invDtSquared, 921601.19f);
    EXPECT_FLOAT_EQ(ft.invDtVec.y, 960.00061f);

    FrameTime_Advance(2, 5000000, 0);
    FrameTime_Unfreeze();
    EXPECT_EQ(FrameTime_Get().ticks, 50) << "after a normal step nothing is published";
}

} // namespace
