// The island step: fills a sub-world with one island of the broad phase (its bodies by kind, the enabled
// members and joints of its groups), skips an island that sleeps where nothing moved, gathers the stage
// collision around it into temporary static bodies and solves it.
//
//   PhysicsWorld_SetStageCollision(tree);      // the collision set that the physics step collides with
//   PhysicsWorld_StepIsland(world, sub, island, threadIndex);   // a phase-18 island-step job's work
//
// Thread contract: one island per call on the sub-world of the calling thread; the stage tree is only
// read (its edits happen in other phases).
#pragma once

#include "physics/collision/collision_primitive.h"
#include "physics/collision/collision_tree.h"
#include "physics/engine/physics_world.h"

#include <cstdint>

// Ids 0..25 name a row of the surface table; other ids take row 0. Rows: restitution, friction, the
// friction while the body is nearly still.
PhysicsMaterial PhysicsMaterial_FromSurface(std::uint32_t materialId);

// The stage collision the island steps gather from (null: none).
void PhysicsWorld_SetStageCollision(const CollisionTree* tree);
const CollisionTree* PhysicsWorld_StageCollision();

// One gathered primitive as a temporary static body of the sub-world's pools: polygons (kinds 1, 2) to
// the static-triangle list, boxes, spheres and capsules (3, 4; 5; 6) to the static-primitive list.
// E_OUTOFMEMORY (counted as left out) when the pool or list is full, E_INVALIDARG for another kind or a
// primitive that is not finite.
HRESULT PhysicsSubWorld_BodyFromHit(const CollisionPrimitive* hit, PhysicsSubWorld* subWorld);

// Statistics of an island while its members are added.
struct PhysicsIslandStats
{
    std::uint32_t members = 0;
    std::uint32_t restingOrStatic = 0;
    std::uint32_t queryMask = 0;
    std::uint32_t firstGroup = 0;
    bool manyGroups = false;
    Vec4 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 0.0f};
    Vec4 hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, 0.0f};
};
// Adds a body by kind, counting members and resting or static ones, widening the swept box.
void PhysicsIsland_AddMember(PhysicsSubWorld* subWorld, PhysicsIslandStats* stats, PhysicsElement* body);

// The island step; returns the pair records the solve handled (0 when the island was left asleep).
std::uint32_t PhysicsWorld_StepIsland(PhysicsWorld* world, PhysicsSubWorld* subWorld, PhysicsIsland* island,
                                      std::uint32_t threadIndex);
// The step of one object alone: 1/30 s, 4 sub-steps, cap 1, no adaptation.
std::uint32_t PhysicsWorld_SettleObject(PhysicsSubWorld* subWorld, PhysicsBodyProxy* proxy, std::uint32_t threadIndex);
