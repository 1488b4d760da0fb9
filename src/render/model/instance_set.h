// Instance sets: one piece of geometry (a vertex buffer holding one instance's vertices) drawn many
// times in one device call, the per-instance data in vertex stream 1 (stream-source frequency
// instancing). Reference counted; a set holds one reference on its vertex shader, the shader's
// two-stream declaration, the geometry and the instance data. Also the binding of vertex streams 1
// and 2, whose records sit beside stream 0's in the device's DeviceStreamBinding.
//
//   InstanceSet* set = InstanceSet_Create(effectId);    // null: no vertex shader with two streams
//   InstanceSet_SetGeometry(set, 1, quad, 4);            // one quad per instance
//   InstanceSet_SetInstanceData(set, perInstance);       // stream 1, one vertex per instance
//   InstanceSet_DrawGeometry(set, 300);                  // one indexed draw of 300 instances
//   InstanceSet_Release(set);
//
// Geometry limits: the shared index buffers hold 6144 quad and 3072 triangle indices, so a quad set
// draws at most 4096 vertices (a multiple of four) and a triangle set at most 3072 (a multiple of
// three); SetGeometry refuses anything else.
// Thread contract: reference counts and attachments change under the graphics lock (taken here);
// drawing on the main thread inside the bucket submission.
#pragma once

#include "core/result.h"

#include <cstdint>

struct GpuBuffer;
struct VertexDecl;

inline constexpr std::uint32_t kInstanceQuadVerticesMax = 4096;
inline constexpr std::uint32_t kInstanceTriangleVerticesMax = 3072;
// Effect ids name one of the shader table's 8211 entries in their low half.
inline constexpr std::uint32_t kInstanceEffectLimit = 8211;

struct InstanceSet
{
    std::int32_t refCount;
    std::int32_t effectId;     // ShaderPairHandle; its vertex shader is the instancing shader; -1 none
    VertexDecl* decl;          // the vertex shader's two-stream declaration (referenced)
    std::uint32_t quadFlag;    // nonzero: quads through the shared quad indices; 0x7FFFFFFF until set
    std::uint32_t vertexCount; // one instance's vertices
    GpuBuffer* geometry;       // stream 0 (referenced)
    GpuBuffer* instanceData;   // stream 1 (referenced)
};

// A new set with one reference, or null when the allocation fails or the effect's vertex shader has
// no two-stream declaration (the live count is then unchanged).
InstanceSet* InstanceSet_Create(std::int32_t effectId);
// E_FAIL when the id's low half is 8211 or more, its slot holds no vertex shader or the shader's
// declaration does not describe exactly two streams; 0 otherwise (a previous effect is released).
HRESULT InstanceSet_SetEffect(InstanceSet* set, std::int32_t effectId);
// 0, or E_INVALIDARG (nothing changed) for a null geometry or a vertex count outside the limits above.
HRESULT InstanceSet_SetGeometry(InstanceSet* set, std::uint32_t quadFlag, GpuBuffer* geometry,
                                std::uint32_t vertexCount);
// Replaces the instance buffer (null: none); the previous one loses its reference.
void InstanceSet_SetInstanceData(InstanceSet* set, GpuBuffer* buffer);
std::int32_t InstanceSet_AddRef(InstanceSet* set);
// Drops one reference; at 0 destroys and frees the set. The remaining count.
std::int32_t InstanceSet_Release(InstanceSet* set);
// Drops every reference the set holds (the set's memory stays with the caller).
void InstanceSet_Destroy(InstanceSet* set);
std::int32_t InstanceSet_LiveCount();

// Draws n instances (at most as many as the instance buffer holds); nothing for n = 0, a set
// without geometry or without instance data. Ends with both stream frequencies at 1 and stream 1
// unbound.
void InstanceSet_DrawGeometry(InstanceSet* set, std::uint32_t instanceCount);

// Binds `buffer` to stream 1 or 2 (null: recorded as none without a device call); the stream's
// rebind word becomes 0.
void GpuBuffer_BindStream(std::uint32_t stream, GpuBuffer* buffer);
// Unbinds stream 1 or 2 when its record holds a buffer.
void GpuBuffer_UnbindStream(std::uint32_t stream);
