// Geometry tests whose second object is a box: axis-aligned (Aabb) and oriented (Obb).
//
//   Segment shot = Segment_Make(muzzle, muzzle + 50 * aim);
//   if (Segment_OverlapsBox(&shot, &node->bounds)) ...      // the tree walks' node test
//   Vec4 entry;
//   if (Aabb_IntersectRay(&shot, &box, &entry)) ...          // start when it starts inside
//
// The ray tests read only the segment's start and direction: a caller that needs a bounded segment
// compares the entry with the end itself (Segment_SpansPoint). A point rotates into a box frame by the
// inverse of the box rotation and back by the rotation itself.
// Thread contract: pure functions on caller-owned records.
#pragma once

#include "physics/collision/geometry.h"

// The box's axes in world space (the columns of the rotation matrix of a unit quaternion).
void Geom_QuatAxes(Quat q, Vec4 axes[3]);

// 1 when the segment from start to end touches the box (separating axes with 2^-16 slack on the cross
// axes); direction and length are not read.
int Segment_OverlapsBox(const Segment* s, const Aabb* b);

// The separating-axis helpers, inline so that tree walks test their nodes without a call.
namespace box_tests
{

inline __m128 AbsPs(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// True when a <= b holds in the x, y and z lanes (a NaN fails).
inline bool AllLessEqual3(__m128 a, __m128 b)
{
    return (_mm_movemask_ps(_mm_cmple_ps(a, b)) & 7) == 7;
}

// (y, z, x) and (z, x, y) of a vector: the lanes of a cross product.
inline __m128 Yzx(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(3, 0, 2, 1)));
}
inline __m128 Zxy(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(3, 1, 0, 2)));
}

// The separating-axis test of the segment from a to b against the box at the origin-relative centre c.
inline int SegmentBoxSat(__m128 a, __m128 b, __m128 c, __m128 e)
{
    // The w lanes carry radii, lengths and mask bits, which read as denormals would make every lane
    // operation below take the slow path; the test reads x, y and z only.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    a = _mm_and_ps(a, xyz);
    b = _mm_and_ps(b, xyz);
    c = _mm_and_ps(c, xyz);
    e = _mm_and_ps(e, xyz);
    const __m128 m = _mm_mul_ps(_mm_add_ps(a, b), _mm_set1_ps(0.5f));
    const __m128 h = _mm_sub_ps(m, a);
    const __m128 d = _mm_sub_ps(m, c);
    const __m128 absH = AbsPs(h);
    if (!AllLessEqual3(AbsPs(d), _mm_add_ps(absH, e)))
        return 0;
    const __m128 ah = _mm_add_ps(absH, _mm_set1_ps(kGeomEpsilon));
    // c = h x d; limits (e_y a_z + e_z a_y, e_z a_x + e_x a_z, e_x a_y + e_y a_x).
    const __m128 cross = _mm_sub_ps(_mm_mul_ps(Yzx(h), Zxy(d)), _mm_mul_ps(Zxy(h), Yzx(d)));
    const __m128 limit = _mm_add_ps(_mm_mul_ps(Yzx(e), Zxy(ah)), _mm_mul_ps(Zxy(e), Yzx(ah)));
    return AllLessEqual3(AbsPs(cross), limit) ? 1 : 0;
}

} // namespace box_tests

// Segment_OverlapsBox without the call, for the walks' inner loops.
inline int Segment_OverlapsBoxInline(const Segment* s, const Aabb* b)
{
    return box_tests::SegmentBoxSat(Vec4_Load(s->start), Vec4_Load(s->end), Vec4_Load(b->centre),
                                    box_tests::AbsPs(Vec4_Load(b->halfExtents)));
}
int Segment_OverlapsObb(const Segment* s, const Obb* b);

// 1 when the ray from r.start along r.direction may touch the sphere; a ray that only grazes it gives 0.
int Ray_MayHitSphere(const Segment* r, const Sphere* s);

// 1 and the point where the ray enters the box (its start when it starts inside), else 0 and `out`
// untouched. b->centre.w must hold the radius of a sphere containing the box.
int Aabb_IntersectRay(const Segment* r, const Aabb* b, Vec4* out);
int Obb_IntersectRay(const Obb* b, const Segment* r, Vec4* out);

// The point of the box nearest p (p itself when inside).
Vec4 Obb_ClosestPoint(const Obb* b, Vec4 p);
int Obb_ContainsPoint(const Obb* b, Vec4 p);
int Obb_IntersectsSphere(const Obb* b, const Sphere* s);
int Obb_IntersectsPlane(const Plane* pl, const Obb* b);
// Separating axes; touching faces overlap, separation needs a strict excess.
int Obb_IntersectsObb(const Obb* a, const Obb* b);

int Aabb_IntersectsQuad(const Quad* q, const Aabb* b);
int Aabb_IntersectsTriangle(const Triangle* t, const Aabb* b);

// The sphere centre clamped into the box lies within the radius.
int Aabb_IntersectsSphere(const Aabb* b, const Sphere* s);
// Centre difference within the sum of the half extents on x, y and z.
int Aabb_OverlapsAabb(const Aabb* a, const Aabb* b);

// The box as an Obb of rotation (0, 0, 0, 1).
inline Obb Aabb_AsObb(const Aabb* b)
{
    return Obb{b->centre, b->halfExtents, Quat{0.0f, 0.0f, 0.0f, 1.0f}};
}
