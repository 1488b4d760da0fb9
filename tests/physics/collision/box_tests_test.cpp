// The box tests: touching counts, separation needs a strict excess, the cheap prefilters reject early,
// and NaN or huge input finds nothing.
#include "core/math_expect.h"
#include "geometry_builders.h"
#include "physics/collision/box_tests.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace geomtest;

namespace
{

struct BoolCase
{
    const char* name;
    std::function<int()> run;
    int expected;
};

const Aabb kUnit = Box(P(0, 0, 0), P(1, 1, 1));
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BoxTests, YesNoAnswers)
{
    const Quat turn45z = AxisAngle(P(0, 0, 1), 0.78539816f);
    const BoolCase cases[] = {
        // Segment_OverlapsBox: |d| = |h| + e exactly still overlaps.
        {"segment touching a face",
         []
         {
             Segment s = Segment_Make(P(1, 0, 0), P(3, 0, 0));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         1},
        {"segment just off a face",
         []
         {
             Segment s = Segment_Make(P(1.001f, 0, 0), P(3, 0, 0));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         0},
        {"degenerate segment inside",
         []
         {
             Segment s = Segment_Make(P(0.5f, 0.5f, 0), P(0.5f, 0.5f, 0));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         1},
        {"degenerate segment outside",
         []
         {
             Segment s = Segment_Make(P(2, 0, 0), P(2, 0, 0));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         0},
        {"segment passing a corner diagonally",
         []
         {
             Segment s = Segment_Make(P(2.5f, 0, -1), P(0, 2.5f, -1));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         0},
        {"segment cutting a corner",
         []
         {
             Segment s = Segment_Make(P(1.9f, 0, 0), P(0, 1.9f, 0));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         1},
        {"NaN segment",
         []
         {
             Segment s = Segment_Make(P(kNaN, 0, 0), P(0, 0, 0));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         0},
        {"huge segment far away",
         []
         {
             Segment s = Segment_Make(P(1e30f, 1e30f, 1e30f), P(2e30f, 1e30f, 1e30f));
             return Segment_OverlapsBox(&s, &kUnit);
         },
         0},
        {"segment through a turned box",
         [=]
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), turn45z);
             Segment s = Segment_Make(P(1.4f, 0, 0), P(3, 0, 0));
             return Segment_OverlapsObb(&s, &b);
         },
         1},
        {"segment past a turned box",
         [=]
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), turn45z);
             Segment s = Segment_Make(P(1.45f, 0, 0), P(3, 0, 0));
             return Segment_OverlapsObb(&s, &b);
         },
         0},
        // Ray_MayHitSphere.
        {"ray starting inside a sphere",
         []
         {
             Segment r = Segment_Make(P(0.5f, 0, 0), P(5, 0, 0));
             Sphere s = Ball(P(0, 0, 0), 1);
             return Ray_MayHitSphere(&r, &s);
         },
         1},
        {"ray pointing away",
         []
         {
             Segment r = Segment_Make(P(2, 0, 0), P(5, 0, 0));
             Sphere s = Ball(P(0, 0, 0), 1);
             return Ray_MayHitSphere(&r, &s);
         },
         0},
        {"ray only grazing",
         []
         {
             Segment r = Segment_Make(P(-5, 1, 0), P(5, 1, 0));
             Sphere s = Ball(P(0, 0, 0), 1);
             return Ray_MayHitSphere(&r, &s);
         },
         0},
        // Obb_IntersectsObb: faces touching overlap; a strict excess separates.
        {"boxes with touching faces",
         []
         {
             Obb a = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity()), b = OBox(P(2, 0, 0), P(1, 1, 1), Quat_Identity());
             return Obb_IntersectsObb(&a, &b);
         },
         1},
        {"boxes apart by a hair",
         []
         {
             Obb a = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity()),
                 b = OBox(P(2.001f, 0, 0), P(1, 1, 1), Quat_Identity());
             return Obb_IntersectsObb(&a, &b);
         },
         0},
        {"turned box reaching in with its edge",
         [=]
         {
             Obb a = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity()), b = OBox(P(2.4f, 0, 0), P(1, 1, 1), turn45z);
             return Obb_IntersectsObb(&a, &b);
         },
         1},
        {"turned box just short",
         [=]
         {
             Obb a = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity()), b = OBox(P(2.45f, 0, 0), P(1, 1, 1), turn45z);
             return Obb_IntersectsObb(&a, &b);
         },
         0},
        {"bounding spheres apart reject overlapping boxes",
         []
         {
             Obb a{P(0, 0, 0), P(1, 1, 1), Quat_Identity()}, b{P(1.5f, 0, 0), P(1, 1, 1), Quat_Identity()};
             a.centre.w = 0.5f;
             b.centre.w = 0.5f;
             return Obb_IntersectsObb(&a, &b);
         },
         0},
        // Obb point, sphere and plane tests.
        {"point inside a turned box",
         [=]
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), turn45z);
             return Obb_ContainsPoint(&b, P(1.0f, 0.4f, 0));
         },
         1},
        {"point outside a turned box",
         [=]
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), turn45z);
             return Obb_ContainsPoint(&b, P(1.1f, 0.4f, 0));
         },
         0},
        {"sphere touching a box face",
         []
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity());
             Sphere s = Ball(P(0, 3, 0), 2);
             return Obb_IntersectsSphere(&b, &s);
         },
         1},
        {"sphere short of a box corner",
         []
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity());
             Sphere s = Ball(P(2, 2, 2), 1.7f);
             return Obb_IntersectsSphere(&b, &s);
         },
         0},
        {"plane through a corner",
         []
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity());
             Vec4 n = Vec4_Normalize3(P(1, 1, 1));
             Plane pl{n, Geom_WithW(P(1, 1, 1), Vec4_Dot3(n, P(1, 1, 1)))};
             return Obb_IntersectsPlane(&pl, &b);
         },
         1},
        {"plane beyond a corner",
         []
         {
             Obb b = OBox(P(0, 0, 0), P(1, 1, 1), Quat_Identity());
             Vec4 n = Vec4_Normalize3(P(1, 1, 1));
             Plane pl{n, Geom_WithW(P(1.1f, 1, 1), Vec4_Dot3(n, P(1.1f, 1, 1)))};
             return Obb_IntersectsPlane(&pl, &b);
         },
         0},
        // Polygons against boxes.
        {"quad lying in a box face",
         []
         {
             Quad q = FloorQuad(1.0f, 0.5f);
             return Aabb_IntersectsQuad(&q, &kUnit);
         },
         1},
        {"quad plane missing the box though its bounds overlap",
         []
         {
             Quad q = Quadr(P(-3, -0.5f, 2), P(1, 3.5f, 2), P(1, 3.5f, -2), P(-3, -0.5f, -2));
             return Aabb_IntersectsQuad(&q, &kUnit);
         },
         0},
        {"large quad cutting through the box",
         []
         {
             Quad q = FloorQuad(0.2f, 5.0f);
             return Aabb_IntersectsQuad(&q, &kUnit);
         },
         1},
        {"triangle piercing a box with an edge",
         []
         {
             Triangle t = Tri(P(0, -3, 0), P(0, 3, 0), P(5, 0, 0));
             return Aabb_IntersectsTriangle(&t, &kUnit);
         },
         1},
        {"triangle beside the box",
         []
         {
             Triangle t = Tri(P(2, -3, 0), P(2, 3, 0), P(5, 0, 0));
             return Aabb_IntersectsTriangle(&t, &kUnit);
         },
         0},
        {"sphere touching an aabb",
         []
         {
             Sphere s = Ball(P(2, 0, 0), 1);
             return Aabb_IntersectsSphere(&kUnit, &s);
         },
         1},
    };
    for (const BoolCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(BoxTests, RayEntryPoints)
{
    struct Case
    {
        const char* name;
        Vec4 from, to;
        int hit;
        Vec4 entry;
    };
    const Case cases[] = {
        {"from outside", P(-5, 0.5f, 0), P(5, 0.5f, 0), 1, P(-1, 0.5f, 0)},
        {"starting inside gives the start", P(0.25f, 0.5f, 0), P(5, 0.5f, 0), 1, P(0.25f, 0.5f, 0)},
        {"parallel outside the slab", P(-5, 1.5f, 0), P(5, 1.5f, 0), 0, P(9, 9, 9)},
        {"parallel on the slab boundary", P(-5, 1.0f, 0), P(5, 1.0f, 0), 1, P(-1, 1, 0)},
        {"pointing away", P(-5, 0, 0), P(-9, 0, 0), 0, P(9, 9, 9)},
    };
    for (const Case& c : cases)
    {
        Segment r = Segment_Make(c.from, c.to);
        Vec4 out = P(9, 9, 9);
        EXPECT_EQ(Aabb_IntersectRay(&r, &kUnit, &out), c.hit) << c.name;
        ExpectNear(Geom_WithW(out, 0), c.entry);
    }
    // The oriented form answers in world space.
    const Obb turned = OBox(P(10, 0, 0), P(1, 1, 1), AxisAngle(P(0, 0, 1), 0.78539816f));
    Segment r = Segment_Make(P(0, 0, 0), P(20, 0, 0));
    Vec4 out;
    ASSERT_EQ(Obb_IntersectRay(&turned, &r, &out), 1);
    ExpectNear(Geom_WithW(out, 0), P(10 - 1.41421356f, 0, 0), 1e-5f);
}

TEST(BoxTests, ClosestPointOfAnOrientedBox)
{
    const Obb b = OBox(P(1, 2, 3), P(1, 2, 0.5f), Quat_Identity());
    ExpectNear(Obb_ClosestPoint(&b, P(1.5f, 2.5f, 3.25f)), P(1.5f, 2.5f, 3.25f)); // inside: itself
    ExpectNear(Obb_ClosestPoint(&b, P(9, 9, 9)), P(2, 4, 3.5f));                  // beyond a corner: the corner
    const Obb turned = OBox(P(0, 0, 0), P(1, 1, 1), AxisAngle(P(0, 0, 1), 0.78539816f));
    ExpectNear(Obb_ClosestPoint(&turned, P(5, 0, 0)), P(1.41421356f, 0, 0), 1e-5f);
}

} // namespace
