// Emitter handles: resolving stops only emitters without an end time; placing needs a live emitter.
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "effect/particle_emitter.h"

#include <gtest/gtest.h>

namespace
{

class ParticleEmitterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        HandleTable_Init();
    }
    void TearDown() override { Mem_ShutdownHeaps(); }
};

TEST_F(ParticleEmitterTest, ResolveStopsOnlyEmittersWithoutAnEndTime)
{
    auto* running = new ParticleEmitter;
    auto* ending = new ParticleEmitter;
    ParticleEmitter_SetEndTime(ending, 0.5f);
    EmitterHandle a{running->handle};
    EmitterHandle b{ending->handle};
    EXPECT_EQ(ParticleEmitter_FromHandle(a.handle), running);
    EmitterHandle_Resolve(&a);
    EmitterHandle_Resolve(&b);
    EXPECT_NE(running->flags & kEmitterFlagStop, 0u);
    EXPECT_EQ(ending->flags & kEmitterFlagStop, 0u);
    EXPECT_EQ(a.handle, 0u);
    EXPECT_EQ(b.handle, 0u);
    const Handle stale = ending->handle;
    Object_Destroy(ending);
    EXPECT_EQ(ParticleEmitter_FromHandle(stale), nullptr);
    EmitterHandle gone{stale};
    EmitterHandle_Resolve(&gone); // a dead emitter is simply not found
    EXPECT_EQ(gone.handle, 0u);
    Object_Destroy(running);
}

TEST_F(ParticleEmitterTest, PlacingSetsMatrixAndParameterButKeepsTheEndTime)
{
    auto* emitter = new ParticleEmitter;
    emitter->parameters[0].w = 7.0f;
    ParticleEmitter_SetEndTime(emitter, 2.0f);
    Mat44 m;
    Mat44_SetIdentity(&m);
    m.r[3] = Vec4{1, 2, 3, 1};
    EmitterHandle holder{emitter->handle};
    EmitterHandle_Place(&holder, Vec4{4, 5, 6, 9}, &m);
    EXPECT_EQ(emitter->matrix.r[3].y, 2.0f);
    EXPECT_EQ(emitter->matrix.r[3].w, 2.0f);
    EXPECT_EQ(emitter->parameters[0].z, 6.0f);
    EXPECT_EQ(emitter->parameters[0].w, 7.0f);
    Object_Destroy(emitter);
}

} // namespace
