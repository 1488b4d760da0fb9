#include "physics/engine/body_math.h"
#include "physics/engine/pair_contacts.h"
#include "physics/engine/pair_memo.h"

#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <initializer_list>
#include <xmmintrin.h>

namespace box_box_contact
{

constexpr std::uint32_t kFeatureVertexFace = 0x210000;
constexpr std::uint32_t kFeatureFaceFace = 0x220000;
constexpr std::uint32_t kFeatureEdgeEdge = 0x330000;
constexpr float kCandidateCosine = 0.0174524f; // cos 89 degrees
constexpr float kOpposedCosine = -0.70710677f; // cos 135 degrees
constexpr int kMaxRecords = 14;
constexpr float kEdgeNormalCosine = 0.5f; // cos 60 degrees
// Per set of corners (as bits), the faces whose four corners it holds (kBoxFaceCorners), as face bits.
struct FullFaceTable
{
    std::uint8_t faces[256];
};

constexpr FullFaceTable FullFaceTable_Make()
{
    constexpr unsigned faceCorners[6] = {0xCC, 0x33, 0x99, 0x66, 0x0F, 0xF0};
    FullFaceTable t{};
    for (unsigned set = 0; set < 256; ++set)
    {
        for (unsigned f = 0; f < 6; ++f)
        {
            if ((set & faceCorners[f]) == faceCorners[f])
                t.faces[set] = static_cast<std::uint8_t>(t.faces[set] | 1u << f);
        }
    }
    return t;
}

constexpr FullFaceTable kFullFaces = FullFaceTable_Make();
// Three axis bits spread to the even bits of six face bits (axis i to face 2i).
constexpr unsigned kSpreadAxisBits[8] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15};

// x, y, z with w 0, as one register operation (a Vec4 put together a float at a time and then read
// whole stalls the read).
[[gnu::always_inline]] inline Vec4 Xyz(Vec4 v)
{
    return Vec4_FromM128(_mm_and_ps(Vec4_Load(v), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))));
}

// Every lane of the six rows of both boxes finite: x x 0 is 0 for a finite x and NaN for an infinite or
// NaN one, and a sum of such values is 0 exactly when every one is.
[[gnu::always_inline]] inline bool BothFinite(const Vec4* box1, const Vec4* box2)
{
    const __m128 zero = _mm_setzero_ps();
    __m128 sum = zero;
    for (int i = 0; i < 6; ++i)
        sum = _mm_add_ps(
            sum, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&box1[i].x), zero), _mm_mul_ps(_mm_loadu_ps(&box2[i].x), zero)));
    return _mm_movemask_ps(_mm_cmpeq_ps(sum, zero)) == 0xF;
}

// The corners marked in a list of eight marks (any non-zero byte), as bits in corner order.
[[gnu::always_inline]] inline unsigned MarkBits(const std::uint8_t* marks8)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks8));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) & 0xFFu;
}

// A box's three axes as lanes (lane i: axis i's x, y, z), for the three products with one vector at
// once: each lane forms v.x a.x + v.y a.y + v.z a.z as Vec4_Dot3 does, so every product is the scalar
// one bit for bit.
struct AxisLanes
{
    __m128 x, y, z;

    __m128 Dot(const Vec4& v) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(v.x)), _mm_mul_ps(y, _mm_set1_ps(v.y))),
                          _mm_mul_ps(z, _mm_set1_ps(v.z)));
    }
};

// a.x b.x + a.y b.y + a.z b.z in that order, as Vec4_Dot3 sums them, on register values.
[[gnu::always_inline]] inline float Dot3(__m128 a, __m128 b)
{
    const __m128 m = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1))),
                                    _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2))));
}

// A box as the face tests read it: its centre, its axes as lanes and, per axis, the bound h (1 + 2^-16)
// + 2^-23 on the offset along it.
struct FaceBox
{
    const Vec4* box;
    AxisLanes axes;
    __m128 bounds;
};

[[gnu::always_inline]] inline FaceBox FaceBox_Make(const Vec4* box, const AxisLanes& axes)
{
    return FaceBox{box, axes,
                   _mm_add_ps(_mm_mul_ps(_mm_load_ps(&box[4].x), _mm_set1_ps(1.0f + kContactTiny)),
                              _mm_set1_ps(kContactTinySquared))};
}

// Whether x lies within the face (normal index f) of the box, boundary included: the offset from the
// centre along the face's two other axes, the three products at once (each lane sums its products in
// the order of Vec4_Dot3, so every value is the scalar one bit for bit). A NaN fails.
[[gnu::always_inline]] inline bool InsideFace(__m128 x, const FaceBox& box, int face)
{
    const __m128 m = _mm_sub_ps(x, _mm_load_ps(&box.box[0].x));
    const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(box.axes.x, _mm_shuffle_ps(m, m, _MM_SHUFFLE(0, 0, 0, 0))),
                                               _mm_mul_ps(box.axes.y, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)))),
                                    _mm_mul_ps(box.axes.z, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2))));
    const int within = _mm_movemask_ps(_mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), along), box.bounds));
    const int needed = 7 & ~(1 << (face / 2));
    return (within & needed) == needed;
}

// The products of a direction with the six face normals, in face order, from its products with the
// three axes (lane per axis): face 2i takes the axis product, face 2i + 1 its negation (lanes 6 and 7
// are spare). With `negated` the direction is the negation of the one the axis products were made with.
struct FaceProducts
{
    alignas(16) float value[8];
};

[[gnu::always_inline]] inline FaceProducts FaceProducts_Make(__m128 axisProducts, bool negated)
{
    const __m128 flipped = _mm_xor_ps(axisProducts, _mm_set1_ps(-0.0f));
    const __m128 even = negated ? flipped : axisProducts, odd = negated ? axisProducts : flipped;
    FaceProducts out;
    _mm_store_ps(out.value, _mm_unpacklo_ps(even, odd));
    _mm_store_ps(out.value + 4, _mm_unpackhi_ps(even, odd));
    return out;
}

// The faces of a candidate list that the segment direction p runs against (S = p . m below -2^-63), as
// face bits, walked in face order, with every face's S: the only faces that a segment along p can
// enter. Corners and face centres of one pass all travel along the same p, so S is worked out once per
// face rather than once per point.
struct FacingFaces
{
    unsigned bits;
    FaceProducts s;
};

[[gnu::always_inline]] inline FacingFaces Facing(const FaceProducts& products, unsigned candidates)
{
    const __m128 limit = _mm_set1_ps(-5.421011e-20f);
    const unsigned below =
        static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(products.value), limit)) |
                              _mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(products.value + 4), limit)) << 4);
    return FacingFaces{candidates & below, products};
}

// The crossing of the segment Q -> Q + p with the plane of face j of the box (S = p . m, already below
// -2^-63), when it enters it and lies inside the face.
[[gnu::always_inline]] inline bool CrossFace(const Vec4& q, const Vec4& p, float s, const FaceBox& box,
                                             const Vec4* normals, const Vec4* corners, int face, Vec4* out)
{
    Vec4 m = normals[face];
    float v = Vec4_Dot3(Vec4_Sub(corners[kBoxFaceCorners[face][0]], q), m);
    if (!(s < v && v <= 0.0f))
        return false;
    Vec4 x = Vec4_Add(q, Vec4_Scale(p, v / s));
    if (!InsideFace(Vec4_Load(x), box, face))
        return false;
    *out = x;
    return true;
}

// The separating-axis pass over shape 1's three axes and then shape 2's three, as the one-box helper
// runs it twice: the least overlap and its axis kept (only a strictly smaller overlap replaces), false
// at the first separating axis. The nine products axis1_i . axis2_k are worked out once, three lanes
// at a time, for both passes and for the caller (dots[i][k], signed): each lane forms x, y and z
// products and sums them in the scalar order, so every value is the scalar one bit for bit.
[[gnu::always_inline]] inline bool FaceAxesOverlap(const Vec4* box1, const Vec4* box2, Vec4 d, float* overlap,
                                                   Vec4* best, float (*dots)[4], AxisLanes* axes1, AxisLanes* axes2)
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 ax = _mm_load_ps(&box1[1].x), ay = _mm_load_ps(&box1[2].x), az = _mm_load_ps(&box1[3].x);
    __m128 bx = _mm_load_ps(&box2[1].x), by = _mm_load_ps(&box2[2].x), bz = _mm_load_ps(&box2[3].x);
    __m128 aw = _mm_setzero_ps(), bw = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(ax, ay, az, aw); // lane i: axis1_i's x, y, z
    _MM_TRANSPOSE4_PS(bx, by, bz, bw); // lane k: axis2_k's x, y, z
    auto lanesDot = [](__m128 x, __m128 y, __m128 z, float px, float py, float pz)
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(px)), _mm_mul_ps(y, _mm_set1_ps(py))),
                          _mm_mul_ps(z, _mm_set1_ps(pz)));
    };
    __m128 rows[3], columns[3]; // |axis1_i . axis2_k| with k along the lanes, with i along the lanes
    for (int i = 0; i < 3; ++i)
    {
        const Vec4& a = box1[1 + i];
        const __m128 row = lanesDot(bx, by, bz, a.x, a.y, a.z);
        _mm_store_ps(dots[i], row);
        rows[i] = _mm_and_ps(row, absMask);
    }
    // axis1_i . axis2_k with i along the lanes takes the same products in the same order as with k
    // along them (the factors exchanged): the columns are the rows transposed.
    {
        __m128 c0 = rows[0], c1 = rows[1], c2 = rows[2], c3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        columns[0] = c0, columns[1] = c1, columns[2] = c2;
    }
    *axes1 = AxisLanes{ax, ay, az};
    *axes2 = AxisLanes{bx, by, bz};
    const Vec4 &h1 = box1[4], &h2 = box2[4];
    alignas(16) float other[2][4], gap[2][4];
    _mm_store_ps(other[0], _mm_add_ps(_mm_add_ps(_mm_mul_ps(columns[0], _mm_set1_ps(h2.x)),
                                                 _mm_mul_ps(columns[1], _mm_set1_ps(h2.y))),
                                      _mm_mul_ps(columns[2], _mm_set1_ps(h2.z))));
    _mm_store_ps(other[1],
                 _mm_add_ps(_mm_add_ps(_mm_mul_ps(rows[0], _mm_set1_ps(h1.x)), _mm_mul_ps(rows[1], _mm_set1_ps(h1.y))),
                            _mm_mul_ps(rows[2], _mm_set1_ps(h1.z))));
    _mm_store_ps(gap[0], _mm_sub_ps(_mm_and_ps(lanesDot(ax, ay, az, d.x, d.y, d.z), absMask), _mm_load_ps(&h1.x)));
    _mm_store_ps(gap[1], _mm_sub_ps(_mm_and_ps(lanesDot(bx, by, bz, d.x, d.y, d.z), absMask), _mm_load_ps(&h2.x)));
    // Any separating axis ends the pass (a NaN separates as well); otherwise the least overlap o - g
    // of the six axes in order, the first of equal ones, as a walk keeping only a strictly smaller one.
    const __m128 o0 = _mm_load_ps(other[0]), o1 = _mm_load_ps(other[1]);
    const __m128 g0 = _mm_load_ps(gap[0]), g1 = _mm_load_ps(gap[1]);
    if (((_mm_movemask_ps(_mm_cmpnle_ps(g0, o0)) | _mm_movemask_ps(_mm_cmpnle_ps(g1, o1))) & 7) != 0)
        return false;
    // An overlap of two infinities is NaN, which the walk never keeps: it counts as infinity, which no
    // overlap below the start value is.
    alignas(16) float least[8];
    const __m128 inf = _mm_set1_ps(__builtin_inff());
    auto keepable = [&inf](__m128 v)
    { return _mm_or_ps(_mm_and_ps(_mm_cmpord_ps(v, v), v), _mm_andnot_ps(_mm_cmpord_ps(v, v), inf)); };
    const __m128 l0 = keepable(_mm_sub_ps(o0, g0)), l1 = keepable(_mm_sub_ps(o1, g1));
    _mm_store_ps(least, l0);
    _mm_store_ps(least + 4, l1);
    // The smallest of the six (lanes 3 and 7 left out) and the start value.
    __m128 m =
        _mm_min_ps(_mm_shuffle_ps(l0, l0, _MM_SHUFFLE(2, 2, 1, 0)), _mm_shuffle_ps(l1, l1, _MM_SHUFFLE(2, 2, 1, 0)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    const float smallest = _mm_cvtss_f32(m);
    if (!(smallest < *overlap))
        return true;
    const unsigned at = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(l0, m)) & 7) |
                        static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(l1, m)) & 7) << 3;
    // Which box's axis wins is arbitrary from pair to pair: the lane and the axis are indexed, not chosen.
    const int i = __builtin_ctz(at);
    const int second = i >= 3;
    const Vec4* const axes = second ? box2 : box1;
    *overlap = least[i + second];
    *best = Xyz(axes[1 + i - 3 * second]);
    return true;
}

struct Run
{
    PhysicsContact* scratch;
    SubWorldListHeader* list;
    std::uint32_t refs[2]; // shape 1, shape 2
    std::uint32_t relation;
    int made = 0;
    bool held = false;
    bool stopped = false;

    // A record with A = shape 1 (swap false) or A = shape 2 (swap true).
    [[gnu::always_inline]] inline bool Add(bool swap, const Vec4& normal, const Vec4& pointA, const Vec4& pointB,
                                           std::uint32_t flags)
    {
        if (held || made >= kMaxRecords)
        {
            stopped = true;
            return false;
        }
        // Indexed and masked rather than chosen: a corner's record of either pass comes in no order a
        // branch learns.
        const std::uint32_t refA = refs[static_cast<int>(swap)], refB = refs[static_cast<int>(!swap)];
        const std::uint32_t rel =
            relation ^ ((kContactAAbove | kContactBAbove) & (0u - static_cast<std::uint32_t>(swap && relation != 0)));
        const std::uint32_t recordFlags = (scratch->flags & 0xFF00FCFFu) | rel | flags;
        if (!list->items || list->count >= list->capacity)
        {
            // The full list counts the record as left out.
            PhysicsContact c = *scratch;
            c.flags = recordFlags;
            ContactList_Append(list, &c);
            stopped = true;
            return false;
        }
        // The record is written in place, each row whole from registers (the scratch's tail with the
        // flags), as ContactList_Append would copy it.
        PhysicsContact* out = static_cast<PhysicsContact*>(list->items) + list->count;
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        auto row = [&xyz](const Vec4& v, std::uint32_t w)
        {
            return _mm_or_ps(_mm_and_ps(_mm_load_ps(&v.x), xyz),
                             _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, static_cast<int>(w))));
        };
        _mm_store_ps(&out->normal.x, row(normal, std::bit_cast<std::uint32_t>(1.0f)));
        _mm_store_ps(&out->pointA.x, row(pointA, refA));
        _mm_store_ps(&out->pointB.x, row(pointB, refB));
        out->coefficients[0] = scratch->coefficients[0];
        out->coefficients[1] = scratch->coefficients[1];
        out->flags = recordFlags;
        out->step = scratch->step;
        list->count += 1;
        ++made;
        return true;
    }
};

// Closest points of the line through segment e0 -> e1 and the lines through the four edges of one face
// (corner k to corner k + 1), one edge per lane. A lane is valid when both parameters lie strictly inside
// (0, 1); the products and sums are those of the one-pair form, so the points and squared distances
// come out bit for bit the same. Called for every face a crossing edge passes through; the lanes stay
// in registers for the choice of the nearest pair.
struct FaceEdgeClosest
{
    __m128 ax, ay, az, bx, by, bz, d2;
    __m128 valid; // lane mask
};

// The four edges of one face of shape 2 (corner k to corner k + 1), one per lane: start points, edge
// vectors and their squared lengths. Every crossing edge that passes through the face meets the same four.
struct FaceEdges
{
    __m128 b0x, b0y, b0z, ddx, ddy, ddz, e;
};

[[gnu::always_inline]] inline FaceEdges FaceEdges_Make(const Vec4* corners, const std::uint8_t* face)
{
    // The four corners transposed: lane k of each row is corner k's x, y or z; the rows turned by one
    // lane give the edges' end points.
    __m128 x = _mm_load_ps(&corners[face[0]].x), y = _mm_load_ps(&corners[face[1]].x);
    __m128 z = _mm_load_ps(&corners[face[2]].x), w = _mm_load_ps(&corners[face[3]].x);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    FaceEdges f;
    f.b0x = x, f.b0y = y, f.b0z = z;
    f.ddx = _mm_sub_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 3, 2, 1)), x);
    f.ddy = _mm_sub_ps(_mm_shuffle_ps(y, y, _MM_SHUFFLE(0, 3, 2, 1)), y);
    f.ddz = _mm_sub_ps(_mm_shuffle_ps(z, z, _MM_SHUFFLE(0, 3, 2, 1)), z);
    f.e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(f.ddx, f.ddx), _mm_mul_ps(f.ddy, f.ddy)), _mm_mul_ps(f.ddz, f.ddz));
    return f;
}

// False when no lane is valid (nothing else is written then).
[[gnu::always_inline]] inline bool EdgeClosest4(const Vec4& e0, const Vec4& e1, const FaceEdges& edges,
                                                FaceEdgeClosest* out)
{
    const Vec4 d1 = Vec4_Sub(e1, e0);
    const float a = Vec4_Dot3(d1, d1);
    const __m128 b0x = edges.b0x, b0y = edges.b0y, b0z = edges.b0z;
    const __m128 ddx = edges.ddx, ddy = edges.ddy, ddz = edges.ddz;
    const __m128 d1x = _mm_set1_ps(d1.x), d1y = _mm_set1_ps(d1.y), d1z = _mm_set1_ps(d1.z);
    const __m128 a0x = _mm_set1_ps(e0.x), a0y = _mm_set1_ps(e0.y), a0z = _mm_set1_ps(e0.z);
    const __m128 rx = _mm_sub_ps(a0x, b0x), ry = _mm_sub_ps(a0y, b0y), rz = _mm_sub_ps(a0z, b0z);
    auto dot = [](__m128 px, __m128 py, __m128 pz, __m128 qx, __m128 qy, __m128 qz)
    { return _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, qx), _mm_mul_ps(py, qy)), _mm_mul_ps(pz, qz)); };
    const __m128 e = edges.e;
    const __m128 b = dot(d1x, d1y, d1z, ddx, ddy, ddz);
    const __m128 c = dot(d1x, d1y, d1z, rx, ry, rz);
    const __m128 f = dot(ddx, ddy, ddz, rx, ry, rz);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 denom = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(a), e), _mm_mul_ps(b, b));
    const __m128 parallel = _mm_cmple_ps(denom, _mm_set1_ps(kContactTiny));
    // Lanes of a parallel or degenerate pair divide by (nearly) zero; those quotients are masked off.
    const __m128 quotient = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(b, f), _mm_mul_ps(c, e)), denom);
    const __m128 s = _mm_or_ps(_mm_and_ps(parallel, _mm_set1_ps(0.5f)), _mm_andnot_ps(parallel, quotient));
    const __m128 t = _mm_div_ps(_mm_add_ps(_mm_mul_ps(b, s), f), e);
    __m128 ok = _mm_cmpgt_ps(e, _mm_set1_ps(kContactTinySquared));
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpgt_ps(s, zero), _mm_cmplt_ps(s, one)));
    ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpgt_ps(t, zero), _mm_cmplt_ps(t, one)));
    if (_mm_movemask_ps(ok) == 0)
        return false;
    out->valid = ok;
    out->ax = _mm_add_ps(a0x, _mm_mul_ps(d1x, s)), out->ay = _mm_add_ps(a0y, _mm_mul_ps(d1y, s)),
    out->az = _mm_add_ps(a0z, _mm_mul_ps(d1z, s));
    out->bx = _mm_add_ps(b0x, _mm_mul_ps(ddx, t)), out->by = _mm_add_ps(b0y, _mm_mul_ps(ddy, t)),
    out->bz = _mm_add_ps(b0z, _mm_mul_ps(ddz, t));
    const __m128 gx = _mm_sub_ps(out->bx, out->ax), gy = _mm_sub_ps(out->by, out->ay),
                 gz = _mm_sub_ps(out->bz, out->az);
    out->d2 = dot(gx, gy, gz, gx, gy, gz);
    return true;
}

// Lane k of three coordinate rows as a point (w 0). The rows are turned into four whole points and the
// one wanted is read back as stored: a point put together a float at a time and then read whole waits
// until its pieces have left the store queue, since no single store can hand the wide read its value.
[[gnu::always_inline]] inline Vec4 LanePoint(__m128 x, __m128 y, __m128 z, int k)
{
    __m128 w = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(x, y, z, w);
    alignas(16) Vec4 points[4];
    _mm_store_ps(&points[0].x, x), _mm_store_ps(&points[1].x, y);
    _mm_store_ps(&points[2].x, z), _mm_store_ps(&points[3].x, w);
    return points[k];
}

// The lane of the nearest valid pair below the threshold, the earliest of equal ones (as a walk over
// the lanes in order keeping only a strictly smaller value finds it); -1 when none. NaN distances
// never pass the threshold.
[[gnu::always_inline]] inline int NearestLane(const FaceEdgeClosest& closest, float threshold)
{
    const __m128 limit = _mm_set1_ps(threshold);
    const __m128 ok = _mm_and_ps(closest.valid, _mm_cmplt_ps(closest.d2, limit));
    const int okBits = _mm_movemask_ps(ok);
    if (okBits == 0)
        return -1;
    // The other lanes take the threshold, above every passing distance.
    const __m128 v = _mm_or_ps(_mm_and_ps(ok, closest.d2), _mm_andnot_ps(ok, limit));
    __m128 m = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    return __builtin_ctz(static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(v, m)) & okBits));
}

} // namespace box_box_contact

namespace box_box_contact
{

// The routine's body, built twice: for every processor, and with the VEX encoding (three-operand
// forms, no register copies) where the processor has AVX. Both forms run the same operations in the
// same order, with no fused multiply-add, so their records are the same bit for bit; each takes the
// edge clip of its own width.
template <BoxClipLanes kLanes>
[[gnu::always_inline]] inline std::uint32_t
BoxBoxBody(const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2, const Vec4* box2,
           PhysicsContact* scratch, SubWorldListHeader* list, PairMemo* memo, bool refsNameBodies)
{
    std::uint32_t result = 0;
    if (!Shapes_BoundsOverlap(&result, box1[0], box1[5], box2[0], box2[5]) || !BothFinite(box1, box2))
        return result;
    Vec4 d = Vec4_Sub(Xyz(box2[0]), Xyz(box1[0]));
    float overlap = 3.4028235e38f;
    Vec4 n{};
    alignas(16) float axisDots[3][4]; // axis1_i . axis2_k
    AxisLanes axes1, axes2;           // the two boxes' axes as lanes
    if (!FaceAxesOverlap(box1, box2, d, &overlap, &n, axisDots, &axes1, &axes2))
        return result;
    if (Vec4_Dot3(n, d) < 0.0f)
        n = Vec4_Scale(n, -1.0f);
    const Vec4 p = Vec4_Scale(n, overlap * (1.0f + kContactTiny));

    BoxFrame local1, local2;
    const BoxFrame* frame1 = PairMemo_KeptBoxFrame(memo, Contact_RefA(scratch), box1, &local1);
    const BoxFrame* frame2 = PairMemo_KeptBoxFrame(memo, Contact_RefB(scratch), box2, &local2);
    const Vec4 *corners1 = frame1->corners, *corners2 = frame2->corners;
    const Vec4 *normals1 = frame1->normals, *normals2 = frame2->normals;
    std::uint8_t inside1[8] = {};
    std::int32_t insideCount1 = 0;
    ContactClipRecord clips[12];
    std::int32_t clipCount =
        Box_ClipEdgesAgainstBoxLanes(kLanes, clips, inside1, &insideCount1, corners1, normals2, corners2, false);
    std::uint8_t inside2[8];
    std::int32_t last2;
    std::int32_t insideCount2 = Box_CornersInBoxLanes(kLanes, box1, inside2, &last2, corners2, false);
    if (insideCount1 == 0 && insideCount2 == 0 && clipCount == 0)
        return result;

    // The face normals are the axes and their exact negations, so each box's six products with a
    // direction come from three (a negated product of a negated factor is the same value, bit for bit).
    unsigned candidateBits1 = 0, candidateBits2 = 0;
    float dd = Vec4_Dot3(d, d);
    if (dd > kContactTinySquared)
    {
        Vec4 u = Vec4_Scale(d, 1.0f / std::sqrt(dd));
        const FaceProducts u1 = FaceProducts_Make(axes1.Dot(u), false), u2 = FaceProducts_Make(axes2.Dot(u), false);
        candidateBits1 = static_cast<unsigned>(
            (_mm_movemask_ps(_mm_cmpgt_ps(_mm_load_ps(u1.value), _mm_set1_ps(-kCandidateCosine))) |
             _mm_movemask_ps(_mm_cmpgt_ps(_mm_load_ps(u1.value + 4), _mm_set1_ps(-kCandidateCosine))) << 4) &
            0x3F);
        candidateBits2 = static_cast<unsigned>(
            (_mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(u2.value), _mm_set1_ps(kCandidateCosine))) |
             _mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(u2.value + 4), _mm_set1_ps(kCandidateCosine))) << 4) &
            0x3F);
    }

    // Stages 1 and 4a move shape 1's points along p into shape 2's faces, stages 2 and 4b shape 2's points
    // along -p into shape 1's faces.
    const FacingFaces facingOther[2] = {Facing(FaceProducts_Make(axes2.Dot(p), false), candidateBits2),
                                        Facing(FaceProducts_Make(axes1.Dot(p), true), candidateBits1)};

    Run run;
    run.scratch = scratch;
    run.list = list;
    run.refs[0] = Contact_RefA(scratch);
    run.refs[1] = Contact_RefB(scratch);
    run.relation = Spheres_VerticalOrder(box2[0], box1[0], PhysicsSubWorld_FromId(scratch->step));
    run.held = ((body1->flags | body2->flags) & kBodyHeld) != 0;
    const std::uint32_t first = list->count;
    const FaceBox faceBox1 = FaceBox_Make(box1, axes1), faceBox2 = FaceBox_Make(box2, axes2);

    // Stage 1 and 2: corners of one box inside the other, pushed back through the other's faces.
    for (int pass = 0; pass < 2 && !run.stopped; ++pass)
    {
        const std::uint8_t* marks = pass == 0 ? inside1 : inside2;
        const Vec4* corners = pass == 0 ? corners1 : corners2;
        const FaceBox& otherBox = pass == 0 ? faceBox2 : faceBox1;
        const Vec4* otherNormals = pass == 0 ? normals2 : normals1;
        const Vec4* otherCorners = pass == 0 ? corners2 : corners1;
        Vec4 push = pass == 0 ? Vec4_Scale(p, -1.0f) : p;
        const FacingFaces& facing = facingOther[pass];
        int stageRecords = 0;
        for (unsigned marked = MarkBits(marks); marked != 0 && stageRecords < 4 && !run.stopped; marked &= marked - 1)
        {
            const int i = __builtin_ctz(marked);
            Vec4 q = Vec4_Add(corners[i], push);
            for (unsigned faces = facing.bits; faces != 0; faces &= faces - 1)
            {
                const int face = __builtin_ctz(faces);
                Vec4 x;
                if (!CrossFace(q, Vec4_Scale(push, -1.0f), facing.s.value[face], otherBox, otherNormals, otherCorners,
                               face, &x))
                    continue;
                if (run.Add(pass == 1, otherNormals[face], corners[i], x, kFeatureVertexFace))
                    ++stageRecords;
                break;
            }
        }
    }
    if (run.held && run.stopped)
    {
        list->count = first;
        return kContactTouchOnly;
    }

    // Stage 3: the crossing edges of box 1 against the edges of the faces of box 2 they pass through.
    float minHalf2 = Physics_Min(box2[4].x, Physics_Min(box2[4].y, box2[4].z));
    for (int c = 0; c < clipCount && !run.stopped; ++c)
    {
        const ContactClipRecord& clip = clips[c];
        Vec4 e0 = corners1[kBoxEdgeCorners[clip.edge][0]], e1 = corners1[kBoxEdgeCorners[clip.edge][1]];
        int entryChosenEdge = -1;
        for (int side = 0; side < 2 && !run.stopped; ++side)
        {
            std::uint8_t face = side == 0 ? clip.entryFace : clip.exitFace;
            if (face == 255)
                continue;
            if (side == 1 && entryChosenEdge >= 0 && kBoxFaceNeighbours[clip.entryFace][entryChosenEdge] == face)
                continue;
            float threshold = 0.25f * minHalf2 * minHalf2;
            Vec4 f0 = corners2[kBoxFaceCorners[face][0]];
            if (side == 0 && clip.exitFace == 255)
            {
                float depth = Vec4_Dot3(Vec4_Sub(f0, e1), normals2[face]);
                threshold = depth * depth;
            }
            else if (side == 1 && clip.entryFace == 255)
            {
                float depth = Vec4_Dot3(Vec4_Sub(f0, e0), normals2[face]);
                threshold = depth * depth;
            }
            int chosen = -1;
            float best = threshold;
            // Formed for each edge rather than kept per face: the faces an edge list meets repeat in no
            // order a branch learns, and the edges formed in registers cost less than a store and reload.
            FaceEdgeClosest closest;
            if (!EdgeClosest4(e0, e1, FaceEdges_Make(corners2, kBoxFaceCorners[face]), &closest))
                continue;
            chosen = NearestLane(closest, best);
            if (chosen < 0)
                continue;
            alignas(16) float distances[4];
            _mm_store_ps(distances, closest.d2);
            best = distances[chosen];
            if (!(best >= kContactTinySquared))
                continue;
            const Vec4 bestA = LanePoint(closest.ax, closest.ay, closest.az, chosen);
            const Vec4 bestB = LanePoint(closest.bx, closest.by, closest.bz, chosen);
            Vec4 normal = Vec4_Scale(Vec4_Sub(bestB, bestA), 1.0f / std::sqrt(best));
            // Two face-aligned boxes resting on each other have vertical edges that pass a hair beside
            // the other's face edges; their closest points give sideways normals that shove stacks
            // apart. An edge pair is kept only when its normal leans towards the push axis.
            if (std::fabs(Vec4_Dot3(normal, n)) < kEdgeNormalCosine)
                continue;
            if (run.Add(false, normal, bestA, bestB, kFeatureEdgeEdge | kContactCorrectAlongNormal) && side == 0)
                entryChosenEdge = chosen;
        }
    }

    // Stage 4: one face-centre record in each direction for a face not wholly inside the other box.
    __m128 axisColumns[3]; // lane i of column k: axis1_i . axis2_k
    {
        __m128 r0 = _mm_load_ps(axisDots[0]), r1 = _mm_load_ps(axisDots[1]), r2 = _mm_load_ps(axisDots[2]);
        __m128 r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        axisColumns[0] = r0, axisColumns[1] = r1, axisColumns[2] = r2;
    }
    const Vec4 *centres1 = frame1->centres, *centres2 = frame2->centres;
    for (int pass = 0; pass < 2 && !run.stopped; ++pass)
    {
        const FacingFaces& facing = facingOther[pass];
        const Vec4* centres = pass == 0 ? centres1 : centres2;
        const FaceBox& otherBox = pass == 0 ? faceBox2 : faceBox1;
        const Vec4* otherNormals = pass == 0 ? normals2 : normals1;
        const Vec4* otherCorners = pass == 0 ? corners2 : corners1;
        Vec4 push = pass == 0 ? Vec4_Scale(p, -1.0f) : p;
        // Which own faces each facing face is opposed to (cosine below cos 135 degrees), as bits by own
        // face: the two face normals are signed axes, so their product is the axis product, negated for
        // one negative face (the same value as the product of the normals, bit for bit). An own face
        // opposed to no facing face is passed over before its crossing point is formed.
        // With the facing face's signed axis products c (lane per own axis), own face 2i is opposed when
        // c_i < cos 135 and face 2i + 1 when -c_i < cos 135, that is c_i > -cos 135. The masks of facing
        // face f sit in byte f of `opposedBytes`.
        std::uint64_t opposedBytes = 0;
        unsigned anyOpposed = 0;
        for (unsigned faces = facing.bits; faces != 0; faces &= faces - 1)
        {
            const int face = __builtin_ctz(faces);
            const __m128 sign =
                _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(static_cast<unsigned>(face & 1) << 31)));
            const __m128 cosine = _mm_xor_ps(pass == 0 ? axisColumns[face / 2] : _mm_load_ps(axisDots[face / 2]), sign);
            const int even = _mm_movemask_ps(_mm_cmplt_ps(cosine, _mm_set1_ps(kOpposedCosine))) & 7;
            const int odd = _mm_movemask_ps(_mm_cmpgt_ps(cosine, _mm_set1_ps(-kOpposedCosine))) & 7;
            const unsigned opposed = kSpreadAxisBits[even] | kSpreadAxisBits[odd] << 1;
            opposedBytes |= static_cast<std::uint64_t>(opposed) << (8 * face);
            anyOpposed |= opposed;
        }
        // Own candidate faces, in face order, that some facing face opposes and whose four corners are
        // not all inside the other box.
        const unsigned markBits = MarkBits(pass == 0 ? inside1 : inside2);
        unsigned ownFaces = (pass == 0 ? candidateBits1 : candidateBits2) & anyOpposed & ~kFullFaces.faces[markBits];
        for (; ownFaces != 0; ownFaces &= ownFaces - 1)
        {
            const int own = __builtin_ctz(ownFaces);
            // The facing faces that oppose this own face, as face bits: bit `own` of every byte gathered
            // into the top byte (each byte's bit lands on its own place, no two collide).
            unsigned against =
                static_cast<unsigned>(((opposedBytes >> own) & 0x0101010101010101ull) * 0x0102040810204080ull >> 56);
            Vec4 q = Vec4_Add(centres[own], push);
            bool done = false;
            for (; against != 0; against &= against - 1)
            {
                const int face = __builtin_ctz(against);
                Vec4 x;
                if (!CrossFace(q, Vec4_Scale(push, -1.0f), facing.s.value[face], otherBox, otherNormals, otherCorners,
                               face, &x))
                    continue;
                run.Add(pass == 1, otherNormals[face], centres[own], x, kFeatureFaceFace);
                done = true;
                break;
            }
            if (done)
                break;
        }
    }
    if (run.held)
    {
        list->count = first;
        return run.stopped ? kContactTouchOnly : result;
    }
    if (run.made == 0)
        return result;
    // Every record of the run names the two boxes, one way round or the other; when the scratch's
    // references are known to name them, the first record's two bodies need no look-up.
    if (refsNameBodies)
    {
        const bool straight =
            Contact_RefA(&static_cast<const PhysicsContact*>(list->items)[first]) == Contact_RefA(scratch);
        ContactRun_FinishPairOf(first, list->count, list, straight ? body1 : body2, straight ? body2 : body1);
    }
    else
    {
        ContactRun_FinishPair(first, list->count, list);
    }
    return static_cast<std::uint32_t>(run.made);
}

} // namespace box_box_contact

namespace box_box_contact
{

std::uint32_t BoxBoxSse(const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2, const Vec4* box2,
                        PhysicsContact* scratch, SubWorldListHeader* list, PairMemo* memo, bool refsNameBodies)
{
    return BoxBoxBody<BoxClipLanes::Four>(body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
}

[[gnu::target("avx")]] std::uint32_t BoxBoxAvx(const PhysicsElement* body1, const Vec4* box1,
                                               const PhysicsElement* body2, const Vec4* box2, PhysicsContact* scratch,
                                               SubWorldListHeader* list, PairMemo* memo, bool refsNameBodies)
{
    return BoxBoxBody<BoxClipLanes::Eight>(body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
}

// The VEX build with the twelve-lane clip (the routine's own steps gain nothing from AVX-512).
[[gnu::target("avx")]] std::uint32_t BoxBoxAvx512(const PhysicsElement* body1, const Vec4* box1,
                                                  const PhysicsElement* body2, const Vec4* box2,
                                                  PhysicsContact* scratch, SubWorldListHeader* list, PairMemo* memo,
                                                  bool refsNameBodies)
{
    return BoxBoxBody<BoxClipLanes::Sixteen>(body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
}

std::uint32_t BoxBox(BoxClipLanes lanes, const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2,
                     const Vec4* box2, PhysicsContact* scratch, SubWorldListHeader* list, PairMemo* memo,
                     bool refsNameBodies)
{
    switch (lanes)
    {
    case BoxClipLanes::Sixteen:
        return BoxBoxAvx512(body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
    case BoxClipLanes::Eight:
        return BoxBoxAvx(body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
    case BoxClipLanes::Four:
        break;
    }
    return BoxBoxSse(body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
}

} // namespace box_box_contact

std::uint32_t Contact_BoxBox(const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2,
                             const Vec4* box2, PhysicsContact* scratch, SubWorldListHeader* list)
{
    return box_box_contact::BoxBox(Box_ClipLanesAvailable(), body1, box1, body2, box2, scratch, list, nullptr, false);
}

std::uint32_t Contact_BoxBoxInPass(const PhysicsElement* body1, const Vec4* box1, const PhysicsElement* body2,
                                   const Vec4* box2, PhysicsContact* scratch, SubWorldListHeader* list, PairMemo* memo,
                                   bool refsNameBodies)
{
    return box_box_contact::BoxBox(Box_ClipLanesAvailable(), body1, box1, body2, box2, scratch, list, memo,
                                   refsNameBodies);
}

std::uint32_t Contact_BoxBoxLanes(BoxClipLanes lanes, const PhysicsElement* body1, const Vec4* box1,
                                  const PhysicsElement* body2, const Vec4* box2, PhysicsContact* scratch,
                                  SubWorldListHeader* list, PairMemo* memo, bool refsNameBodies)
{
    return box_box_contact::BoxBox(lanes, body1, box1, body2, box2, scratch, list, memo, refsNameBodies);
}
