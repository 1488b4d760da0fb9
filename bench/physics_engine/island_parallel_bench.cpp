// island_parallel: phase 18 of one frame with 64 separate 4-row box pyramids (10 boxes on a static
// ground box each, 640 awake boxes, 64 islands), through the world's own cycle: the step begun, every
// proxy registered, phase 17's island jobs queued, phase 18 run by the workers. Figures on one thread
// and on all threads (at most 8); their quotient aims at 0.6 x the thread count. The setup of each
// frame (poses reset, registration, scheduling) stays outside the timing; the islands solved are
// checked once before timing.
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/program_ids.h"
#include "core/quat.h"
#include "core/task_registry.h"
#include "core/thread.h"
#include "core/workers.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace
{

constexpr int kPyramids = 64;
constexpr int kRows = 4;

struct Scene
{
    PhysicsWorld* world = nullptr;
    std::vector<PhysicsBodyProxy*> boxes;
    std::vector<Vec4> starts;
    std::vector<PhysicsBodyProxy*> grounds;

    Scene()
    {
        Mem_InitHeaps();
        Platform_Init();
        TaskRegistry_Init();
        ProgramId_Reset();
        PhysicsStepSettings_Restore();
        PhysicsObjectList_Init();
        world = static_cast<PhysicsWorld*>(PhysicsWorld_BootCreate());
        PhysicsWorld_BootFinish(world);
        const PhysicsMaterial material{0.0f, 0.6f, 1.0f, 0.0f};
        for (int p = 0; p < kPyramids; ++p)
        {
            float x0 = static_cast<float>(p % 8) * 8.0f, z0 = static_cast<float>(p / 8) * 8.0f;
            BodyCreateRecord g = BodyCreateRecord_Make(kBodyStaticBox, 3.0f, 0.5f, 3.0f, material);
            g.placement = Vec4{x0, -0.5f, z0, 0};
            grounds.push_back(PhysicsObject_CreateStatic(&g));
            for (int row = 0; row < kRows; ++row)
            {
                for (int i = 0; i < kRows - row; ++i)
                {
                    BodyCreateRecord d = BodyCreateRecord_Make(kBodyBox, 0.5f, 0.5f, 0.5f, material);
                    boxes.push_back(PhysicsObject_CreateFromDesc(&d, false));
                    starts.push_back(
                        Vec4{x0 + (static_cast<float>(i) - static_cast<float>(kRows - 1 - row) * 0.5f) * 1.01f,
                             0.5f + static_cast<float>(row), z0, 0});
                }
            }
        }
    }

    // Poses reset, the step begun, every proxy registered and the island jobs queued into phase 18.
    std::uint32_t Prepare()
    {
        const Vec4 zero{0, 0, 0, 0};
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            boxes[i]->objectClass->setState(boxes[i], starts[i], Quat{0, 0, 0, 1}, zero, zero);
            boxes[i]->body->flags &= ~kBodyAsleep;
        }
        Phases_Reset();
        PhysicsWorld_BeginStep(world, 1.0f / 60.0f);
        for (std::vector<PhysicsBodyProxy*>* list : {&boxes, &grounds})
        {
            for (PhysicsBodyProxy* p : *list)
            {
                Vec4 c, h;
                PhysicsBody_GetBounds(p, &h, &c);
                PhysicsWorld_AddBroadphaseEntry(world, c, h, p);
            }
        }
        return PhysicsWorld_QueueIslands(world);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void UseThreads(int threads)
{
    TheScene();
    if (Workers_Running() && Workers_ThreadCount() == threads)
        return;
    Workers_Stop();
    Workers_OverrideProcessorCount(threads);
    Workers_Start();
}

void IslandParallel(benchmark::State& state)
{
    UseThreads(static_cast<int>(state.range(0)));
    Scene& scene = TheScene();
    // Once before timing: 64 islands, each solved (its boxes moved by gravity).
    if (scene.Prepare() != kPyramids)
    {
        state.SkipWithError("the broad phase did not make one island per pyramid");
        return;
    }
    Phases_RunParallel(kPhysicsPhaseIslands);
    for (PhysicsBodyProxy* p : scene.boxes)
    {
        if (static_cast<const RigidBody*>(p->body)->subWorld == nullptr)
        {
            state.SkipWithError("a box was left out of the islands");
            return;
        }
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Prepare();
        state.ResumeTiming();
        Phases_RunParallel(kPhysicsPhaseIslands);
    }
    state.SetItemsProcessed(state.iterations() * kPyramids);
}

int AllThreads()
{
    return std::min(Thread_ProcessorCount(), kMaxWorkerThreads);
}

BENCHMARK(IslandParallel)->Name("island_parallel/figure")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(IslandParallel)->Name("island_parallel/figure")->Arg(AllThreads())->Unit(benchmark::kMicrosecond);

} // namespace
