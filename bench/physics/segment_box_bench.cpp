// The collision trees' ray node test: Segment_OverlapsBox on 1M segment-box pairs against Bullet's
// btRayAabb2 given each segment's inverse direction and signs (computed in setup, as Bullet's own
// ray walks do). Pairs whose answer would change if the box grew or shrank by 1e-3 are not drawn:
// the two libraries treat exact touching differently, and the comparison is about the common case.
#include "physics/collision/box_tests.h"

#include <LinearMath/btAabbUtil2.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{

constexpr int kPairs = 1 << 20;

struct BulletRay
{
    btVector3 from;
    btVector3 inverseDirection;
    unsigned int sign[3];
};

struct BulletBox
{
    btVector3 bounds[2];
};

struct Inputs
{
    std::vector<Segment> segments;
    std::vector<Aabb> boxes;
    std::vector<BulletRay> rays;
    std::vector<BulletBox> bulletBoxes;
};

bool BulletAnswer(const BulletRay& r, const BulletBox& b)
{
    btScalar t = 0;
    return btRayAabb2(r.from, r.inverseDirection, r.sign, b.bounds, t, 0.0f, 1.0f);
}

BulletBox BulletBoxOf(Vec4 c, Vec4 h, float grow)
{
    return BulletBox{{btVector3(c.x - h.x - grow, c.y - h.y - grow, c.z - h.z - grow),
                      btVector3(c.x + h.x + grow, c.y + h.y + grow, c.z + h.z + grow)}};
}

const Inputs& Data()
{
    static const Inputs inputs = []
    {
        Inputs d;
        std::mt19937 random(20261217);
        std::uniform_real_distribution<float> place(-4.0f, 4.0f), size(0.1f, 2.0f);
        while (d.segments.size() < kPairs)
        {
            const Vec4 a{place(random), place(random), place(random), 0.0f};
            const Vec4 b{place(random), place(random), place(random), 0.0f};
            const Vec4 c{place(random) * 0.5f, place(random) * 0.5f, place(random) * 0.5f, 0.0f};
            const Vec4 h{size(random), size(random), size(random), 0.0f};
            const Vec4 d3{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
            BulletRay ray;
            ray.from = btVector3(a.x, a.y, a.z);
            ray.inverseDirection = btVector3(1.0f / d3.x, 1.0f / d3.y, 1.0f / d3.z);
            for (int k = 0; k < 3; ++k)
                ray.sign[k] = ray.inverseDirection[k] < 0.0f;
            const bool grown = BulletAnswer(ray, BulletBoxOf(c, h, 1e-3f));
            const bool shrunk = BulletAnswer(ray, BulletBoxOf(c, h, -1e-3f));
            if (grown != shrunk)
                continue;
            d.segments.push_back(Segment_Make(a, b));
            d.boxes.push_back(Aabb{Geom_WithW(c, Vec4_Length3(h)), h});
            d.rays.push_back(ray);
            d.bulletBoxes.push_back(BulletBoxOf(c, h, 0.0f));
        }
        int hits = 0;
        for (int i = 0; i < kPairs; ++i)
        {
            const int ours = Segment_OverlapsBox(&d.segments[i], &d.boxes[i]);
            if (ours != static_cast<int>(BulletAnswer(d.rays[i], d.bulletBoxes[i])))
            {
                std::fprintf(stderr, "segment_box: answers differ at pair %d\n", i);
                std::abort();
            }
            hits += ours;
        }
        std::fprintf(stderr, "segment_box: %d of %d pairs overlap, both answers equal\n", hits, kPairs);
        return d;
    }();
    return inputs;
}

void SegmentBoxOurs(benchmark::State& state)
{
    const Inputs& d = Data();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kPairs; ++i)
            hits += Segment_OverlapsBox(&d.segments[i], &d.boxes[i]);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void SegmentBoxBullet(benchmark::State& state)
{
    const Inputs& d = Data();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kPairs; ++i)
            hits += BulletAnswer(d.rays[i], d.bulletBoxes[i]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

BENCHMARK(SegmentBoxOurs)->Name("segment_box/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentBoxBullet)->Name("segment_box/ref")->Unit(benchmark::kMillisecond);

} // namespace
