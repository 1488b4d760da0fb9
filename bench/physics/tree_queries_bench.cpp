// Collision tree queries on one 100,000-triangle stage against Bullet: ours a collision mesh (written by
// the project's GCTD writer) in a collision tree; Bullet a btBvhTriangleMeshShape in a btCollisionWorld.
// Same triangles, same queries; the answers are compared once before timing (hit or miss and distance
// for rays and sweeps, the triangles touched for the sphere gathers), and a run whose answers differ on
// more than 1% of the queries (edge and grazing ties, where the libraries' tolerances differ) stops.
//   tree_raycast   CollisionTree_RayCastClosest   vs rayTest (closest, back faces filtered)
//   tree_sweep     CollisionTree_SweepClosest r .3 vs convexSweepTest with a btSphereShape
//   sphere_gather  CollisionTree_GatherSphere r 1  vs contactTest with a btSphereShape
#include "core/heap.h"
#include "gctd_writer.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/collision_tree.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{

constexpr int kGrid = 224; // 224 x 224 cells, two triangles each: 100,352 triangles
constexpr float kCell = 1.0f;
constexpr int kQueries = 1024;
constexpr std::uint32_t kMask = 0x4401;

float Height(int i, int j)
{
    return 2.0f * std::sin(static_cast<float>(i) * 0.21f) * std::cos(static_cast<float>(j) * 0.17f) +
           0.5f * std::sin(static_cast<float>(i + 3 * j) * 0.9f);
}

struct Stage
{
    std::vector<Vec4> image;
    CollisionMeshShape* mesh = nullptr;
    CollisionTree* tree = nullptr;

    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btCollisionWorld> world;

    std::vector<Segment> rays;
    std::vector<MovingSphere> sweeps;
    std::vector<Sphere> balls;
};

Stage& TheStage()
{
    static Stage* stage = []
    {
        auto* s = new Stage;
        if (FAILED(Mem_InitHeaps()) || FAILED(CollisionHandleTable_Init()))
            std::abort();
        GctdMesh m;
        s->triangles = std::make_unique<btTriangleMesh>();
        auto at = [](int i, int j) { return GctdFloat3{i * kCell, Height(i, j), j * kCell}; };
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j)
            {
                const GctdFloat3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                // Counter-clockwise from above: normals point up.
                for (const auto& t : {std::array<GctdFloat3, 3>{a, d, c}, std::array<GctdFloat3, 3>{a, c, b}})
                {
                    m.primitives.push_back(GctdMesh_Triangle(t[0], t[1], t[2], 0, kMask));
                    s->triangles->addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                                              btVector3(t[2].x, t[2].y, t[2].z));
                }
            }
        GctdWriteOptions options;
        options.leafSize = 4;
        const std::vector<std::uint8_t> bytes = GctdWriter_Build(m, options);
        s->image.resize(bytes.size() / 16 + 2);
        std::memcpy(s->image.data(), bytes.data(), bytes.size());
        s->mesh = CollisionMeshShape_Create(s->image.data(), static_cast<std::uint32_t>(bytes.size()));
        s->tree = CollisionTree_Create();
        if (s->mesh == nullptr || s->tree == nullptr)
            std::abort();
        CollisionTree_BeginEdit(s->tree);
        CollisionTree_AddShape(s->tree, s->mesh->handle);
        CollisionTree_EndEdit(s->tree);

        s->shape = std::make_unique<btBvhTriangleMeshShape>(s->triangles.get(), true);
        s->object = std::make_unique<btCollisionObject>();
        s->object->setCollisionShape(s->shape.get());
        s->config = std::make_unique<btDefaultCollisionConfiguration>();
        s->dispatcher = std::make_unique<btCollisionDispatcher>(s->config.get());
        s->broadphase = std::make_unique<btDbvtBroadphase>();
        s->world = std::make_unique<btCollisionWorld>(s->dispatcher.get(), s->broadphase.get(), s->config.get());
        s->world->addCollisionObject(s->object.get());
        s->world->updateAabbs();

        std::mt19937 rng(42);
        std::uniform_real_distribution<float> xz(5.0f, kGrid * kCell - 5.0f), tilt(-8.0f, 8.0f), up(4.0f, 8.0f);
        for (int q = 0; q < kQueries; ++q)
        {
            const float x = xz(rng), z = xz(rng);
            const Vec4 from{x, up(rng), z, 0.0f}, to{x + tilt(rng), -6.0f, z + tilt(rng), 0.0f};
            s->rays.push_back(Segment_Make(from, to));
            s->sweeps.push_back(MovingSphere_Make(from, to, 0.3f));
            const float bx = xz(rng), bz = xz(rng);
            s->balls.push_back(Sphere{Vec4{bx, Height(static_cast<int>(bx), static_cast<int>(bz)) + 0.5f, bz, 1.0f}});
        }
        return s;
    }();
    return *stage;
}

btVector3 Bt(Vec4 v)
{
    return btVector3(v.x, v.y, v.z);
}

struct TouchCounter final : btCollisionWorld::ContactResultCallback
{
    std::set<int>* touched = nullptr;
    int count = 0;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int index0,
                             const btCollisionObjectWrapper*, int, int index1) override
    {
        if (cp.getDistance() <= 0.0f)
        {
            ++count;
            if (touched != nullptr)
                touched->insert(index1 >= 0 ? index1 : index0);
        }
        return 0;
    }
};

void Disagree(const char* name, int differ)
{
    std::fprintf(stderr, "%s: %d of %d queries answer differently\n", name, differ, kQueries);
    if (differ * 100 > kQueries)
        std::abort();
}

void CompareOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Stage& s = TheStage();
    int differRay = 0, differSweep = 0, differGather = 0;
    for (int q = 0; q < kQueries; ++q)
    {
        CollisionHit hit;
        const int ours = CollisionTree_RayCastClosest(s.tree, &s.rays[q], &hit, kMask);
        btCollisionWorld::ClosestRayResultCallback ray(Bt(s.rays[q].start), Bt(s.rays[q].end));
        ray.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        s.world->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        if (ours != static_cast<int>(ray.hasHit()) ||
            (ours && std::fabs(hit.position.w - ray.m_closestHitFraction * s.rays[q].end.w) > 1e-3f))
            ++differRay;

        const int oursSweep = CollisionTree_SweepClosest(s.tree, &s.sweeps[q], &hit, kMask);
        btSphereShape ball(0.3f);
        btTransform from, to;
        from.setIdentity();
        to.setIdentity();
        from.setOrigin(Bt(s.sweeps[q].start));
        to.setOrigin(Bt(s.sweeps[q].end));
        btCollisionWorld::ClosestConvexResultCallback sweep(from.getOrigin(), to.getOrigin());
        s.world->convexSweepTest(&ball, from, to, sweep);
        if (oursSweep != static_cast<int>(sweep.hasHit()) ||
            (oursSweep && std::fabs(hit.position.w - sweep.m_closestHitFraction * s.sweeps[q].end.w) > 2e-2f))
            ++differSweep;

        alignas(16) static CollisionPrimitive slots[256];
        ContactList list = ContactList_Make(slots, 256);
        const std::uint32_t gathered = CollisionTree_GatherSphere(s.tree, &list, &s.balls[q]);
        btSphereShape probe(1.0f);
        btCollisionObject body;
        body.setCollisionShape(&probe);
        btTransform place;
        place.setIdentity();
        place.setOrigin(Bt(s.balls[q].centre));
        body.setWorldTransform(place);
        std::set<int> touched;
        TouchCounter counter;
        counter.touched = &touched;
        s.world->contactTest(&body, counter);
        if (gathered != touched.size())
            ++differGather;
    }
    Disagree("tree_raycast", differRay);
    Disagree("tree_sweep", differSweep);
    Disagree("sphere_gather", differGather);
}

void RaycastOurs(benchmark::State& state)
{
    CompareOnce();
    Stage& s = TheStage();
    for (auto _ : state)
    {
        float sum = 0;
        CollisionHit hit;
        for (const Segment& r : s.rays)
            if (CollisionTree_RayCastClosest(s.tree, &r, &hit, kMask))
                sum += hit.position.w;
        benchmark::DoNotOptimize(sum);
    }
}

void RaycastBullet(benchmark::State& state)
{
    CompareOnce();
    Stage& s = TheStage();
    for (auto _ : state)
    {
        float sum = 0;
        for (const Segment& r : s.rays)
        {
            btCollisionWorld::ClosestRayResultCallback ray(Bt(r.start), Bt(r.end));
            ray.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
            s.world->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
            if (ray.hasHit())
                sum += ray.m_closestHitFraction;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void SweepOurs(benchmark::State& state)
{
    CompareOnce();
    Stage& s = TheStage();
    for (auto _ : state)
    {
        float sum = 0;
        CollisionHit hit;
        for (const MovingSphere& m : s.sweeps)
            if (CollisionTree_SweepClosest(s.tree, &m, &hit, kMask))
                sum += hit.position.w;
        benchmark::DoNotOptimize(sum);
    }
}

void SweepBullet(benchmark::State& state)
{
    CompareOnce();
    Stage& s = TheStage();
    btSphereShape ball(0.3f);
    for (auto _ : state)
    {
        float sum = 0;
        for (const MovingSphere& m : s.sweeps)
        {
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(Bt(m.start));
            to.setOrigin(Bt(m.end));
            btCollisionWorld::ClosestConvexResultCallback sweep(from.getOrigin(), to.getOrigin());
            s.world->convexSweepTest(&ball, from, to, sweep);
            if (sweep.hasHit())
                sum += sweep.m_closestHitFraction;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void GatherOurs(benchmark::State& state)
{
    CompareOnce();
    Stage& s = TheStage();
    alignas(16) static CollisionPrimitive slots[256];
    for (auto _ : state)
    {
        std::uint32_t total = 0;
        for (const Sphere& b : s.balls)
        {
            ContactList list = ContactList_Make(slots, 256);
            total += CollisionTree_GatherSphere(s.tree, &list, &b);
        }
        benchmark::DoNotOptimize(total);
    }
}

void GatherBullet(benchmark::State& state)
{
    CompareOnce();
    Stage& s = TheStage();
    btSphereShape probe(1.0f);
    btCollisionObject body;
    body.setCollisionShape(&probe);
    for (auto _ : state)
    {
        int total = 0;
        for (const Sphere& b : s.balls)
        {
            btTransform place;
            place.setIdentity();
            place.setOrigin(Bt(b.centre));
            body.setWorldTransform(place);
            TouchCounter counter;
            s.world->contactTest(&body, counter);
            total += counter.count;
        }
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(RaycastOurs)->Name("tree_raycast/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RaycastBullet)->Name("tree_raycast/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(SweepOurs)->Name("tree_sweep/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SweepBullet)->Name("tree_sweep/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(GatherOurs)->Name("sphere_gather/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(GatherBullet)->Name("sphere_gather/ref")->Unit(benchmark::kMicrosecond);
