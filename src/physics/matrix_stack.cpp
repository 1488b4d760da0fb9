#include "physics/matrix_stack.h"

#include "core/heap.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{

void* CreateOp()
{
    return MatrixStack_Create();
}

void AddRefOp(void* context)
{
    MatrixStack_AddRef(static_cast<MatrixStack*>(context));
}

void ReleaseOp(void* context)
{
    MatrixStack_Release(static_cast<MatrixStack*>(context));
}

const DrawContextOps kOps{&CreateOp, &AddRefOp, &ReleaseOp};

} // namespace

MatrixStack* MatrixStack_Create()
{
    void* block = ProcessHeap_AllocAligned(alignof(MatrixStack), sizeof(MatrixStack));
    if (block == nullptr)
    {
        return nullptr;
    }
    auto* stack = new (block) MatrixStack;
    std::memset(stack->zero, 0, sizeof stack->zero);
    stack->referenceCount = 1;
    MatrixStack_Reset(stack);
    return stack;
}

void MatrixStack_AddRef(MatrixStack* stack)
{
    if (stack != nullptr)
    {
        std::atomic_ref<std::int32_t>(stack->referenceCount).fetch_add(1, std::memory_order_relaxed);
    }
}

void MatrixStack_Release(MatrixStack* stack)
{
    if (stack == nullptr)
    {
        return;
    }
    if (std::atomic_ref<std::int32_t>(stack->referenceCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        stack->~MatrixStack();
        ProcessHeap_FreeAligned(stack);
    }
}

void MatrixStack_LoadIdentity(MatrixStack* stack)
{
    MatrixStackMatrix& top = *stack->top;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            top.rows[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
}

void MatrixStack_Reset(MatrixStack* stack)
{
    stack->top = &stack->matrices[0];
    stack->capacity = kMatrixStackCapacity;
    MatrixStack_LoadIdentity(stack);
}

const DrawContextOps& DrawContext_Ops()
{
    return kOps;
}
