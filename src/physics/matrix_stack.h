// The per-thread draw context: a stack of 4 x 4 transform matrices that drawing code composes
// transforms on. Start-up creates the main thread's; the worker start creates one per worker.
//
//   MatrixStack* main = DrawContext_Create();          // reference count 1, top = identity
//   Workers_SetDrawContexts(main, DrawContext_Ops());   // the worker set raises it and makes its own
//   ...
//   MatrixStack_Release(main);                          // freed when the count reaches 0
//
// One 16448-byte block, 128-byte aligned, from the process heap: a 64-byte head {top, capacity 256,
// reference count, zero bytes} and 256 matrices of four rows (x, y, z axes and the translation).
// Thread contract: a stack is used by one thread at a time; the reference count is atomic.
#pragma once

#include "core/workers.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kMatrixStackCapacity = 256;

struct alignas(16) MatrixStackMatrix
{
    float rows[4][4];
};
static_assert(sizeof(MatrixStackMatrix) == 64, "matrices are four 16-byte rows");

struct alignas(128) MatrixStack
{
    MatrixStackMatrix* top;
    std::uint32_t capacity;
    std::int32_t referenceCount;
    std::uint8_t zero[48];
    MatrixStackMatrix matrices[kMatrixStackCapacity];
};
static_assert(offsetof(MatrixStack, matrices) == 64, "the matrices follow a 64-byte head");
static_assert(sizeof(MatrixStack) == 16512, "one block of 16448 bytes, padded to its 128-byte alignment");

// Null when out of memory.
MatrixStack* MatrixStack_Create();
void MatrixStack_AddRef(MatrixStack* stack);
// Drops one reference; frees the block at 0. Null is ignored.
void MatrixStack_Release(MatrixStack* stack);
// top = identity.
void MatrixStack_LoadIdentity(MatrixStack* stack);
// Top back to the first matrix, capacity 256, top = identity.
void MatrixStack_Reset(MatrixStack* stack);

// The thread draw context is a matrix stack.
inline MatrixStack* DrawContext_Create()
{
    return MatrixStack_Create();
}
// Operations for Workers_SetDrawContexts.
const DrawContextOps& DrawContext_Ops();
