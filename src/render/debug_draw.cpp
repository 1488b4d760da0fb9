#include "render/debug_draw.h"

#include "render/builtin_shaders.h"
#include "render/device/shader_constants.h"
#include "render/shader_blob.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <algorithm>
#include <cmath>

namespace debug_draw_cpp
{

struct ShapeVertex
{
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(ShapeVertex) == 24, "float3 position and float3 normal");

constexpr std::uint32_t kMaxVertices = 2 * (kDebugShapeSegmentsMax + 1) * (kDebugShapeSegmentsMax / 2 + 1);
constexpr std::uint32_t kMaxIndices = 6 * kDebugShapeSegmentsMax * kDebugShapeSegmentsMax;
constexpr std::uint16_t kHalfOne = 0x3C00;

// The colour record: colour 1 the colour's RGB, colour 2 the whole word; halves 1.0 so that the
// record reaches the shaders unscaled.
MaterialColours g_record{kHalfOne, kHalfOne, 0xFFFFFF, 0xFFFFFFFF, 0};
std::uint32_t g_shading = 0;

ShapeVertex g_vertices[kMaxVertices];
std::uint16_t g_indices[kMaxIndices];

// An angle in 16-bit units (a full turn is 65536) as radians.
float Angle(std::uint32_t step, std::uint32_t steps)
{
    const std::uint32_t units = (step * 65536u / steps) & 0xFFFF;
    return static_cast<float>(units) * (6.283185307179586f / 65536.0f);
}

Vec4 Cross(Vec4 a, Vec4 b)
{
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Vec4 Normalised(Vec4 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec4{v.x / length, v.y / length, v.z / length, 0.0f} : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
}

// The world matrix, the colour record and the shaders, each sent only when it changed.
void Prepare(const Mat44* world)
{
    if (world != nullptr)
        World_SetMatrix(world);
    else
        World_SetIdentity();
    Device_SetMaterialColours(&g_record);
    VertexDecl* decl = VertexShader_DeclOf(kDebugShapeVertexShader);
    if (decl != nullptr && Device_CurrentVertexFormat() != decl)
        Device_SetVertexFormat(decl);
    if (Device_SelectedShaderEntry() != static_cast<std::uint32_t>(kDebugShapeVertexShader))
        Device_SelectShaderEntry(kDebugShapeVertexShader);
    const std::int32_t pixel = g_shading != 0 ? kDebugShapeShadedPixelShader : kDebugShapeFlatPixelShader;
    RenderResource_Select(static_cast<std::uint32_t>(pixel) << 16);
}

void Draw(std::uint32_t vertexCount, std::uint32_t indexCount)
{
    Device_DrawIndexedTriangleListUP(g_vertices, vertexCount, sizeof(ShapeVertex), g_indices, indexCount);
}

// Two triangles for the quad (a, b, c, d) of a grid, a and b on one row.
std::uint32_t Quad(std::uint32_t at, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    const std::uint32_t q[6] = {a, c, b, b, c, d};
    for (std::uint32_t i = 0; i < 6; ++i)
        g_indices[at + i] = static_cast<std::uint16_t>(q[i]);
    return at + 6;
}

void Triangle(std::uint32_t at, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    g_indices[at] = static_cast<std::uint16_t>(a);
    g_indices[at + 1] = static_cast<std::uint16_t>(b);
    g_indices[at + 2] = static_cast<std::uint16_t>(c);
}

} // namespace debug_draw_cpp

std::uint32_t DebugDraw_SetColour(std::uint32_t colour, std::uint32_t shading)
{
    const std::uint32_t previous = debug_draw_cpp::g_record.colour2;
    debug_draw_cpp::g_record.colour1 = colour & 0xFFFFFF;
    debug_draw_cpp::g_record.colour2 = colour;
    debug_draw_cpp::g_shading = shading;
    return previous;
}

std::uint32_t DebugDraw_Colour()
{
    return debug_draw_cpp::g_record.colour2;
}

std::uint32_t DebugDraw_SphereSegments(std::uint32_t requested)
{
    return std::clamp<std::uint32_t>(requested, 4, kDebugShapeSegmentsMax);
}

std::uint32_t DebugDraw_CylinderSegments(std::uint32_t requested)
{
    return std::clamp<std::uint32_t>(requested, 3, kDebugShapeSegmentsMax);
}

void DebugDraw_Sphere(const Mat44* world, Vec4 sphere, std::uint32_t segments)
{
    namespace dd = debug_draw_cpp;
    const std::uint32_t s = DebugDraw_SphereSegments(segments);
    const std::uint32_t rings = s / 2;
    std::uint32_t n = 0;
    for (std::uint32_t ring = 0; ring <= rings; ++ring)
    {
        // Latitude from the top pole (0) to the bottom one (half a turn).
        const float theta = dd::Angle(ring, 2 * rings);
        const float y = std::cos(theta), r = std::sin(theta);
        for (std::uint32_t i = 0; i <= s; ++i)
        {
            const float phi = dd::Angle(i, s);
            const float nx = r * std::cos(phi), nz = r * std::sin(phi);
            dd::g_vertices[n++] = {
                sphere.x + sphere.w * nx, sphere.y + sphere.w * y, sphere.z + sphere.w * nz, nx, y, nz};
        }
    }
    std::uint32_t k = 0;
    for (std::uint32_t ring = 0; ring < rings; ++ring)
    {
        for (std::uint32_t i = 0; i < s; ++i)
        {
            const std::uint32_t a = ring * (s + 1) + i;
            k = dd::Quad(k, a, a + 1, a + s + 1, a + s + 2);
        }
    }
    dd::Prepare(world);
    dd::Draw(n, k);
}

void DebugDraw_Cylinder(const Mat44* world, const DebugCylinder& shape, std::uint32_t segments)
{
    namespace dd = debug_draw_cpp;
    const std::uint32_t s = DebugDraw_CylinderSegments(segments);
    const Vec4 a = shape.from, b = shape.to;
    const float radius = shape.radius.x;
    const Vec4 axis = dd::Normalised(Vec4{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f});
    // Any direction not along the axis gives the ring's two spanning vectors.
    const Vec4 other = std::fabs(axis.y) < 0.9f ? Vec4{0.0f, 1.0f, 0.0f, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 u = dd::Normalised(dd::Cross(axis, other));
    const Vec4 w = dd::Cross(axis, u);
    std::uint32_t n = 0;
    // The side: a ring at each end, normals outwards.
    for (const Vec4& end : {a, b})
    {
        for (std::uint32_t i = 0; i <= s; ++i)
        {
            const float phi = dd::Angle(i, s);
            const float c = std::cos(phi), sn = std::sin(phi);
            const Vec4 d{u.x * c + w.x * sn, u.y * c + w.y * sn, u.z * c + w.z * sn, 0.0f};
            dd::g_vertices[n++] = {end.x + radius * d.x, end.y + radius * d.y, end.z + radius * d.z, d.x, d.y, d.z};
        }
    }
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < s; ++i)
        k = dd::Quad(k, i, i + 1, i + s + 1, i + s + 2);
    // The caps: a centre and a ring each, normals along the axis.
    for (std::uint32_t cap = 0; cap < 2; ++cap)
    {
        const Vec4 end = cap == 0 ? a : b;
        const float sign = cap == 0 ? -1.0f : 1.0f;
        const Vec4 normal{sign * axis.x, sign * axis.y, sign * axis.z, 0.0f};
        const std::uint32_t centre = n;
        dd::g_vertices[n++] = {end.x, end.y, end.z, normal.x, normal.y, normal.z};
        for (std::uint32_t i = 0; i <= s; ++i)
        {
            const dd::ShapeVertex& side = dd::g_vertices[cap * (s + 1) + i];
            dd::g_vertices[n++] = {side.x, side.y, side.z, normal.x, normal.y, normal.z};
        }
        for (std::uint32_t i = 0; i < s; ++i)
        {
            const std::uint32_t rim = centre + 1 + i;
            dd::Triangle(k, centre, cap == 0 ? rim + 1 : rim, cap == 0 ? rim : rim + 1);
            k += 3;
        }
    }
    dd::Prepare(world);
    dd::Draw(n, k);
}
