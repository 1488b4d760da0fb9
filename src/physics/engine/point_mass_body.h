// The point-mass body record (kinds 0x1000-0x1002): a body that translates but does not rotate, used
// by character movement capsules and small debris. This holds the record and its reset; the stepping
// and contact operations of its class are built with the point-mass kinds.
//
//   PointMass_ResetState(body, position, velocity);
//
// Thread contract: as for rigid bodies.
#pragma once

#include "physics/engine/physics_element.h"

#include <cstdint>

struct alignas(16) PointMassBody : PhysicsElement
{
    PhysicsMaterial material; // density slot: inverse mass
    Vec4 position;            // w: radius
    Vec4 linearVelocity;
    Vec4 nextVelocity;
    Vec4 positionCorrection;
    Quat orientation; // the orientation row the movement code keeps
    Vec4 supportPoint;
    Vec4 supportNormal;
    PhysicsElement* supportBody;
    float separationLimit;
    float separationFactor;
    float separationCap;
    std::uint8_t contactCount;
    std::uint8_t peakContactCount;
    std::uint16_t quietSteps;
    std::uint32_t stamps[2];
};

// The head of the kind and zero motion (flags 0: point masses need no shape bit).
void PointMassBody_Construct(PointMassBody* body, std::uint32_t kind);
PointMassBody* PointMass_ResetState(PointMassBody* body, Vec4 position, Vec4 velocity);
