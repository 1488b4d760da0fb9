// The single-primitive shapes: a capsule, sphere, oriented box or quad as a whole shape, the collision
// of simple objects. Each holds its one primitive record inline; the model resource code creates one
// from a geometry record, stores its handle in the primitive and wraps it in a moving transformed shape.
//
//   SinglePrimitiveShape* s = SphereCollisionShape_Create(&ball, attribute, typeMask);   // null: no memory
//   if (s->handle != kCollisionHandleNone) s->primitive.SetOwner(s->handle);
//
// Queries make one test of the type mask and the bounds, then call the primitive; closest hits carry
// index 0 and the shape's handle.
//
// Thread contract: immutable after creation; queries may run on any thread at once.
#pragma once

#include "physics/collision/collision_primitive.h"
#include "physics/collision/shape_queries.h"

inline constexpr std::uint32_t kShapeKindQuad = 0x102;
inline constexpr std::uint32_t kShapeKindBox = 0x104;
inline constexpr std::uint32_t kShapeKindSphere = 0x105;
inline constexpr std::uint32_t kShapeKindCapsule = 0x106;

struct SinglePrimitiveShape : ShapeQuery_Dispatch<SinglePrimitiveShape>
{
    alignas(16) CollisionPrimitive primitive;

    HALVANE_SHAPE_QUERY_RUNNERS();

    CollisionPrimitive* GetPrimitive(CollisionPrimitive* out, std::uint32_t index) override;
    CollisionShape* Destruct(std::uint32_t flags) override;
};

SinglePrimitiveShape* CapsuleCollisionShape_Create(const Capsule* capsule, CollisionTypeMask typeMask);
SinglePrimitiveShape* SphereCollisionShape_Create(const Sphere* sphere, std::uint32_t attribute,
                                                  CollisionTypeMask typeMask);
SinglePrimitiveShape* BoxCollisionShape_Create(const Obb* box, CollisionTypeMask typeMask);
SinglePrimitiveShape* QuadCollisionShape_Create(const Quad* quad, CollisionTypeMask typeMask);
