// Draws from user memory: the batch block that dynamic geometry is written into, the shared quad
// index pattern, and the user-pointer draw calls cut into batches of at most 24576 bytes of vertices.
//
//   Device_SetVertexFormat(VertexDecl_Shared(kVertexFormat2D));
//   auto* v = static_cast<Vertex2D*>(DynamicBatch_Reserve(0, 4));   // stride of the declaration
//   ... write four vertices ...
//   Device_DrawUserVertices();                                       // two triangles
//   Device_DrawUserPrimitives(quads, 4 * n, sizeof(Vertex2D));       // n quads from caller memory
//
// Every draw first flushes pending dynamic geometry, unbinds what a user-pointer draw replaces (stream
// 0, the index buffer) and commits the deferred render state and the selected shaders.
// Thread contract: the drawing thread (main thread during submission).
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr std::uint32_t kBatchBlockBytes = 24576;
inline constexpr std::uint32_t kQuadIndexCount = 6144;     // 1024 quads
inline constexpr std::uint32_t kTriangleIndexCount = 3072; // 1024 triangles

// The batch block (BatchBlock): made at device start-up, released at shutdown.
HRESULT BatchBlock_Create();
void BatchBlock_Release();
void* BatchBlock_Get();

// The quad index pattern the user-memory quad draws index with: quad i = {4i, 4i+1, 4i+2, 4i, 4i+2,
// 4i+3}. Device start-up writes the triangle pattern into it first, then the quad pattern.
std::uint16_t* QuadIndexPattern();
void QuadIndexPattern_FillTriangles();
void QuadIndexPattern_FillQuads();

// The write area for `count` vertices of `stride` bytes (0: the current declaration's stride), or
// null when they do not fit the block. Records them as the pending batch.
void* DynamicBatch_Reserve(std::uint32_t stride, std::uint32_t count);
void* Device_BeginUserVertices(std::uint32_t count, std::uint32_t stride);
// Draws the reserved vertices as quads.
void Device_DrawUserVertices();
// Draws any reserved vertices that were not drawn yet, then forgets them.
void DynamicBatch_Flush();
// Forgets the pending batch and the cached draw shaders (after each bucket's entries).
void DynamicBatch_Reset();

// Every four vertices the triangles (0, 1, 2) and (0, 2, 3), through the quad index pattern.
HRESULT Device_DrawUserPrimitives(const void* vertices, std::uint32_t count, std::uint32_t stride);
// A triangle strip drawn in batches that overlap by two vertices.
HRESULT Device_BeginDynamicBatch(const void* vertices, std::uint32_t count, std::uint32_t stride);
HRESULT Device_DrawTriangleStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride);
HRESULT Device_DrawTriangleListUP(const void* vertices, std::uint32_t count, std::uint32_t stride);
HRESULT Device_DrawTriangleFanUP(const void* vertices, std::uint32_t count, std::uint32_t stride);
HRESULT Device_DrawLineStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride);
HRESULT Device_DrawLineListUP(const void* vertices, std::uint32_t count, std::uint32_t stride);
// Indexed forms: one call each (16-bit indices).
HRESULT Device_DrawIndexedTriangleListUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                         const std::uint16_t* indices, std::uint32_t indexCount);
HRESULT Device_DrawIndexedTriangleStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                          const std::uint16_t* indices, std::uint32_t indexCount);
HRESULT Device_DrawIndexedTriangleFanUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                        const std::uint16_t* indices, std::uint32_t indexCount);
HRESULT Device_DrawIndexedLineStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                      const std::uint16_t* indices, std::uint32_t indexCount);
HRESULT Device_DrawIndexedLineListUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                     const std::uint16_t* indices, std::uint32_t indexCount);

// The commit before every device draw: deferred render, sampler and stage states, then the selected
// shaders.
void Device_CommitDraw();
// The draw-time shader selection: a pixel shader handle (slot << 16, high half 0xFFFF: none) and a
// vertex shader slot (0xFFFF: none), sent at the next commit when they differ from the device's.
void Device_SelectShaders(std::int32_t pixelHandle, std::int32_t vertexSlot);
// Forgets what was sent (device reset, frame reset): the next commit sends again.
void Device_ForgetShaders();
// Makes the pixel program named by the high half of a render-resource word current: 0 selected, 1
// already current, E_FAIL for a high half of 0xFFFF (none is then current).
HRESULT RenderResource_Select(std::uint32_t word);
// Makes shader-table entry `entry` (a vertex shader slot; 0xFFFF none) current.
void Device_SelectShaderEntry(std::uint32_t entry);
std::uint32_t Device_SelectedShaderEntry();
std::uint32_t Device_SelectedResource();
// The option booleans before a draw: vertex booleans b0..b15 from option word A, uploaded per group
// of four bits from the group's first to its last changed bit; pixel booleans b0..b11 from word B,
// from the first to the last changed bit. Run by every draw's commit.
void DeviceState_ApplyOptions();
