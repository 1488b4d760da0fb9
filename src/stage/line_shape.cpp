#include "stage/line_shape.h"

#include "core/quat.h"

#include <algorithm>
#include <cmath>

namespace line_shape_cpp
{

float Distance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<float> ArcLengths(const std::vector<Vec4>& points, bool closed, float* length)
{
    std::vector<float> arcs(points.size(), 0.0f);
    for (std::size_t i = 1; i < points.size(); ++i)
        arcs[i] = arcs[i - 1] + Distance(points[i - 1], points[i]);
    *length = points.empty() ? 0.0f : arcs.back();
    if (closed && points.size() > 1)
        *length += Distance(points.back(), points.front());
    return arcs;
}

// Nearest point of segment a-b to p: the fraction along it and the squared distance.
float NearestOnSegment(const Vec4& a, const Vec4& b, const Vec4& p, float* distanceSquared)
{
    const float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    const float lengthSquared = ex * ex + ey * ey + ez * ez;
    float u = 0.0f;
    if (lengthSquared > 0.0f)
        u = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / lengthSquared, 0.0f, 1.0f);
    const float qx = a.x + ex * u - p.x, qy = a.y + ey * u - p.y, qz = a.z + ez * u - p.z;
    *distanceSquared = qx * qx + qy * qy + qz * qz;
    return u;
}

// The projection over the segments, with parameters limited to [low, high] (unlimited when low > high
// is not asked for); -1 when no segment has a point in range.
float Project(const CurveSampler* sampler, const Vec4& point, bool windowed, float start, float window)
{
    const std::size_t n = sampler->world.size();
    if (n == 0 || !(sampler->length > 0.0f))
        return -1.0f;
    const std::size_t segments = sampler->closed ? n : n - 1;
    float best = -1.0f;
    float bestDistance = 0.0f;
    for (std::size_t s = 0; s < segments; ++s)
    {
        const Vec4& a = sampler->world[s];
        const Vec4& b = sampler->world[(s + 1) % n];
        const float begin = sampler->arcLengths[s];
        const float end = s + 1 < n ? sampler->arcLengths[s + 1] : sampler->length;
        float distanceSquared = 0.0f;
        float u = NearestOnSegment(a, b, point, &distanceSquared);
        float t = (begin + (end - begin) * u) / sampler->length;
        if (windowed)
        {
            float offset = t - start;
            if (sampler->closed)
                offset -= std::round(offset);
            if (std::fabs(offset) > window)
            {
                // Clamp into the window along this segment when the window reaches it.
                const float edge = start + (offset > 0.0f ? window : -window);
                float wrapped = sampler->closed ? edge - std::floor(edge) : std::clamp(edge, 0.0f, 1.0f);
                const float at = wrapped * sampler->length;
                if (at < begin || at > end || end <= begin)
                    continue;
                u = (at - begin) / (end - begin);
                t = wrapped;
                const float qx = a.x + (b.x - a.x) * u - point.x;
                const float qy = a.y + (b.y - a.y) * u - point.y;
                const float qz = a.z + (b.z - a.z) * u - point.z;
                distanceSquared = qx * qx + qy * qy + qz * qz;
            }
        }
        if (best < 0.0f || distanceSquared < bestDistance)
        {
            best = t;
            bestDistance = distanceSquared;
        }
    }
    return best;
}

} // namespace line_shape_cpp

void LineShape_SetPoints(LineShape* shape, const Vec4* points, int count, bool closed)
{
    shape->points.assign(points, points + std::max(count, 0));
    shape->closed = closed;
    shape->arcLengths = line_shape_cpp::ArcLengths(shape->points, closed, &shape->length);
}

bool LineShape_GetPointWorld(int index, const LineShape* shape, Vec4* out)
{
    if (index < 0 || static_cast<std::size_t>(index) >= shape->points.size())
        return false;
    *out =
        Vec4_Add(Quat_RotateVector(shape->points[static_cast<std::size_t>(index)], shape->rotation), shape->position);
    out->w = 1.0f;
    return true;
}

float LineShape_WrapDistance(const LineShape* shape, float distance)
{
    if (!(shape->length > 0.0f) || !std::isfinite(distance))
        return 0.0f;
    if (shape->closed)
    {
        const float wrapped = std::fmod(distance, shape->length);
        return wrapped < 0.0f ? wrapped + shape->length : wrapped;
    }
    return std::clamp(distance, 0.0f, shape->length);
}

bool LineShape_PositionAt(const LineShape* shape, float distance, Vec4* out)
{
    const std::size_t n = shape->points.size();
    if (n == 0)
        return false;
    const float d = LineShape_WrapDistance(shape, distance);
    const std::size_t segments = shape->closed ? n : n - 1;
    for (std::size_t s = 0; s < segments; ++s)
    {
        const float begin = shape->arcLengths[s];
        const float end = s + 1 < n ? shape->arcLengths[s + 1] : shape->length;
        if (d > end && s + 1 < segments)
            continue;
        Vec4 a;
        Vec4 b;
        LineShape_GetPointWorld(static_cast<int>(s), shape, &a);
        LineShape_GetPointWorld(static_cast<int>((s + 1) % n), shape, &b);
        const float u = end > begin ? std::clamp((d - begin) / (end - begin), 0.0f, 1.0f) : 0.0f;
        *out = Vec4_Add(a, Vec4_Scale(Vec4_Sub(b, a), u));
        out->w = 1.0f;
        return true;
    }
    return LineShape_GetPointWorld(0, shape, out);
}

LineShape* LineShape_From(Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(kLineShapeTypeId) ? static_cast<LineShape*>(entity) : nullptr;
}

void CurveSampler_Build(CurveSampler* sampler, const LineShape* shape)
{
    *sampler = CurveSampler{};
    if (shape == nullptr)
        return;
    sampler->entityId = shape->id;
    sampler->closed = shape->closed;
    for (int i = 0; i < static_cast<int>(shape->points.size()); ++i)
    {
        Vec4 world;
        LineShape_GetPointWorld(i, shape, &world);
        sampler->world.push_back(world);
    }
    sampler->arcLengths = line_shape_cpp::ArcLengths(sampler->world, sampler->closed, &sampler->length);
}

float CurveSampler_Project(const CurveSampler* sampler, const Vec4& point)
{
    return line_shape_cpp::Project(sampler, point, false, 0.0f, 0.0f);
}

float CurveSampler_ProjectWindow(const CurveSampler* sampler, const Vec4& point, float start, float window)
{
    return line_shape_cpp::Project(sampler, point, true, start, window);
}
