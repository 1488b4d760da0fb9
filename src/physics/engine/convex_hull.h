// Convex polyhedra of the hull and cylinder bodies: the fixed-capacity record, its build from a vertex
// and face list, the merge of coplanar triangle pairs into quads, the edge list and the cylinder prism.
//
//   ConvexHullData hull;
//   Vec4 centre;
//   std::int32_t groups = ConvexHull_Build(indices, 36, Vec4{}, &hull, &centre, vertices, 8, 12, 1, false);
//   if (groups < 0) return groups;                        // E_INVALIDARG: counts or indices out of range
//   float v[32 * 3]; std::uint8_t f[30 * 4]; int nv, nf;
//   Cylinder_Tessellate(12, 0.5f, 2.0f, v, &nv, f, &nf);   // 24 vertices, 22 faces
//
// All counts and indices are 8-bit and the record never allocates, so it can sit inside a body block.
// Thread contract: pure functions of their arguments; a record is written by one thread at a time.
#pragma once

#include "core/result.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr int kHullMaxVertices = 32;
inline constexpr int kHullMaxFaces = 60; // face indices must fit the 6 bits of the face flags (63 = none)
inline constexpr int kHullMaxEdges = 90;
inline constexpr std::uint8_t kHullNoIndex = 255;
inline constexpr std::uint8_t kHullNoFace = 63;
// Two faces whose normals' dot product exceeds this are nearly coplanar.
inline constexpr float kHullCoplanarCosine = 0.9995f;
static_assert(kHullMaxFaces <= kHullNoFace, "a face index must fit in six bits below the 'none' value");

struct ConvexHullFace
{
    float normal[3];       // unit outward normal
    std::uint8_t index[4]; // corners; index[3] == 255 marks a triangle
};
static_assert(sizeof(ConvexHullFace) == 16, "a face record is one vector");

// faceFlags value k belongs to edge k (corner k to the next corner).
inline constexpr std::uint8_t kHullEdgeListed = 0x80;     // bit 7: the edge is in the edge list
inline constexpr std::uint8_t kHullFaceMask = 0x3F;       // bits 0-5: face across the edge
inline constexpr std::uint8_t kHullAllEdgesListed = 0x40; // bit 6 of value 0
inline constexpr std::uint8_t kHullContinuesGroup = 0x40; // bit 6 of value 1
// flags
inline constexpr std::uint8_t kHullKeepOrigin = 0x1;
inline constexpr std::uint8_t kHullHasCoplanarGroups = 0x2;

struct alignas(16) ConvexHullData
{
    Vec4 bounds;                     // w: radius of the origin-centred sphere around all vertices
    Vec4 vertices[kHullMaxVertices]; // relative to the reference point, w 0
    ConvexHullFace faces[kHullMaxFaces];
    std::uint8_t faceFlags[kHullMaxFaces][4];
    std::uint8_t edges[kHullMaxEdges][2]; // (lower, higher) vertex index
    std::uint8_t vertexCount;
    std::uint8_t faceCount;
    std::uint8_t edgeCount;
    std::uint8_t largestCoplanarGroup;
    std::uint8_t flags;
    float minEdgeLength;
    Vec4 halfExtents;
    Vec4 boxCentre;
    Vec4 sourceVertices[kHullMaxVertices]; // as built, w 1
};

// A tessellated cylinder keeps its parameters in the space of the last two face records.
struct ConvexHullCylinderParameters
{
    Vec4 offset;
    float radius;
    float height;
    float halfHeight;
};
inline constexpr int kCylinderParameterFace = 58;
static_assert(sizeof(ConvexHullCylinderParameters) <= 2 * sizeof(ConvexHullFace), "fits faces 58 and 59");

// Builds the hull. faceKind 1: three 16-bit indices per triangle; otherwise four 8-bit indices per face
// (255 for a missing fourth). The reference point is the centroid plus the offset, or the offset alone
// with keepOrigin; it is written to outCentre (may be null). Returns the largest coplanar group size, or
// E_INVALIDARG (hull untouched) for a null pointer, more than 32 vertices or fewer than 3, a stride that
// is not a multiple of 4 or below 12 bytes, no face or more than 60, an index at or past the vertex
// count, a degenerate face, or more than 90 edges.
std::int32_t ConvexHull_Build(const void* indices, std::int32_t indexCount, Vec4 offset, ConvexHullData* hull,
                              Vec4* outCentre, const void* vertexSource, std::int32_t vertexCount,
                              std::int32_t strideBytes, std::int32_t faceKind, bool keepOrigin);
// 1 when at least one triangle pair was merged into a quad (the edge list is then rebuilt), else 0;
// E_INVALIDARG when the rebuilt edge list would exceed 90 edges.
std::int32_t ConvexHull_MergeCoplanarTriangles(ConvexHullData* hull);
// Rebuilds edges and edgeCount; E_INVALIDARG (edge count 0) when more than 90 edges would be listed.
HRESULT ConvexHull_BuildEdgeList(ConvexHullData* hull);
// 0 when one of the listed faces contains the directed edge b to a, else 1.
std::int32_t ConvexHull_EdgeUnshared(std::uint8_t a, const ConvexHullData* hull, const std::uint8_t* faceList,
                                     std::int32_t listLength, std::uint8_t b);
// A prism of n segments (rounded down to even, clamped to 6..16): 2n vertices (three floats each, the
// top ring at +height/2 first) and 2n - 2 quads (four 8-bit indices each). E_INVALIDARG, nothing
// written, when the radius or the height is not above 0.005 (NaN included).
HRESULT Cylinder_Tessellate(std::int32_t segments, float radius, float height, float* outVertices,
                            std::int32_t* outVertexCount, std::uint8_t* outFaces, std::int32_t* outFaceCount);
// Stores the cylinder parameters in faces 58 and 59; a positive radius is measured from the vertices.
void ConvexHull_SetCylinderParameters(ConvexHullData* hull, Vec4 offset, float radius, float height);
ConvexHullCylinderParameters ConvexHull_GetCylinderParameters(const ConvexHullData* hull);
