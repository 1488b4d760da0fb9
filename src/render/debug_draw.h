// The graphics layer's two debug primitives, a sphere and a cylinder, drawn in one flat colour (or
// with a simple shading) by the frame renderer's debug draw commands.
//
//   const std::uint32_t previous = DebugDraw_SetColour(0xFF00FF00, 0);   // opaque green, flat
//   DebugDraw_Sphere(&world, Vec4{0, 1, 0, 0.5f}, 12);                 // centre and radius
//   DebugDraw_Cylinder(&world, DebugCylinder{from, to, {0.25f}}, 40);  // drawn with 16 segments
//   DebugDraw_SetColour(previous, 0);
//
// Both draw from user memory with the built-in "debug_shape" vertex shader (8197; float3 position and
// normal, world and view-projection, the colour from the material colour record) and the built-in
// pixel shader 8193 (flat) or 8194 (shaded by the normal against a fixed light). Segment counts are
// clamped to 16 around (the sphere has half as many rings); below 4 (sphere) or 3 (cylinder) they are
// raised to that.
// Thread contract: main thread (the device thread), while the device exists.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr std::int32_t kDebugShapeVertexShader = 8197;      // kBuiltinVsDebugShape
inline constexpr std::int32_t kDebugShapeFlatPixelShader = 8193;   // kBuiltinPsColour: the first colour
inline constexpr std::int32_t kDebugShapeShadedPixelShader = 8194; // kBuiltinPsDebugShaded
inline constexpr std::uint32_t kDebugShapeSegmentsMax = 16;

// Two end points and the radius (in radius.x): the 48 bytes of a shape packet.
struct DebugCylinder
{
    Vec4 from;
    Vec4 to;
    Vec4 radius;
};
static_assert(sizeof(DebugCylinder) == 48, "the cylinder is the 48 bytes of shape data");

// Stores the colour word (and its low 24 bits) in the debug colour record and the shading flag;
// the previous colour word.
std::uint32_t DebugDraw_SetColour(std::uint32_t colour, std::uint32_t shading);
std::uint32_t DebugDraw_Colour();

// sphere = {centre x, y, z, radius}.
void DebugDraw_Sphere(const Mat44* world, Vec4 sphere, std::uint32_t segments);
void DebugDraw_Cylinder(const Mat44* world, const DebugCylinder& shape, std::uint32_t segments);

// The segment counts a request is drawn with (around, and rings for the sphere).
std::uint32_t DebugDraw_SphereSegments(std::uint32_t requested);
std::uint32_t DebugDraw_CylinderSegments(std::uint32_t requested);
