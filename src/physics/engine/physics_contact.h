// Contact response between physics bodies: the 64-byte contact record, its dispatch by the kinds of
// the two bodies, the five responses, the flip that puts the dynamic body first, the material
// combination and the support bookkeeping.
//
//   PhysicsContact c = Contact_Make(subWorld, refA, refB, normal, pointA, pointB, 1.0f);
//   Contact_CombineMaterials(&c);           // restitution factor and friction from the two materials
//   std::int32_t resolved = Contact_Resolve(&c);
//
// A contact names its bodies by 32-bit sub-world references (ElementRef_Make) in the points' w lanes
// and its sub-world by id, so the record keeps its 64 bytes.
// Thread contract: contacts of an island are resolved by the thread stepping its sub-world.
#pragma once

#include "physics/engine/physics_sub_world.h"
#include "physics/engine/point_mass_body.h"
#include "physics/engine/rigid_body.h"
#include "physics/engine/static_body.h"

#include <bit>
#include <cstdint>

inline constexpr std::uint32_t kContactDisabled = 0x1;
inline constexpr std::uint32_t kContactSubPartA = 0x2;
inline constexpr std::uint32_t kContactSubPartB = 0x4;
inline constexpr std::uint32_t kContactCorrectAlongNormal = 0x8;
inline constexpr std::uint32_t kContactAAbove = 0x100;
inline constexpr std::uint32_t kContactBAbove = 0x200;

// Pair-class counters of the sub-world.
enum ContactCounter : int
{
    kCounterRigidPair = 0,
    kCounterRigidTemporary = 1,
    kCounterRigidStatic = 2,
    kCounterPointMassRigid = 3,
};

struct alignas(16) PhysicsContact
{
    Vec4 normal;                   // from B towards A; w the contact weight
    Vec4 pointA;                   // w: reference to body A
    Vec4 pointB;                   // w: reference to body B
    std::uint32_t coefficients[2]; // after Contact_CombineMaterials: restitution factor, friction (floats)
    std::uint32_t flags;
    std::uint32_t step; // sub-world id
};
static_assert(sizeof(PhysicsContact) == 64, "a contact is one pair record");

PhysicsContact Contact_Make(const PhysicsSubWorld* subWorld, std::uint32_t refA, std::uint32_t refB, Vec4 normal,
                            Vec4 pointA, Vec4 pointB, float weight);
// The references of bodies A and B (the w lanes of the points).
inline std::uint32_t Contact_RefA(const PhysicsContact* contact)
{
    return std::bit_cast<std::uint32_t>(contact->pointA.w);
}
inline std::uint32_t Contact_RefB(const PhysicsContact* contact)
{
    return std::bit_cast<std::uint32_t>(contact->pointB.w);
}
float Contact_RestitutionFactor(const PhysicsContact* contact);
float Contact_Friction(const PhysicsContact* contact);

// 1 when disabled; 0 when a body reference does not resolve (reported) or the response does not
// apply; else the response's result.
std::int32_t Contact_Resolve(PhysicsContact* contact);
// Contact_Resolve over the records [first, end) of a sub-world's pair list, in order: a record of two
// rigid bodies of the sub-world's dynamic list goes straight to the pair response (the bodies read from
// the list, the sub-world known), every other record through Contact_Resolve. The same responses in the
// same order.
void Contact_ResolveRecords(PhysicsSubWorld* subWorld, PhysicsContact* records, std::uint32_t first, std::uint32_t end);
void Contact_Flip(PhysicsContact* contact);
void Contact_CombineMaterials(PhysicsContact* contact);
// Contact_CombineMaterials with the two bodies its references name (A, B) already resolved.
void Contact_CombineMaterialsOf(PhysicsContact* contact, const PhysicsElement* a, const PhysicsElement* b);

std::int32_t Contact_ResolvePointMassPair(PointMassBody* b, PointMassBody* a, PhysicsContact* contact);
std::int32_t Contact_ResolvePointMassStatic(PhysicsContact* contact, PointMassBody* a, StaticBody* b);
std::int32_t Contact_ResolvePointMassRigid(PointMassBody* a, PhysicsContact* contact, RigidBody* b);
std::int32_t Contact_ResolveRigidStatic(RigidBody* a, PhysicsContact* contact, StaticBody* b);
std::int32_t Contact_ResolveRigidPair(PhysicsContact* contact, RigidBody* a, RigidBody* b);

void RigidBody_RecordSupport(RigidBody* body, PhysicsElement* partner, Vec4 point, Vec4 normal);
void PointMassBody_RecordSupport(PointMassBody* body, PhysicsElement* partner, Vec4 point, Vec4 normal);
void PointMassBody_CountContactPair(PointMassBody* a, PointMassBody* b);
// World inverse inertia times a world vector.
Vec4 RigidBody_ApplyInverseInertia(const RigidBody* body, Vec4 v);
