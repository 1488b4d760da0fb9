// Swept-sphere, capsule and polygon tests: the node test of the swept walks, capsule entries, first
// contacts of moving spheres with boxes, polygons and capsules, and closest points on polygons.
#include "core/math_expect.h"
#include "geometry_builders.h"
#include "physics/collision/swept_tests.h"

#include <gtest/gtest.h>

using namespace geomtest;

namespace
{

const Aabb kUnit = Box(P(0, 0, 0), P(1, 1, 1));

TEST(SweptTests, SweepAgainstANodeBox)
{
    struct Case
    {
        const char* name;
        Vec4 from, to;
        float radius;
        int expected;
    };
    const Case cases[] = {
        {"parallel to a face at exactly the radius", P(-5, 1.5f, 0), P(5, 1.5f, 0), 0.5f, 1},
        {"parallel just beyond the radius", P(-5, 1.6f, 0), P(5, 1.6f, 0), 0.5f, 0},
        {"ending just before the grown box", P(-5, 0, 0), P(-1.6f, 0, 0), 0.5f, 0},
        {"into a face", P(-5, 0.2f, 0.3f), P(0, 0.2f, 0.3f), 0.5f, 1},
        // Past a corner: inside the grown box's corner region, decided by the three edge capsules.
        {"past a corner, beyond its rounding", P(1.4f, 1.4f, 5), P(1.4f, 1.4f, -5), 0.5f, 0},
        {"past a corner, within its rounding", P(1.3f, 1.3f, 5), P(1.3f, 1.3f, -5), 0.5f, 1},
        // Past an edge: the edge region's capsule decides.
        {"along an edge, beyond its rounding", P(1.4f, 1.4f, 0.5f), P(1.4f, 1.4f, -0.5f), 0.5f, 0},
        {"along an edge, within its rounding", P(1.3f, 1.3f, 0.5f), P(1.3f, 1.3f, -0.5f), 0.5f, 1},
    };
    for (const Case& c : cases)
    {
        const Capsule m = Segment_Make(c.from, c.to, c.radius);
        EXPECT_EQ(Aabb_IntersectsSweep(&m, &kUnit), c.expected) << c.name;
    }
}

TEST(SweptTests, SegmentsAgainstCapsules)
{
    const Capsule pole = Segment_Make(P(0, 0, 0), P(0, 4, 0), 1.0f);
    struct Case
    {
        const char* name;
        Capsule c;
        Vec4 from, to;
        int intersect, enter;
        Vec4 point;
    };
    const Capsule ball = Capsule{Vec4{0, 0, 0, 1}, P(0, 0, 0), P(0, 0, 0)}; // zero direction: a sphere
    const Case cases[] = {
        {"across the side", pole, P(-3, 2, 0), P(3, 2, 0), 1, 3, P(-1, 2, 0)},
        {"starting inside", pole, P(0.5f, 2, 0), P(3, 2, 0), 1, 2, P(0.5f, 2, 0)},
        {"into the end cap", pole, P(0, 8, 0), P(0, 4.5f, 0), 1, 3, P(0, 5, 0)},
        {"parallel outside the radius", pole, P(1.5f, -2, 0), P(1.5f, 6, 0), 0, 0, P(9, 9, 9)},
        {"zero direction behaves as a sphere", ball, P(-3, 0, 0), P(3, 0, 0), 1, 3, P(-1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Segment s = Segment_Make(c.from, c.to);
        Vec4 out = P(9, 9, 9), entered = P(9, 9, 9);
        EXPECT_EQ(Capsule_IntersectSegment(&c.c, &s, &out), c.intersect);
        EXPECT_EQ(Segment_EnterCapsule(&c.c, &s, &entered), c.enter);
        ExpectNear(Geom_WithW(entered, 0), c.point, 1e-5f);
    }
    Vec4 onS, onC;
    const Segment shot = Segment_Make(P(0, -5, 0), P(0, 9, 0));
    EXPECT_EQ(Segment_HitCapsule(&shot, &pole, &onS, &onC), 2); // enters the start sphere first
    ExpectNear(Geom_WithW(onS, 0), P(0, -1, 0));
    ExpectNear(Geom_WithW(onC, 0), P(0, 0, 0));
}

TEST(SweptTests, MovingSphereFirstContacts)
{
    Vec4 centre, contact;
    // Box: the face region, then a start that already touches (callers test that themselves).
    const Capsule toFace = Segment_Make(P(-5, 0.2f, 0), P(5, 0.2f, 0), 0.5f);
    ASSERT_EQ(Aabb_HitMovingSphere(&toFace, &kUnit, &contact, &centre), 1);
    ExpectNear(centre, P(-1.5f, 0.2f, 0), 1e-5f);
    ExpectNear(contact, P(-1, 0.2f, 0), 1e-5f);
    const Capsule touching = Segment_Make(P(-1.2f, 0, 0), P(5, 0, 0), 0.5f);
    EXPECT_EQ(Aabb_HitMovingSphere(&touching, &kUnit, &contact, &centre), 0);
    // Edge region: the contact is on the box edge.
    const Capsule toEdge = Segment_Make(P(-5, 1.2f, 1.2f), P(5, 1.2f, 1.2f), 0.5f);
    ASSERT_EQ(Aabb_HitMovingSphere(&toEdge, &kUnit, &contact, &centre), 1);
    EXPECT_NEAR(contact.y, 1.0f, 1e-5f);
    EXPECT_NEAR(contact.z, 1.0f, 1e-5f);
    // The oriented form answers in world space.
    const Obb moved = OBox(P(10, 0, 0), P(1, 1, 1), Quat_Identity());
    const Capsule toMoved = Segment_Make(P(0, 0, 0), P(20, 0, 0), 0.5f);
    ASSERT_EQ(Obb_HitMovingSphere(&moved, &contact, &centre, &toMoved), 1);
    ExpectNear(centre, P(8.5f, 0, 0), 1e-5f);
    ExpectNear(contact, P(9, 0, 0), 1e-5f);

    // Polygons: a sphere starting in touch reports its start; a falling one stops at the radius.
    const Quad floor = FloorQuad(0.0f, 2.0f);
    const Capsule resting = Segment_Make(P(0, 0.5f, 0), P(0, -3, 0), 0.5f);
    ASSERT_EQ(Quad_HitMovingSphere(&floor, &resting, &centre, &contact), 1);
    ExpectNear(Geom_WithW(centre, 0), P(0, 0.5f, 0));
    ExpectNear(contact, P(0, 0, 0));
    const Capsule falling = Segment_Make(P(0.5f, 4, 0.5f), P(0.5f, -3, 0.5f), 0.5f);
    ASSERT_EQ(Quad_HitMovingSphere(&floor, &falling, &centre, &contact), 1);
    ExpectNear(centre, P(0.5f, 0.5f, 0.5f), 1e-5f);
    ExpectNear(contact, P(0.5f, 0, 0.5f), 1e-5f);
    // Sliding past the edge at the side: only the edge capsule is met.
    const Triangle tri = FloorTriangle();
    const Capsule skimming = Segment_Make(P(-5, 0.3f, 1.2f), P(5, 0.3f, 1.2f), 0.5f);
    ASSERT_EQ(Triangle_HitMovingSphere(&tri, &skimming, &centre, &contact), 1);
    EXPECT_NEAR(contact.z, 1.0f, 1e-5f);
    EXPECT_EQ(Triangle_EdgesHitMovingSphere(&skimming, &tri, &centre, &contact), 1);
    // Capsule: overlapping at the start gives 2 and the surface point nearest the start.
    const Capsule pole = Segment_Make(P(0, 0, 0), P(0, 4, 0), 1.0f);
    const Capsule near = Segment_Make(P(1.2f, 2, 0), P(5, 2, 0), 0.5f);
    ASSERT_EQ(Capsule_HitMovingSphere(&pole, &centre, &contact, &near), 2);
    ExpectNear(Geom_WithW(centre, 0), P(1.2f, 2, 0));
    ExpectNear(contact, P(1, 2, 0), 1e-5f);
    const Capsule towards = Segment_Make(P(5, 2, 0), P(-5, 2, 0), 0.5f);
    ASSERT_EQ(Capsule_HitMovingSphere(&pole, &centre, &contact, &towards), 1);
    ExpectNear(centre, P(1.5f, 2, 0), 1e-5f);
    ExpectNear(contact, P(1, 2, 0), 1e-5f);
}

TEST(SweptTests, PolygonOverlapsAndClosestPoints)
{
    const Quad floor = FloorQuad();
    const Triangle tri = FloorTriangle();
    struct Case
    {
        const char* name;
        int got, expected;
    };
    const Sphere touching = Ball(P(0.5f, 1, 0), 1), above = Ball(P(0.5f, 1.01f, 0), 1),
                 byEdge = Ball(P(1.5f, 0, 0), 0.5f);
    const Capsule lying = Segment_Make(P(-3, 0.5f, 0), P(3, 0.5f, 0), 0.5f),
                  hovering = Segment_Make(P(-3, 0.6f, 0), P(3, 0.6f, 0), 0.5f);
    const Capsule through = Segment_Make(P(0, -2, 0), P(0, 2, 0), 0.1f),
                  besideEdge = Segment_Make(P(1.4f, -2, 0), P(1.4f, 2, 0), 0.5f);
    const Quad crossing = Quadr(P(0, -1, 0.5f), P(0, 1, 0.5f), P(0, 1, -0.5f), P(0, -1, -0.5f));
    const Quad coplanar = FloorQuad(0.0f, 0.5f), parallel = FloorQuad(0.5f, 0.5f);
    const Obb turned = OBox(P(0, 1.2f, 0), P(1, 1, 1), AxisAngle(P(0, 0, 1), 0.78539816f));
    const Obb lifted = OBox(P(0, 1.5f, 0), P(1, 1, 1), AxisAngle(P(0, 0, 1), 0.78539816f));
    const Case cases[] = {
        {"sphere touching the quad", Sphere_IntersectsQuad(&touching, &floor), 1},
        {"sphere above the quad", Sphere_IntersectsQuad(&above, &floor), 0},
        {"sphere at the triangle's edge", Sphere_IntersectsTriangle(&byEdge, &tri), 0},
        {"sphere at the quad's edge", Sphere_IntersectsQuad(&byEdge, &floor), 1},
        {"capsule lying on the quad", Capsule_IntersectsQuad(&floor, &lying), 1},
        {"capsule hovering", Capsule_IntersectsQuad(&floor, &hovering), 0},
        {"capsule through the triangle", Capsule_IntersectsTriangle(&tri, &through), 1},
        {"capsule beside an edge", Capsule_TouchesQuadEdges(&besideEdge, &floor), 1},
        {"quads crossing", Quad_IntersectsQuad(&crossing, &floor), 1},
        {"coplanar quads", Quad_IntersectsQuad(&coplanar, &floor), 1},
        {"parallel quads apart", Quad_IntersectsQuad(&parallel, &floor), 0},
        {"turned box reaching the quad", Obb_IntersectsQuad(&turned, &floor), 1},
        {"turned box above the quad", Obb_IntersectsQuad(&lifted, &floor), 0},
        {"turned box on the triangle", Obb_IntersectsTriangle(&turned, &tri), 1},
        {"capsule against a turned box", Obb_IntersectsCapsule(&through, &turned), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;

    Vec4 out;
    EXPECT_FLOAT_EQ(Quad_ClosestPoint(&floor, &out, P(0.25f, 3, 0.5f)), 9.0f); // the squared height
    ExpectNear(out, P(0.25f, 0, 0.5f));
    // Equidistant from edges 0-1 (z = 1) and 1-2 (x = 1): the earlier edge's point, the corner.
    EXPECT_FLOAT_EQ(Quad_ClosestPoint(&floor, &out, P(2, 0, 2)), 2.0f);
    ExpectNear(Geom_WithW(out, 0), P(1, 0, 1));
    EXPECT_FLOAT_EQ(Triangle_ClosestPoint(&tri, &out, P(0, 0, -3)), 4.0f);
    ExpectNear(Geom_WithW(out, 0), P(0, 0, -1));
}

} // namespace
