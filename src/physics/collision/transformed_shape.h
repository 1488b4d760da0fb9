// Shapes placed in the world: TransformedShape (a rigid placement of another shape, shared by many
// placements), MovingTransformedShape (its placement replaced every frame, with the part motion that
// carries riders along) and ScaledTransformedShape (a placement with a uniform scale).
//
//   CollisionHandle placed;
//   TransformedShape_CreateHandle(&placed, &meshHandle, &world);   // all ones on failure
//   CollisionHandle mover;
//   MovingTransformedShape_CreateHandle(&mover, &listHandle, &world);
//   ... each frame: MovingTransformedShape_SetPose(shape, &world, 1.0f / dt);
//   Mat44 step; PartMotion_GetStepTransform(&step, CollisionHit_GetPartMotion(&hit), dt);
//
// Every query is moved into the inner shape's frame and forwarded to its Excluding form with the
// shape's own exclusion set added; answers come back in world space with this shape's handle. Box
// queries reach the inner shape as oriented boxes. The scaled form reports distances in world units.
//
// Thread contract: queries only read; SetPose rewrites the placement and must not overlap a query on
// the same shape. The inner shape's reference changes under the collision lock.
#pragma once

#include "core/mat44.h"
#include "core/result.h"
#include "physics/collision/shape_frame.h"
#include "physics/collision/shape_queries.h"

inline constexpr std::uint32_t kShapeKindScaled = 0x20000;
inline constexpr std::uint32_t kShapeKindMoving = 0x40000;

struct TransformedShape : ShapeQuery_Dispatch<TransformedShape>
{
    Mat44 transform;                 // inner frame to world
    Mat44 inverse;                   // world to inner frame
    CollisionShape* inner = nullptr; // one reference held
    std::uint32_t exclusionLow = 0;  // the shape's own part exclusion set (all ones hides it)
    std::uint32_t exclusionHigh = 0;
    bool scaled = false;     // ours: the scaled form
    float worldScale = 1.0f; // ours: length of the transform's first column (scaled form)

    HALVANE_SHAPE_QUERY_RUNNERS();

    CollisionPrimitive* GetPrimitive(CollisionPrimitive* out, std::uint32_t index) override;
    CollisionShape* Destruct(std::uint32_t flags) override;
};

struct MovingTransformedShape : TransformedShape
{
    alignas(16) PartMotion motion{};

    PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t) override;
    PartMotion* GetPartRecordIfFlagged(std::uint32_t) override;
    PartMotion* GetPartRecordOfPrimitive(std::uint32_t) override { return &motion; }
    PartMotion* GetPartRecord(std::uint32_t) override { return &motion; }
    CollisionShape* Destruct(std::uint32_t flags) override;
};

using ScaledTransformedShape = TransformedShape;

// Construction in caller memory: registration, identity transforms, no inner shape, empty set.
TransformedShape* TransformedShape_Construct(void* memory);
MovingTransformedShape* MovingTransformedShape_Construct(void* memory);
// 0, or E_FAIL (nothing changed) when the inner handle does not resolve.
HRESULT TransformedShape_Init(TransformedShape* shape, const CollisionHandle* inner, const Mat44* transform);
HRESULT MovingTransformedShape_Init(MovingTransformedShape* shape, const CollisionHandle* inner,
                                    const Mat44* transform);
// E_FAIL also for a transform without an inverse (determinant 0 or not finite).
HRESULT ScaledTransformedShape_Init(TransformedShape* shape, const CollisionHandle* inner, const Mat44* transform);
TransformedShape* ScaledTransformedShape_Create(const CollisionHandle* inner, const Mat44* transform);

// 1 when the pose did not change (motion cleared), 0 when it did (velocities from invDt = 1 / dt).
std::int32_t MovingTransformedShape_SetPose(MovingTransformedShape* shape, const Mat44* transform, float invDt);
// The motion of a part over the last dt seconds as one matrix (identity for a part that did not move).
Mat44* PartMotion_GetStepTransform(Mat44* out, const PartMotion* motion, float dt);

// Create, initialise and hand out the handle in one call: *out is all ones when anything fails (the
// half-built shape is released). Return `out`.
CollisionHandle* TransformedShape_CreateHandle(CollisionHandle* out, const CollisionHandle* inner,
                                               const Mat44* transform);
CollisionHandle* MovingTransformedShape_CreateHandle(CollisionHandle* out, const CollisionHandle* inner,
                                                     const Mat44* transform);
CollisionHandle* ScaledTransformedShape_CreateHandle(CollisionHandle* out, const CollisionHandle* inner,
                                                     const Mat44* transform);
