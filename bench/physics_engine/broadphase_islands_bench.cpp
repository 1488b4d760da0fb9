// broadphase_islands: 1,024 moved boxes in 64 clusters entered into the broad phase and grouped into
// islands, against a kept btDbvtBroadphase (setAabb of every box, calculateOverlappingPairs) with the
// overlapping pairs joined by btUnionFind. Both see the same boxes (ours enlarged by its 1 % margin,
// Bullet given the enlarged boxes); the island partitions are compared once.
#include "core/heap.h"
#include "physics/engine/broadphase.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/rigid_primitives.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btUnionFind.h>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{

constexpr int kBoxes = 1024;
constexpr int kClusters = 64;
constexpr float kHalf = 0.5f;

struct Frames
{
    // Two sets of centres: each iteration moves every box to the other set.
    std::vector<Vec4> centres[2];
};

const Frames& Positions()
{
    static const Frames frames = []
    {
        Frames f;
        std::mt19937 random(102);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<Vec4> clusters(kClusters);
        for (Vec4& c : clusters)
            c = Vec4{u(random) * 200.0f, u(random) * 20.0f, u(random) * 200.0f, 0.0f};
        for (int set = 0; set < 2; ++set)
        {
            std::mt19937 jitter(7 + set);
            std::uniform_real_distribution<float> j(-1.0f, 1.0f);
            f.centres[set].resize(kBoxes);
            for (int i = 0; i < kBoxes; ++i)
            {
                const Vec4& c = clusters[i % kClusters];
                f.centres[set][i] = Vec4{c.x + j(jitter) * 1.6f, c.y + j(jitter) * 1.6f, c.z + j(jitter) * 1.6f, 0.0f};
            }
        }
        return f;
    }();
    return frames;
}

struct Ours
{
    alignas(16) std::array<std::uint8_t, kBroadphaseBufferSize> buffer;
    PhysicsBroadphase bp;
    std::vector<PhysicsBodyProxy*> proxies;

    Ours()
    {
        static const bool heaps = Mem_InitHeaps() == S_OK;
        (void)heaps;
        Broadphase_Construct(&bp);
        bp.policy = &BroadphasePolicy_World();
        Broadphase_AttachBuffer(&bp, buffer.data());
        BodyCreateRecord d = BodyCreateRecord_Make(kBodyBox, kHalf, kHalf, kHalf, PhysicsMaterial{0, 0.5f, 1, 0});
        for (int i = 0; i < kBoxes; ++i)
            proxies.push_back(PrimitiveBody_Create(&d));
    }
    ~Ours()
    {
        for (PhysicsBodyProxy* p : proxies)
            BodyProxy_Destroy(p);
    }

    std::uint32_t Run(int set)
    {
        Broadphase_Reset(&bp);
        const std::vector<Vec4>& centres = Positions().centres[set];
        const Vec4 half{kHalf, kHalf, kHalf, 0.0f};
        for (int i = 0; i < kBoxes; ++i)
            Broadphase_AddEntry(&bp, centres[i], half, proxies[i]);
        std::uint32_t islands = 0;
        Broadphase_BuildIslands(&bp, &islands, nullptr);
        return islands;
    }

    // Island of every box, as sorted member lists.
    std::set<std::vector<int>> Partition()
    {
        std::set<std::vector<int>> result;
        for (PhysicsIsland* i = Broadphase_FirstIsland(&bp); i; i = Broadphase_NextIsland(&bp, i))
        {
            std::vector<int> members;
            for (std::uint32_t n = i->first; n; n = Broadphase_Entry(&bp, n)->next)
                members.push_back(static_cast<int>(Broadphase_Entry(&bp, n)->object));
            std::sort(members.begin(), members.end());
            result.insert(members);
        }
        return result;
    }
};

struct Reference
{
    btDbvtBroadphase broadphase;
    btUnionFind unionFind;
    std::vector<btBroadphaseProxy*> proxies;

    Reference()
    {
        const std::vector<Vec4>& centres = Positions().centres[0];
        for (int i = 0; i < kBoxes; ++i)
        {
            btVector3 lo, hi;
            Box(centres[i], &lo, &hi);
            proxies.push_back(broadphase.createProxy(lo, hi, 0, reinterpret_cast<void*>(static_cast<std::intptr_t>(i)),
                                                     btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter,
                                                     nullptr));
        }
    }
    ~Reference()
    {
        for (btBroadphaseProxy* p : proxies)
            broadphase.destroyProxy(p, nullptr);
    }

    static void Box(Vec4 c, btVector3* lo, btVector3* hi)
    {
        const float h = kHalf * kBroadphaseMarginScale;
        *lo = btVector3(c.x - h, c.y - h, c.z - h);
        *hi = btVector3(c.x + h, c.y + h, c.z + h);
    }

    int Run(int set)
    {
        const std::vector<Vec4>& centres = Positions().centres[set];
        for (int i = 0; i < kBoxes; ++i)
        {
            btVector3 lo, hi;
            Box(centres[i], &lo, &hi);
            broadphase.setAabb(proxies[i], lo, hi, nullptr);
        }
        broadphase.calculateOverlappingPairs(nullptr);
        unionFind.reset(kBoxes);
        btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
        const int pairs = cache->getNumOverlappingPairs();
        btBroadphasePair* pair = cache->getOverlappingPairArrayPtr();
        for (int k = 0; k < pairs; ++k)
        {
            // The pair cache keeps pairs of the fattened tree boxes; only boxes that truly overlap join.
            const btBroadphaseProxy* a = pair[k].m_pProxy0;
            const btBroadphaseProxy* b = pair[k].m_pProxy1;
            if (TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax))
                unionFind.unite(a->getUid() - 1, b->getUid() - 1);
        }
        int islands = 0;
        for (int i = 0; i < kBoxes; ++i)
            islands += unionFind.find(i) == i;
        return islands;
    }

    std::set<std::vector<int>> Partition()
    {
        std::map<int, std::vector<int>> groups;
        for (int i = 0; i < kBoxes; ++i)
            groups[unionFind.find(i)].push_back(i);
        std::set<std::vector<int>> result;
        for (auto& [root, members] : groups)
            result.insert(members);
        return result;
    }
};

bool SameIslands()
{
    Ours ours;
    Reference ref;
    for (int set = 0; set < 2; ++set)
    {
        std::uint32_t a = ours.Run(set);
        int b = ref.Run(set);
        if (static_cast<int>(a) != b || ours.Partition() != ref.Partition())
        {
            std::fprintf(stderr, "broadphase_islands: %u islands against Bullet's %d\n", a, b);
            return false;
        }
    }
    return true;
}

void BroadphaseIslandsOurs(benchmark::State& state)
{
    static const bool same = SameIslands();
    if (!same)
    {
        state.SkipWithError("islands differ from Bullet's");
        return;
    }
    Ours ours;
    int set = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ours.Run(set));
        set ^= 1;
    }
}

void BroadphaseIslandsRef(benchmark::State& state)
{
    Reference ref;
    int set = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ref.Run(set));
        set ^= 1;
    }
}

BENCHMARK(BroadphaseIslandsOurs)->Name("broadphase_islands/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BroadphaseIslandsRef)->Name("broadphase_islands/ref")->Unit(benchmark::kMicrosecond);

} // namespace
