// GPU vertex buffers and the draw calls over them: a reference-counted Direct3D vertex buffer with
// the VertexFormatCode of its contents, optionally carrying one index buffer, filled by uploads that
// convert layouts on the fly, and drawn by a family of operations that bind stream 0 and the
// indices only when they change.
//
//   GpuBuffer* vb = GpuBuffer_Create(code, code >> 32, 300);
//   GpuBuffer_Upload(vb, 0, vertices, otherCode, 0, 0);       // converts 300 vertices
//   GpuBuffer_SetIndexBuffer(vb, ib);                          // one reference held by vb
//   DrawIndexed_Triangles(vb, nullptr, 0, 0, 0, false);        // the attached indices, all of them
//   GpuBuffer_Unref(vb);
//
// Thread contract: creation, teardown and index-buffer attachment under the graphics lock (taken
// here); locks, uploads and draws on the thread that fills or draws the buffer.
#pragma once

#include "core/result.h"

#include <cstdint>

class IDirect3DVertexBuffer9;
struct DeviceObjectNode;
struct GpuIndexBuffer;
struct GsgmHeader;
struct GsgmVertexStream;

struct VertexBufferWrapper
{
    std::uint32_t reserved;
    IDirect3DVertexBuffer9* buffer;
    std::uint32_t length; // bytes
    DeviceObjectNode* node;
};

struct GpuBuffer
{
    std::int32_t refCount;
    std::uint32_t usage; // 0x3000008 once created
    std::uint32_t vertexCount;
    std::uint16_t stride;
    std::uint16_t lockDepth;
    std::uint32_t lockFlags; // of the outermost lock
    std::uint64_t code;
    VertexBufferWrapper* wrapper;
    GpuIndexBuffer* indexBuffer; // holds one reference
    std::uint8_t* lockPointer;
    VertexBufferWrapper embedded;
};

// CO_E_ALREADYINITIALIZED when the wrapper holds a buffer, E_INVALIDARG for a zero length.
HRESULT VertexBufferWrapper_Create(VertexBufferWrapper* wrapper, std::uint32_t length);
// Unbinds the buffer from every stream it is bound to, untracks it and releases it fully.
void VertexBufferWrapper_Release(VertexBufferWrapper* wrapper);

// Null when the code is invalid, the count is 0 or the device refuses (nothing left allocated).
GpuBuffer* GpuBuffer_Create(std::uint32_t codeLow, std::uint32_t codeHigh, std::uint32_t vertexCount);
// Flags -1 mean 0. The data, or null when the device refuses the lock.
std::uint8_t* GpuBuffer_Lock(GpuBuffer* buffer, std::int32_t flags);
// The remaining lock depth; the device buffer is unlocked when it reaches 0.
std::uint32_t GpuBuffer_Unlock(GpuBuffer* buffer);
// Writes `count` vertices (0: vertexCount) of `sourceCode` (0: the buffer's) at `firstVertex`,
// converting when the codes differ. E_FAIL, the buffer untouched, when the range does not fit, the
// source code is invalid or the lock fails.
HRESULT GpuBuffer_Upload(GpuBuffer* buffer, std::int32_t lockFlags, const void* source, std::uint64_t sourceCode,
                         std::uint32_t count, std::uint32_t firstVertex);
// Attaches `indices` (or none) with one reference, dropping the previous attachment's.
void GpuBuffer_SetIndexBuffer(GpuBuffer* buffer, GpuIndexBuffer* indices);
std::int32_t GpuBuffer_AddRef(GpuBuffer* buffer);
// Drops one reference; at 0 tears the buffer down and frees it. The remaining count.
std::int32_t GpuBuffer_Unref(GpuBuffer* buffer);
// The teardown itself; the object's memory stays with the caller.
void GpuBuffer_Release(GpuBuffer* buffer);
std::int32_t GpuBuffer_LiveCount();

// Model vertex streams of a fixed-up GSGM image; a zero code means the record's own. The record's
// vertices must lie in the image (the fix-up checked them).
GpuBuffer* GpuBuffer_CreateForSection(const GsgmVertexStream* section, std::uint32_t codeLow, std::uint32_t codeHigh);
HRESULT GpuBuffer_UploadSection(const GsgmVertexStream* section, GpuBuffer* buffer, const GsgmHeader* model);
GpuBuffer* GpuBuffer_CreateFromSection(const GsgmVertexStream* section, const GsgmHeader* model, std::uint32_t codeLow,
                                       std::uint32_t codeHigh);

// Draws: a count of 0 takes the buffer's vertex count (plain) or the index buffer's index count
// (indexed); a null index buffer takes the buffer's attached one. E_FAIL without a buffer or indices.
HRESULT Draw_LineStrip(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex);
HRESULT Draw_LineList(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex);
HRESULT Draw_TriangleFan(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex);
HRESULT Draw_TriangleStrip(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex);
HRESULT Draw_TriangleList(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex);
HRESULT DrawIndexed_LineStrip(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                              std::int32_t baseVertex);
HRESULT DrawIndexed_LineList(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                             std::int32_t baseVertex);
HRESULT DrawIndexed_TriangleFan(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                                std::int32_t baseVertex);
HRESULT DrawIndexed_TriangleStrip(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                                  std::int32_t baseVertex);
HRESULT DrawIndexed_TriangleList(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                                 std::int32_t baseVertex);
HRESULT DrawIndexed_Triangles(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                              std::int32_t baseVertex, bool strip);
// Four-vertex quads through the device's shared quad indices, in batches of at most 4096 vertices.
HRESULT Draw_Quads(GpuBuffer* buffer, std::uint32_t count, std::uint32_t firstVertex);
