// The six primitive classes: one-sided first-hit and closest queries, two-sided overlaps, the hits they
// write, the constructors' records and the transforms.
#include "core/math_expect.h"
#include "geometry_builders.h"
#include "physics/collision/collision_primitive.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace geomtest;

namespace
{

CollisionPrimitive Triangle1()
{
    CollisionPrimitive p;
    const Triangle t = FloorTriangle();
    TrianglePrimitive_Construct(&p, &t);
    return p;
}

CollisionPrimitive Quad1()
{
    CollisionPrimitive p;
    const Quad q = FloorQuad();
    QuadPrimitive_Construct(&q, 0x00400000u | (9u << 4) | 0xF, &p, 0x77, 0x40);
    return p;
}

// A kind-3 box as a mesh gives it: centre with the bounding radius in w.
CollisionPrimitive Box1()
{
    CollisionPrimitive p{};
    p.classIndex = kPrimitiveBox;
    p.descriptor = kPrimitiveBox;
    p.attribute = 0x33;
    p.box = Box(P(0, 0, 0), P(1, 1, 1));
    p.bounds = p.box;
    return p;
}

CollisionPrimitive Obb1(Quat q = Quat_Identity())
{
    CollisionPrimitive p;
    const Obb b = OBox(P(0, 0, 0), P(1, 1, 1), q);
    OrientedBoxPrimitive_Construct(&p, &b);
    return p;
}

CollisionPrimitive Sphere1()
{
    CollisionPrimitive p;
    const Sphere s = Ball(P(0, 0, 0), 1);
    SpherePrimitive_Construct(&p, &s);
    return p;
}

CollisionPrimitive Capsule1()
{
    CollisionPrimitive p;
    const Capsule c = Segment_Make(P(0, -1, 0), P(0, 1, 0), 1.0f);
    CapsulePrimitive_Construct(&p, &c);
    return p;
}

struct Case
{
    const char* name;
    std::function<int()> run;
    int expected;
};

TEST(CollisionPrimitive, FirstHitAndOverlapAnswers)
{
    const Segment down = Segment_Make(P(0, 2, 0), P(0, -2, 0));
    const Segment up = Segment_Make(P(0, -2, 0), P(0, 2, 0));
    const Segment level = Segment_Make(P(-3, 0, 0), P(3, 0, 0));
    const MovingSphere falling = MovingSphere_Make(P(0, 3, 0), P(0, -3, 0), 0.5f);
    const MovingSphere rising = MovingSphere_Make(P(0, -3, 0), P(0, 3, 0), 0.5f);
    const Sphere onFloor = Ball(P(0, 1, 0), 1.0f); // exactly touching the floor from above
    const Sphere dipping = Ball(P(0, 0.9f, 0), 1.0f);
    const Sphere inPlane = Ball(P(0, 0, 0), 1.0f);     // centre in the plane
    const Sphere touchingBox = Ball(P(3, 0, 0), 2.0f); // exactly touching the unit solids at x = 1
    const Sphere inside = Ball(P(0.2f, 0.1f, 0), 0.3f);
    const Segment startsInside = Segment_Make(P(0.5f, 0, 0), P(5, 0, 0));
    const Segment endsOnFace = Segment_Make(P(5, 0, 0), P(1, 0, 0));
    const Case cases[] = {
        // Polygons are one-sided for first-hit queries, two-sided for overlaps.
        {"segment onto the triangle's front", [&] { return Triangle1().SegmentAny(&down); }, 1},
        {"segment from behind the triangle", [&] { return Triangle1().SegmentAny(&up); }, 0},
        {"segment from behind overlaps", [&] { return Triangle1().SegmentOverlap(&up); }, 1},
        {"segment in the quad's plane", [&] { return Quad1().SegmentAny(&level); }, 0},
        {"sweep onto the quad", [&] { return Quad1().SweepAny(&falling); }, 1},
        {"sweep from behind the quad", [&] { return Quad1().SweepAny(&rising); }, 0},
        {"sphere exactly touching the quad", [&] { return Quad1().SphereAny(&onFloor); }, 0},
        {"sphere exactly touching overlaps", [&] { return Quad1().SphereOverlap(&onFloor); }, 1},
        {"sphere dipping into the quad", [&] { return Quad1().SphereAny(&dipping); }, 1},
        {"sphere centred in the plane", [&] { return Triangle1().SphereAny(&inPlane); }, 0},
        // Solids: queries must come from outside; touching overlaps but does not hit a box.
        {"sphere exactly touching the box", [&] { return Box1().SphereAny(&touchingBox); }, 0},
        {"sphere exactly touching the box overlaps", [&] { return Box1().SphereOverlap(&touchingBox); }, 1},
        {"sphere exactly touching the oriented box", [&] { return Obb1().SphereAny(&touchingBox); }, 0},
        {"sphere exactly touching a sphere hits", [&] { return Sphere1().SphereAny(&touchingBox); }, 1},
        {"sphere inside the box", [&] { return Box1().SphereAny(&inside); }, 0},
        {"sphere inside the oriented box", [&] { return Obb1().SphereAny(&inside); }, 0},
        {"sphere inside the sphere", [&] { return Sphere1().SphereAny(&inside); }, 0},
        {"sphere inside the capsule", [&] { return Capsule1().SphereAny(&inside); }, 0},
        {"sphere inside the capsule overlaps", [&] { return Capsule1().SphereOverlap(&inside); }, 1},
        {"segment starting inside the box", [&] { return Box1().SegmentAny(&startsInside); }, 0},
        {"segment starting inside the sphere", [&] { return Sphere1().SegmentAny(&startsInside); }, 0},
        {"segment starting inside the capsule", [&] { return Capsule1().SegmentAny(&startsInside); }, 0},
        {"segment ending exactly on a box face", [&] { return Box1().SegmentAny(&endsOnFace); }, 1},
        {"segment ending exactly on the sphere", [&] { return Sphere1().SegmentAny(&endsOnFace); }, 1},
        {"sweep onto the box", [&] { return Box1().SweepAny(&falling); }, 1},
        {"sweep onto the capsule", [&] { return Capsule1().SweepAny(&falling); }, 1},
        {"sweep away from the sphere",
         [&]
         {
             const MovingSphere away = MovingSphere_Make(P(0, 3, 0), P(0, 9, 0), 0.5f);
             return Sphere1().SweepAny(&away);
         },
         0},
        {"capsule overlapping the box",
         [&]
         {
             const Capsule c = Segment_Make(P(-5, 1.4f, 0), P(5, 1.4f, 0), 0.5f);
             return Box1().CapsuleOverlap(&c);
         },
         1},
        {"box overlapping the turned box",
         [&]
         {
             const Aabb b = Box(P(2.4f, 0, 0), P(1, 1, 1));
             return Obb1(AxisAngle(P(0, 0, 1), 0.78539816f)).BoxOverlap(&b);
         },
         1},
        {"quad overlapping the capsule",
         [&]
         {
             const Quad q = FloorQuad(1.9f);
             return Capsule1().QuadOverlap(&q);
         },
         1},
        // A record whose class was reset answers nothing.
        {"destructed record",
         [&]
         {
             CollisionPrimitive p = Box1();
             p.Destruct(0);
             return p.SegmentOverlap(&level);
         },
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

// Zero-length segments, zero motion, NaN, infinity and huge coordinates find nothing in any class's
// first-hit and closest queries, and never crash.
TEST(CollisionPrimitive, DegenerateAndHostileQueriesFindNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const CollisionPrimitive prims[] = {Triangle1(), Quad1(),   Box1(), Obb1(AxisAngle(P(0, 1, 0), 0.3f)),
                                        Sphere1(),   Capsule1()};
    const Segment segments[] = {
        Segment_Make(P(0.2f, 3, 0.1f), P(0.2f, 3, 0.1f)), // zero length, outside
        Segment_Make(P(nan, 3, 0), P(0, -3, 0)),
        Segment_Make(P(0, inf, 0), P(0, -inf, 0)),
        Segment_Make(P(1e30f, 1e30f, 1e30f), P(2e30f, 1e30f, -1e30f)),
    };
    const MovingSphere sweeps[] = {
        MovingSphere_Make(P(0.2f, 3, 0.1f), P(0.2f, 3, 0.1f), 0.5f), // no motion, apart
        MovingSphere_Make(P(nan, 3, 0), P(0, -3, 0), 0.5f),
        MovingSphere_Make(P(0, 3, 0), P(0, -3, 0), nan),
        MovingSphere_Make(P(1e30f, 0, 0), P(-1e30f, 1e30f, 0), 0.5f),
    };
    const Sphere spheres[] = {Ball(P(nan, 0, 0), 1), Ball(P(0, 5, 0), inf * 0.0f), Ball(P(1e30f, 0, 0), 1)};
    for (const CollisionPrimitive& prim : prims)
    {
        SCOPED_TRACE(prim.classIndex);
        CollisionHit hit;
        for (const Segment& s : segments)
        {
            CollisionHit_Clear(&hit);
            EXPECT_EQ(prim.SegmentAny(&s), 0);
            EXPECT_EQ(prim.SegmentClosest(&hit, &s), 0);
        }
        for (const MovingSphere& m : sweeps)
        {
            CollisionHit_Clear(&hit);
            EXPECT_EQ(prim.SweepAny(&m), 0);
            EXPECT_EQ(prim.SweepClosest(&hit, &m), 0);
        }
        for (const Sphere& sp : spheres)
        {
            CollisionHit_Clear(&hit);
            EXPECT_EQ(prim.SphereAny(&sp), 0);
            EXPECT_EQ(prim.SphereClosest(&hit, &sp), 0);
            EXPECT_EQ(prim.SphereOverlap(&sp), 0);
        }
    }
}

TEST(CollisionPrimitive, ClosestHitsOfPolygons)
{
    // A segment onto the triangle's front.
    CollisionHit hit;
    CollisionHit_Clear(&hit);
    const CollisionPrimitive tri = Triangle1();
    const Segment down = Segment_Make(P(0.25f, 2, 0), P(0.25f, -2, 0));
    ASSERT_EQ(tri.SegmentClosest(&hit, &down), 1);
    EXPECT_EQ(hit.flags, kHitFlagHit);
    EXPECT_EQ(hit.primitiveKind, 1u);
    EXPECT_EQ(hit.attribute, 255u);
    ExpectNear(Geom_WithW(hit.contact, 0), P(0.25f, 0, 0));
    ExpectNear(hit.normal, Vec4{0, 1, 0, 0});
    ExpectNear(hit.position, Vec4{0.25f, 0, 0, 2});
    // From behind: no hit, the cleared hit stays cleared.
    CollisionHit_Clear(&hit);
    const Segment up = Segment_Make(P(0.25f, -2, 0), P(0.25f, 2, 0));
    EXPECT_EQ(tri.SegmentClosest(&hit, &up), 0);
    EXPECT_EQ(hit.flags, 0u);
    EXPECT_EQ(hit.position.w, kGeomFloatMax);

    // A sweep that touches the quad at its start: the start, distance 0, flags 0xC0000000.
    const CollisionPrimitive quad = Quad1();
    const MovingSphere resting = MovingSphere_Make(P(0.2f, 0.4f, 0.1f), P(0.2f, -3, 0.1f), 0.5f);
    CollisionHit_Clear(&hit);
    ASSERT_EQ(quad.SweepClosest(&hit, &resting), 1);
    EXPECT_EQ(hit.flags, 0xC0000000u);
    EXPECT_EQ(hit.primitiveKind, 2u);
    EXPECT_EQ(hit.attribute, 0x77u);
    ExpectNear(hit.position, Vec4{0.2f, 0.4f, 0.1f, 0});
    ExpectNear(Geom_WithW(hit.contact, 0), P(0.2f, 0, 0.1f));
    // Falling from above: stops at the radius.
    const MovingSphere falling = MovingSphere_Make(P(0.2f, 3, 0.1f), P(0.2f, -3, 0.1f), 0.5f);
    CollisionHit_Clear(&hit);
    ASSERT_EQ(quad.SweepClosest(&hit, &falling), 1);
    EXPECT_EQ(hit.flags, kHitFlagHit);
    ExpectNear(hit.position, Vec4{0.2f, 0.5f, 0.1f, 2.5f}, 1e-5f);

    // A sphere whose centre lies within 2^-23 of the surface is pushed out along the normal.
    const Sphere grazing = Ball(P(0.1f, 1e-4f, 0.1f), 0.5f);
    CollisionHit_Clear(&hit);
    ASSERT_EQ(quad.SphereClosest(&hit, &grazing), 1);
    EXPECT_EQ(hit.flags, 0xC0000000u);
    EXPECT_NEAR(hit.position.y, 0.5f + 1.0f / 65536.0f, 1e-6f);
    EXPECT_NEAR(hit.position.w, 1e-4f, 1e-7f);
    // The contact point is written even on a miss.
    const Sphere beside = Ball(P(3, 0.2f, 0), 0.5f);
    CollisionHit_Clear(&hit);
    EXPECT_EQ(quad.SphereClosest(&hit, &beside), 0);
    ExpectNear(Geom_WithW(hit.contact, 0), P(1, 0, 0));
}

TEST(CollisionPrimitive, ClosestHitsOfSolids)
{
    CollisionHit hit;
    // A segment onto a box edge: the normalised sum of both faces' normals.
    const Segment toEdge = Segment_Make(P(3, 3, 0), P(-3, -3, 0));
    CollisionHit_Clear(&hit);
    ASSERT_EQ(Box1().SegmentClosest(&hit, &toEdge), 1);
    ExpectNear(hit.normal, Vec4{0.70710678f, 0.70710678f, 0, 0}, 1e-5f);
    ExpectNear(Geom_WithW(hit.contact, 0), P(1, 1, 0), 1e-5f);
    EXPECT_EQ(hit.primitiveKind, 3u);
    EXPECT_EQ(hit.attribute, 0x33u);
    // The same through a turned box: the normal comes back to world space.
    const CollisionPrimitive turned = Obb1(AxisAngle(P(0, 0, 1), 0.78539816f));
    const Segment toFace = Segment_Make(P(5, 0, 0), P(0, 0, 0));
    CollisionHit_Clear(&hit);
    ASSERT_EQ(turned.SegmentClosest(&hit, &toFace), 1);
    EXPECT_EQ(hit.primitiveKind, 4u);
    ExpectNear(hit.normal, Vec4{1, 0, 0, 0}, 1e-5f); // the corner edge: two faces summed
    EXPECT_NEAR(hit.position.w, 5 - 1.41421356f, 1e-5f);
    // Sphere and capsule: entry, normal from the core, distance from the start.
    const Segment along = Segment_Make(P(-5, 0.5f, 0), P(5, 0.5f, 0));
    CollisionHit_Clear(&hit);
    ASSERT_EQ(Capsule1().SegmentClosest(&hit, &along), 1);
    ExpectNear(Geom_WithW(hit.contact, 0), P(-1, 0.5f, 0), 1e-5f);
    ExpectNear(hit.normal, Vec4{-1, 0, 0, 0}, 1e-5f);
    EXPECT_NEAR(hit.position.w, 4.0f, 1e-5f);
    const Sphere near = Ball(P(1.5f, 0, 0), 1.0f);
    CollisionHit_Clear(&hit);
    ASSERT_EQ(Sphere1().SphereClosest(&hit, &near), 1);
    EXPECT_EQ(hit.flags, 0xC0000000u);
    ExpectNear(Geom_WithW(hit.contact, 0), P(1, 0, 0));
    EXPECT_NEAR(hit.position.x, 2.0f + 1.0f / 65536.0f, 1e-6f);
    EXPECT_NEAR(hit.position.w, 0.5f, 1e-6f);
    // A sweep already touching a box reports its start.
    const MovingSphere leaving = MovingSphere_Make(P(1.2f, 0, 0), P(-3, 0, 0), 0.5f);
    CollisionHit_Clear(&hit);
    ASSERT_EQ(Box1().SweepClosest(&hit, &leaving), 1);
    EXPECT_EQ(hit.flags, 0xC0000000u);
    ExpectNear(hit.position, Vec4{1.2f, 0, 0, 0});
}

TEST(CollisionPrimitive, ConstructorsWriteWholeRecords)
{
    const CollisionPrimitive tri = Triangle1();
    EXPECT_EQ(tri.typeMask, 1u);
    EXPECT_EQ(tri.attribute, 255u);
    EXPECT_EQ(tri.descriptor, 0xF0000001u);
    EXPECT_EQ(tri.Owner(), kPrimitiveOwnerNone);
    ExpectNear(Geom_WithW(tri.bounds.halfExtents, 0), P(1, 0, 1));
    const CollisionPrimitive quad = Quad1();
    EXPECT_EQ(quad.descriptor, 0x00400000u | (9u << 4) | 0x2); // kind 2, other fields kept
    EXPECT_EQ(quad.typeMask, 0x40u);
    const CollisionPrimitive obb = Obb1(AxisAngle(P(0, 0, 1), 0.78539816f));
    EXPECT_EQ(obb.descriptor, 4u);
    EXPECT_EQ(obb.typeMask, 0xFFFFFFFFu);
    ExpectNear(Geom_WithW(obb.bounds.halfExtents, 0), P(1.41421356f, 1.41421356f, 1), 1e-5f);
    const CollisionPrimitive sphere = Sphere1();
    EXPECT_EQ(sphere.descriptor, 5u);
    EXPECT_NEAR(sphere.bounds.centre.w, 1.7320508f, 1e-6f);
    const CollisionPrimitive capsule = Capsule1();
    EXPECT_EQ(capsule.descriptor, 6u);
    ExpectNear(Geom_WithW(capsule.bounds.halfExtents, 0), P(1, 2, 1));
}

TEST(CollisionPrimitive, Transforms)
{
    Mat44 scale2{}; // scale 2, a quarter turn about +Y, moved by (10, 0, 0)
    scale2.r[0] = Vec4{0, 0, -2, 0};
    scale2.r[1] = Vec4{0, 2, 0, 0};
    scale2.r[2] = Vec4{2, 0, 0, 0};
    scale2.r[3] = Vec4{10, 0, 0, 1};

    CollisionPrimitive tri = Triangle1();
    tri.TransformBy(&scale2);
    EXPECT_NEAR(Vec4_Length3(tri.triangle.normal), 2.0f, 1e-6f);
    tri = Triangle1();
    tri.TransformByScaled(&scale2);
    EXPECT_NEAR(Vec4_Length3(tri.triangle.normal), 1.0f, 1e-6f);
    ExpectNear(Geom_WithW(tri.triangle.normal, 0), P(0, 1, 0), 1e-6f);
    EXPECT_EQ(tri.descriptor, 0xF0000001u);

    CollisionPrimitive capsule;
    const Capsule c = Segment_Make(P(0, 0, 0), P(0, 3, 0), 0.5f);
    CapsulePrimitive_Construct(&capsule, &c);
    capsule.TransformByScaled(&scale2);
    EXPECT_NEAR(capsule.capsule.start.w, 1.0f, 1e-6f);
    EXPECT_NEAR(capsule.capsule.end.w, 6.0f, 1e-5f);
    CapsulePrimitive_Construct(&capsule, &c);
    capsule.TransformBy(&scale2);
    EXPECT_NEAR(capsule.capsule.start.w, 0.5f, 1e-6f);
    EXPECT_NEAR(capsule.capsule.end.w, 3.0f, 1e-6f);

    // A sphere scales its radius under the scaled transform as the other solids do.
    CollisionPrimitive sphere = Sphere1();
    sphere.TransformByScaled(&scale2);
    EXPECT_NEAR(sphere.sphere.centre.w, 2.0f, 1e-6f);
    ExpectNear(Geom_WithW(sphere.sphere.centre, 0), P(10, 0, 0));
    sphere = Sphere1();
    sphere.TransformBy(&scale2);
    EXPECT_NEAR(sphere.sphere.centre.w, 1.0f, 1e-6f);

    // A box becomes an oriented box and reports kind 4 in later hits. TransformBy takes a rigid
    // matrix; TransformByScaled also scales the size.
    Mat44 rigid = scale2;
    rigid.r[0] = Vec4{0, 0, -1, 0};
    rigid.r[1] = Vec4{0, 1, 0, 0};
    rigid.r[2] = Vec4{1, 0, 0, 0};
    for (bool scaled : {false, true})
    {
        SCOPED_TRACE(scaled);
        CollisionPrimitive box = Box1();
        box.descriptor = 0x00C00003u;
        if (scaled)
            box.TransformByScaled(&scale2);
        else
            box.TransformBy(&rigid);
        EXPECT_EQ(box.classIndex, kPrimitiveOrientedBox);
        EXPECT_EQ(box.descriptor, 0x00C00004u);
        EXPECT_EQ(box.Owner(), kPrimitiveOwnerNone);
        const float half = scaled ? 2.0f : 1.0f;
        EXPECT_NEAR(box.orientedBox.halfExtents.x, half, 1e-5f);
        const Segment shot = Segment_Make(P(20, 0, 0), P(10, 0, 0));
        CollisionHit hit;
        CollisionHit_Clear(&hit);
        ASSERT_EQ(box.SegmentClosest(&hit, &shot), 1);
        EXPECT_EQ(hit.primitiveKind, 4u);
        EXPECT_NEAR(hit.position.x, 10 + half, 1e-4f);
        ExpectNear(hit.normal, Vec4{1, 0, 0, 0}, 1e-5f);
    }
}

} // namespace
