// box_pyramid: a pyramid of 20 rows (210 unit boxes, 1000 kg, rows staggered by half a box) on a
// static ground box, 300 frames of 1/60 s on one thread: our island solve (PhysicsSubWorld_Solve over
// the boxes and the ground) against Bullet's btDiscreteDynamicsWorld with btSequentialImpulseConstraint-
// Solver. Same sizes, masses, combined friction (0.6), restitution 0, gravity and per-step damping; our
// sub-steps per frame equal Bullet's solver iterations, raised together from 3 until both pyramids stand
// (the top box within 0.1 of its start height after the 300 frames). An island whose boxes have all
// fallen asleep is skipped, as the world's island step skips it. The check runs before timing; when
// no count up to 20 lets both stand, the run stops with an error and prints no ratio.
#include "core/heap.h"
#include "core/program_ids.h"
#include "core/quat.h"
#include "core/task_registry.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int kRows = 20;
constexpr int kFrames = 300;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGap = 0.01f;
constexpr float kFriction = 0.6f;

struct Placement
{
    float x, y;
};

std::vector<Placement> Layout()
{
    std::vector<Placement> p;
    for (int row = 0; row < kRows; ++row)
    {
        int count = kRows - row;
        for (int i = 0; i < count; ++i)
            p.push_back({(static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * (1.0f + kGap),
                         0.5f + static_cast<float>(row)});
    }
    return p;
}

struct Ours
{
    PhysicsWorld* world = nullptr;
    std::vector<PhysicsBodyProxy*> boxes;
    PhysicsBodyProxy* ground = nullptr;

    Ours()
    {
        Mem_InitHeaps();
        TaskRegistry_Init();
        ProgramId_Reset();
        PhysicsStepSettings_Restore();
        PhysicsObjectList_Init();
        world = static_cast<PhysicsWorld*>(PhysicsWorld_BootCreate());
        PhysicsWorld_BootFinish(world);
        const PhysicsMaterial material{0.0f, kFriction, 1.0f, 0.0f};
        BodyCreateRecord g = BodyCreateRecord_Make(kBodyStaticBox, 30.0f, 0.5f, 30.0f, material);
        g.placement = Vec4{0, -0.5f, 0, 0};
        ground = PhysicsObject_CreateStatic(&g);
        for (std::size_t i = 0; i < Layout().size(); ++i)
        {
            BodyCreateRecord d = BodyCreateRecord_Make(kBodyBox, 0.5f, 0.5f, 0.5f, material);
            boxes.push_back(PhysicsObject_CreateFromDesc(&d, false));
        }
    }
    void Reset()
    {
        std::vector<Placement> p = Layout();
        const Vec4 zero{0, 0, 0, 0};
        PhysicsSubWorld* sub = &world->subWorlds[0];
        PhysicsSubWorld_ResetLists(sub);
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            boxes[i]->objectClass->setState(boxes[i], Vec4{p[i].x, p[i].y, 0, 0}, Quat{0, 0, 0, 1}, zero, zero);
            boxes[i]->body->flags &= ~kBodyAsleep;
            PhysicsSubWorld_AddBody(boxes[i]->body, sub);
        }
        PhysicsSubWorld_AddBody(ground->body, sub);
    }
    // As the frame's island step does: an island whose members all sleep (the ground is static, and
    // there is no stage collision that could have moved) is left asleep without a solve, as Bullet
    // leaves a deactivated island.
    bool AllAsleep() const
    {
        for (const PhysicsBodyProxy* b : boxes)
        {
            if ((b->body->flags & kBodyAsleep) == 0)
                return false;
        }
        return true;
    }
    void Run(int subSteps)
    {
        for (int f = 0; f < kFrames; ++f)
        {
            if (!AllAsleep())
                PhysicsSubWorld_Solve(&world->subWorlds[0], kStep, subSteps, 1, false);
        }
    }
    float TopHeight() const { return static_cast<const RigidBody*>(boxes.back()->body)->position.y; }
};

struct Reference
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape groundShape{btVector3(30.0f, 0.5f, 30.0f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;

    void Reset(int iterations)
    {
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
        bodies.clear();
        states.clear();
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.79763f, 0));
        world->getSolverInfo().m_numIterations = iterations;
        // Bullet multiplies the two frictions; each side takes the square root of the combined value.
        const float friction = std::sqrt(kFriction);
        const float damping = 1.0f - std::pow(0.99995f, 1.0f / kStep);
        auto add = [&](btCollisionShape* shape, float mass, btVector3 at)
        {
            btVector3 inertia(0, 0, 0);
            if (mass > 0.0f)
                shape->calculateLocalInertia(mass, inertia);
            btTransform t;
            t.setIdentity();
            t.setOrigin(at);
            states.push_back(std::make_unique<btDefaultMotionState>(t));
            btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
            info.m_friction = friction;
            info.m_restitution = 0.0f;
            info.m_linearDamping = mass > 0.0f ? damping : 0.0f;
            info.m_angularDamping = mass > 0.0f ? damping : 0.0f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world->addRigidBody(bodies.back().get());
        };
        add(&groundShape, 0.0f, btVector3(0, -0.5f, 0));
        for (const Placement& p : Layout())
            add(&boxShape, 1000.0f, btVector3(p.x, p.y, 0));
    }
    void Run()
    {
        for (int f = 0; f < kFrames; ++f)
            world->stepSimulation(kStep, 1, kStep);
    }
    float TopHeight() const { return bodies.back()->getCenterOfMassPosition().y(); }
    ~Reference()
    {
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
    }
};

Ours& TheOurs()
{
    static Ours ours;
    return ours;
}

Reference& TheReference()
{
    static Reference reference;
    return reference;
}

// The smallest sub-step and iteration count from 3 up at which both pyramids stand; 0 when none does.
int StandingCount()
{
    static const int count = []
    {
        const float top = Layout().back().y;
        for (int n = 3; n <= 20; ++n)
        {
            Ours& ours = TheOurs();
            ours.Reset();
            ours.Run(n);
            Reference& ref = TheReference();
            ref.Reset(n);
            ref.Run();
            bool oursStands = std::fabs(ours.TopHeight() - top) <= 0.1f;
            bool refStands = std::fabs(ref.TopHeight() - top) <= 0.1f;
            std::fprintf(stderr,
                         "box_pyramid: %d sub-steps / iterations: ours top %.3f, Bullet top %.3f (start %.3f)\n", n,
                         ours.TopHeight(), ref.TopHeight(), top);
            int asleep = 0, deactivated = 0;
            for (PhysicsBodyProxy* b : ours.boxes)
                asleep += (b->body->flags & kBodyAsleep) != 0;
            for (auto& b : ref.bodies)
                deactivated += !b->isActive();
            std::fprintf(stderr, "box_pyramid: asleep at the end: ours %d, Bullet %d\n", asleep, deactivated);
            if (oursStands && refStands)
                return n;
        }
        return 0;
    }();
    return count;
}

void BoxPyramidOurs(benchmark::State& state)
{
    int n = StandingCount();
    if (n == 0)
    {
        state.SkipWithError("no sub-step count up to 20 lets both pyramids stand");
        return;
    }
    Ours& ours = TheOurs();
    for (auto _ : state)
    {
        state.PauseTiming();
        ours.Reset();
        state.ResumeTiming();
        ours.Run(n);
    }
    state.counters["substeps"] = n;
}

void BoxPyramidReference(benchmark::State& state)
{
    int n = StandingCount();
    if (n == 0)
    {
        state.SkipWithError("no iteration count up to 20 lets both pyramids stand");
        return;
    }
    Reference& ref = TheReference();
    for (auto _ : state)
    {
        state.PauseTiming();
        ref.Reset(n);
        state.ResumeTiming();
        ref.Run();
    }
    state.counters["iterations"] = n;
}

BENCHMARK(BoxPyramidOurs)->Name("box_pyramid/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BoxPyramidReference)->Name("box_pyramid/ref")->Unit(benchmark::kMillisecond);

} // namespace
