// The graphics layer's debug primitives: a sphere and a cylinder tessellated on the CPU and drawn in
// one flat colour from user memory, through the world transform they are given. Command lists record
// them as shape packets (CmdList_DrawShape and its two siblings) and run them here at execution.
//
//   DebugDraw_SetColour(0xFF20C040, 1);                   // colour word and shading flag
//   const DebugCylinder c{{0, 0, 0, 1}, {0, 2, 0, 1}, 0.5f};
//   DebugDraw_Cylinder(&world, &c, 8);                    // 8 segments around (at most 16)
//
// Segment counts above 16 draw with 16; counts below 3 draw with 3. A sphere has s segments around and
// s / 2 bands from pole to pole (at least 2). Triangles run counter-clockwise seen from outside: the
// faces the default (clockwise) culling keeps.
// Thread contract: main thread, while the device exists (the buckets' execution).
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr std::uint32_t kDebugShapeMaxSegments = 16;
// The built-in shaders the primitives draw with: the vertex shader, and the pixel shader with the
// shading flag set or clear.
inline constexpr std::int32_t kDebugShapeVertexShader = 8197;
inline constexpr std::int32_t kDebugShapeShadedPixelShader = 8194;
inline constexpr std::int32_t kDebugShapeFlatPixelShader = 8193;

// Sphere shape data: centre x, y, z and the radius in w (16 bytes).
using DebugSphere = Vec4;

// Cylinder shape data: the centres of its two end discs and its radius (48 bytes).
struct DebugCylinder
{
    Vec4 endA;
    Vec4 endB;
    float radius;
    float reserved[3];
};
static_assert(sizeof(DebugCylinder) == 48, "a cylinder's shape data is 48 bytes");

// Stores the colour word (and its low 24 bits) and the shading flag the next primitives draw with;
// returns the previous colour word.
std::uint32_t DebugDraw_SetColour(std::uint32_t colour, std::uint32_t shaded);
std::uint32_t DebugDraw_Colour();

// The triangles of a tessellation, as a triangle list of 24-byte vertices (float3 position, the
// colour word, two zero texture coordinates); the vertices written. `out` holds at least
// DebugDraw_*VertexCount(segments) vertices.
struct DebugShapeVertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
std::uint32_t DebugDraw_SphereVertexCount(std::uint32_t segments);
std::uint32_t DebugDraw_CylinderVertexCount(std::uint32_t segments);
std::uint32_t DebugDraw_TessellateSphere(const DebugSphere* sphere, std::uint32_t segments, std::uint32_t colour,
                                         DebugShapeVertex* out);
std::uint32_t DebugDraw_TessellateCylinder(const DebugCylinder* cylinder, std::uint32_t segments, std::uint32_t colour,
                                           DebugShapeVertex* out);

// Sets the world transform, uploads the colour record, selects the primitives' shaders and draws.
void DebugDraw_Sphere(const Mat44* world, const DebugSphere* sphere, std::uint32_t segments);
void DebugDraw_Cylinder(const Mat44* world, const DebugCylinder* cylinder, std::uint32_t segments);
