// LineShape: the stage entity that carries a curve (control points in its own frame, the cumulative
// arc lengths along them and a closed flag), and the curve sampler that projects points onto it and
// answers positions at distances. Chase vehicles and moving objects follow line shapes.
//
//   auto* shape = new LineShape;
//   LineShape_SetPoints(shape, points, 4, /*closed*/ false);   // arc lengths computed
//   Vec4 p; LineShape_PositionAt(shape, 12.5f, &p);            // world position 12.5 units along
//   CurveSampler sampler; CurveSampler_Build(&sampler, shape);  // world points, for projections
//   float t = CurveSampler_Project(&sampler, point);           // 0..1, negative when it cannot
//
// The curve is the polyline through the control points (closed: back to the first). Thread contract:
// points are set on the main thread before users sample them; sampling is read-only.
#pragma once

#include "core/vec4.h"
#include "entity/entity.h"

#include <cstdint>
#include <vector>

inline constexpr std::int32_t kLineShapeTypeId = 24;

class LineShape : public Entity
{
    HALVANE_ENTITY_CLASS(LineShape, Entity, kLineShapeTypeId)

public:
    std::vector<Vec4> points;      // control points in the entity's frame
    std::vector<float> arcLengths; // arc length at each control point (0 at the first)
    float length = 0.0f;           // the whole curve, the closing segment included when closed
    bool closed = false;
};

// Stores the points and computes the arc lengths.
void LineShape_SetPoints(LineShape* shape, const Vec4* points, int count, bool closed);
// Control point `index` turned by the entity's rotation and moved by its position; false outside.
bool LineShape_GetPointWorld(int index, const LineShape* shape, Vec4* out);
// A distance onto the curve: wrapped for a closed curve, clamped to 0..length otherwise.
float LineShape_WrapDistance(const LineShape* shape, float distance);
// The world position at a distance (wrapped or clamped first); false for a curve without points.
bool LineShape_PositionAt(const LineShape* shape, float distance, Vec4* out);
// The entity when it is a LineShape, else null.
LineShape* LineShape_From(Entity* entity);

// A curve sampler: the world points of a line shape (none for a sampler without curve).
struct CurveSampler
{
    std::uint32_t entityId = kNoEntityId;
    std::vector<Vec4> world;
    std::vector<float> arcLengths;
    float length = 0.0f;
    bool closed = false;
};
void CurveSampler_Build(CurveSampler* sampler, const LineShape* shape);
// The parameter (arc distance / length) of the curve point nearest to `point`; -1 without a curve.
float CurveSampler_Project(const CurveSampler* sampler, const Vec4& point);
// The same restricted to parameters within `window` of `start` (wrapping on a closed curve).
float CurveSampler_ProjectWindow(const CurveSampler* sampler, const Vec4& point, float start, float window);
