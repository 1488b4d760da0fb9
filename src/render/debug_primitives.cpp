#include "render/debug_primitives.h"

#include "render/device/shader_constants.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <cmath>

namespace debug_primitives_cpp
{

// The debug colour record: colour 1 the colour's RGB, colour 2 the whole word, both halves 1.0.
struct DebugColourState
{
    MaterialColours record{0x3C00, 0x3C00, 0x00FFFFFFu, 0xFFFFFFFFu, 0};
    std::uint32_t shaded = 0;
};
DebugColourState g_colour;

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr std::uint32_t kFullTurn = 65536; // the cylinder's angle unit

std::uint32_t ClampSegments(std::uint32_t segments)
{
    return segments > kDebugShapeMaxSegments ? kDebugShapeMaxSegments : (segments < 3 ? 3 : segments);
}

std::uint32_t SphereBands(std::uint32_t segments)
{
    return segments / 2 < 2 ? 2 : segments / 2;
}

struct Point
{
    float x, y, z;
};

Point Add(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Point Scale(Point a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

Point Cross(Point a, Point b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point Normalised(Point a)
{
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return length > 0.0f ? Scale(a, 1.0f / length) : Point{0.0f, 1.0f, 0.0f};
}

struct TriangleWriter
{
    DebugShapeVertex* out;
    std::uint32_t colour;
    std::uint32_t count = 0;

    void Triangle(Point a, Point b, Point c)
    {
        const Point corners[3] = {a, b, c};
        for (const Point& p : corners)
            out[count++] = DebugShapeVertex{p.x, p.y, p.z, colour, 0.0f, 0.0f};
    }
};

void DrawTriangles(const Mat44* world, const DebugShapeVertex* vertices, std::uint32_t count)
{
    if (world != nullptr)
        World_SetMatrix(world);
    Device_SetMaterialColours(&g_colour.record);
    Device_UseVertexFormat(kVertexFormat2D);
    const std::int32_t pixel = g_colour.shaded != 0 ? kDebugShapeShadedPixelShader : kDebugShapeFlatPixelShader;
    Device_SelectShaders(pixel << 16, kDebugShapeVertexShader);
    Device_DrawTriangleListUP(vertices, count, sizeof(DebugShapeVertex));
}

} // namespace debug_primitives_cpp

static_assert(sizeof(DebugShapeVertex) == 24, "the shapes draw with the 24-byte 2D vertex layout");

std::uint32_t DebugDraw_SetColour(std::uint32_t colour, std::uint32_t shaded)
{
    debug_primitives_cpp::DebugColourState& state = debug_primitives_cpp::g_colour;
    const std::uint32_t previous = state.record.colour2;
    state.record.colour1 = colour & 0x00FFFFFFu;
    state.record.colour2 = colour;
    state.shaded = shaded;
    return previous;
}

std::uint32_t DebugDraw_Colour()
{
    return debug_primitives_cpp::g_colour.record.colour2;
}

std::uint32_t DebugDraw_SphereVertexCount(std::uint32_t segments)
{
    const std::uint32_t s = debug_primitives_cpp::ClampSegments(segments);
    // A triangle per segment in each polar band, two in each band between.
    return s * 6 * (debug_primitives_cpp::SphereBands(s) - 1);
}

std::uint32_t DebugDraw_CylinderVertexCount(std::uint32_t segments)
{
    // Per segment: two side triangles and one of each end disc.
    return debug_primitives_cpp::ClampSegments(segments) * 12;
}

std::uint32_t DebugDraw_TessellateSphere(const DebugSphere* sphere, std::uint32_t segments, std::uint32_t colour,
                                         DebugShapeVertex* out)
{
    using debug_primitives_cpp::Point;
    const std::uint32_t s = debug_primitives_cpp::ClampSegments(segments);
    const std::uint32_t bands = debug_primitives_cpp::SphereBands(s);
    const Point centre{sphere->x, sphere->y, sphere->z};
    const float radius = sphere->w;
    // Ring k of bands + 1 runs from the lower pole (k = 0) to the upper one.
    const auto at = [&](std::uint32_t ring, std::uint32_t segment)
    {
        const float theta = debug_primitives_cpp::kTwoPi * 0.5f * static_cast<float>(ring) / static_cast<float>(bands);
        const float phi = debug_primitives_cpp::kTwoPi * static_cast<float>(segment % s) / static_cast<float>(s);
        const float across = std::sin(theta) * radius;
        return debug_primitives_cpp::Add(
            centre, Point{across * std::cos(phi), -std::cos(theta) * radius, across * std::sin(phi)});
    };
    debug_primitives_cpp::TriangleWriter writer{out, colour};
    for (std::uint32_t band = 0; band < bands; ++band)
    {
        for (std::uint32_t j = 0; j < s; ++j)
        {
            const Point lower0 = at(band, j), lower1 = at(band, j + 1);
            const Point upper0 = at(band + 1, j), upper1 = at(band + 1, j + 1);
            if (band != 0)
                writer.Triangle(lower0, lower1, upper0);
            if (band + 1 != bands)
                writer.Triangle(lower1, upper1, upper0);
        }
    }
    return writer.count;
}

std::uint32_t DebugDraw_TessellateCylinder(const DebugCylinder* cylinder, std::uint32_t segments, std::uint32_t colour,
                                           DebugShapeVertex* out)
{
    using debug_primitives_cpp::Point;
    const std::uint32_t s = debug_primitives_cpp::ClampSegments(segments);
    const Point a{cylinder->endA.x, cylinder->endA.y, cylinder->endA.z};
    const Point b{cylinder->endB.x, cylinder->endB.y, cylinder->endB.z};
    const Point axis = debug_primitives_cpp::Normalised({b.x - a.x, b.y - a.y, b.z - a.z});
    // Two directions across the axis, from the world axis least aligned with it.
    const Point helper = std::fabs(axis.y) < 0.9f ? Point{0.0f, 1.0f, 0.0f} : Point{1.0f, 0.0f, 0.0f};
    const Point u = debug_primitives_cpp::Normalised(debug_primitives_cpp::Cross(axis, helper));
    const Point v = debug_primitives_cpp::Cross(axis, u);
    const auto rim = [&](std::uint32_t segment)
    {
        // Angles in 65536ths of a turn, truncated as the segment count divides them.
        const std::uint32_t angle = (segment % s) * debug_primitives_cpp::kFullTurn / s;
        const float radians = debug_primitives_cpp::kTwoPi * static_cast<float>(angle) /
                              static_cast<float>(debug_primitives_cpp::kFullTurn);
        return debug_primitives_cpp::Add(debug_primitives_cpp::Scale(u, std::cos(radians) * cylinder->radius),
                                         debug_primitives_cpp::Scale(v, std::sin(radians) * cylinder->radius));
    };
    debug_primitives_cpp::TriangleWriter writer{out, colour};
    for (std::uint32_t j = 0; j < s; ++j)
    {
        const Point r0 = rim(j), r1 = rim(j + 1);
        const Point a0 = debug_primitives_cpp::Add(a, r0), a1 = debug_primitives_cpp::Add(a, r1);
        const Point b0 = debug_primitives_cpp::Add(b, r0), b1 = debug_primitives_cpp::Add(b, r1);
        writer.Triangle(a0, b0, a1);
        writer.Triangle(a1, b0, b1);
        writer.Triangle(a, a0, a1);
        writer.Triangle(b, b1, b0);
    }
    return writer.count;
}

void DebugDraw_Sphere(const Mat44* world, const DebugSphere* sphere, std::uint32_t segments)
{
    if (sphere == nullptr)
        return;
    DebugShapeVertex vertices[kDebugShapeMaxSegments * 6 * (kDebugShapeMaxSegments / 2 - 1)];
    const std::uint32_t count =
        DebugDraw_TessellateSphere(sphere, segments, debug_primitives_cpp::g_colour.record.colour2, vertices);
    debug_primitives_cpp::DrawTriangles(world, vertices, count);
}

void DebugDraw_Cylinder(const Mat44* world, const DebugCylinder* cylinder, std::uint32_t segments)
{
    if (cylinder == nullptr)
        return;
    DebugShapeVertex vertices[kDebugShapeMaxSegments * 12];
    const std::uint32_t count =
        DebugDraw_TessellateCylinder(cylinder, segments, debug_primitives_cpp::g_colour.record.colour2, vertices);
    debug_primitives_cpp::DrawTriangles(world, vertices, count);
}
