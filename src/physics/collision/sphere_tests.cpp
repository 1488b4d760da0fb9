#include "physics/collision/sphere_tests.h"

#include "core/float_math.h"

Vec4 Segment_ClosestPoint(const Segment* s, Vec4 p)
{
    const float t = Geom_Clamp(Vec4_Dot3(Geom_Sub(p, s->start), s->direction), 0.0f, s->end.w);
    return Geom_AddScaled(s->start, s->direction, t);
}

int Segment_SpansPoint(const Segment* s, Vec4 p)
{
    return Vec4_Dot3(Geom_Sub(s->start, p), Geom_Sub(s->end, p)) <= 0.0f ? 1 : 0;
}

float Segment_ClosestPoints(const Segment* a, Vec4* onB, Vec4* onA, const Segment* b)
{
    const float la = a->end.w, lb = b->end.w;
    const Vec4 d1 = Geom_Scale(a->direction, la);
    const Vec4 d2 = Geom_Scale(b->direction, lb);
    const bool aPoint = !(la >= kGeomEpsilon);
    const bool bPoint = !(lb >= kGeomEpsilon);
    const Vec4 r = Geom_Sub(a->start, b->start);
    float s = 0.0f;
    float t = 0.0f;
    if (aPoint && bPoint)
    {
        s = 0.0f;
        t = 0.0f;
    }
    else if (aPoint)
    {
        t = Geom_Clamp(Vec4_Dot3(r, d2) / (lb * lb), 0.0f, 1.0f);
    }
    else if (bPoint)
    {
        s = Geom_Clamp(-Vec4_Dot3(r, d1) / (la * la), 0.0f, 1.0f);
    }
    else
    {
        const float aa = la * la, ee = lb * lb;
        const float bb = Vec4_Dot3(d1, d2), cc = Vec4_Dot3(d1, r), ff = Vec4_Dot3(d2, r);
        const float dd = aa * ee - bb * bb;
        s = dd != 0.0f ? Geom_Clamp((bb * ff - cc * ee) / dd, 0.0f, 1.0f) : 0.0f;
        const float tt = bb * s + ff;
        if (tt < 0.0f)
        {
            t = 0.0f;
            s = Geom_Clamp(-cc / aa, 0.0f, 1.0f);
        }
        else if (tt > ee)
        {
            t = 1.0f;
            s = Geom_Clamp((bb - cc) / aa, 0.0f, 1.0f);
        }
        else
        {
            t = tt / ee;
        }
    }
    const Vec4 pa = Geom_AddScaled(a->start, d1, s);
    const Vec4 pb = Geom_AddScaled(b->start, d2, t);
    *onA = pa;
    *onB = pb;
    return Geom_DistanceSq(pa, pb);
}

int Segment_IntersectsSphere(const Segment* s, const Sphere* sp)
{
    const float r = sp->centre.w;
    return Geom_DistanceSq(Segment_ClosestPoint(s, sp->centre), sp->centre) <= r * r ? 1 : 0;
}

int Capsule_IntersectsSphere(const Capsule* c, const Sphere* sp)
{
    const float r = sp->centre.w + c->start.w;
    return Geom_DistanceSq(Segment_ClosestPoint(c, sp->centre), sp->centre) <= r * r ? 1 : 0;
}

int Capsule_IntersectsCapsule(const Capsule* a, const Capsule* b)
{
    Vec4 pa, pb;
    const float r = a->start.w + b->start.w;
    return Segment_ClosestPoints(a, &pb, &pa, b) <= r * r ? 1 : 0;
}

int Capsule_TouchesSegment(const Capsule* c, const Segment* s)
{
    Vec4 pa, pb;
    const float r = c->start.w;
    return Segment_ClosestPoints(c, &pb, &pa, s) <= r * r ? 1 : 0;
}

int Segment_IntersectSphere(const Segment* s, const Sphere* sp, Vec4* out)
{
    const Vec4 m = Geom_Sub(s->start, sp->centre);
    const float k = Vec4_Dot3(m, s->direction);
    const float c = Vec4_Dot3(m, m) - sp->centre.w * sp->centre.w;
    if (k > 0.0f && c > 0.0f)
        return 0;
    const float disc = k * k - c;
    if (!(disc >= 0.0f))
        return 0;
    const float t = Float_Max(-k - Float_Sqrt(disc), 0.0f);
    if (!(t <= s->end.w))
        return 0;
    *out = Geom_AddScaled(s->start, s->direction, t);
    return 1;
}

int Segment_EnterSphere(const Segment* s, const Sphere* sp, Vec4* out)
{
    if (Geom_DistanceSq(s->start, sp->centre) <= sp->centre.w * sp->centre.w)
    {
        *out = Geom_WithW(s->start, 0.0f);
        return 2;
    }
    return Segment_IntersectSphere(s, sp, out) ? 3 : 0;
}

namespace sphere_tests
{

// The shared body of the two moving-sphere tests; `db` is the second sphere's displacement.
int HitMoving(Vec4 ca, float ra, Vec4 da, Vec4 cb, float rb, Vec4 db, Vec4* time, Vec4* atA, Vec4* atB)
{
    const Vec4 v = Geom_Sub(da, db);
    const float l = Vec4_Dot3(v, v);
    const float r = ra + rb;
    const Vec4 s = Geom_Sub(ca, cb);
    const float ss = Vec4_Dot3(s, s);
    const bool overlapping = ss <= r * r;
    float tc = 0.0f;
    if (l <= kGeomMotionEpsilon)
    {
        if (!overlapping)
            return 0;
    }
    else
    {
        const float k = Vec4_Dot3(s, v);
        const float disc = k * k - (ss - r * r) * l;
        if (!(disc >= 0.0f))
            return 0;
        tc = (-k - Float_Sqrt(disc)) / l;
        if (tc < 0.0f)
        {
            if (!overlapping)
                return 0;
        }
        else if (tc <= 1.0f)
        {
            *atA = Geom_AddScaled(ca, da, tc);
            *atB = Geom_AddScaled(cb, db, tc);
            Vec4_Splat(time, tc);
            return 1;
        }
        else
        {
            return 0;
        }
    }
    *atA = Geom_WithW(ca, 0.0f);
    *atB = Geom_WithW(cb, 0.0f);
    Vec4_Splat(time, 0.0f);
    return 2;
}

} // namespace sphere_tests

int MovingSphere_HitMovingSphere(const MovingSphere* a, Vec4* time, Vec4* centreB, Vec4* centreA, const MovingSphere* b)
{
    return sphere_tests::HitMoving(a->start, a->start.w, a->displacement, b->start, b->start.w, b->displacement, time,
                                   centreA, centreB);
}

int MovingSphere_HitSphere(const Sphere* still, Vec4* time, Vec4* centre, const MovingSphere* mover)
{
    Vec4 unused;
    return sphere_tests::HitMoving(mover->start, mover->start.w, mover->displacement, still->centre, still->centre.w,
                                   Vec4{0.0f, 0.0f, 0.0f, 0.0f}, time, centre, &unused);
}
