#include "physics/engine/convex_hull.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace convex_hull
{

int CornerCount(const ConvexHullFace& f)
{
    return f.index[3] == kHullNoIndex ? 3 : 4;
}

Vec4 Corner(const ConvexHullData* hull, const ConvexHullFace& f, int k)
{
    return hull->vertices[f.index[k]];
}

float NormalDot(const ConvexHullFace& a, const ConvexHullFace& b)
{
    return a.normal[0] * b.normal[0] + a.normal[1] * b.normal[1] + a.normal[2] * b.normal[2];
}

bool NearlyCoplanar(const ConvexHullFace& a, const ConvexHullFace& b)
{
    return NormalDot(a, b) > kHullCoplanarCosine;
}

// True when the face has the directed edge from -> to.
bool HasDirectedEdge(const ConvexHullFace& f, std::uint8_t from, std::uint8_t to)
{
    int n = CornerCount(f);
    for (int k = 0; k < n; ++k)
    {
        if (f.index[k] == from && f.index[(k + 1) % n] == to)
            return true;
    }
    return false;
}

// Normal from the first three corners; false when they are degenerate or not finite.
bool SetNormal(const ConvexHullData* hull, ConvexHullFace* f)
{
    Vec4 c0 = Corner(hull, *f, 0), c1 = Corner(hull, *f, 1), c2 = Corner(hull, *f, 2);
    Vec4 n = Vec4_Cross3(Vec4_Sub(c1, c0), Vec4_Sub(c2, c1));
    float len = Vec4_Length3(n);
    if (!(len > 0.0f) || !std::isfinite(len))
        return false;
    f->normal[0] = n.x / len;
    f->normal[1] = n.y / len;
    f->normal[2] = n.z / len;
    return true;
}

} // namespace convex_hull

std::int32_t ConvexHull_EdgeUnshared(std::uint8_t a, const ConvexHullData* hull, const std::uint8_t* faceList,
                                     std::int32_t listLength, std::uint8_t b)
{
    for (int i = 0; i < listLength; ++i)
    {
        if (convex_hull::HasDirectedEdge(hull->faces[faceList[i]], b, a))
            return 0;
    }
    return 1;
}

HRESULT ConvexHull_BuildEdgeList(ConvexHullData* hull)
{
    int count = 0;
    for (int f = 0; f < hull->faceCount; ++f)
    {
        const ConvexHullFace& face = hull->faces[f];
        int corners = convex_hull::CornerCount(face);
        std::uint8_t coplanar[4];
        int found = 0;
        for (int g = 0; g < hull->faceCount && found < corners; ++g)
        {
            if (g != f && convex_hull::NearlyCoplanar(face, hull->faces[g]))
                coplanar[found++] = static_cast<std::uint8_t>(g);
        }
        for (int k = 0; k < corners; ++k)
        {
            std::uint8_t a = face.index[k], b = face.index[(k + 1) % corners];
            if (a >= b || ConvexHull_EdgeUnshared(a, hull, coplanar, found, b) == 0)
                continue;
            if (count == kHullMaxEdges)
            {
                hull->edgeCount = 0;
                return E_INVALIDARG;
            }
            hull->edges[count][0] = a;
            hull->edges[count][1] = b;
            ++count;
        }
    }
    hull->edgeCount = static_cast<std::uint8_t>(count);
    return S_OK;
}

std::int32_t ConvexHull_MergeCoplanarTriangles(ConvexHullData* hull)
{
    bool merged = false;
    for (int i = 0; i < hull->faceCount; ++i)
    {
        ConvexHullFace& t = hull->faces[i];
        if (t.index[0] == kHullNoIndex || t.index[3] != kHullNoIndex)
            continue;
        for (int j = i + 1; j < hull->faceCount; ++j)
        {
            ConvexHullFace& u = hull->faces[j];
            if (u.index[0] == kHullNoIndex || u.index[3] != kHullNoIndex || !convex_hull::NearlyCoplanar(t, u))
                continue;
            // The shared edge k of t (corner k to k+1) appears reversed in u; u's third vertex goes between.
            int shared = -1;
            for (int k = 0; k < 3 && shared < 0; ++k)
            {
                if (convex_hull::HasDirectedEdge(u, t.index[(k + 1) % 3], t.index[k]))
                    shared = k;
            }
            if (shared < 0)
                continue;
            std::uint8_t a = t.index[shared], b = t.index[(shared + 1) % 3];
            std::uint8_t q = kHullNoIndex;
            for (int k = 0; k < 3; ++k)
            {
                if (u.index[k] != a && u.index[k] != b)
                    q = u.index[k];
            }
            std::uint8_t p0 = t.index[0], p1 = t.index[1], p2 = t.index[2];
            std::uint8_t quad[4];
            if (shared == 0)
                quad[0] = p0, quad[1] = q, quad[2] = p1, quad[3] = p2;
            else if (shared == 1)
                quad[0] = p0, quad[1] = p1, quad[2] = q, quad[3] = p2;
            else
                quad[0] = p0, quad[1] = p1, quad[2] = p2, quad[3] = q;
            std::memcpy(t.index, quad, 4);
            u.index[0] = kHullNoIndex;
            merged = true;
            break; // a triangle takes at most one partner
        }
    }
    if (!merged)
        return 0;
    int kept = 0;
    for (int f = 0; f < hull->faceCount; ++f)
    {
        if (hull->faces[f].index[0] != kHullNoIndex)
            hull->faces[kept++] = hull->faces[f];
    }
    hull->faceCount = static_cast<std::uint8_t>(kept);
    if (FAILED(ConvexHull_BuildEdgeList(hull)))
        return E_INVALIDARG;
    return 1;
}

std::int32_t ConvexHull_Build(const void* indices, std::int32_t indexCount, Vec4 offset, ConvexHullData* hull,
                              Vec4* outCentre, const void* vertexSource, std::int32_t vertexCount,
                              std::int32_t strideBytes, std::int32_t faceKind, bool keepOrigin)
{
    // The counts and indices are checked here, not trusted from the caller: every later step indexes
    // the fixed arrays with them.
    if (!indices || !hull || !vertexSource || vertexCount < 3 || vertexCount > kHullMaxVertices || strideBytes < 12 ||
        strideBytes % 4 != 0 || indexCount <= 0)
        return E_INVALIDARG;
    int perFace = faceKind == 1 ? 3 : 4;
    int faceCount = indexCount / perFace;
    if (faceCount < 1 || faceCount > kHullMaxFaces || indexCount % perFace != 0)
        return E_INVALIDARG;

    ConvexHullData built;
    std::memset(&built, 0, sizeof(built));
    built.vertexCount = static_cast<std::uint8_t>(vertexCount);
    const auto* source = static_cast<const std::uint8_t*>(vertexSource);
    for (int i = 0; i < vertexCount; ++i)
    {
        float xyz[3];
        std::memcpy(xyz, source + static_cast<std::size_t>(i) * strideBytes, sizeof(xyz));
        if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
            return E_INVALIDARG;
        built.vertices[i] = Vec4{xyz[0], xyz[1], xyz[2], 0.0f};
    }
    built.faceCount = static_cast<std::uint8_t>(faceCount);
    for (int f = 0; f < faceCount; ++f)
    {
        ConvexHullFace& face = built.faces[f];
        if (faceKind == 1)
        {
            std::uint16_t tri[3];
            std::memcpy(tri, static_cast<const std::uint8_t*>(indices) + f * 6, sizeof(tri));
            for (int k = 0; k < 3; ++k)
            {
                if (tri[k] >= vertexCount)
                    return E_INVALIDARG;
                face.index[k] = static_cast<std::uint8_t>(tri[k]);
            }
            face.index[3] = kHullNoIndex;
        }
        else
        {
            std::memcpy(face.index, static_cast<const std::uint8_t*>(indices) + f * 4, 4);
            for (int k = 0; k < 4; ++k)
            {
                bool missingFourth = k == 3 && face.index[k] == kHullNoIndex;
                if (!missingFourth && face.index[k] >= vertexCount)
                    return E_INVALIDARG;
            }
        }
        if (!convex_hull::SetNormal(&built, &face))
            return E_INVALIDARG;
    }

    Vec4 centroid{0.0f, 0.0f, 0.0f, 0.0f};
    if (!keepOrigin)
    {
        int triangles = 0;
        for (int f = 0; f < faceCount; ++f)
        {
            const ConvexHullFace& face = built.faces[f];
            Vec4 c0 = convex_hull::Corner(&built, face, 0), c2 = convex_hull::Corner(&built, face, 2);
            centroid =
                Vec4_Add(centroid, Vec4_Scale(Vec4_Add(Vec4_Add(c0, convex_hull::Corner(&built, face, 1)), c2), 0.25f));
            ++triangles;
            if (convex_hull::CornerCount(face) == 4)
            {
                centroid = Vec4_Add(
                    centroid, Vec4_Scale(Vec4_Add(Vec4_Add(c0, c2), convex_hull::Corner(&built, face, 3)), 0.25f));
                ++triangles;
            }
        }
        centroid = Vec4_Scale(centroid, 1.0f / static_cast<float>(triangles));
        centroid.w = 0.0f;
    }
    Vec4 reference = Vec4_Add(centroid, offset);
    reference.w = 0.0f;
    Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f};
    Vec4 hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f};
    float radius = 0.0f;
    for (int i = 0; i < vertexCount; ++i)
    {
        Vec4 v = Vec4_Sub(built.vertices[i], reference);
        v.w = 0.0f;
        built.vertices[i] = v;
        built.sourceVertices[i] = Vec4{v.x, v.y, v.z, 1.0f};
        radius = std::fmax(radius, Vec4_Length3(v));
        lo = Vec4{std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z), 0.0f};
        hi = Vec4{std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z), 0.0f};
    }
    built.bounds = Vec4{0.0f, 0.0f, 0.0f, radius};
    built.halfExtents = Vec4_Scale(Vec4_Sub(hi, lo), 0.5f);
    built.boxCentre = Vec4_Scale(Vec4_Add(hi, lo), 0.5f);
    built.flags = keepOrigin ? kHullKeepOrigin : 0;

    std::int32_t merged = faceKind == 1 ? ConvexHull_MergeCoplanarTriangles(&built) : 0;
    if (merged < 0)
        return E_INVALIDARG;
    if (merged == 0 && FAILED(ConvexHull_BuildEdgeList(&built)))
        return E_INVALIDARG;

    // Nearly coplanar faces are moved up behind the first face of their group.
    for (int f = 0; f < built.faceCount; ++f)
    {
        int insert = f + 1;
        for (int g = f + 1; g < built.faceCount; ++g)
        {
            if ((built.faceFlags[g][1] & kHullContinuesGroup) != 0 ||
                !convex_hull::NearlyCoplanar(built.faces[f], built.faces[g]))
                continue;
            ConvexHullFace moved = built.faces[g];
            built.faces[g] = built.faces[insert];
            built.faces[insert] = moved;
            std::swap(built.faceFlags[g][1], built.faceFlags[insert][1]);
            built.faceFlags[insert][1] |= kHullContinuesGroup;
            built.flags |= kHullHasCoplanarGroups;
            ++insert;
        }
        f = insert - 1 > f ? insert - 1 : f;
    }

    float shortest = 3.4028235e38f;
    for (int e = 0; e < built.edgeCount; ++e)
    {
        shortest = std::fmin(
            shortest, Vec4_Length3(Vec4_Sub(built.vertices[built.edges[e][0]], built.vertices[built.edges[e][1]])));
    }
    built.minEdgeLength = built.edgeCount != 0 ? shortest : 0.0f;

    auto listed = [&built](std::uint8_t a, std::uint8_t b)
    {
        for (int e = 0; e < built.edgeCount; ++e)
        {
            if ((built.edges[e][0] == a && built.edges[e][1] == b) ||
                (built.edges[e][0] == b && built.edges[e][1] == a))
                return true;
        }
        return false;
    };
    for (int f = 0; f < built.faceCount; ++f)
    {
        const ConvexHullFace& face = built.faces[f];
        int n = convex_hull::CornerCount(face);
        bool all = true;
        for (int k = 0; k < n; ++k)
        {
            if (listed(face.index[k], face.index[(k + 1) % n]))
                built.faceFlags[f][k] |= kHullEdgeListed;
            else
                all = false;
        }
        if (all)
            built.faceFlags[f][0] |= kHullAllEdgesListed;
    }
    for (int f = 0; f < built.faceCount; ++f)
    {
        const ConvexHullFace& face = built.faces[f];
        int n = convex_hull::CornerCount(face);
        for (int k = 0; k < n; ++k)
        {
            if ((built.faceFlags[f][k] & kHullEdgeListed) == 0)
                continue;
            std::uint8_t a = face.index[k], b = face.index[(k + 1) % n], across = kHullNoFace;
            for (int g = 0; g < built.faceCount && across == kHullNoFace; ++g)
            {
                if (g == f)
                    continue;
                const ConvexHullFace& other = built.faces[g];
                int m = convex_hull::CornerCount(other);
                for (int j = 0; j < m; ++j)
                {
                    std::uint8_t c = other.index[j], d = other.index[(j + 1) % m];
                    if ((built.faceFlags[g][j] & kHullEdgeListed) != 0 && ((c == a && d == b) || (c == b && d == a)))
                    {
                        across = static_cast<std::uint8_t>(g);
                        break;
                    }
                }
            }
            built.faceFlags[f][k] = static_cast<std::uint8_t>((built.faceFlags[f][k] & ~kHullFaceMask) | across);
        }
    }

    int largest = 0;
    if ((built.flags & kHullHasCoplanarGroups) != 0)
    {
        for (int f = 0; f < built.faceCount; ++f)
        {
            if ((built.faceFlags[f][0] & kHullAllEdgesListed) != 0 ||
                (built.faceFlags[f][1] & kHullContinuesGroup) != 0)
                continue;
            int corners = convex_hull::CornerCount(built.faces[f]);
            int g = f + 1;
            for (; g < built.faceCount && (built.faceFlags[g][1] & kHullContinuesGroup) != 0; ++g)
                corners += convex_hull::CornerCount(built.faces[g]) == 3 ? 1 : 2;
            if (g > f + 1 && corners > largest)
                largest = corners;
        }
    }
    built.largestCoplanarGroup = static_cast<std::uint8_t>(largest > 255 ? 255 : largest);
    *hull = built;
    if (outCentre)
        *outCentre = reference;
    return largest;
}

namespace convex_hull
{

// Sine and cosine of u x 7.5 degrees from the fixed values the prisms of 6, 8, 12 and 16 segments use.
void PrismSinCos(int u, int segments, float* s, float* c)
{
    const float half = 0.5f;
    const float root3Half = std::cos(0.52356684f);
    const float eighth = std::sin(0.39269909f), eighthCos = std::cos(0.39269909f);
    const float diagonal = segments == 8 ? std::sin(0.78539819f) : std::cos(0.78539819f);
    auto sinOf = [&](int rem) -> float
    {
        switch (rem)
        {
        case 0:
            return 0.0f;
        case 3:
            return eighth;
        case 4:
            return half;
        case 6:
            return diagonal;
        case 8:
            return root3Half;
        case 9:
            return eighthCos;
        default:
            return 1.0f; // 12
        }
    };
    int quadrant = u / 12, rem = u % 12;
    float sv = sinOf(rem), cv = sinOf(12 - rem);
    switch (quadrant)
    {
    case 0:
        *s = sv, *c = cv;
        break;
    case 1:
        *s = cv, *c = -sv;
        break;
    case 2:
        *s = -sv, *c = -cv;
        break;
    default:
        *s = -cv, *c = sv;
        break;
    }
}

} // namespace convex_hull

HRESULT Cylinder_Tessellate(std::int32_t segments, float radius, float height, float* outVertices,
                            std::int32_t* outVertexCount, std::uint8_t* outFaces, std::int32_t* outFaceCount)
{
    if (!(radius > 0.005f) || !(height > 0.005f) || !outVertices || !outFaces)
        return E_INVALIDARG;
    int n = segments & ~1;
    n = n < 6 ? 6 : (n > 16 ? 16 : n);
    float top = height * 0.5f;
    std::int32_t angle16 = 0;
    for (int i = 0; i < n; ++i)
    {
        float s, c;
        if (n == 10 || n == 14)
        {
            float a = static_cast<float>(angle16) * (6.2831855f / 65536.0f);
            s = std::sin(a);
            c = std::cos(a);
            s = std::fabs(s) < 1.0f / 65536.0f ? 0.0f : s;
            c = std::fabs(c) < 1.0f / 65536.0f ? 0.0f : c;
            angle16 = (angle16 + 65536 / n + 1) & ~1;
        }
        else
        {
            convex_hull::PrismSinCos(i * 48 / n, n, &s, &c);
        }
        float x = -radius * s, z = -radius * c;
        float* upper = outVertices + 3 * i;
        float* lower = outVertices + 3 * (i + n);
        upper[0] = x, upper[1] = top, upper[2] = z;
        lower[0] = x, lower[1] = -top, lower[2] = z;
    }
    std::uint8_t* f = outFaces;
    for (int i = 0; i < n; ++i, f += 4)
    {
        f[0] = static_cast<std::uint8_t>(i);
        f[1] = static_cast<std::uint8_t>(i + n);
        f[2] = static_cast<std::uint8_t>(n + (i + 1) % n);
        f[3] = static_cast<std::uint8_t>((i + 1) % n);
    }
    int caps = (n - 2) / 2;
    int q[4] = {0, 1, 2, n - 1};
    for (int k = 0; k < caps; ++k, f += 4)
    {
        for (int j = 0; j < 4; ++j)
            f[j] = static_cast<std::uint8_t>(q[j]);
        int next[4] = {q[3], q[2], q[2] + 1, q[3] - 1};
        std::memcpy(q, next, sizeof(q));
    }
    int b[4] = {2 * n - 1, 2 * n - 2, 2 * n - 3, n};
    for (int k = 0; k < caps; ++k, f += 4)
    {
        for (int j = 0; j < 4; ++j)
            f[j] = static_cast<std::uint8_t>(b[j]);
        int next[4] = {b[3], b[2], b[2] - 1, b[3] + 1};
        std::memcpy(b, next, sizeof(b));
    }
    if (outVertexCount)
        *outVertexCount = 2 * n;
    if (outFaceCount)
        *outFaceCount = 2 * n - 2;
    return S_OK;
}

void ConvexHull_SetCylinderParameters(ConvexHullData* hull, Vec4 offset, float radius, float height)
{
    ConvexHullCylinderParameters p{};
    p.offset = offset;
    if (radius > 0.0f && hull->vertexCount >= 4)
    {
        const Vec4& v0 = hull->vertices[0];
        p.radius = 0.5f * Vec4_Length3(Vec4_Sub(v0, hull->vertices[hull->vertexCount / 4]));
        p.height = Vec4_Length3(Vec4_Sub(v0, hull->vertices[hull->vertexCount / 2]));
    }
    else
    {
        p.radius = radius;
        p.height = height;
    }
    p.halfHeight = p.height * 0.5f;
    std::memcpy(&hull->faces[kCylinderParameterFace], &p, sizeof(p));
}

ConvexHullCylinderParameters ConvexHull_GetCylinderParameters(const ConvexHullData* hull)
{
    ConvexHullCylinderParameters p;
    std::memcpy(&p, &hull->faces[kCylinderParameterFace], sizeof(p));
    return p;
}
