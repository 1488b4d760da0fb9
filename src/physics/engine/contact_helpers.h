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

#include "physics/engine/convex_hull.h"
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
// of *flags is set when the centres coincide (|d|^2 <= 2^-16). NaN inputs never overlap. Inline: every
// tested pair starts with it.
inline std::int32_t Shapes_BoundsOverlap(std::uint32_t* flags, const Vec4& centreA, const Vec4& halfA,
                                         const Vec4& centreB, const Vec4& halfB)
{
    // The values stay in registers: d = A - B with w 0, |d|^2 summed x, y, z in that order (Vec4_Dot3),
    // and the three extents compared at once.
    const __m128 d = _mm_and_ps(_mm_sub_ps(_mm_load_ps(&centreA.x), _mm_load_ps(&centreB.x)),
                                _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
    const __m128 m = _mm_mul_ps(d, d);
    const float d2 = _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1))),
                                              _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2))));
    const float r = centreA.w + centreB.w;
    if (!(d2 <= r * r))
        return 0;
    const __m128 reach = _mm_add_ps(_mm_load_ps(&halfA.x), _mm_load_ps(&halfB.x));
    if ((_mm_movemask_ps(_mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), d), reach)) & 7) != 7)
        return 0;
    if (d2 <= kContactTiny)
        *flags |= kContactTouchOnly;
    return 1;
}

void Box_Corners(Vec4* out8, const Vec4* box);
void Box_FaceCentres(Vec4* out6, const Vec4* box);
// The six outward unit face normals in face order.
void Box_FaceNormals(Vec4* out6, const Vec4* box);
// A box's corners, face normals and face centres, as Box_Corners, Box_FaceNormals and Box_FaceCentres
// give them: what every box pair routine starts from, made once per box and contact pass where a box
// meets several others.
struct BoxFrame
{
    Vec4 corners[8];
    Vec4 normals[6];
    Vec4 centres[6];
};
void BoxFrame_Make(BoxFrame* frame, const Vec4* box);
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
// The clip with four edges per step (SSE), eight (AVX) or all twelve (AVX-512), each only where the
// processor has it: the same records either way. Box_ClipEdgesAgainstBox takes the widest the processor
// offers.
enum class BoxClipLanes
{
    Four,
    Eight,
    Sixteen,
};
BoxClipLanes Box_ClipLanesAvailable();
std::int32_t Box_ClipEdgesAgainstBoxLanes(BoxClipLanes lanes, ContactClipRecord* out12, std::uint8_t* marks8,
                                          std::int32_t* markCount, const Vec4* cornersA, const Vec4* faceNormalsB,
                                          const Vec4* cornersB, bool anyHit);
// Box_CornersInBox built for the given lane width (Eight: with the VEX encoding, only where the
// processor has AVX; Sixteen: with AVX-512, only where it has that); the same marks either way.
std::int32_t Box_CornersInBoxLanes(BoxClipLanes lanes, const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex,
                                   const Vec4* cornersB, bool anyHit);
// Separating-axis pass over A's three face axes against box B (d = B's centre - A's centre): 1 when all
// three overlap (the least overlap and its axis kept; only a strictly smaller overlap replaces), 0 at
// the first separating axis.
std::int32_t Box_FaceAxesAgainstBox(const Vec4* axesA, Vec4 halfA, float* leastOverlap, Vec4* bestAxis, Vec4 d,
                                    const Vec4* boxB);

// Weight 1 / (end - first) on the records first .. end - 1.
void ContactRun_SetWeights(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);
// The weights, then the material coefficients of every record of the run.
void ContactRun_Finish(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);
// ContactRun_Finish for a run whose records all name the same two bodies (either way round): the
// materials combined once, from the first record, and given to every record.
void ContactRun_FinishPair(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);
// ContactRun_FinishPair with the two bodies the first record names (A, B) already resolved.
void ContactRun_FinishPairOf(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list, const PhysicsElement* a,
                             const PhysicsElement* b);
// When the two counts exceed the limit, ORs flagBits into *pairFlags and shares the limit out: an empty
// list gives all to the other; else list 2 its proportional share (1 .. limit - 1), list 1 the rest,
// and what is left over goes one by one to a list that still has entries.
void ContactBudget_Split(std::uint32_t limit, std::uint32_t* pairFlags, std::uint32_t* count1, std::uint32_t* count2,
                         std::uint32_t flagBits);
// Runs finished against static bodies: weights and the static-pair material rule; the rule alone.
void ContactRun_FinishStatic(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);
void ContactRun_CombineMaterials(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list);

// Hull helpers (hulls in world space: vertices, face normals with their first corner on the plane).
void Hull_CopyFace(ConvexHullFace* out, std::int32_t face, const ConvexHullData* hull);
// The largest |(vertex - reference) . axis| over the hull's vertices.
float Hull_SupportRadius(const ConvexHullData* hull, Vec4 reference, Vec4 axis);
// Marks (255) each point behind every face plane of the hull (signed distance >= -2^-23); the count,
// or 1 at the first with anyHit.
std::int32_t Hull_CornersInside(const Vec4* points, std::int32_t count, const ConvexHullData* hull, std::uint8_t* marks,
                                bool anyHit);
std::int32_t Box_CornersInHull(const Vec4* box, const ConvexHullData* hull, std::uint8_t* marks8, bool anyHit);
// The hull's edges clipped against a box's six faces, or against another hull's faces (faces that
// continue a coplanar group skipped); marks the hull's vertices found inside (one mark per vertex).
std::int32_t Hull_ClipEdgesAgainstBox(ContactClipRecord* out, std::uint8_t* marks, std::int32_t* markCount,
                                      const ConvexHullData* hull, const Vec4* faceNormalsB, const Vec4* cornersB,
                                      bool anyHit);
std::int32_t Hull_ClipEdgesAgainstHull(ContactClipRecord* out, std::uint8_t* marks, std::int32_t* markCount,
                                       const ConvexHullData* hull, const ConvexHullData* other, bool anyHit);
// Separating-axis pass over the hull's face normals facing `direction` (n . direction > 2^-16) against
// a point set widened by `radius` (box corners, a capsule's segment ends, a sphere's centre): 1 at the
// first separating face; else the least overlap and its normal kept (strictly smaller replaces), and
// every face with n . direction > -cos 89 degrees listed as a candidate.
std::int32_t Hull_FaceAxes(const ConvexHullData* hull, const Vec4* points, std::int32_t count, float radius,
                           Vec4 direction, Vec4* bestAxis, float* leastOverlap, std::uint8_t* candidates,
                           std::int32_t* candidateCount);
// The coplanar run holding the face: 0 when the face has all its edges listed (no run), else 1 with
// [first, end) the run's faces.
std::int32_t Hull_FaceGroupRange(std::int32_t face, const ConvexHullData* hull, std::int32_t* first, std::int32_t* end);
// For clip records whose faces belong to a coplanar run, the face of the run that holds the clipped point.
void Hull_ResolveClipFaces(const ConvexHullData* other, ContactClipRecord* records, std::int32_t count,
                           const ConvexHullData* hull);
// True when |a - b| <= ha + hb on x, y and z and |(p - q) . axis| <= bound (touching passes).
bool Shapes_AxisBoundsCheck(Vec4 a, Vec4 b, Vec4 ha, Vec4 hb, Vec4 p, Vec4 q, Vec4 axis, float bound);
// Box and capsule (five-vector capsule block) with d = capsule centre - box centre: separated along the
// capsule's axis, the mask of the box's separating face axes (bits 0-2), separated along a given axis.
bool BoxCapsule_SeparatedAlongCapsuleAxis(const Vec4* box, const Vec4* capsule, Vec4 d);
std::uint32_t BoxCapsule_FaceAxesMask(const Vec4* box, const Vec4* capsule, Vec4 d);
bool BoxCapsule_SeparatedAlong(const Vec4* box, const Vec4* capsule, Vec4 d, Vec4 axis);
// 1 when the hull's extent plus the capsule's along the capsule axis is less than d's length along it.
std::int32_t Capsule_HullAxisSeparated(const Vec4* capsule, const ConvexHullData* hull, Vec4 d);

// 0x100 when sphere a lies lower than b along the sub-world's gravity by more than 1/16 of the smaller
// radius, 0x200 when higher, else 0 (as the flag bits of a contact whose body B is a's body).
std::uint32_t Spheres_VerticalOrder(const Vec4& a, const Vec4& b, const PhysicsSubWorld* subWorld);
