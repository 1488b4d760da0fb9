// Plane, triangle and quad tests: crossings (the ends count), containment (edges count), clipping of
// coplanar segments and polygons, and degenerate polygons that find nothing.
#include "core/math_expect.h"
#include "geometry_builders.h"
#include "physics/collision/polygon_tests.h"

#include <gtest/gtest.h>
#include <limits>

using namespace geomtest;

namespace
{

const Plane kGround{P(0, 1, 0), P(0, 0, 0)};

TEST(PolygonTests, SegmentsAgainstAPlane)
{
    struct Case
    {
        const char* name;
        Vec4 from, to;
        int any, front;
        Vec4 point;
    };
    const Case cases[] = {
        {"crossing downward", P(1, 2, 0), P(1, -2, 0), 1, 1, P(1, 0, 0)},
        {"crossing upward: not from the front", P(1, -2, 0), P(1, 2, 0), 1, 0, P(1, 0, 0)},
        {"ending exactly on the plane", P(0, 3, 0), P(0, 0, 0), 1, 1, P(0, 0, 0)},
        {"stopping short", P(0, 3, 0), P(0, 0.5f, 0), 0, 0, P(9, 9, 9)},
        {"lying in the plane gives its start", P(-1, 0.00001f, 0), P(4, 0.00001f, 0), 1, 0, P(-1, 0.00001f, 0)},
        {"parallel above", P(-1, 0.1f, 0), P(4, 0.1f, 0), 0, 0, P(9, 9, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Segment s = Segment_Make(c.from, c.to);
        Vec4 out = P(9, 9, 9), front = P(9, 9, 9);
        EXPECT_EQ(Segment_IntersectPlane(&s, &kGround, &out), c.any);
        EXPECT_EQ(Segment_IntersectPlaneFront(&s, &kGround, &front), c.front);
        ExpectNear(Geom_WithW(out, 0), c.point);
    }
    // The infinite line has no range; two planes meet in a line on both.
    const Segment far = Segment_Make(P(0, 5, 0), P(0, 4, 0));
    Vec4 hit;
    ASSERT_EQ(Plane_IntersectLine(&kGround, &far, &hit), 1);
    ExpectNear(hit, P(0, 0, 0));
    const Plane wall{P(1, 0, 0), Vec4{2, 0, 0, 2}};
    Line line;
    ASSERT_EQ(Plane_IntersectPlane(&kGround, &wall, &line), 1);
    EXPECT_NEAR(line.point.x, 2.0f, 1e-6f);
    EXPECT_NEAR(line.point.y, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(line.direction.z), 1.0f, 1e-6f);
    EXPECT_EQ(Plane_IntersectPlane(&kGround, &kGround, &line), 0);
}

TEST(PolygonTests, SphereSweepsAPlane)
{
    Vec4 contact, centre;
    const Capsule touching = Segment_Make(P(1, 0.5f, 2), P(1, 5, 2), 1.0f);
    ASSERT_EQ(Sphere_SweepPlane(&kGround, &touching, &contact, &centre), 1);
    ExpectNear(Geom_WithW(centre, 0), P(1, 0.5f, 2));
    ExpectNear(contact, P(1, 0, 2));
    const Capsule falling = Segment_Make(P(0, 5, 0), P(0, -5, 0), 1.0f);
    ASSERT_EQ(Sphere_SweepPlane(&kGround, &falling, &contact, &centre), 1);
    ExpectNear(centre, P(0, 1, 0));
    ExpectNear(contact, P(0, 0, 0));
    const Capsule rising = Segment_Make(P(0, 5, 0), P(0, 9, 0), 1.0f);
    EXPECT_EQ(Sphere_SweepPlane(&kGround, &rising, &contact, &centre), 0);
}

TEST(PolygonTests, Containment)
{
    const Quad q = FloorQuad();
    const Triangle t = FloorTriangle();
    // A quad that is not symmetric about its diagonal, to reach the second triangle of the split.
    const Quad kite = Quadr(P(0, 0, 0), P(2, 0, 0), P(3, 0, -3), P(0, 0, -1));
    struct Case
    {
        const char* name;
        int got, expected;
    };
    const Case cases[] = {
        {"quad centre", Quad_ContainsPoint(&q, P(0, 0, 0)), 1},
        {"quad edge", Quad_ContainsPoint(&q, P(1, 0, 0.3f)), 1},
        {"quad corner", Quad_ContainsPoint(&q, P(-1, 0, -1)), 1},
        {"beside the quad", Quad_ContainsPoint(&q, P(1.01f, 0, 0)), 0},
        {"across the kite's diagonal", Quad_ContainsPoint(&kite, P(1, 0, -1.5f)), 1},
        {"outside the kite's far side", Quad_ContainsPoint(&kite, P(0.5f, 0, -2.5f)), 0},
        {"triangle inside", Triangle_ContainsPoint(&t, P(0, 0, 0)), 1},
        {"triangle corner", Triangle_ContainsPoint(&t, P(0, 0, -1)), 1},
        {"beside the triangle", Triangle_ContainsPoint(&t, P(0.9f, 0, -0.5f)), 0},
        {"seen from above", Triangle_ContainsPointXZ(&t, P(0, 7, 0.5f)), 1},
        {"seen from above, outside", Triangle_ContainsPointXZ(&t, P(0, 7, 1.5f)), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(PolygonTests, SegmentsAgainstPolygons)
{
    const Quad q = FloorQuad();
    struct Case
    {
        const char* name;
        Vec4 from, to;
        int hit;
        Vec4 point;
    };
    const Case cases[] = {
        {"through the middle", P(0.5f, 1, 0.5f), P(0.5f, -1, 0.5f), 1, P(0.5f, 0, 0.5f)},
        {"from behind (both sides count)", P(0.5f, -1, 0.5f), P(0.5f, 1, 0.5f), 1, P(0.5f, 0, 0.5f)},
        {"through the plane beside the quad", P(3, 1, 0), P(3, -1, 0), 0, P(9, 9, 9)},
        {"coplanar, start inside: the start", P(0.5f, 0, 0), P(5, 0, 0), 1, P(0.5f, 0, 0)},
        {"coplanar, through: the overlap's midpoint", P(-3, 0, 0.5f), P(5, 0, 0.5f), 1, P(0, 0, 0.5f)},
        {"coplanar, outside one edge", P(-3, 0, 2), P(5, 0, 2), 0, P(9, 9, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Segment s = Segment_Make(c.from, c.to);
        Vec4 out = P(9, 9, 9);
        EXPECT_EQ(Segment_IntersectQuad(&q, &s, &out), c.hit);
        EXPECT_EQ(Segment_IntersectsQuad(&s, &q), c.hit);
        ExpectNear(Geom_WithW(out, 0), c.point, 1e-5f);
    }
    // A zero-area triangle and NaN input find nothing.
    const Triangle flat = Tri(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0));
    const Segment down = Segment_Make(P(0.5f, 1, 0), P(0.5f, -1, 0));
    EXPECT_EQ(Segment_IntersectsTriangle(&down, &flat), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Segment bad = Segment_Make(P(nan, 1, 0), P(0.5f, -1, 0));
    EXPECT_EQ(Segment_IntersectsQuad(&bad, &q), 0);
}

TEST(PolygonTests, PolygonsAgainstPolygons)
{
    const Quad q = FloorQuad();
    struct Case
    {
        const char* name;
        int got, expected;
    };
    const Quad sharesEdge = Quadr(P(1, 0, 1), P(3, 0, 1), P(3, 0, -1), P(1, 0, -1));
    const Quad apartInPlane = Quadr(P(1.5f, 0, 1), P(3, 0, 1), P(3, 0, -1), P(1.5f, 0, -1));
    const Triangle standing = Tri(P(0, -1, 0), P(0.5f, 1, 0), P(-0.5f, 1, 0));
    const Triangle above = Tri(P(0, 0.5f, 0), P(0.5f, 1, 0), P(-0.5f, 1, 0));
    const Triangle parallelAbove = FloorTriangle(0.001f);
    const Triangle coplanar = FloorTriangle(0.0f);
    const Case cases[] = {
        {"coplanar quads sharing an edge", Quad_OverlapsQuadInPlane(&sharesEdge, &q), 1},
        {"coplanar quads apart", Quad_OverlapsQuadInPlane(&apartInPlane, &q), 0},
        {"triangle standing across the quad", Triangle_IntersectsQuad(&standing, &q), 1},
        {"triangle above the quad", Triangle_IntersectsQuad(&above, &q), 0},
        {"parallel triangle farther than 2^-16", Triangle_IntersectsQuad(&parallelAbove, &q), 0},
        {"coplanar triangle", Triangle_IntersectsQuad(&coplanar, &q), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    Vec4 mid;
    const Segment across = Segment_Make(P(-3, 0, 0), P(3, 0, 0));
    ASSERT_EQ(Quad_ClipSegment(&across, &mid, &q), 1);
    ExpectNear(Geom_WithW(mid, 0), P(0, 0, 0));
}

} // namespace
