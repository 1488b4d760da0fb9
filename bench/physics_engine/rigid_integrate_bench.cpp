// rigid_integrate: one step of 10,000 awake falling and turning boxes: our RigidBody_PrepareStep and
// RigidBody_Integrate against btRigidBody's applyGravity, applyDamping, integrateVelocities,
// predictIntegratedTransform and proceedToTransform (then clearForces), with the same boxes, step
// (1/60 s, one sub-step), gravity and per-step damping. Positions after one step are compared once.
#include "physics/engine/physics_sub_world.h"
#include "physics/engine/physics_world.h"
#include "physics/engine/rigid_body_step.h"
#include "physics/engine/rigid_primitives.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int kBodies = 10000;
constexpr float kStep = 1.0f / 60.0f;

struct Start
{
    Vec4 position, velocity, spin;
};

std::vector<Start> Starts()
{
    std::mt19937 random(24);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Start> s(kBodies);
    for (int i = 0; i < kBodies; ++i)
    {
        s[i].position = Vec4{u(random) * 100.0f, 50.0f + u(random) * 40.0f, u(random) * 100.0f, 0.0f};
        s[i].velocity = Vec4{u(random) * 5.0f, u(random) * 5.0f, u(random) * 5.0f, 0.0f};
        s[i].spin = Vec4{u(random) * 2.0f, u(random) * 2.0f, u(random) * 2.0f, 0.0f};
    }
    return s;
}

struct Ours
{
    PhysicsSubWorld sub;
    std::vector<RigidBody> bodies = std::vector<RigidBody>(kBodies);

    Ours()
    {
        PhysicsStepSettings_Restore();
        PhysicsSubWorld_Construct(&sub);
        PhysicsStepParams_Init(1, &sub, kStep, 1, false);
        sub.gravity = PhysicsStepSettings_Get().gravitySetting;
        std::vector<Start> s = Starts();
        for (int i = 0; i < kBodies; ++i)
        {
            RigidBody& b = bodies[i];
            RigidBody_Construct(&b, &BoxBody_Class(), kBodyBox);
            BoxShape_Setup(&b, PhysicsMaterial{0.2f, 0.5f, 1.0f, 0.0f}, Vec4{0.5f, 0.5f, 0.5f, 0.0f});
            RigidBody_ResetState(&b, s[i].position, s[i].velocity, s[i].spin, Quat{0, 0, 0, 1});
            b.subWorld = &sub;
        }
    }
    ~Ours() { PhysicsSubWorld_Destruct(&sub); }

    void Step()
    {
        Vec4 measure;
        for (RigidBody& b : bodies)
        {
            RigidBody_PrepareStep(&b, &measure, false);
            RigidBody_Integrate(&b, 4);
        }
    }
};

struct Reference
{
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    Reference()
    {
        std::vector<Start> s = Starts();
        const float mass = 1000.0f;
        btVector3 inertia;
        shape.calculateLocalInertia(mass, inertia);
        // Our damping multiplies by 0.99995 once per step; Bullet multiplies by (1 - d)^dt.
        const float damping = 1.0f - std::pow(0.99995f, 1.0f / kStep);
        for (int i = 0; i < kBodies; ++i)
        {
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(s[i].position.x, s[i].position.y, s[i].position.z));
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
            info.m_startWorldTransform = t;
            info.m_linearDamping = damping;
            info.m_angularDamping = damping;
            auto body = std::make_unique<btRigidBody>(info);
            body->setLinearVelocity(btVector3(s[i].velocity.x, s[i].velocity.y, s[i].velocity.z));
            body->setAngularVelocity(btVector3(s[i].spin.x, s[i].spin.y, s[i].spin.z));
            body->setGravity(btVector3(0.0f, -9.79763f, 0.0f));
            body->setActivationState(DISABLE_DEACTIVATION);
            bodies.push_back(std::move(body));
        }
    }

    void Step()
    {
        btTransform predicted;
        for (auto& body : bodies)
        {
            body->applyGravity();
            body->applyDamping(kStep);
            body->integrateVelocities(kStep);
            body->predictIntegratedTransform(kStep, predicted);
            body->proceedToTransform(predicted);
            body->clearForces();
        }
    }
};

// One step from the same start: positions agree within the difference of the two integrators
// (ours takes half a step of the acceleration into the position, Bullet's semi-implicit Euler all).
bool SameResults()
{
    Ours ours;
    Reference ref;
    ours.Step();
    ref.Step();
    for (int i = 0; i < kBodies; ++i)
    {
        const btVector3& p = ref.bodies[i]->getCenterOfMassPosition();
        const Vec4& q = ours.bodies[i].position;
        if (std::fabs(p.x() - q.x) > 2e-3f || std::fabs(p.y() - q.y) > 2e-3f || std::fabs(p.z() - q.z) > 2e-3f)
        {
            std::fprintf(stderr, "rigid_integrate: body %d differs (%g %g %g) vs (%g %g %g)\n", i, q.x, q.y, q.z, p.x(),
                         p.y(), p.z());
            return false;
        }
    }
    return true;
}

void RigidIntegrateOurs(benchmark::State& state)
{
    static const bool same = SameResults();
    if (!same)
    {
        state.SkipWithError("results differ from Bullet's");
        return;
    }
    Ours ours;
    for (auto _ : state)
    {
        ours.Step();
        benchmark::DoNotOptimize(ours.bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}

void RigidIntegrateRef(benchmark::State& state)
{
    Reference ref;
    for (auto _ : state)
    {
        ref.Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}

BENCHMARK(RigidIntegrateOurs)->Name("rigid_integrate/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RigidIntegrateRef)->Name("rigid_integrate/ref")->Unit(benchmark::kMicrosecond);

} // namespace
