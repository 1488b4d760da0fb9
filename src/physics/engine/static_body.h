// Static bodies: the static sphere, box and capsule proxies (0x400-0x402) and the temporary static
// bodies the island step makes from the stage collision (0x200, 0x201). They never move by
// themselves; contacts push only the dynamic body.
//
//   BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticSphere, 0.5f, 0, 0, material);
//   d.placement = Vec4{1, 0, 0, 0};
//   PhysicsBodyProxy* p = PhysicsObject_CreateStaticSphere(&d);   // registers a cube of 0.505
//
// Thread contract: as for every proxy; temporary bodies belong to their sub-world.
#pragma once

#include "physics/engine/body_proxy.h"
#include "physics/engine/physics_element.h"

struct alignas(16) StaticBody : PhysicsElement
{
    PhysicsMaterial material; // third coefficient: the friction while the dynamic body is nearly still
    Vec4 position;            // centre; w the radius (sphere) or bounding radius
    // sphere: [0] centre with radius in w; box: [0] centre with bounding radius, [1..3] axes,
    // [4] half extents, [5] world half extents; capsule: [0] centre with r + L/2, [1] direction,
    // [2] (r, L, L/2, r^2), [3] world half extents.
    Vec4 shape[7];
};

// The static element head (flags 0x80000000), the static class of the kind, zeroed shape vectors.
void StaticElement_Construct(StaticBody* body, std::uint32_t kind);
// Fills a static shape: sphere at centre with radius r; box at centre turned by q with half extents;
// capsule from segment (a, b) with radius r. E_INVALIDARG for sizes below 0.005 or not finite.
HRESULT StaticBody_SetSphere(StaticBody* body, Vec4 centre, float radius);
HRESULT StaticBody_SetBox(StaticBody* body, Vec4 centre, Quat orientation, Vec4 halfExtents);
HRESULT StaticBody_SetCapsule(StaticBody* body, Vec4 a, Vec4 b, float radius);
// The world box of a static element (centre, half extents).
void StaticBody_GetBounds(const StaticBody* body, Vec4* centre, Vec4* halfExtents);

PhysicsBodyProxy* PhysicsObject_CreateStaticSphere(const BodyCreateRecord* desc);
// Kinds 0x401 (box) and 0x402 (capsule).
PhysicsBodyProxy* PhysicsObject_CreateStaticPrimitive(const BodyCreateRecord* desc);
