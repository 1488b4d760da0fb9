#include "physics/engine/point_mass_body.h"

#include <cstring>

void PointMassBody_Construct(PointMassBody* body, std::uint32_t kind)
{
    std::memset(static_cast<void*>(body), 0, sizeof(PointMassBody));
    PhysicsElement_Construct(body, nullptr, kind);
    body->flags = 0;
    body->orientation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    body->separationFactor = 0.5f;
    body->separationCap = 3.4028235e38f;
    body->separationLimit = 3.4028235e38f;
}

PointMassBody* PointMass_ResetState(PointMassBody* body, Vec4 position, Vec4 velocity)
{
    body->position = position;
    body->positionCorrection = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    body->separationCap = 3.4028235e38f;
    body->nextVelocity = velocity;
    body->linearVelocity = velocity;
    body->separationFactor = 0.5f;
    body->supportBody = nullptr;
    body->contactCount = 0;
    body->peakContactCount = 0;
    body->flags &= 0xE0DF4000u;
    body->platform = nullptr;
    body->quietSteps = 0;
    body->platformStamp = kNoStamp;
    body->platformSeenStamp = kNoStamp;
    return body;
}
