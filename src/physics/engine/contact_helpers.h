// Building blocks of the contact generation between body shapes: the checked append to a sub-world's
// pair list, the bounds prefilter, the fixed box topology (corners, edges, faces), corner-in-box marks,
// edge clipping against a box's faces, the separating-axis pass over a box's face axes, the finishing
// of a run of contacts (weights and materials), the split of a contact budget between two lists and
// the vertical order of two shapes.
//
//   std::uint32_t result = 0;
//   if (!Shapes_BoundsOverlap(&result, centreA, halfA, centreB, halfB)) return result;
//   Vec4 corners[8]; Box_Corners(corners, boxBlock);
//   std::uint32_t first = pairs->count;
//   ... ContactList_Append(pairs, &contact) ...
//   ContactRun_Finish(first, pairs->count, pairs);       // weights 1/n, materials per record
//
// Box blocks are the seven-vector shape blocks of box bodies: [0] centre (w bounding radius), [1..3]
// the unit axes, [4] the half extents, [5] the world half extents, [6] the previous position.
// Thread contract: pure functions of their arguments, called by the thread stepping one sub-world.
#pragma once

#include "physics/engine/physics_contact.h"
#include "physics/engine/physics_sub_world.h"

#include <cstdint>

inline constexpr float kContactTiny = 1.0f / 65536.0f;          // 2^-16
inline constexpr float kContactTinySquared = 1.1920929e-7f;     // 2^-23
inline constexpr std::uint32_t kContactTouchOnly = 0x80000000u; // overlap without a usable contact

// Corner pairs of the twelve box edges and the four corners of the six faces (+X, -X, +Y, -Y, +Z, -Z);
// the first corner of a face is the point of its plane. The neighbour table names the face across
// each face edge (corner k to corner k + 1).
extern const std::uint8_t kBoxEdgeCorners[12][2];
extern const std::uint8_t kBoxFaceCorners[6][4];
extern const std::uint8_t kBoxFaceNeighbours[6][4];

// One edge of shape A clipped by the faces of shape B (255: no face).
struct ContactClipRecord
{
    float entry;
    float exit;
    std::uint8_t entryFace;
    std::uint8_t exitFace;
    std::uint8_t edge;
    std::uint8_t spare;
};

// Copies the record into the next slot of a pair list: 1, or 0 when the list is full (the record is
// counted as left out on the list's sub-world and reported once per frame).
std::int32_t ContactList_Append(SubWorldListHeader* list, const PhysicsContact* contact);

// 1 when the bounding spheres (centre, radius in w) touch and the boxes overlap on x, y and z; bit 31
// of *flags is set when the centres coincide (|d|^2 <= 2^-16). NaN inputs never overlap.
std::int32_t Shapes_BoundsOverlap(std::uint32_t* flags, Vec4 centreA, Vec4 halfA, Vec4 centreB, Vec4 halfB);

void Box_Corners(Vec4* out8, const Vec4* box);
void Box_FaceCentres(Vec4* out6, const Vec4* box);
// The six outward unit face normals in face order.
void Box_FaceNormals(Vec4* out6, const Vec4* box);
// Marks (255) B's corners that lie within A's half extents on A's three axes (touching counts), in
// corner order, at most four; the marks after the fourth are cleared. Returns the count; with anyHit
// 1 at the first. *lastIndex: the last marked corner (-1 when none).
std::int32_t Box_CornersInBox(const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex, const Vec4* cornersB,
                              bool anyHit);
// Clips A's twelve edges against B's six faces. Corners of A found inside B are marked in marks8 (each
// once, *markCount counts them); edges with both an entry and an exit face become clip records.
// Returns the number of records; with anyHit 1 at the first mark or record.
std::int32_t Box_ClipEdgesAgainstBox(ContactClipRecord* out12, std::uint8_t* marks8, std::int32_t* markCount,
                                     const Vec4* cornersA, const Vec4* faceNormalsB, const Vec4* cornersB, bool anyHit);
// Separating-axis pass over A's three face axes against box B (d = B's centre - A's centre): 1 when all
// three overlap (the least overlap and its axis kept; only a strictly smaller overlap replaces), 0 at
// the first separating axis.
std::int32_t Box_FaceAxesAgainstBox(const Vec4* axesA, Vec4 halfA, float* leastOverlap, Vec4* bestAxis, Vec4 d,
                                    const Vec4* boxB);

// Weight 1 / (end - first) on the records first .. end - 1.
void ContactRun_SetWeights(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);
// The weights, then the material coefficients of every record of the run.
void ContactRun_Finish(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);
// When the two counts exceed the limit, ORs flagBits into *pairFlags and shares the limit out: an empty
// list gives all to the other; else list 2 its proportional share (1 .. limit - 1), list 1 the rest,
// and what is left over goes one by one to a list that still has entries.
void ContactBudget_Split(std::uint32_t limit, std::uint32_t* pairFlags, std::uint32_t* count1, std::uint32_t* count2,
                         std::uint32_t flagBits);
// 0x100 when sphere a lies lower than b along the sub-world's gravity by more than 1/16 of the smaller
// radius, 0x200 when higher, else 0 (as the flag bits of a contact whose body B is a's body).
std::uint32_t Spheres_VerticalOrder(Vec4 a, Vec4 b, const PhysicsSubWorld* subWorld);
