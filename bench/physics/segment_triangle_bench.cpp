// The triangle's closest segment query (TrianglePrimitive SegmentClosest through its class table) on
// 1M segment-triangle pairs, against Bullet's btTriangleRaycastCallback::processTriangle with back
// faces filtered. A quarter of the segments come from behind. Pairs within 1e-3 of a tie (an end on
// the plane, a crossing on an edge, a segment nearly parallel to the plane) are not drawn: there the
// two libraries' tolerances differ, and the comparison is about the common case.
#include "physics/collision/collision_primitive.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{

constexpr int kPairs = 1 << 20;

class NearestHit final : public btTriangleRaycastCallback
{
public:
    NearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override
    {
        hit = true;
        m_hitFraction = fraction;
        return fraction;
    }
    bool hit = false;
};

struct BulletPair
{
    btVector3 from, to;
    btVector3 triangle[3];
};

struct Inputs
{
    std::vector<Segment> segments;
    std::vector<CollisionPrimitive> triangles;
    std::vector<BulletPair> bullet;
};

// Barycentric margin of the plane crossing, in double; false when the pair lies within 1e-3 of a tie.
bool ClearOfTies(const double a[3], const double b[3], const double c[3], const double p[3], const double q[3])
{
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& v : n)
        v /= area2;
    const double dp = (p[0] - a[0]) * n[0] + (p[1] - a[1]) * n[1] + (p[2] - a[2]) * n[2];
    const double dq = (q[0] - a[0]) * n[0] + (q[1] - a[1]) * n[1] + (q[2] - a[2]) * n[2];
    if (std::fabs(dp) < 1e-3 || std::fabs(dq) < 1e-3)
        return false;
    const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (std::fabs((d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / len) < 0.05)
        return false;
    if ((dp > 0) == (dq > 0))
        return true;
    const double t = dp / (dp - dq);
    const double x[3] = {p[0] + d[0] * t, p[1] + d[1] * t, p[2] + d[2] * t};
    // Signed distances of the crossing from the three edge lines, each as a fraction of the area.
    const double* corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        const double* u = corners[i];
        const double* v = corners[(i + 1) % 3];
        const double edge[3] = {v[0] - u[0], v[1] - u[1], v[2] - u[2]};
        const double rel[3] = {x[0] - u[0], x[1] - u[1], x[2] - u[2]};
        const double cr[3] = {edge[1] * rel[2] - edge[2] * rel[1], edge[2] * rel[0] - edge[0] * rel[2],
                              edge[0] * rel[1] - edge[1] * rel[0]};
        const double side = (cr[0] * n[0] + cr[1] * n[1] + cr[2] * n[2]) / area2;
        if (std::fabs(side) < 1e-3)
            return false;
    }
    return true;
}

const Inputs& Data()
{
    static const Inputs inputs = []
    {
        Inputs d;
        std::mt19937 random(1217);
        std::uniform_real_distribution<float> place(-2.0f, 2.0f), tilt(-0.4f, 0.4f), height(0.3f, 3.0f);
        std::uniform_int_distribution<int> quarter(0, 3);
        while (d.segments.size() < kPairs)
        {
            // A roughly level triangle (normal near +Y, corners counter-clockwise from above).
            const float cx = place(random), cz = place(random);
            double a[3] = {cx - 1.0f + tilt(random), tilt(random), cz + 1.0f};
            double b[3] = {cx + 1.0f, tilt(random), cz + 1.0f + tilt(random)};
            double c[3] = {cx + tilt(random), tilt(random), cz - 1.0f};
            // A steep segment, from above (front) or, one time in four, from below.
            const float sign = quarter(random) == 0 ? -1.0f : 1.0f;
            double p[3] = {place(random), sign * height(random), place(random)};
            double q[3] = {p[0] + tilt(random) * 2, -sign * height(random), p[2] + tilt(random) * 2};
            if (!ClearOfTies(a, b, c, p, q))
                continue;
            auto v = [](const double* x) {
                return Vec4{static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), 0.0f};
            };
            const Vec4 va = v(a), vb = v(b), vc = v(c);
            const Vec4 n = Vec4_Normalize3(Vec4_Cross3(Geom_Sub(vb, va), Geom_Sub(vc, va)));
            const Triangle t{n, {Geom_WithW(va, Vec4_Dot3(n, va)), vb, vc}};
            CollisionPrimitive prim;
            TrianglePrimitive_Construct(&prim, &t);
            d.triangles.push_back(prim);
            d.segments.push_back(Segment_Make(v(p), v(q)));
            auto bt = [](const double* x)
            { return btVector3(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])); };
            d.bullet.push_back(BulletPair{bt(p), bt(q), {bt(a), bt(b), bt(c)}});
        }
        int hits = 0;
        for (int i = 0; i < kPairs; ++i)
        {
            CollisionHit hit;
            CollisionHit_Clear(&hit);
            const int ours = d.triangles[i].SegmentClosest(&hit, &d.segments[i]);
            BulletPair& b = d.bullet[i];
            NearestHit ref(b.from, b.to);
            ref.processTriangle(b.triangle, 0, i);
            bool same = ours == static_cast<int>(ref.hit);
            if (same && ours)
            {
                const btVector3 at = b.from.lerp(b.to, ref.m_hitFraction);
                same = std::fabs(at.x() - hit.position.x) < 1e-4f && std::fabs(at.y() - hit.position.y) < 1e-4f &&
                       std::fabs(at.z() - hit.position.z) < 1e-4f;
            }
            if (!same)
            {
                std::fprintf(stderr, "segment_triangle: answers differ at pair %d\n", i);
                std::abort();
            }
            hits += ours;
        }
        std::fprintf(stderr, "segment_triangle: %d of %d pairs hit a front face, both answers equal\n", hits, kPairs);
        return d;
    }();
    return inputs;
}

void SegmentTriangleOurs(benchmark::State& state)
{
    const Inputs& d = Data();
    for (auto _ : state)
    {
        float nearest = 0.0f;
        for (int i = 0; i < kPairs; ++i)
        {
            CollisionHit hit;
            if (d.triangles[i].SegmentClosest(&hit, &d.segments[i]))
                nearest += hit.position.w;
        }
        benchmark::DoNotOptimize(nearest);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void SegmentTriangleBullet(benchmark::State& state)
{
    Inputs& d = const_cast<Inputs&>(Data());
    for (auto _ : state)
    {
        float nearest = 0.0f;
        for (int i = 0; i < kPairs; ++i)
        {
            BulletPair& b = d.bullet[i];
            NearestHit ref(b.from, b.to);
            ref.processTriangle(b.triangle, 0, i);
            if (ref.hit)
                nearest += ref.m_hitFraction;
        }
        benchmark::DoNotOptimize(nearest);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

BENCHMARK(SegmentTriangleOurs)->Name("segment_triangle/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentTriangleBullet)->Name("segment_triangle/ref")->Unit(benchmark::kMillisecond);

} // namespace
