#include "physics/engine/mass_properties.h"

#include <cmath>

Vec4 Capsule_InertiaDiagonal(float length, float radius, float mass)
{
    float r2 = radius * radius;
    float hemisphere = 2.0943952f * r2 * radius;
    float cylinder = 3.1415927f * r2 * length;
    float total = 2.0f * hemisphere + cylinder;
    float mh = mass * hemisphere / total;
    float mc = mass * cylinder / total;
    float cylinderSide = mc * (length * length / 12.0f + r2 / 4.0f);
    float cylinderAxial = mc * r2 * 0.5f;
    float shift = length * 0.5f + 0.375f * radius;
    float side = cylinderSide + 2.0f * (0.259375f * mh * r2 + mh * shift * shift);
    float axial = cylinderAxial + 2.0f * 0.4f * mh * r2;
    return Vec4{side, axial, side, 0.0f};
}

namespace mass_properties
{

float Det3(Vec4 a, Vec4 b, Vec4 c)
{
    return Vec4_Dot3(a, Vec4_Cross3(b, c));
}

} // namespace mass_properties

Vec4 ConvexHull_Volume(const ConvexHullData* hull)
{
    float sum = 0.0f;
    for (int f = 0; f < hull->faceCount; ++f)
    {
        const ConvexHullFace& face = hull->faces[f];
        Vec4 c0 = hull->vertices[face.index[0]], c1 = hull->vertices[face.index[1]], c2 = hull->vertices[face.index[2]];
        sum += mass_properties::Det3(c0, c1, c2) / 6.0f;
        if (face.index[3] != kHullNoIndex)
            sum += mass_properties::Det3(c0, c2, hull->vertices[face.index[3]]) / 6.0f;
    }
    return Vec4{sum, sum, sum, sum};
}

void Tetrahedron_AddInertia(Vec4* tensor, Vec4 mass, Vec4 a, Vec4 b, Vec4 c)
{
    float m = mass.x;
    const float av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z}, cv[3] = {c.x, c.y, c.z};
    float s[3];
    for (int k = 0; k < 3; ++k)
    {
        s[k] = av[k] * av[k] + bv[k] * bv[k] + cv[k] * cv[k] + av[k] * bv[k] + av[k] * cv[k] + bv[k] * cv[k];
    }
    auto p = [&](int k, int l)
    {
        return 2.0f * av[k] * av[l] + 2.0f * bv[k] * bv[l] + 2.0f * cv[k] * cv[l] + av[k] * bv[l] + av[l] * bv[k] +
               av[k] * cv[l] + av[l] * cv[k] + bv[k] * cv[l] + bv[l] * cv[k];
    };
    float ixy = -0.05f * m * p(0, 1), ixz = -0.05f * m * p(0, 2), iyz = -0.05f * m * p(1, 2);
    tensor[0] = Vec4_Add(tensor[0], Vec4{0.1f * m * (s[1] + s[2]), ixy, ixz, 0.0f});
    tensor[1] = Vec4_Add(tensor[1], Vec4{ixy, 0.1f * m * (s[2] + s[0]), iyz, 0.0f});
    tensor[2] = Vec4_Add(tensor[2], Vec4{ixz, iyz, 0.1f * m * (s[0] + s[1]), 0.0f});
}

void ConvexHull_InertiaTensor(const ConvexHullData* hull, Vec4* out, float mass)
{
    if (!out)
        return;
    out[0] = out[1] = out[2] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    float volume = ConvexHull_Volume(hull).x;
    float density = mass / volume;
    for (int f = 0; f < hull->faceCount; ++f)
    {
        const ConvexHullFace& face = hull->faces[f];
        Vec4 c0 = hull->vertices[face.index[0]], c1 = hull->vertices[face.index[1]], c2 = hull->vertices[face.index[2]];
        float m = mass_properties::Det3(c0, c1, c2) / 6.0f * density;
        Tetrahedron_AddInertia(out, Vec4{m, m, m, m}, c0, c1, c2);
        if (face.index[3] != kHullNoIndex)
        {
            Vec4 c3 = hull->vertices[face.index[3]];
            float m2 = mass_properties::Det3(c2, c3, c0) / 6.0f * density;
            Tetrahedron_AddInertia(out, Vec4{m2, m2, m2, m2}, c2, c3, c0);
        }
    }
    for (int i = 0; i < 3; ++i)
        out[i].w = 0.0f;
}

void Mat3_EigenPowerIteration(Vec4* out, const Vec4* rows)
{
    static const Vec4 kAxes[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    Vec4 a[3] = {rows[0], rows[1], rows[2]};
    auto times = [&a](Vec4 v) { return Vec4{Vec4_Dot3(a[0], v), Vec4_Dot3(a[1], v), Vec4_Dot3(a[2], v), 0.0f}; };
    for (int i = 0; i < 3; ++i)
    {
        Vec4 f = kAxes[i];
        Vec4 w = times(f);
        float d = Vec4_Length3(w);
        Vec4 e = w;
        for (int round = 0; round < kEigenPowerIterationRounds; ++round)
        {
            if (std::isnan(d))
            {
                e = f;
                break;
            }
            if (d < 1.1920929e-7f)
            {
                e = w;
                if (i == 2)
                    e = Vec4_Normalize3(Vec4_Cross3(out[0], out[1]));
                break;
            }
            e = Vec4_Scale(w, 1.0f / d);
            Vec4 diff = Vec4_Sub(e, f);
            if (std::fabs(diff.x) <= 0.0001f && std::fabs(diff.y) <= 0.0001f && std::fabs(diff.z) <= 0.0001f)
                break;
            f = e;
            w = times(e);
            d = Vec4_Length3(w);
        }
        auto clean = [](float x) { return std::fabs(x) <= 0.0001f ? 0.0f : x; };
        out[i] = Vec4{clean(e.x), clean(e.y), clean(e.z), std::isnan(d) ? 0.0f : d};
        if (i < 2)
        {
            float dd = out[i].w;
            for (int r = 0; r < 3; ++r)
            {
                float er = (&e.x)[r];
                a[r] = Vec4_Sub(a[r], Vec4{dd * er * e.x, dd * er * e.y, dd * er * e.z, 0.0f});
            }
        }
    }
}

void ConvexHull_PrincipalAxes(const ConvexHullData* hull, Vec4* outAxes)
{
    float m[6] = {};
    int n = hull->vertexCount;
    for (int i = 0; i < n; ++i)
    {
        const Vec4& v = hull->vertices[i];
        m[0] += v.x * v.x, m[1] += v.y * v.y, m[2] += v.z * v.z;
        m[3] += v.x * v.y, m[4] += v.x * v.z, m[5] += v.y * v.z;
    }
    for (float& x : m)
    {
        x = n != 0 ? x / static_cast<float>(n) : 0.0f;
        if (std::fabs(x) <= 1.0f / 65536.0f)
            x = 0.0f;
    }
    Vec4 rows[3] = {{m[0], m[3], m[4], 0.0f}, {m[3], m[1], m[5], 0.0f}, {m[4], m[5], m[2], 0.0f}};
    Mat3_EigenPowerIteration(outAxes, rows);
}

Vec4 ConvexHull_ThinnestHalfExtent(const Vec4* axes, const ConvexHullData* hull)
{
    int pick = 0;
    for (int i = 1; i < 3; ++i)
    {
        if (axes[i].w < axes[pick].w)
            pick = i;
    }
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (int i = 0; i < hull->vertexCount; ++i)
    {
        float p = Vec4_Dot3(hull->vertices[i], axes[pick]);
        lo = std::fmin(lo, p);
        hi = std::fmax(hi, p);
    }
    float h = (hi - lo) * 0.5f;
    return Vec4{h, h, h, h};
}

Vec4 ConvexHull_ThinnestHalfExtentOfHull(const ConvexHullData* hull)
{
    Vec4 axes[3] = {};
    ConvexHull_PrincipalAxes(hull, axes);
    return ConvexHull_ThinnestHalfExtent(axes, hull);
}

float Sphere_RadiusFromVolume(float volume)
{
    return volume == 0.0f ? 0.0f : std::cbrt(volume * 0.23873241f);
}
