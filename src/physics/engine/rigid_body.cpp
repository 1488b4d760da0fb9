#include "physics/engine/rigid_body.h"

#include "core/mat44.h"
#include "core/quat.h"
#include "physics/engine/physics_world.h"

#include <cmath>
#include <cstring>

void RigidBody_Construct(RigidBody* body, const BodyClass* bodyClass, std::uint32_t kind)
{
    std::memset(static_cast<void*>(body), 0, sizeof(RigidBody));
    PhysicsElement_Construct(body, bodyClass, kind);
    body->orientation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    body->bodyAngularVelocity.w = 1.0f;
    body->linearDamping = 1.0f;
    body->angularDamping = 1.0f;
    body->gravityScale = 1.0f;
    body->velocityScale = 1.0f;
}

HRESULT RigidBody_SetMass(RigidBody* body, PhysicsMaterial material, float volume)
{
    // A mass of 0 with a density of 0 would give an inverse mass of 1 / 0: refused instead.
    float mass = material.mass > 0.0f ? material.mass : material.density * volume * 1000.0f;
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return E_INVALIDARG;
    body->volume = volume;
    body->material = material;
    body->material.mass = mass;
    body->material.density = 1.0f / mass;
    body->flags = kBodyRotating;
    return S_OK;
}

void RigidBody_ResetState(RigidBody* body, Vec4 position, Vec4 linear, Vec4 angular, Quat orientation)
{
    const PhysicsStepSettings& settings = PhysicsStepSettings_Get();
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    body->flags &= kBodyResetKeep;
    body->platform = nullptr;
    body->platformStamp = kNoStamp;
    body->platformSeenStamp = kNoStamp;
    body->position = position;
    body->linearVelocity = linear;
    body->angularVelocity = angular;
    body->orientation = orientation;
    body->previousPosition = position;
    body->linearImpulse = zero;
    body->angularImpulse = zero;
    body->linearForce = zero;
    body->positionCorrection = zero;
    body->bodyAngularVelocity = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    body->linearDamping = settings.defaultLinearDamping;
    body->angularDamping = settings.defaultAngularDamping;
    body->gravityScale = 1.0f;
    body->velocityScale = 1.0f;
    body->supportBody = nullptr;
    body->contactCount = 0;
    body->peakContactCount = 0;
    body->quietSteps = 0;
}

void RigidBody_ResetMotion(RigidBody* body)
{
    const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    body->previousPosition = body->position;
    body->linearVelocity = zero;
    body->angularVelocity = zero;
    body->linearImpulse = zero;
    body->angularImpulse = zero;
    body->bodyAngularVelocity = Vec4{0.0f, 0.0f, 0.0f, body->bodyAngularVelocity.w};
    body->flags = (body->flags & ~kBodyWoken) | kBodyAsleep | kBodySlow;
    body->supportBody = nullptr;
    body->contactCount = 0;
    body->peakContactCount = 0;
    body->quietSteps = 0;
}

std::int32_t RigidBody_StoreInverseInertia(RigidBody* body, Vec4* inertia)
{
    Mat44 m;
    m.r[0] = Vec4{inertia[0].x, inertia[0].y, inertia[0].z, 0.0f};
    m.r[1] = Vec4{inertia[1].x, inertia[1].y, inertia[1].z, 0.0f};
    m.r[2] = Vec4{inertia[2].x, inertia[2].y, inertia[2].z, 0.0f};
    m.r[3] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Mat44_InverseAffine(&m, &m);
    bool offDiagonal = false;
    for (int r = 0; r < 3; ++r)
    {
        float* row = &m.r[r].x;
        for (int c = 0; c < 3; ++c)
        {
            if (std::fabs(row[c]) <= 1.0f / 65536.0f)
                row[c] = 0.0f;
            if (r != c && std::fabs(row[c]) > 1.1920929e-7f)
                offDiagonal = true;
        }
        inertia[r] = Vec4{row[0], row[1], row[2], 0.0f};
    }
    if (!offDiagonal)
    {
        body->inverseInertia[0] = Vec4{m.r[0].x, m.r[1].y, m.r[2].z, 0.0f};
        body->inverseInertia[1] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        body->inverseInertia[2] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    }
    for (int r = 0; r < 3; ++r)
        body->inverseInertia[r] = inertia[r];
    return 1;
}

namespace rigid_body
{

// The three rotation rows of q (w 0), formed in registers: a row written a float at a time and read
// back whole stalls the read until the writes retire.
[[gnu::always_inline]] inline void RowsOf(const Quat& q, __m128* rows)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    rows[0] =
        _mm_setr_ps(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y, 0.0f);
    rows[1] =
        _mm_setr_ps(2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * w * x, 0.0f);
    rows[2] =
        _mm_setr_ps(2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f);
}

// |row 0| |h.x| + |row 1| |h.y| + |row 2| |h.z| per lane, w 0.
[[gnu::always_inline]] inline __m128 HalfExtents(const __m128* rows, const Vec4& h)
{
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0));
    __m128 e = _mm_mul_ps(_mm_and_ps(rows[0], xyz), _mm_set1_ps(std::fabs(h.x)));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_and_ps(rows[1], xyz), _mm_set1_ps(std::fabs(h.y))));
    e = _mm_add_ps(e, _mm_mul_ps(_mm_and_ps(rows[2], xyz), _mm_set1_ps(std::fabs(h.z))));
    return _mm_and_ps(e, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}

} // namespace rigid_body

void Quat_ToRows(Quat q, Vec4* rows)
{
    __m128 r[3];
    rigid_body::RowsOf(q, r);
    for (int i = 0; i < 3; ++i)
        _mm_store_ps(&rows[i].x, r[i]);
}

Vec4 Box_WorldHalfExtents(const Vec4* rows, Vec4 h)
{
    const __m128 r[3] = {_mm_load_ps(&rows[0].x), _mm_load_ps(&rows[1].x), _mm_load_ps(&rows[2].x)};
    return Vec4_FromM128(rigid_body::HalfExtents(r, h));
}

void RigidBody_SetTransform(Vec4* block, Vec4 previous, Vec4 position, Quat orientation)
{
    block[6] = previous;
    // Position x, y, z with the block's own w.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    _mm_store_ps(&block[0].x, _mm_or_ps(_mm_and_ps(xyz, Vec4_Load(position)), _mm_andnot_ps(xyz, Vec4_Load(block[0]))));
    __m128 rows[3];
    rigid_body::RowsOf(orientation, rows);
    for (int i = 0; i < 3; ++i)
        _mm_store_ps(&block[1 + i].x, rows[i]);
    _mm_store_ps(&block[5].x, rigid_body::HalfExtents(rows, block[4]));
}

void CapsuleShape_SetUpright(Vec4* record, Vec4 centre, float radius, float length)
{
    float half = length * 0.5f;
    record[0] = Vec4{centre.x, centre.y, centre.z, radius + half};
    record[1] = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    record[2] = Vec4{radius, length, half, radius * radius};
    record[3] = Vec4{radius, radius + half, radius, 0.0f};
}

Vec4 MotionRecord_PointVelocity(const MotionRecord* record, Vec4 point)
{
    if (!record)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 spin = Quat_RotateVector(record->angularVelocity, record->orientation);
    Vec4 v = Vec4_Add(record->linearVelocity, Vec4_Cross3(spin, Vec4_Sub(point, record->position)));
    v.w = record->linearVelocity.w;
    return v;
}
