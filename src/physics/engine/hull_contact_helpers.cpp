// The hull, capsule and run-finishing helpers of the contact generation (declared in contact_helpers.h).
#include "physics/engine/contact_helpers.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace hull_contact_helpers
{

Vec4 FaceNormal(const ConvexHullData* hull, int f)
{
    const ConvexHullFace& face = hull->faces[f];
    return Vec4{face.normal[0], face.normal[1], face.normal[2], 0.0f};
}

Vec4 FacePoint(const ConvexHullData* hull, int f)
{
    std::uint8_t i = hull->faces[f].index[0];
    return i < hull->vertexCount ? hull->vertices[i] : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

bool ContinuesGroup(const ConvexHullData* hull, int f)
{
    return (hull->faceFlags[f][1] & kHullContinuesGroup) != 0;
}

// Clips the segment a..b against planes (normal, point); the shared core of the hull edge clippers.
struct ClipResult
{
    float entry, exit;
    std::uint8_t entryFace, exitFace;
    bool missed;
};

template <typename Planes>
ClipResult ClipSegment(Vec4 a, Vec4 b, int planeCount, Planes planes)
{
    ClipResult r{0.0f, 1.0f, 255, 255, false};
    Vec4 ab = Vec4_Sub(b, a);
    for (int j = 0; j < planeCount; ++j)
    {
        Vec4 n, p;
        if (!planes(j, &n, &p))
            continue;
        float den = Vec4_Dot3(n, ab), num = Vec4_Dot3(n, Vec4_Sub(p, a));
        if (std::fabs(den) <= kContactTiny)
        {
            if (num < -kContactTiny)
                r.entry = 3.4028235e38f;
        }
        else
        {
            float t = num / den;
            if (den < 0.0f && t > r.entry)
                r.entry = t, r.entryFace = static_cast<std::uint8_t>(j);
            else if (den >= 0.0f && t < r.exit)
                r.exit = t, r.exitFace = static_cast<std::uint8_t>(j);
        }
        if (!(r.exit >= r.entry))
        {
            r.missed = true;
            return r;
        }
    }
    return r;
}

template <typename Planes>
std::int32_t ClipHullEdges(ContactClipRecord* out, std::uint8_t* marks, std::int32_t* markCount,
                           const ConvexHullData* hull, int planeCount, Planes planes, bool anyHit)
{
    std::int32_t records = 0;
    for (int e = 0; e < hull->edgeCount && e < kHullMaxEdges; ++e)
    {
        std::uint8_t ia = hull->edges[e][0], ib = hull->edges[e][1];
        if (ia >= hull->vertexCount || ib >= hull->vertexCount)
            continue;
        ClipResult r = ClipSegment(hull->vertices[ia], hull->vertices[ib], planeCount, planes);
        if (r.missed)
            continue;
        for (std::uint8_t corner :
             {r.entryFace == 255 ? ia : std::uint8_t{255}, r.exitFace == 255 ? ib : std::uint8_t{255}})
        {
            if (corner == 255 || marks[corner])
                continue;
            marks[corner] = 255;
            *markCount += 1;
            if (anyHit)
                return 1;
        }
        if (r.entryFace != 255 && r.exitFace != 255)
        {
            out[records++] =
                ContactClipRecord{r.entry, r.exit, r.entryFace, r.exitFace, static_cast<std::uint8_t>(e), 0};
            if (anyHit)
                return 1;
        }
    }
    return records;
}

// The capsule's extent along a unit axis: half length x |axis . direction| + radius.
float CapsuleExtent(const Vec4* capsule, Vec4 axis)
{
    return capsule[2].z * std::fabs(Vec4_Dot3(capsule[1], axis)) + capsule[2].x;
}

float BoxExtent(const Vec4* box, Vec4 axis)
{
    return std::fabs(Vec4_Dot3(box[1], axis)) * box[4].x + std::fabs(Vec4_Dot3(box[2], axis)) * box[4].y +
           std::fabs(Vec4_Dot3(box[3], axis)) * box[4].z;
}

} // namespace hull_contact_helpers

void ContactRun_FinishStatic(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list)
{
    // Contact_CombineMaterials applies the static-pair rule whenever one body is static.
    ContactRun_Finish(first, end, list);
}

void ContactRun_CombineMaterials(std::uint32_t first, std::uint32_t end, SubWorldListHeader* list)
{
    auto* records = static_cast<PhysicsContact*>(list->items);
    for (std::uint32_t i = first; i < end; ++i)
        Contact_CombineMaterials(&records[i]);
}

void Hull_CopyFace(ConvexHullFace* out, std::int32_t face, const ConvexHullData* hull)
{
    if (face >= 0 && face < hull->faceCount)
        std::memcpy(out, &hull->faces[face], sizeof(ConvexHullFace));
}

float Hull_SupportRadius(const ConvexHullData* hull, Vec4 reference, Vec4 axis)
{
    float best = 0.0f;
    for (int i = 0; i < hull->vertexCount; ++i)
        best = std::fmax(best, std::fabs(Vec4_Dot3(Vec4_Sub(hull->vertices[i], reference), axis)));
    return best;
}

std::int32_t Hull_CornersInside(const Vec4* points, std::int32_t count, const ConvexHullData* hull, std::uint8_t* marks,
                                bool anyHit)
{
    using namespace hull_contact_helpers;
    std::int32_t inside = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        marks[i] = 0;
        bool behind = hull->faceCount > 0;
        for (int f = 0; f < hull->faceCount && behind && f < kCylinderParameterFace; ++f)
            behind = Vec4_Dot3(Vec4_Sub(FacePoint(hull, f), points[i]), FaceNormal(hull, f)) >= -kContactTinySquared;
        if (!behind)
            continue;
        marks[i] = 255;
        ++inside;
        if (anyHit)
            return 1;
    }
    return inside;
}

std::int32_t Box_CornersInHull(const Vec4* box, const ConvexHullData* hull, std::uint8_t* marks8, bool anyHit)
{
    Vec4 corners[8];
    Box_Corners(corners, box);
    return Hull_CornersInside(corners, 8, hull, marks8, anyHit);
}

std::int32_t Hull_ClipEdgesAgainstBox(ContactClipRecord* out, std::uint8_t* marks, std::int32_t* markCount,
                                      const ConvexHullData* hull, const Vec4* faceNormalsB, const Vec4* cornersB,
                                      bool anyHit)
{
    auto planes = [&](int j, Vec4* n, Vec4* p)
    {
        *n = faceNormalsB[j];
        *p = cornersB[kBoxFaceCorners[j][0]];
        return true;
    };
    return hull_contact_helpers::ClipHullEdges(out, marks, markCount, hull, 6, planes, anyHit);
}

std::int32_t Hull_ClipEdgesAgainstHull(ContactClipRecord* out, std::uint8_t* marks, std::int32_t* markCount,
                                       const ConvexHullData* hull, const ConvexHullData* other, bool anyHit)
{
    using namespace hull_contact_helpers;
    auto planes = [&](int j, Vec4* n, Vec4* p)
    {
        if (ContinuesGroup(other, j))
            return false;
        *n = FaceNormal(other, j);
        *p = FacePoint(other, j);
        return true;
    };
    int faces = other->faceCount < kCylinderParameterFace ? other->faceCount : kCylinderParameterFace;
    return ClipHullEdges(out, marks, markCount, hull, faces, planes, anyHit);
}

std::int32_t Hull_FaceAxes(const ConvexHullData* hull, const Vec4* points, std::int32_t count, float radius,
                           Vec4 direction, Vec4* bestAxis, float* leastOverlap, std::uint8_t* candidates,
                           std::int32_t* candidateCount)
{
    using namespace hull_contact_helpers;
    int faces = hull->faceCount < kCylinderParameterFace ? hull->faceCount : kCylinderParameterFace;
    for (int f = 0; f < faces; ++f)
    {
        Vec4 n = FaceNormal(hull, f);
        float facing = Vec4_Dot3(n, direction);
        if (facing > -0.0174524f && candidates)
            candidates[(*candidateCount)++] = static_cast<std::uint8_t>(f);
        if (!(facing > kContactTiny))
            continue;
        float plane = Vec4_Dot3(n, FacePoint(hull, f));
        float lowest = 3.4028235e38f;
        for (std::int32_t i = 0; i < count; ++i)
            lowest = std::fmin(lowest, Vec4_Dot3(n, points[i]));
        float overlap = plane - (lowest - radius);
        if (!(overlap >= 0.0f))
            return 1;
        if (overlap < *leastOverlap)
        {
            *leastOverlap = overlap;
            *bestAxis = n;
        }
    }
    return 0;
}

std::int32_t Hull_FaceGroupRange(std::int32_t face, const ConvexHullData* hull, std::int32_t* first, std::int32_t* end)
{
    using namespace hull_contact_helpers;
    if (face < 0 || face >= hull->faceCount || (hull->faceFlags[face][0] & kHullAllEdgesListed) != 0)
        return 0;
    std::int32_t a = face, b = face + 1;
    while (a > 0 && ContinuesGroup(hull, a))
        --a;
    while (b < hull->faceCount && ContinuesGroup(hull, b))
        ++b;
    *first = a;
    *end = b;
    return 1;
}

void Hull_ResolveClipFaces(const ConvexHullData* other, ContactClipRecord* records, std::int32_t count,
                           const ConvexHullData* hull)
{
    using namespace hull_contact_helpers;
    for (std::int32_t r = 0; r < count; ++r)
    {
        ContactClipRecord& rec = records[r];
        if (rec.edge >= hull->edgeCount)
            continue;
        Vec4 a = hull->vertices[hull->edges[rec.edge][0]], b = hull->vertices[hull->edges[rec.edge][1]];
        for (int side = 0; side < 2; ++side)
        {
            std::uint8_t& face = side == 0 ? rec.entryFace : rec.exitFace;
            std::int32_t first, end;
            if (face == 255 || !Hull_FaceGroupRange(face, other, &first, &end))
                continue;
            Vec4 x = Vec4_Add(a, Vec4_Scale(Vec4_Sub(b, a), side == 0 ? rec.entry : rec.exit));
            for (std::int32_t f = first; f < end; ++f)
            {
                const ConvexHullFace& tri = other->faces[f];
                Vec4 n = FaceNormal(other, f);
                bool inside = true;
                int corners = tri.index[3] == 255 ? 3 : 4;
                for (int k = 0; k < corners && inside; ++k)
                {
                    Vec4 p = other->vertices[tri.index[k]], q = other->vertices[tri.index[(k + 1) % corners]];
                    inside = Vec4_Dot3(Vec4_Cross3(Vec4_Sub(q, p), Vec4_Sub(x, p)), n) >= -kContactTinySquared;
                }
                if (inside)
                {
                    face = static_cast<std::uint8_t>(f);
                    break;
                }
            }
        }
    }
}

bool Shapes_AxisBoundsCheck(Vec4 a, Vec4 b, Vec4 ha, Vec4 hb, Vec4 p, Vec4 q, Vec4 axis, float bound)
{
    return std::fabs(a.x - b.x) <= ha.x + hb.x && std::fabs(a.y - b.y) <= ha.y + hb.y &&
           std::fabs(a.z - b.z) <= ha.z + hb.z && std::fabs(Vec4_Dot3(Vec4_Sub(p, q), axis)) <= bound;
}

bool BoxCapsule_SeparatedAlongCapsuleAxis(const Vec4* box, const Vec4* capsule, Vec4 d)
{
    return BoxCapsule_SeparatedAlong(box, capsule, d, capsule[1]);
}

std::uint32_t BoxCapsule_FaceAxesMask(const Vec4* box, const Vec4* capsule, Vec4 d)
{
    std::uint32_t mask = 0;
    const float h[3] = {box[4].x, box[4].y, box[4].z};
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(Vec4_Dot3(d, box[1 + i])) <= h[i] + hull_contact_helpers::CapsuleExtent(capsule, box[1 + i])))
            mask |= 1u << i;
    }
    return mask;
}

bool BoxCapsule_SeparatedAlong(const Vec4* box, const Vec4* capsule, Vec4 d, Vec4 axis)
{
    using namespace hull_contact_helpers;
    return !(std::fabs(Vec4_Dot3(d, axis)) <= BoxExtent(box, axis) + CapsuleExtent(capsule, axis));
}

std::int32_t Capsule_HullAxisSeparated(const Vec4* capsule, const ConvexHullData* hull, Vec4 d)
{
    Vec4 axis = capsule[1];
    Vec4 centre{capsule[0].x, capsule[0].y, capsule[0].z, 0.0f};
    Vec4 hullCentre = Vec4_Sub(centre, d);
    float extent = Hull_SupportRadius(hull, hullCentre, axis) + hull_contact_helpers::CapsuleExtent(capsule, axis);
    return extent < std::fabs(Vec4_Dot3(d, axis)) ? 1 : 0;
}
