#include "core/heap.h"
#include "core/platform_init.h"
#include "core/workers.h"
#include "physics/matrix_stack.h"

#include <gtest/gtest.h>

namespace
{

void ExpectIdentity(const MatrixStackMatrix& m)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(m.rows[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
        }
    }
}

TEST(MatrixStackTest, FreshStackHoldsTheIdentityOnTop)
{
    MatrixStack* stack = DrawContext_Create();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stack) % 128, 0u);
    EXPECT_EQ(stack->top, &stack->matrices[0]);
    EXPECT_EQ(stack->capacity, 256u);
    EXPECT_EQ(stack->referenceCount, 1);
    ExpectIdentity(*stack->top);
    stack->top->rows[3][0] = 5.0f;
    stack->top = &stack->matrices[7];
    MatrixStack_Reset(stack);
    EXPECT_EQ(stack->top, &stack->matrices[0]);
    ExpectIdentity(*stack->top);
    MatrixStack_AddRef(stack);
    MatrixStack_Release(stack);
    EXPECT_EQ(stack->referenceCount, 1);
    MatrixStack_Release(stack); // freed: the leak checker would notice otherwise
    MatrixStack_Release(nullptr);
}

TEST(MatrixStackTest, WorkersGetTheirOwnContextsAndShareTheMainOne)
{
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    ASSERT_EQ(Platform_Init(), S_OK);
    MatrixStack* main = DrawContext_Create();
    Workers_SetDrawContexts(main, DrawContext_Ops());
    Workers_OverrideProcessorCount(3);
    ASSERT_EQ(Workers_Start(), S_OK);
    EXPECT_EQ(main->referenceCount, 2);
    EXPECT_EQ(Workers_DrawContext(0), main);
    for (int w = 1; w < Workers_ThreadCount(); ++w)
    {
        auto* context = static_cast<MatrixStack*>(Workers_DrawContext(w));
        ASSERT_NE(context, nullptr);
        EXPECT_NE(context, main);
        ExpectIdentity(*context->top);
    }
    Workers_Stop();
    EXPECT_EQ(main->referenceCount, 1);
    Workers_SetDrawContexts(nullptr, {});
    Workers_OverrideProcessorCount(0);
    MatrixStack_Release(main);
    Platform_Shutdown();
    Mem_ShutdownHeaps();
}

} // namespace
