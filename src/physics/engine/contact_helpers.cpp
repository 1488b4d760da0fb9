#include "physics/engine/contact_helpers.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <initializer_list>

// clang-format off
const std::uint8_t kBoxEdgeCorners[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {5, 4}, {6, 5}, {7, 6}, {4, 7}, {4, 0}, {1, 5}, {6, 2}, {3, 7}};
const std::uint8_t kBoxFaceCorners[6][4] = {
    {3, 2, 6, 7}, {4, 5, 1, 0}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 1, 2, 3}, {7, 6, 5, 4}};
const std::uint8_t kBoxFaceNeighbours[6][4] = {
    {4, 3, 5, 2}, {5, 3, 4, 2}, {4, 0, 5, 1}, {1, 5, 0, 4}, {1, 3, 0, 2}, {0, 3, 1, 2}};
// clang-format on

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

std::int32_t Shapes_BoundsOverlap(std::uint32_t* flags, Vec4 centreA, Vec4 halfA, Vec4 centreB, Vec4 halfB)
{
    Vec4 d = Vec4_Sub(centreA, centreB);
    d.w = 0.0f;
    float d2 = Vec4_Dot3(d, d);
    float r = centreA.w + centreB.w;
    if (!(d2 <= r * r))
        return 0;
    if (!(std::fabs(d.x) <= halfA.x + halfB.x) || !(std::fabs(d.y) <= halfA.y + halfB.y) ||
        !(std::fabs(d.z) <= halfA.z + halfB.z))
        return 0;
    if (d2 <= kContactTiny)
        *flags |= kContactTouchOnly;
    return 1;
}

void Box_Corners(Vec4* out8, const Vec4* box)
{
    Vec4 c{box[0].x, box[0].y, box[0].z, 0.0f};
    Vec4 x = contact_helpers::Axis(box, 0), y = contact_helpers::Axis(box, 1), z = contact_helpers::Axis(box, 2);
    for (int i = 0; i < 8; ++i)
    {
        const float* s = contact_helpers::kCornerSigns[i];
        out8[i] = Vec4_Add(Vec4_Add(Vec4_Add(c, Vec4_Scale(x, s[0])), Vec4_Scale(y, s[1])), Vec4_Scale(z, s[2]));
        out8[i].w = 0.0f;
    }
}

void Box_FaceCentres(Vec4* out6, const Vec4* box)
{
    Vec4 c{box[0].x, box[0].y, box[0].z, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        Vec4 a = contact_helpers::Axis(box, i);
        out6[2 * i] = Vec4_Add(c, a);
        out6[2 * i + 1] = Vec4_Sub(c, a);
        out6[2 * i].w = out6[2 * i + 1].w = 0.0f;
    }
}

void Box_FaceNormals(Vec4* out6, const Vec4* box)
{
    for (int i = 0; i < 3; ++i)
    {
        Vec4 a{box[1 + i].x, box[1 + i].y, box[1 + i].z, 0.0f};
        out6[2 * i] = a;
        out6[2 * i + 1] = Vec4_Scale(a, -1.0f);
    }
}

std::int32_t Box_CornersInBox(const Vec4* boxA, std::uint8_t* marks8, std::int32_t* lastIndex, const Vec4* cornersB,
                              bool anyHit)
{
    // All eight corners are measured against the three axes four at a time (the same differences,
    // products and sums as one corner at a time); the marks then follow in corner order, at most four.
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
    std::int32_t count = 0;
    *lastIndex = -1;
    for (int i = 0; i < 8; ++i)
    {
        marks8[i] = 0;
        if (count == 4 || (insideBits >> i & 1) == 0)
            continue;
        marks8[i] = 255;
        *lastIndex = i;
        ++count;
        if (anyHit)
            return 1;
    }
    return count;
}

std::int32_t Box_ClipEdgesAgainstBox(ContactClipRecord* out12, std::uint8_t* marks8, std::int32_t* markCount,
                                     const Vec4* cornersA, const Vec4* faceNormalsB, const Vec4* cornersB, bool anyHit)
{
    // Four edges at a time, one per lane, walk the six planes in face order: the same products, sums,
    // quotients and comparisons as the edge-by-edge walk, so the clip is bit for bit the same. A lane
    // that misses keeps walking; what it finds afterwards is never read.
    //
    // The twelve edges in three groups of four lanes, straight from the two transposed halves of the
    // corners: edges 0-3 run 0-1, 1-2, 2-3, 3-0; edges 4-7 run 5-4, 6-5, 7-6, 4-7; edges 8-11 run 4-0,
    // 1-5, 6-2, 3-7 (kBoxEdgeCorners).
    __m128 lx = _mm_load_ps(&cornersA[0].x), ly = _mm_load_ps(&cornersA[1].x);
    __m128 lz = _mm_load_ps(&cornersA[2].x), lw = _mm_load_ps(&cornersA[3].x);
    _MM_TRANSPOSE4_PS(lx, ly, lz, lw);
    __m128 hx = _mm_load_ps(&cornersA[4].x), hy = _mm_load_ps(&cornersA[5].x);
    __m128 hz = _mm_load_ps(&cornersA[6].x), hw = _mm_load_ps(&cornersA[7].x);
    _MM_TRANSPOSE4_PS(hx, hy, hz, hw);
    const __m128 even = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
    auto rotate = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1)); };
    auto pick = [&](__m128 evenLanes, __m128 oddLanes)
    { return _mm_or_ps(_mm_and_ps(even, evenLanes), _mm_andnot_ps(even, oddLanes)); };
    const __m128 startX[3] = {lx, rotate(hx), pick(hx, lx)};
    const __m128 startY[3] = {ly, rotate(hy), pick(hy, ly)};
    const __m128 startZ[3] = {lz, rotate(hz), pick(hz, lz)};
    const __m128 dirX[3] = {_mm_sub_ps(rotate(lx), lx), _mm_sub_ps(hx, startX[1]), _mm_sub_ps(pick(lx, hx), startX[2])};
    const __m128 dirY[3] = {_mm_sub_ps(rotate(ly), ly), _mm_sub_ps(hy, startY[1]), _mm_sub_ps(pick(ly, hy), startY[2])};
    const __m128 dirZ[3] = {_mm_sub_ps(rotate(lz), lz), _mm_sub_ps(hz, startZ[1]), _mm_sub_ps(pick(lz, hz), startZ[2])};
    // Plane by plane the entry parameter only rises and the exit parameter only falls, so an edge that
    // misses at some plane still misses after the last (a parallel plane with the start outside sets
    // the entry parameter to the largest float, past any exit): one test at the end stands for the
    // test after every plane. An edge's entry (exit) face is the last plane that raised (lowered) it,
    // carried per lane (255: none).
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 tiny = _mm_set1_ps(kContactTiny), minusTiny = _mm_set1_ps(-kContactTiny);
    const __m128 zero = _mm_setzero_ps(), outside = _mm_set1_ps(3.4028235e38f);
    __m128 tE[3] = {zero, zero, zero};
    __m128 tL[3];
    __m128i entryFace[3], exitFace[3];
    for (int g = 0; g < 3; ++g)
    {
        tL[g] = _mm_set1_ps(1.0f);
        entryFace[g] = exitFace[g] = _mm_set1_epi32(255);
    }
    for (int j = 0; j < 6; ++j)
    {
        const Vec4 n = faceNormalsB[j];
        const Vec4 f0 = cornersB[kBoxFaceCorners[j][0]];
        const __m128 mx = _mm_set1_ps(n.x), my = _mm_set1_ps(n.y), mz = _mm_set1_ps(n.z);
        const __m128 fx = _mm_set1_ps(f0.x), fy = _mm_set1_ps(f0.y), fz = _mm_set1_ps(f0.z);
        const __m128i face = _mm_set1_epi32(j);
        for (int g = 0; g < 3; ++g)
        {
            const __m128 den =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, dirX[g]), _mm_mul_ps(my, dirY[g])), _mm_mul_ps(mz, dirZ[g]));
            const __m128 num = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(mx, _mm_sub_ps(fx, startX[g])), _mm_mul_ps(my, _mm_sub_ps(fy, startY[g]))),
                _mm_mul_ps(mz, _mm_sub_ps(fz, startZ[g])));
            // Quotients of planes parallel to the edge divide by (nearly) zero and are masked off.
            const __m128 t = _mm_div_ps(num, den);
            const __m128 parallel = _mm_cmple_ps(_mm_and_ps(den, absMask), tiny);
            const __m128 startOutside = _mm_and_ps(parallel, _mm_cmplt_ps(num, minusTiny));
            tE[g] = _mm_or_ps(_mm_and_ps(startOutside, outside), _mm_andnot_ps(startOutside, tE[g]));
            const __m128 enter = _mm_andnot_ps(parallel, _mm_and_ps(_mm_cmplt_ps(den, zero), _mm_cmpgt_ps(t, tE[g])));
            const __m128 leave = _mm_andnot_ps(parallel, _mm_and_ps(_mm_cmpge_ps(den, zero), _mm_cmplt_ps(t, tL[g])));
            tE[g] = _mm_or_ps(_mm_and_ps(enter, t), _mm_andnot_ps(enter, tE[g]));
            tL[g] = _mm_or_ps(_mm_and_ps(leave, t), _mm_andnot_ps(leave, tL[g]));
            const __m128i enterBits = _mm_castps_si128(enter), leaveBits = _mm_castps_si128(leave);
            entryFace[g] = _mm_or_si128(_mm_and_si128(enterBits, face), _mm_andnot_si128(enterBits, entryFace[g]));
            exitFace[g] = _mm_or_si128(_mm_and_si128(leaveBits, face), _mm_andnot_si128(leaveBits, exitFace[g]));
        }
    }
    alignas(16) float entryT[12], exitT[12];
    alignas(16) std::int32_t entryFaces[12], exitFaces[12];
    std::int32_t hit = 0;
    for (int g = 0; g < 3; ++g)
    {
        _mm_store_ps(entryT + 4 * g, tE[g]);
        _mm_store_ps(exitT + 4 * g, tL[g]);
        _mm_store_si128(reinterpret_cast<__m128i*>(entryFaces + 4 * g), entryFace[g]);
        _mm_store_si128(reinterpret_cast<__m128i*>(exitFaces + 4 * g), exitFace[g]);
        hit |= _mm_movemask_ps(_mm_cmpge_ps(tL[g], tE[g])) << (4 * g); // NaN edges miss
    }
    std::int32_t records = 0;
    for (; hit != 0; hit &= hit - 1)
    {
        const int e = __builtin_ctz(static_cast<unsigned>(hit));
        const auto entryFace = static_cast<std::uint8_t>(entryFaces[e]);
        const auto exitFace = static_cast<std::uint8_t>(exitFaces[e]);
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
                ContactClipRecord{entryT[e], exitT[e], entryFace, exitFace, static_cast<std::uint8_t>(e), 0};
            if (anyHit)
                return 1;
        }
    }
    return records;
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

std::uint32_t Spheres_VerticalOrder(Vec4 a, Vec4 b, const PhysicsSubWorld* subWorld)
{
    Vec4 down = subWorld ? subWorld->gravityDirection : Vec4{0.0f, -1.0f, 0.0f, 0.0f};
    Vec4 d = Vec4_Sub(a, b);
    d.w = 0.0f;
    float h = Vec4_Dot3(d, down);
    float c = 0.0625f * std::fmin(a.w, b.w);
    if (h > c)
        return kContactAAbove;
    if (h < -c)
        return kContactBAbove;
    return 0;
}
