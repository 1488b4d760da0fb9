// Sphere, capsule and segment tests: closest points, entries, the boolean overlaps (touching counts)
// and the first contact of moving spheres.
#include "core/math_expect.h"
#include "geometry_builders.h"
#include "physics/collision/sphere_tests.h"

#include <gtest/gtest.h>

using namespace geomtest;

namespace
{

TEST(SphereTests, ClosestPointsOfTwoSegments)
{
    struct Case
    {
        const char* name;
        Vec4 a0, a1, b0, b1;
        float dist2;
        Vec4 onA, onB;
    };
    const Case cases[] = {
        {"crossing at right angles", P(-1, 0, 0), P(1, 0, 0), P(0, -1, 2), P(0, 1, 2), 4, P(0, 0, 0), P(0, 0, 2)},
        // Exactly parallel: s = 0 and t follows from it.
        {"parallel", P(0, 0, 0), P(2, 0, 0), P(1, 1, 0), P(3, 1, 0), 1, P(1, 0, 0), P(1, 1, 0)},
        {"first is a point", P(1, 5, 0), P(1, 5, 0), P(0, 0, 0), P(4, 0, 0), 25, P(1, 5, 0), P(1, 0, 0)},
        {"second is a point", P(0, 0, 0), P(4, 0, 0), P(6, 0, 0), P(6, 0, 0), 4, P(4, 0, 0), P(6, 0, 0)},
        {"both points", P(0, 0, 0), P(0, 0, 0), P(0, 3, 4), P(0, 3, 4), 25, P(0, 0, 0), P(0, 3, 4)},
        {"ends closest", P(0, 0, 0), P(1, 0, 0), P(2, 1, 0), P(3, 5, 0), 2, P(1, 0, 0), P(2, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Segment a = Segment_Make(c.a0, c.a1), b = Segment_Make(c.b0, c.b1);
        Vec4 onA, onB;
        EXPECT_NEAR(Segment_ClosestPoints(&a, &onB, &onA, &b), c.dist2, 1e-5f);
        ExpectNear(Geom_WithW(onA, 0), c.onA);
        ExpectNear(Geom_WithW(onB, 0), c.onB);
    }
}

TEST(SphereTests, SegmentEntersSphere)
{
    struct Case
    {
        const char* name;
        Vec4 from, to;
        int enter; // Segment_EnterSphere
        Vec4 point;
    };
    const Sphere unit = Ball(P(0, 0, 0), 1);
    const Case cases[] = {
        {"entry from outside", P(-3, 0, 0), P(3, 0, 0), 3, P(-1, 0, 0)},
        {"starting inside", P(0.5f, 0, 0), P(3, 0, 0), 2, P(0.5f, 0, 0)},
        {"entry exactly at the length", P(-3, 0, 0), P(-1, 0, 0), 3, P(-1, 0, 0)},
        {"stopping short", P(-3, 0, 0), P(-1.01f, 0, 0), 0, P(9, 9, 9)},
        {"grazing (discriminant 0)", P(-2, 1, 0), P(2, 1, 0), 3, P(0, 1, 0)},
        {"pointing away", P(2, 0, 0), P(4, 0, 0), 0, P(9, 9, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Segment s = Segment_Make(c.from, c.to);
        Vec4 out = P(9, 9, 9);
        EXPECT_EQ(Segment_EnterSphere(&s, &unit, &out), c.enter);
        ExpectNear(Geom_WithW(out, 0), c.point);
        Vec4 first = P(9, 9, 9);
        EXPECT_EQ(Segment_IntersectSphere(&s, &unit, &first), c.enter != 0 ? 1 : 0);
    }
}

TEST(SphereTests, OverlapsCountTouching)
{
    const Capsule pole = Segment_Make(P(0, 0, 0), P(0, 4, 0), 0.5f);
    const Capsule dot = Segment_Make(P(3, 1, 0), P(3, 1, 0), 0.5f); // zero length: a sphere
    const Segment s = Segment_Make(P(-1, 2, 0), P(1, 2, 0));
    struct Case
    {
        const char* name;
        int got, expected;
    };
    const Sphere touching = Ball(P(1.5f, 2, 0), 1.0f), apart = Ball(P(1.6f, 2, 0), 1.0f);
    const Capsule near = Segment_Make(P(2, -1, 0), P(2, 5, 0), 1.5f),
                  far = Segment_Make(P(2.1f, -1, 0), P(2.1f, 5, 0), 1.5f);
    const Segment grazing = Segment_Make(P(0.5f, -1, 0), P(0.5f, 9, 0)),
                  past = Segment_Make(P(0.6f, -1, 0), P(0.6f, 9, 0));
    const Case cases[] = {
        {"segment in sphere", Segment_IntersectsSphere(&s, &touching), 1},
        {"capsule touching sphere", Capsule_IntersectsSphere(&pole, &touching), 1},
        {"capsule short of sphere", Capsule_IntersectsSphere(&pole, &apart), 0},
        {"capsules touching", Capsule_IntersectsCapsule(&pole, &near), 1},
        {"capsules apart", Capsule_IntersectsCapsule(&pole, &far), 0},
        {"zero-length capsule as a sphere", Capsule_IntersectsCapsule(&pole, &dot), 0},
        {"segment at the radius", Capsule_TouchesSegment(&pole, &grazing), 1},
        {"segment past the radius", Capsule_TouchesSegment(&pole, &past), 0},
        {"spans a point between the ends", Segment_SpansPoint(&s, P(0, 2.9f, 0)), 1},
        {"does not span a point beside", Segment_SpansPoint(&s, P(0, 3.1f, 0)), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    ExpectNear(Segment_ClosestPoint(&s, P(5, 0, 0)), P(1, 2, 0));
}

TEST(SphereTests, MovingSpheres)
{
    struct Case
    {
        const char* name;
        Vec4 a0, a1;
        float ra;
        Vec4 b0, b1;
        float rb;
        int result;
        float time;
        Vec4 atA, atB;
    };
    const Case cases[] = {
        {"overlapping at the start, both moving", P(0, 0, 0), P(5, 0, 0), 1, P(1.5f, 0, 0), P(0, 5, 0), 1, 2, 0,
         P(0, 0, 0), P(1.5f, 0, 0)},
        {"overlapping at the start, still", P(0, 0, 0), P(0, 0, 0), 1, P(1.5f, 0, 0), P(1.5f, 0, 0), 1, 2, 0,
         P(0, 0, 0), P(1.5f, 0, 0)},
        {"same displacement counts as still", P(0, 0, 0), P(3, 0, 0), 1, P(5, 0, 0), P(8, 0, 0), 1, 0, 0, P(0, 0, 0),
         P(0, 0, 0)},
        {"head-on contact in the step", P(0, 0, 0), P(4, 0, 0), 1, P(6, 0, 0), P(2, 0, 0), 1, 1, 0.5f, P(2, 0, 0),
         P(4, 0, 0)},
        {"contact exactly at the end", P(0, 0, 0), P(4, 0, 0), 1, P(6, 0, 0), P(6, 0, 0), 1, 1, 1.0f, P(4, 0, 0),
         P(6, 0, 0)},
        {"separating without touching", P(0, 0, 0), P(-4, 0, 0), 1, P(3, 0, 0), P(7, 0, 0), 1, 0, 0, P(0, 0, 0),
         P(0, 0, 0)},
        {"contact only after the step", P(0, 0, 0), P(1, 0, 0), 1, P(6, 0, 0), P(6, 0, 0), 1, 0, 0, P(0, 0, 0),
         P(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MovingSphere a = MovingSphere_Make(c.a0, c.a1, c.ra), b = MovingSphere_Make(c.b0, c.b1, c.rb);
        Vec4 time = P(-1, -1, -1), atA = P(0, 0, 0), atB = P(0, 0, 0);
        const int result = MovingSphere_HitMovingSphere(&a, &time, &atB, &atA, &b);
        EXPECT_EQ(result, c.result);
        if (result == 0)
            continue;
        EXPECT_NEAR(time.x, c.time, 1e-5f);
        EXPECT_EQ(time.x, time.w);
        ExpectNear(Geom_WithW(atA, 0), c.atA);
        ExpectNear(Geom_WithW(atB, 0), c.atB);
    }
    // A still sphere: only the mover's centre is written.
    const Sphere still = Ball(P(6, 0, 0), 1);
    const MovingSphere mover = MovingSphere_Make(P(0, 0, 0), P(8, 0, 0), 1);
    Vec4 time, centre;
    ASSERT_EQ(MovingSphere_HitSphere(&still, &time, &centre, &mover), 1);
    EXPECT_NEAR(time.x, 0.5f, 1e-6f);
    ExpectNear(Geom_WithW(centre, 0), P(4, 0, 0));
}

} // namespace
