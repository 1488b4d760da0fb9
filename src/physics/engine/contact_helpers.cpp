#include "physics/engine/contact_helpers.h"

#include "physics/engine/body_math.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <initializer_list>

// clang-format off
const std::uint8_t kBoxEdgeCorners[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {5, 4}, {6, 5}, {7, 6}, {4, 7}, {4, 0}, {1, 5}, {6, 2}, {3, 7}};
const std::uint8_t kBoxFaceCorners[6][4] = {
    {3, 2, 6, 7}, {4, 5, 1, 0}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 1, 2, 3}, {7, 6, 5, 4}};
const std::uint8_t kBoxFaceNeighbours[6][4] = {
    {4, 3, 5, 2}, {5, 3, 4, 2}, {4, 0, 5, 1}, {1, 5, 0, 4}, {1, 3, 0, 2}, {0, 3, 1, 2}};
// clang-format on

// The sixteen-lane builds below must round every product and sum as the narrower builds do, and the
// instruction set they target has fused multiply-adds: g++ would form them from a product and a sum
// unless told not to. clang fuses only within one source expression, which intrinsics never are.
#if defined(__clang__)
#define CONTACT_NO_FUSED_MULTIPLY_ADD
#else
#define CONTACT_NO_FUSED_MULTIPLY_ADD gnu::optimize("fp-contract=off")
#endif

namespace contact_helpers
{

// Corner signs along X, Y, Z in the corner numbering.
constexpr float kCornerSigns[8][3] = {{-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},
                                      {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}};

// The two helpers sit in the inner loops of every box routine; made as calls, their Vec4 results
// travel through the stack, which costs more than the arithmetic.
[[gnu::always_inline]] inline Vec4 Axis(const Vec4* box, int i)
{
    const float h = i == 0 ? box[4].x : (i == 1 ? box[4].y : box[4].z);
    return Vec4_Scale(box[1 + i], h);
}

[[gnu::always_inline]] inline float Lane(const Vec4& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// a.x b.x + a.y b.y + a.z b.z in that order, as Vec4_Dot3 sums them, on register values.
[[gnu::always_inline]] inline float Dot3(__m128 a, __m128 b)
{
    const __m128 m = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1))),
                                    _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2))));
}

// The set bits of an eight-bit mask, by nibble (the processor's count instruction is not assumed, and
// the library call for it costs more than the count).
[[gnu::always_inline]] inline int BitCount8(unsigned bits)
{
    constexpr std::uint8_t kNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kNibble[bits & 15u] + kNibble[bits >> 4 & 15u];
}

bool SameBodies(const PhysicsContact& x, const PhysicsContact& y)
{
    const std::uint32_t xa = Contact_RefA(&x), xb = Contact_RefB(&x), ya = Contact_RefA(&y), yb = Contact_RefB(&y);
    return x.step == y.step && ((xa == ya && xb == yb) || (xa == yb && xb == ya));
}

} // namespace contact_helpers

std::int32_t ContactList_Append(SubWorldListHeader* list, const PhysicsContact* contact)
{
    if (!list->items || list->count >= list->capacity)
    {
        // The fixed list is full: the record is left out of this solve and counted for the frame's report.
        if (PhysicsSubWorld* sub = PhysicsSubWorld_FromId(contact->step))
            sub->leftOut[kListPairs] += 1;
        return 0;
    }
    std::memcpy(static_cast<PhysicsContact*>(list->items) + list->count, contact, sizeof(PhysicsContact));
    list->count += 1;
    return 1;
}

void Box_Corners(Vec4* out8, const Vec4* box)
{
    // In registers throughout (a Vec4 put together a float at a time and read whole stalls): the centre
    // plus each signed half axis in turn, w 0.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 c = _mm_and_ps(_mm_load_ps(&box[0].x), xyz);
    const __m128 x = _mm_mul_ps(_mm_load_ps(&box[1].x), _mm_set1_ps(box[4].x));
    const __m128 y = _mm_mul_ps(_mm_load_ps(&box[2].x), _mm_set1_ps(box[4].y));
    const __m128 z = _mm_mul_ps(_mm_load_ps(&box[3].x), _mm_set1_ps(box[4].z));
    for (int i = 0; i < 8; ++i)
    {
        const float* s = contact_helpers::kCornerSigns[i];
        const __m128 corner =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(c, _mm_mul_ps(x, _mm_set1_ps(s[0]))), _mm_mul_ps(y, _mm_set1_ps(s[1]))),
                       _mm_mul_ps(z, _mm_set1_ps(s[2])));
        _mm_store_ps(&out8[i].x, _mm_and_ps(corner, xyz));
    }
}

void Box_FaceCentres(Vec4* out6, const Vec4* box)
{
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 c = _mm_and_ps(_mm_load_ps(&box[0].x), xyz);
    const float h[3] = {box[4].x, box[4].y, box[4].z};
    for (int i = 0; i < 3; ++i)
    {
        const __m128 a = _mm_mul_ps(_mm_load_ps(&box[1 + i].x), _mm_set1_ps(h[i]));
        _mm_store_ps(&out6[2 * i].x, _mm_and_ps(_mm_add_ps(c, a), xyz));
        _mm_store_ps(&out6[2 * i + 1].x, _mm_and_ps(_mm_sub_ps(c, a), xyz));
    }
}

void Box_FaceNormals(Vec4* out6, const Vec4* box)
{
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    for (int i = 0; i < 3; ++i)
    {
        const __m128 a = _mm_and_ps(_mm_load_ps(&box[1 + i].x), xyz);
        _mm_store_ps(&out6[2 * i].x, a);
        _mm_store_ps(&out6[2 * i + 1].x, _mm_mul_ps(a, _mm_set1_ps(-1.0f)));
    }
}

void BoxFrame_Make(BoxFrame* frame, const Vec4* box)
{
    Box_Corners(frame->corners, box);
    Box_FaceNormals(frame->normals, box);
    Box_FaceCentres(frame->centres, box);
}

namespace contact_helpers
{

// B's corners within A's half extents on A's three axes, as bits in corner order: all eight measured
// against the three axes four at a time (the same differences, products and sums as one corner at a
// time).
[[gnu::always_inline]] inline int InsideCornerBits(const Vec4* boxA, const Vec4* cornersB)
{
    const __m128 cx = _mm_set1_ps(boxA[0].x), cy = _mm_set1_ps(boxA[0].y), cz = _mm_set1_ps(boxA[0].z);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    int insideBits = 0;
    for (int g = 0; g < 2; ++g)
    {
        __m128 x = _mm_load_ps(&cornersB[4 * g].x), y = _mm_load_ps(&cornersB[4 * g + 1].x);
        __m128 z = _mm_load_ps(&cornersB[4 * g + 2].x), w = _mm_load_ps(&cornersB[4 * g + 3].x);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 mx = _mm_sub_ps(x, cx), my = _mm_sub_ps(y, cy), mz = _mm_sub_ps(z, cz);
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int k = 0; k < 3; ++k)
        {
            const Vec4& axis = boxA[1 + k];
            const __m128 d =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, _mm_set1_ps(axis.x)), _mm_mul_ps(my, _mm_set1_ps(axis.y))),
                           _mm_mul_ps(mz, _mm_set1_ps(axis.z)));
            const __m128 h = _mm_set1_ps(contact_helpers::Lane(boxA[4], k));
            inside = _mm_and_ps(inside, _mm_cmple_ps(_mm_and_ps(d, absMask), h));
        }
        insideBits |= _mm_movemask_ps(inside) << (4 * g);
    }
    return insideBits;
}

// The marks of the inside corners (InsideCornerBits) in corner order, at most four.
[[gnu::always_inline]] inline std::int32_t MarkInsideCorners(int insideBits, std::uint8_t* marks8,
                                                             std::int32_t* lastIndex, bool anyHit)
{
    if (anyHit)
    {
        // Up to the first inside corner: the marks before it cleared, the ones after it left alone.
        *lastIndex = -1;
        for (int i = 0; i < 8; ++i)
        {
            marks8[i] = 0;
            if ((insideBits >> i & 1) == 0)
                continue;
            marks8[i] = 255;
            *lastIndex = i;
            return 1;
        }
        return 0;
    }
    // The first four inside corners in corner order, as bits, then as marks (each bit widened to its byte).
    unsigned rest = static_cast<unsigned>(insideBits), kept = 0;
    for (int k = 0; k < 4; ++k)
    {
        const unsigned lowest = rest & (0u - rest);
        kept |= lowest;
        rest ^= lowest;
    }
    const std::uint64_t spread =
        ((kept & 15u) * 0x00204081ull & 0x01010101ull) | ((kept >> 4) * 0x00204081ull & 0x01010101ull) << 32;
    const std::uint64_t marks = spread * 0xFFull;
    std::memcpy(marks8, &marks, sizeof(marks));
    *lastIndex = kept ? 31 - __builtin_clz(kept) : -1;
    return contact_helpers::BitCount8(kept);
}

// Box_CornersInBox's body, built for every processor and with the VEX encoding (the same operations).
[[gnu::always_inline]] inline std::int32_t CornersInBox(const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex,
                                                        const Vec4* cornersB, bool anyHit)
{
    return MarkInsideCorners(InsideCornerBits(boxA, cornersB), marks8, lastIndex, anyHit);
}

[[gnu::target("avx")]] std::int32_t CornersInBoxAvx(const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex,
                                                    const Vec4* cornersB, bool anyHit)
{
    return CornersInBox(boxA, marks8, lastIndex, cornersB, anyHit);
}

// The eight corners in the low eight of sixteen lanes, x, y and z straight from the corners read as 32
// floats: the same differences, products and sums per corner as InsideCornerBits, without a fused
// multiply-add (which the instruction set would otherwise let the compiler form).
[[gnu::target("avx512f,avx512vl,avx512dq,avx512bw"), CONTACT_NO_FUSED_MULTIPLY_ADD]] std::int32_t
CornersInBoxAvx512(const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex, const Vec4* cornersB, bool anyHit)
{
    const __m512 lo = _mm512_loadu_ps(&cornersB[0].x), hi = _mm512_loadu_ps(&cornersB[4].x);
    const __m512i xAt = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 4, 8, 12, 16, 20, 24, 28);
    const __m512 mx = _mm512_sub_ps(_mm512_permutex2var_ps(lo, xAt, hi), _mm512_set1_ps(boxA[0].x));
    const __m512 my = _mm512_sub_ps(_mm512_permutex2var_ps(lo, _mm512_add_epi32(xAt, _mm512_set1_epi32(1)), hi),
                                    _mm512_set1_ps(boxA[0].y));
    const __m512 mz = _mm512_sub_ps(_mm512_permutex2var_ps(lo, _mm512_add_epi32(xAt, _mm512_set1_epi32(2)), hi),
                                    _mm512_set1_ps(boxA[0].z));
    __mmask16 inside = 0xFF;
    for (int k = 0; k < 3; ++k)
    {
        const Vec4& axis = boxA[1 + k];
        const __m512 d = _mm512_add_ps(
            _mm512_add_ps(_mm512_mul_ps(mx, _mm512_set1_ps(axis.x)), _mm512_mul_ps(my, _mm512_set1_ps(axis.y))),
            _mm512_mul_ps(mz, _mm512_set1_ps(axis.z)));
        inside = _mm512_mask_cmp_ps_mask(inside, _mm512_abs_ps(d), _mm512_set1_ps(contact_helpers::Lane(boxA[4], k)),
                                         _CMP_LE_OQ);
    }
    return MarkInsideCorners(static_cast<int>(inside), marks8, lastIndex, anyHit);
}

} // namespace contact_helpers

std::int32_t Box_CornersInBox(const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex, const Vec4* cornersB,
                              bool anyHit)
{
    return contact_helpers::CornersInBox(boxA, marks8, lastIndex, cornersB, anyHit);
}

std::int32_t Box_CornersInBoxLanes(BoxClipLanes lanes, const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex,
                                   const Vec4* cornersB, bool anyHit)
{
    switch (lanes)
    {
    case BoxClipLanes::Sixteen:
        return contact_helpers::CornersInBoxAvx512(boxA, marks8, lastIndex, cornersB, anyHit);
    case BoxClipLanes::Eight:
        return contact_helpers::CornersInBoxAvx(boxA, marks8, lastIndex, cornersB, anyHit);
    case BoxClipLanes::Four:
        break;
    }
    return contact_helpers::CornersInBox(boxA, marks8, lastIndex, cornersB, anyHit);
}

namespace contact_helpers
{

// The per-edge outcome of the clip: entry and exit parameters and faces (255: none), and the edges
// that hit (entry <= exit) as bits.
struct EdgeClipLanes
{
    alignas(64) float entryT[16];
    alignas(64) float exitT[16];
    alignas(64) std::int32_t entryFace[16];
    alignas(64) std::int32_t exitFace[16];
    std::int32_t hit;
};

// The twelve edges as lanes, straight from the two transposed halves of the corners: edges 0-3 run
// 0-1, 1-2, 2-3, 3-0; edges 4-7 run 5-4, 6-5, 7-6, 4-7; edges 8-11 run 4-0, 1-5, 6-2, 3-7
// (kBoxEdgeCorners). Starts and directions per group of four, x, y, z.
struct EdgeLanes
{
    __m128 start[3][3];
    __m128 dir[3][3];
};

[[gnu::always_inline]] inline EdgeLanes EdgeLanes_Make(const Vec4* corners)
{
    __m128 lo[4] = {_mm_load_ps(&corners[0].x), _mm_load_ps(&corners[1].x), _mm_load_ps(&corners[2].x),
                    _mm_load_ps(&corners[3].x)};
    __m128 hi[4] = {_mm_load_ps(&corners[4].x), _mm_load_ps(&corners[5].x), _mm_load_ps(&corners[6].x),
                    _mm_load_ps(&corners[7].x)};
    _MM_TRANSPOSE4_PS(lo[0], lo[1], lo[2], lo[3]);
    _MM_TRANSPOSE4_PS(hi[0], hi[1], hi[2], hi[3]);
    const __m128 even = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
    EdgeLanes e;
    for (int k = 0; k < 3; ++k)
    {
        const __m128 l = lo[k], h = hi[k];
        const __m128 lRot = _mm_shuffle_ps(l, l, _MM_SHUFFLE(0, 3, 2, 1));
        const __m128 hRot = _mm_shuffle_ps(h, h, _MM_SHUFFLE(0, 3, 2, 1));
        const __m128 cross = _mm_or_ps(_mm_and_ps(even, h), _mm_andnot_ps(even, l));    // corners 4, 1, 6, 3
        const __m128 crossEnd = _mm_or_ps(_mm_and_ps(even, l), _mm_andnot_ps(even, h)); // corners 0, 5, 2, 7
        e.start[0][k] = l, e.dir[0][k] = _mm_sub_ps(lRot, l);
        e.start[1][k] = hRot, e.dir[1][k] = _mm_sub_ps(h, hRot);
        e.start[2][k] = cross, e.dir[2][k] = _mm_sub_ps(crossEnd, cross);
    }
    return e;
}

// One plane against one group of four edges, as one lane of the edge-by-edge walk does it: the entry
// parameter only rises and the exit parameter only falls, so an edge that misses at some plane still
// misses after the last (a parallel plane with the start outside sets the entry parameter to the
// largest float, past any exit). An edge's entry (exit) face is the last plane that raised (lowered) it.
// `num` holds the plane products of the edges' starts, `den` those of the plane normal and the edge
// directions.
[[gnu::always_inline]] inline void ClipPlane4Den(__m128 den, __m128 num, __m128 face, __m128& tE, __m128& tL,
                                                 __m128& entryFace, __m128& exitFace)
{
    const __m128 t = _mm_div_ps(num, den);
    const __m128 parallel = _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), den), _mm_set1_ps(kContactTiny));
    const __m128 startOutside = _mm_and_ps(parallel, _mm_cmplt_ps(num, _mm_set1_ps(-kContactTiny)));
    auto select = [](__m128 mask, __m128 a, __m128 b)
    { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    tE = select(startOutside, _mm_set1_ps(3.4028235e38f), tE);
    const __m128 zero = _mm_setzero_ps();
    const __m128 enter = _mm_andnot_ps(parallel, _mm_and_ps(_mm_cmplt_ps(den, zero), _mm_cmplt_ps(tE, t)));
    const __m128 leave = _mm_andnot_ps(parallel, _mm_and_ps(_mm_cmple_ps(zero, den), _mm_cmplt_ps(t, tL)));
    tE = select(enter, t, tE);
    tL = select(leave, t, tL);
    entryFace = select(enter, face, entryFace);
    exitFace = select(leave, face, exitFace);
}

// ClipPlane4Den with the products of the plane normal and the edge directions formed here.
[[gnu::always_inline]] inline void ClipPlane4Num(const __m128* dir, const __m128* m, __m128 num, __m128 face,
                                                 __m128& tE, __m128& tL, __m128& entryFace, __m128& exitFace)
{
    const __m128 den =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0], dir[0]), _mm_mul_ps(m[1], dir[1])), _mm_mul_ps(m[2], dir[2]));
    ClipPlane4Den(den, num, face, tE, tL, entryFace, exitFace);
}

// ClipPlane4Num with the plane products formed from the edges' starts and a corner of the face.
[[gnu::always_inline]] inline void ClipPlane4(const __m128* start, const __m128* dir, const __m128* m, const __m128* f0,
                                              __m128 face, __m128& tE, __m128& tL, __m128& entryFace, __m128& exitFace)
{
    const __m128 num = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(m[0], _mm_sub_ps(f0[0], start[0])), _mm_mul_ps(m[1], _mm_sub_ps(f0[1], start[1]))),
        _mm_mul_ps(m[2], _mm_sub_ps(f0[2], start[2])));
    ClipPlane4Num(dir, m, num, face, tE, tL, entryFace, exitFace);
}

void ClipEdgeLanesSse(const Vec4* cornersA, const Vec4* faceNormalsB, const Vec4* cornersB, EdgeClipLanes* out)
{
    const EdgeLanes e = EdgeLanes_Make(cornersA);
    __m128 tE[3], tL[3], entryFace[3], exitFace[3];
    const __m128 none = _mm_castsi128_ps(_mm_set1_epi32(255));
    for (int g = 0; g < 3; ++g)
        tE[g] = _mm_setzero_ps(), tL[g] = _mm_set1_ps(1.0f), entryFace[g] = exitFace[g] = none;
    for (int j = 0; j < 6; ++j)
    {
        const Vec4 n = faceNormalsB[j], f = cornersB[kBoxFaceCorners[j][0]];
        const __m128 m[3] = {_mm_set1_ps(n.x), _mm_set1_ps(n.y), _mm_set1_ps(n.z)};
        const __m128 f0[3] = {_mm_set1_ps(f.x), _mm_set1_ps(f.y), _mm_set1_ps(f.z)};
        const __m128 face = _mm_castsi128_ps(_mm_set1_epi32(j));
        for (int g = 0; g < 3; ++g)
            ClipPlane4(e.start[g], e.dir[g], m, f0, face, tE[g], tL[g], entryFace[g], exitFace[g]);
    }
    out->hit = 0;
    for (int g = 0; g < 3; ++g)
    {
        _mm_store_ps(out->entryT + 4 * g, tE[g]);
        _mm_store_ps(out->exitT + 4 * g, tL[g]);
        _mm_store_ps(reinterpret_cast<float*>(out->entryFace + 4 * g), entryFace[g]);
        _mm_store_ps(reinterpret_cast<float*>(out->exitFace + 4 * g), exitFace[g]);
        out->hit |= _mm_movemask_ps(_mm_cmple_ps(tE[g], tL[g])) << (4 * g); // NaN edges miss
    }
}

// mask ? a : b per lane, by the mask bits as the four-lane form selects.
[[gnu::target("avx"), gnu::always_inline]] inline __m256 Select8(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// Edges 0-7 as one eight-lane group and 8-11 as a four-lane one: two groups per plane instead of three,
// with the same operations in every lane as ClipPlane4.
[[gnu::target("avx")]] void ClipEdgeLanesAvx(const Vec4* cornersA, const Vec4* faceNormalsB, const Vec4* cornersB,
                                             EdgeClipLanes* out)
{
    const EdgeLanes e = EdgeLanes_Make(cornersA);
    __m256 start8[3], dir8[3];
    for (int k = 0; k < 3; ++k)
    {
        start8[k] = _mm256_set_m128(e.start[1][k], e.start[0][k]);
        dir8[k] = _mm256_set_m128(e.dir[1][k], e.dir[0][k]);
    }
    __m256 tE8 = _mm256_setzero_ps(), tL8 = _mm256_set1_ps(1.0f);
    __m256 entry8 = _mm256_castsi256_ps(_mm256_set1_epi32(255)), exit8 = entry8;
    __m128 tE4 = _mm_setzero_ps(), tL4 = _mm_set1_ps(1.0f);
    __m128 entry4 = _mm_castsi128_ps(_mm_set1_epi32(255)), exit4 = entry4;
    // Faces 2i and 2i + 1 have opposite normals (one the exact negation of the other), so the second's
    // products with an edge direction, and their sum, are the first's negated, bit for bit; the sign of
    // a zero, the only other difference, changes no comparison and no quotient that is kept.
    for (int i = 0; i < 3; ++i)
    {
        const Vec4 axis = faceNormalsB[2 * i];
        const __m256 axisDen = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(axis.x), dir8[0]),
                                                           _mm256_mul_ps(_mm256_set1_ps(axis.y), dir8[1])),
                                             _mm256_mul_ps(_mm256_set1_ps(axis.z), dir8[2]));
        const __m128 axisDen4 = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(axis.x), e.dir[2][0]), _mm_mul_ps(_mm_set1_ps(axis.y), e.dir[2][1])),
            _mm_mul_ps(_mm_set1_ps(axis.z), e.dir[2][2]));
        for (int side = 0; side < 2; ++side)
        {
            const int j = 2 * i + side;
            const __m256 den = side == 0 ? axisDen : _mm256_xor_ps(axisDen, _mm256_set1_ps(-0.0f));
            const __m128 den4 = side == 0 ? axisDen4 : _mm_xor_ps(axisDen4, _mm_set1_ps(-0.0f));
            const Vec4 n = faceNormalsB[j], f = cornersB[kBoxFaceCorners[j][0]];
            const __m256 m8[3] = {_mm256_set1_ps(n.x), _mm256_set1_ps(n.y), _mm256_set1_ps(n.z)};
            const __m256 f8[3] = {_mm256_set1_ps(f.x), _mm256_set1_ps(f.y), _mm256_set1_ps(f.z)};
            const __m256 face8 = _mm256_castsi256_ps(_mm256_set1_epi32(j));
            const __m256 num = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m8[0], _mm256_sub_ps(f8[0], start8[0])),
                                                           _mm256_mul_ps(m8[1], _mm256_sub_ps(f8[1], start8[1]))),
                                             _mm256_mul_ps(m8[2], _mm256_sub_ps(f8[2], start8[2])));
            const __m256 t = _mm256_div_ps(num, den);
            const __m256 parallel =
                _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), den), _mm256_set1_ps(kContactTiny), _CMP_LE_OQ);
            const __m256 startOutside =
                _mm256_and_ps(parallel, _mm256_cmp_ps(num, _mm256_set1_ps(-kContactTiny), _CMP_LT_OQ));
            tE8 = Select8(startOutside, _mm256_set1_ps(3.4028235e38f), tE8);
            const __m256 zero = _mm256_setzero_ps();
            const __m256 enter = _mm256_andnot_ps(
                parallel, _mm256_and_ps(_mm256_cmp_ps(den, zero, _CMP_LT_OQ), _mm256_cmp_ps(tE8, t, _CMP_LT_OQ)));
            const __m256 leave = _mm256_andnot_ps(
                parallel, _mm256_and_ps(_mm256_cmp_ps(zero, den, _CMP_LE_OQ), _mm256_cmp_ps(t, tL8, _CMP_LT_OQ)));
            tE8 = Select8(enter, t, tE8);
            tL8 = Select8(leave, t, tL8);
            entry8 = Select8(enter, face8, entry8);
            exit8 = Select8(leave, face8, exit8);
            const __m128 face4 = _mm_castsi128_ps(_mm_set1_epi32(j));
            // Edges 8-11 start at corners 4, 1, 6 and 3, which start edges 7, 1, 5 and 3 of the eight-lane
            // group: their plane products are those lanes' (the same operands, so the same values).
            const __m128 lo = _mm256_castps256_ps128(num), hi = _mm256_extractf128_ps(num, 1);
            const __m128 odd = _mm_shuffle_ps(hi, lo, _MM_SHUFFLE(3, 1, 3, 1));    // lanes 5, 7, 1, 3
            const __m128 num4 = _mm_shuffle_ps(odd, odd, _MM_SHUFFLE(3, 0, 2, 1)); // lanes 7, 1, 5, 3
            ClipPlane4Den(den4, num4, face4, tE4, tL4, entry4, exit4);
        }
    }
    _mm256_store_ps(out->entryT, tE8);
    _mm256_store_ps(out->exitT, tL8);
    _mm256_store_ps(reinterpret_cast<float*>(out->entryFace), entry8);
    _mm256_store_ps(reinterpret_cast<float*>(out->exitFace), exit8);
    _mm_store_ps(out->entryT + 8, tE4);
    _mm_store_ps(out->exitT + 8, tL4);
    _mm_store_ps(reinterpret_cast<float*>(out->entryFace + 8), entry4);
    _mm_store_ps(reinterpret_cast<float*>(out->exitFace + 8), exit4);
    out->hit = _mm256_movemask_ps(_mm256_cmp_ps(tE8, tL8, _CMP_LE_OQ)) |
               (_mm_movemask_ps(_mm_cmple_ps(tE4, tL4)) << 8); // NaN edges miss
}

// Per edge of kBoxEdgeCorners, its start and end corner as the index of the corner's x in the eight
// corners read as 32 floats (lanes 12-15 spare, on corner 0 at both ends: a zero direction).
constexpr int kEdgeStartX[16] = {0, 4, 8, 12, 20, 24, 28, 16, 16, 4, 24, 12, 0, 0, 0, 0};
constexpr int kEdgeEndX[16] = {4, 8, 12, 0, 16, 20, 24, 28, 0, 20, 8, 28, 0, 0, 0, 0};

// All twelve edges in one group of sixteen lanes (lanes 12-15 spare, never read): per plane one
// division instead of two, with the same operations in every lane as ClipPlane4. Built without fused
// multiply-adds, which the instruction set would otherwise let the compiler form from a product and a
// sum, so the records are those of the narrower builds bit for bit.
[[gnu::target("avx512f,avx512vl,avx512dq,avx512bw"), CONTACT_NO_FUSED_MULTIPLY_ADD]] void
ClipEdgeLanesAvx512(const Vec4* cornersA, const Vec4* faceNormalsB, const Vec4* cornersB, EdgeClipLanes* out)
{
    const __m512 lo = _mm512_loadu_ps(&cornersA[0].x), hi = _mm512_loadu_ps(&cornersA[4].x);
    const __m512i startX = _mm512_loadu_si512(kEdgeStartX), endX = _mm512_loadu_si512(kEdgeEndX);
    __m512 start[3], dir[3];
    for (int k = 0; k < 3; ++k)
    {
        const __m512i component = _mm512_set1_epi32(k);
        start[k] = _mm512_permutex2var_ps(lo, _mm512_add_epi32(startX, component), hi);
        dir[k] = _mm512_sub_ps(_mm512_permutex2var_ps(lo, _mm512_add_epi32(endX, component), hi), start[k]);
    }
    __m512 tE = _mm512_setzero_ps(), tL = _mm512_set1_ps(1.0f);
    __m512i entry = _mm512_set1_epi32(255), exit = entry;
    const __m512 zero = _mm512_setzero_ps();
    // Faces 2i and 2i + 1 have opposite normals: the second's direction products are the first's negated
    // (as in the eight-lane form).
    for (int i = 0; i < 3; ++i)
    {
        const Vec4 axis = faceNormalsB[2 * i];
        const __m512 axisDen = _mm512_add_ps(
            _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(axis.x), dir[0]), _mm512_mul_ps(_mm512_set1_ps(axis.y), dir[1])),
            _mm512_mul_ps(_mm512_set1_ps(axis.z), dir[2]));
        for (int side = 0; side < 2; ++side)
        {
            const int j = 2 * i + side;
            const __m512 den =
                side == 0
                    ? axisDen
                    : _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(axisDen), _mm512_set1_epi32(INT32_MIN)));
            const Vec4 n = faceNormalsB[j], f = cornersB[kBoxFaceCorners[j][0]];
            const __m512 num = _mm512_add_ps(
                _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(n.x), _mm512_sub_ps(_mm512_set1_ps(f.x), start[0])),
                              _mm512_mul_ps(_mm512_set1_ps(n.y), _mm512_sub_ps(_mm512_set1_ps(f.y), start[1]))),
                _mm512_mul_ps(_mm512_set1_ps(n.z), _mm512_sub_ps(_mm512_set1_ps(f.z), start[2])));
            const __m512 t = _mm512_div_ps(num, den);
            const __mmask16 parallel = _mm512_cmp_ps_mask(_mm512_abs_ps(den), _mm512_set1_ps(kContactTiny), _CMP_LE_OQ);
            const __mmask16 startOutside =
                _mm512_mask_cmp_ps_mask(parallel, num, _mm512_set1_ps(-kContactTiny), _CMP_LT_OQ);
            tE = _mm512_mask_mov_ps(tE, startOutside, _mm512_set1_ps(3.4028235e38f));
            const __mmask16 notParallel = static_cast<__mmask16>(~parallel);
            const __mmask16 enter =
                _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(notParallel, den, zero, _CMP_LT_OQ), tE, t, _CMP_LT_OQ);
            const __mmask16 leave =
                _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(notParallel, zero, den, _CMP_LE_OQ), t, tL, _CMP_LT_OQ);
            tE = _mm512_mask_mov_ps(tE, enter, t);
            tL = _mm512_mask_mov_ps(tL, leave, t);
            entry = _mm512_mask_mov_epi32(entry, enter, _mm512_set1_epi32(j));
            exit = _mm512_mask_mov_epi32(exit, leave, _mm512_set1_epi32(j));
        }
    }
    _mm512_store_ps(out->entryT, tE);
    _mm512_store_ps(out->exitT, tL);
    _mm512_store_si512(out->entryFace, entry);
    _mm512_store_si512(out->exitFace, exit);
    out->hit = _mm512_cmp_ps_mask(tE, tL, _CMP_LE_OQ) & 0xFFF; // NaN edges miss
}

// Per group of four edges (0-3, 4-7, 8-11) and per four-bit set of them, the corners the set starts at
// and the corners it ends at (kBoxEdgeCorners), as corner bits.
struct EdgeCornerTables
{
    std::uint8_t start[3][16];
    std::uint8_t end[3][16];
};

constexpr EdgeCornerTables EdgeCornerTables_Make()
{
    constexpr std::uint8_t corners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {5, 4}, {6, 5},
                                             {7, 6}, {4, 7}, {4, 0}, {1, 5}, {6, 2}, {3, 7}};
    EdgeCornerTables t{};
    for (int g = 0; g < 3; ++g)
    {
        for (int set = 0; set < 16; ++set)
        {
            for (int k = 0; k < 4; ++k)
            {
                if (set >> k & 1)
                {
                    t.start[g][set] = static_cast<std::uint8_t>(t.start[g][set] | 1u << corners[4 * g + k][0]);
                    t.end[g][set] = static_cast<std::uint8_t>(t.end[g][set] | 1u << corners[4 * g + k][1]);
                }
            }
        }
    }
    return t;
}

constexpr EdgeCornerTables kEdgeCornerTables = EdgeCornerTables_Make();

// The clip's outcome without the first-hit stop: the ends of hitting edges that no plane cut are inside
// corners, each marked once (the marks already set stay and are not counted again); hitting edges with
// an entry or an exit face become records in edge order. The same marks, count and records as the
// edge-by-edge walk, from bit masks instead of a branch per edge end.
[[gnu::always_inline]] inline std::int32_t ClipRecords(const EdgeClipLanes& clip, ContactClipRecord* out12,
                                                       std::uint8_t* marks8, std::int32_t* markCount)
{
    const __m128i none = _mm_set1_epi32(255);
    unsigned entryNone = 0, exitNone = 0;
    for (int g = 0; g < 3; ++g)
    {
        const __m128i entry = _mm_load_si128(reinterpret_cast<const __m128i*>(clip.entryFace + 4 * g));
        const __m128i exit = _mm_load_si128(reinterpret_cast<const __m128i*>(clip.exitFace + 4 * g));
        entryNone |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(entry, none)))) << (4 * g);
        exitNone |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(exit, none)))) << (4 * g);
    }
    const auto hit = static_cast<unsigned>(clip.hit);
    const unsigned starts = hit & entryNone, ends = hit & exitNone;
    unsigned corners = 0;
    for (int g = 0; g < 3; ++g)
        corners |= kEdgeCornerTables.start[g][starts >> (4 * g) & 15] | kEdgeCornerTables.end[g][ends >> (4 * g) & 15];
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks8));
    const auto marked = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) & 0xFFu;
    const unsigned fresh = corners & ~marked;
    *markCount += BitCount8(fresh);
    // Each fresh corner bit to 255 in its byte: the bit moved to the low bit of its byte (four bits at a
    // time, so that no two shifted copies meet), then widened.
    const std::uint64_t spread =
        ((fresh & 15u) * 0x00204081ull & 0x01010101ull) | ((fresh >> 4) * 0x00204081ull & 0x01010101ull) << 32;
    const std::uint64_t set = spread * 0xFFull;
    std::uint64_t all;
    std::memcpy(&all, marks8, sizeof(all));
    all |= set;
    std::memcpy(marks8, &all, sizeof(all));
    std::int32_t records = 0;
    for (unsigned crossing = hit & ~(entryNone & exitNone) & 0xFFFu; crossing != 0; crossing &= crossing - 1)
    {
        const int e = __builtin_ctz(crossing);
        out12[records++] = ContactClipRecord{clip.entryT[e],
                                             clip.exitT[e],
                                             static_cast<std::uint8_t>(clip.entryFace[e]),
                                             static_cast<std::uint8_t>(clip.exitFace[e]),
                                             static_cast<std::uint8_t>(e),
                                             0};
    }
    return records;
}

// The eight-lane clip and its records, the records with the VEX encoding (the same operations).
[[gnu::target("avx")]] std::int32_t ClipEdgesAvx(ContactClipRecord* out12, std::uint8_t* marks8,
                                                 std::int32_t* markCount, const Vec4* cornersA,
                                                 const Vec4* faceNormalsB, const Vec4* cornersB)
{
    EdgeClipLanes clip;
    ClipEdgeLanesAvx(cornersA, faceNormalsB, cornersB, &clip);
    return ClipRecords(clip, out12, marks8, markCount);
}

// The sixteen-lane clip and its records, built with the same instruction set (no fused multiply-add).
[[gnu::target("avx512f,avx512vl,avx512dq,avx512bw"), CONTACT_NO_FUSED_MULTIPLY_ADD]] std::int32_t
ClipEdgesAvx512(ContactClipRecord* out12, std::uint8_t* marks8, std::int32_t* markCount, const Vec4* cornersA,
                const Vec4* faceNormalsB, const Vec4* cornersB)
{
    EdgeClipLanes clip;
    ClipEdgeLanesAvx512(cornersA, faceNormalsB, cornersB, &clip);
    return ClipRecords(clip, out12, marks8, markCount);
}

} // namespace contact_helpers

std::int32_t Box_ClipEdgesAgainstBoxLanes(BoxClipLanes lanes, ContactClipRecord* out12, std::uint8_t* marks8,
                                          std::int32_t* markCount, const Vec4* cornersA, const Vec4* faceNormalsB,
                                          const Vec4* cornersB, bool anyHit)
{
    // The edges walk the six planes in face order, several edges at a time, one per lane: the same
    // products, sums, quotients and comparisons as the edge-by-edge walk, so the clip is bit for bit
    // the same. A lane that misses keeps walking; what it finds afterwards is never read.
    if (lanes == BoxClipLanes::Sixteen && !anyHit)
        return contact_helpers::ClipEdgesAvx512(out12, marks8, markCount, cornersA, faceNormalsB, cornersB);
    if (lanes == BoxClipLanes::Eight && !anyHit)
        return contact_helpers::ClipEdgesAvx(out12, marks8, markCount, cornersA, faceNormalsB, cornersB);
    contact_helpers::EdgeClipLanes clip;
    if (lanes == BoxClipLanes::Sixteen)
        contact_helpers::ClipEdgeLanesAvx512(cornersA, faceNormalsB, cornersB, &clip);
    else if (lanes == BoxClipLanes::Eight)
        contact_helpers::ClipEdgeLanesAvx(cornersA, faceNormalsB, cornersB, &clip);
    else
        contact_helpers::ClipEdgeLanesSse(cornersA, faceNormalsB, cornersB, &clip);
    if (!anyHit)
        return contact_helpers::ClipRecords(clip, out12, marks8, markCount);
    std::int32_t records = 0;
    for (std::int32_t hit = clip.hit; hit != 0; hit &= hit - 1)
    {
        const int e = __builtin_ctz(static_cast<unsigned>(hit));
        const auto entryFace = static_cast<std::uint8_t>(clip.entryFace[e]);
        const auto exitFace = static_cast<std::uint8_t>(clip.exitFace[e]);
        for (std::uint8_t corner : {entryFace == 255 ? kBoxEdgeCorners[e][0] : std::uint8_t{255},
                                    exitFace == 255 ? kBoxEdgeCorners[e][1] : std::uint8_t{255}})
        {
            if (corner == 255 || marks8[corner])
                continue;
            marks8[corner] = 255;
            *markCount += 1;
            if (anyHit)
                return 1;
        }
        if (entryFace != 255 || exitFace != 255)
        {
            out12[records++] =
                ContactClipRecord{clip.entryT[e], clip.exitT[e], entryFace, exitFace, static_cast<std::uint8_t>(e), 0};
            if (anyHit)
                return 1;
        }
    }
    return records;
}

BoxClipLanes Box_ClipLanesAvailable()
{
    static const BoxClipLanes lanes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                              __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")
                                          ? BoxClipLanes::Sixteen
                                          : (__builtin_cpu_supports("avx") ? BoxClipLanes::Eight : BoxClipLanes::Four);
    return lanes;
}

std::int32_t Box_ClipEdgesAgainstBox(ContactClipRecord* out12, std::uint8_t* marks8, std::int32_t* markCount,
                                     const Vec4* cornersA, const Vec4* faceNormalsB, const Vec4* cornersB, bool anyHit)
{
    return Box_ClipEdgesAgainstBoxLanes(Box_ClipLanesAvailable(), out12, marks8, markCount, cornersA, faceNormalsB,
                                        cornersB, anyHit);
}

std::int32_t Box_FaceAxesAgainstBox(const Vec4* axesA, Vec4 halfA, float* leastOverlap, Vec4* bestAxis, Vec4 d,
                                    const Vec4* boxB)
{
    for (int i = 0; i < 3; ++i)
    {
        Vec4 n = axesA[i];
        float other = std::fabs(Vec4_Dot3(boxB[1], n)) * boxB[4].x + std::fabs(Vec4_Dot3(boxB[2], n)) * boxB[4].y +
                      std::fabs(Vec4_Dot3(boxB[3], n)) * boxB[4].z;
        float gap = std::fabs(Vec4_Dot3(d, n)) - contact_helpers::Lane(halfA, i);
        if (!(gap <= other))
            return 0;
        float overlap = other - gap;
        if (overlap < *leastOverlap)
        {
            *leastOverlap = overlap;
            *bestAxis = Vec4{n.x, n.y, n.z, 0.0f};
        }
    }
    return 1;
}

void ContactRun_SetWeights(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list)
{
    if (end <= first)
        return;
    float w = 1.0f / static_cast<float>(end - first);
    auto* records = static_cast<PhysicsContact*>(list->items);
    for (std::uint32_t i = first; i < end; ++i)
        records[i].normal.w = w;
}

void ContactRun_Finish(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list)
{
    ContactRun_SetWeights(first, end, list);
    auto* records = static_cast<PhysicsContact*>(list->items);
    for (std::uint32_t i = first; i < end; ++i)
    {
        // A run is one pair of bodies, either way round, and the combination is symmetric in the two:
        // a record of the same two bodies as the one before takes its coefficients instead of looking
        // both bodies up again.
        if (i > first && contact_helpers::SameBodies(records[i], records[i - 1]))
        {
            records[i].coefficients[0] = records[i - 1].coefficients[0];
            records[i].coefficients[1] = records[i - 1].coefficients[1];
            continue;
        }
        Contact_CombineMaterials(&records[i]);
    }
}

namespace contact_helpers
{

// The weights and the first record's combined materials given to every record of the run.
[[gnu::always_inline]] inline void FinishPairRun(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list,
                                                 const PhysicsElement* a, const PhysicsElement* b)
{
    if (end <= first)
        return;
    auto* records = static_cast<PhysicsContact*>(list->items);
    const float w = 1.0f / static_cast<float>(end - first);
    if (a)
        Contact_CombineMaterialsOf(&records[first], a, b);
    else
        Contact_CombineMaterials(&records[first]);
    const std::uint32_t restitution = records[first].coefficients[0], friction = records[first].coefficients[1];
    for (std::uint32_t i = first; i < end; ++i)
    {
        records[i].normal.w = w;
        records[i].coefficients[0] = restitution;
        records[i].coefficients[1] = friction;
    }
}

} // namespace contact_helpers

void ContactRun_FinishPair(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list)
{
    contact_helpers::FinishPairRun(first, end, list, nullptr, nullptr);
}

void ContactRun_FinishPairOf(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list, const PhysicsElement* a,
                             const PhysicsElement* b)
{
    contact_helpers::FinishPairRun(first, end, list, a, b);
}

void ContactBudget_Split(std::uint32_t limit, std::uint32_t* pairFlags, std::uint32_t* count1, std::uint32_t* count2,
                         std::uint32_t flagBits)
{
    std::uint32_t n1 = *count1, n2 = *count2;
    if (n1 + n2 <= limit)
        return;
    *pairFlags |= flagBits;
    if (n1 == 0 || n2 == 0)
    {
        *count1 = n1 ? limit : 0;
        *count2 = n2 ? limit : 0;
        return;
    }
    std::uint32_t share2 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(limit) * n2 / (n1 + n2));
    if (share2 < 1)
        share2 = 1;
    if (limit > 1 && share2 > limit - 1)
        share2 = limit - 1;
    if (share2 > n2)
        share2 = n2;
    std::uint32_t share1 = limit - share2 < n1 ? limit - share2 : n1;
    std::uint32_t left = limit - share1 - share2;
    while (left > 0 && (share1 < n1 || share2 < n2))
    {
        if (share1 < n1)
            ++share1, --left;
        if (left > 0 && share2 < n2)
            ++share2, --left;
    }
    *count1 = share1;
    *count2 = share2;
}

std::uint32_t Spheres_VerticalOrder(const Vec4& a, const Vec4& b, const PhysicsSubWorld* subWorld)
{
    const __m128 down = subWorld ? _mm_load_ps(&subWorld->gravityDirection.x) : _mm_setr_ps(0.0f, -1.0f, 0.0f, 0.0f);
    const __m128 d = _mm_sub_ps(_mm_load_ps(&a.x), _mm_load_ps(&b.x));
    float h = contact_helpers::Dot3(d, down);
    float c = 0.0625f * Physics_Min(a.w, b.w);
    if (h > c)
        return kContactAAbove;
    if (h < -c)
        return kContactBAbove;
    return 0;
}

#undef CONTACT_NO_FUSED_MULTIPLY_ADD
