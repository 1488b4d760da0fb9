#include "physics/engine/pair_contacts.h"

#include <cmath>
#include <initializer_list>

namespace sphere_contacts
{

Vec4 Xyz(Vec4 v)
{
    return Vec4{v.x, v.y, v.z, 0.0f};
}

bool Held(const PhysicsElement* a, const PhysicsElement* b)
{
    return ((a->flags | b->flags) & kBodyHeld) != 0;
}

// A body that does not move keeps no previous position of its own: it was where it is.
Vec4 PreviousCentre(const PhysicsElement* body, const Vec4* sphere)
{
    return (body->kind & kBodyKindMoving) ? Xyz(sphere[1]) : Xyz(sphere[0]);
}

// Fills the scratch contact (references kept in the w lanes), sets the vertical order of the two
// spheres (sphereOfB, sphereOfA), combines the materials and appends.
std::uint32_t Append(PhysicsContact* scratch, Vec4 normal, Vec4 pointA, Vec4 pointB, Vec4 sphereOfA, Vec4 sphereOfB,
                     std::uint32_t extraFlags, SubWorldListHeader* list)
{
    scratch->normal = Vec4{normal.x, normal.y, normal.z, 1.0f};
    scratch->pointA = Vec4{pointA.x, pointA.y, pointA.z, scratch->pointA.w};
    scratch->pointB = Vec4{pointB.x, pointB.y, pointB.z, scratch->pointB.w};
    std::uint32_t order = Spheres_VerticalOrder(sphereOfB, sphereOfA, PhysicsSubWorld_FromId(scratch->step));
    if (order != 0)
        scratch->flags = (scratch->flags & ~(kContactAAbove | kContactBAbove)) | order;
    scratch->flags |= extraFlags;
    Contact_CombineMaterials(scratch);
    return static_cast<std::uint32_t>(ContactList_Append(list, scratch));
}

bool Finite(Vec4 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The earliest time in [0, 1] at which two spheres moving linearly from p to c touch, or -1.
float TimeOfImpact(Vec4 pA, Vec4 cA, Vec4 pB, Vec4 cB, float radius)
{
    Vec4 d0 = Vec4_Sub(pA, pB);
    Vec4 dv = Vec4_Sub(Vec4_Sub(cA, pA), Vec4_Sub(cB, pB));
    float a = Vec4_Dot3(dv, dv);
    float b = Vec4_Dot3(d0, dv);
    if (!(a >= kContactTiny) || b > 0.0f)
        return -1.0f;
    float c = Vec4_Dot3(d0, d0) - radius * radius;
    float disc = b * b - a * c;
    if (!(disc >= 0.0f))
        return -1.0f;
    float t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

} // namespace sphere_contacts

std::uint32_t Contact_SphereSphere(const PhysicsElement* bodyA, const Vec4* sphereA, const PhysicsElement* bodyB,
                                   const Vec4* sphereB, PhysicsContact* scratch, SubWorldListHeader* list)
{
    using namespace sphere_contacts;
    if (!Finite(sphereA[0]) || !Finite(sphereB[0]))
        return 0;
    Vec4 cA = Xyz(sphereA[0]), cB = Xyz(sphereB[0]);
    float rA = sphereA[0].w, rB = sphereB[0].w, r = rA + rB;
    Vec4 d = Vec4_Sub(cA, cB);
    float k = Vec4_Dot3(d, d);
    bool held = Held(bodyA, bodyB);
    bool fast = ((bodyA->flags | bodyB->flags) & kBodyMovedFast) != 0;
    if (!fast)
    {
        if (held)
            return k < r * r ? kContactTouchOnly : 0;
        if (k > kContactTiny && k < r * r)
        {
            Vec4 n = Vec4_Scale(d, 1.0f / std::sqrt(k));
            return Append(scratch, n, Vec4_Sub(cA, Vec4_Scale(n, rA)), Vec4_Add(cB, Vec4_Scale(n, rB)), sphereA[0],
                          sphereB[0], kContactCorrectAlongNormal, list);
        }
        return 0;
    }
    Vec4 pA = PreviousCentre(bodyA, sphereA), pB = PreviousCentre(bodyB, sphereB);
    if (k < r * r)
    {
        if (held)
            return kContactTouchOnly;
        // Placed where the spheres were before the step, so the normal follows the approach.
        Vec4 dp = Vec4_Sub(pA, pB);
        float kp = Vec4_Dot3(dp, dp);
        if (!(kp > kContactTiny))
            return kContactTouchOnly;
        Vec4 n = Vec4_Scale(dp, 1.0f / std::sqrt(kp));
        return Append(scratch, n, Vec4_Sub(pA, Vec4_Scale(n, rA)), Vec4_Add(pB, Vec4_Scale(n, rB)), sphereA[0],
                      sphereB[0], kContactCorrectAlongNormal, list);
    }
    float t = TimeOfImpact(pA, cA, pB, cB, r);
    if (t < 0.0f)
        return 0;
    if (held)
        return kContactTouchOnly;
    Vec4 a = Vec4_Add(pA, Vec4_Scale(Vec4_Sub(cA, pA), t));
    Vec4 b = Vec4_Add(pB, Vec4_Scale(Vec4_Sub(cB, pB), t));
    Vec4 dt = Vec4_Sub(a, b);
    float kt = Vec4_Dot3(dt, dt);
    if (!(kt > kContactTiny))
        return kContactTouchOnly;
    Vec4 n = Vec4_Scale(dt, 1.0f / std::sqrt(kt));
    return Append(scratch, n, Vec4_Sub(a, Vec4_Scale(n, rA)), Vec4_Add(b, Vec4_Scale(n, rB)), sphereA[0], sphereB[0],
                  kContactCorrectAlongNormal, list);
}

std::uint32_t Contact_SphereBox(const PhysicsElement* boxBody, const Vec4* box, const PhysicsElement* sphereBody,
                                const Vec4* sphere, PhysicsContact* scratch, SubWorldListHeader* list)
{
    using namespace sphere_contacts;
    float r = sphere[0].w;
    std::uint32_t result = 0;
    if (!Finite(sphere[0]) || !Finite(box[0]) ||
        !Shapes_BoundsOverlap(&result, box[0], box[5], sphere[0], Vec4{r, r, r, 0.0f}))
        return result;
    Vec4 c = Xyz(sphere[0]), centre = Xyz(box[0]);
    Vec4 m = Vec4_Sub(c, centre);
    Vec4 q = centre;
    const float e[3] = {box[4].x, box[4].y, box[4].z};
    for (int i = 0; i < 3; ++i)
    {
        float s = std::fmax(-e[i], std::fmin(e[i], Vec4_Dot3(m, box[1 + i])));
        q = Vec4_Add(q, Vec4_Scale(Xyz(box[1 + i]), s));
    }
    Vec4 qc = Vec4_Sub(q, c);
    float k = Vec4_Dot3(qc, qc);
    if (!(k > kContactTinySquared && k < r * r))
        return result;
    if (Held(boxBody, sphereBody))
        return kContactTouchOnly;
    Vec4 n = Vec4_Scale(qc, 1.0f / std::sqrt(k));
    return Append(scratch, n, q, Vec4_Add(c, Vec4_Scale(n, r)), box[0], sphere[0], 0, list);
}
