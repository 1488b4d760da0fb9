// A collision object made from a primitive shape (a box, sphere, capsule, quad or a list of
// primitives) rather than a file: a resource object of the registry that places the shape in the
// world and, when its owner names collision sets (up to four), is ready once every set has taken it
// in; its last release takes it out of its sets again before it goes.
//
//   ShapeSpec box{};
//   box.type = kShapeSpecBox;  box.box = obb;  box.typeMask = 0x10;
//   const std::uint32_t sets[] = {1};
//   ShapeResource* s = ShapeResource_Create(ModelResourceManager_Instance(), &world, box, 1, sets, 7, nullptr);
//   ... ready after the frame whose set queue took the add (phase 38 applies the queue)
//   ResourceObject_Release(s);   // removes queued; once applied, the object and its shape go
//
// States: 4 not bound, 0 adding, 1 ready, 2 removing, 3 removed. Without sets the object is ready at
// once. The shape itself is held by the placed collision object, which this object holds by handle.
// Thread contract: create on the main thread or a phase job; the polls run in phase 38 (also while
// paused) and change the object under the registry's lock.
#pragma once

#include "core/mat44.h"
#include "entity/collision_set_member.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/collision_shape.h"
#include "resource/model_resource_manager.h"

#include <cstdint>

inline constexpr std::uint16_t kResourceTypeShape = 4;
inline constexpr int kShapeWorldsMax = kCollisionSetMemberSetsMax;

enum ShapeResourceState : std::int32_t
{
    kShapeAdding = 0,
    kShapeReady = 1,
    kShapeRemoving = 2,
    kShapeRemoved = 3,
    kShapeUnbound = 4,
};

// The shape kinds of the collision layer a shape object can be made of.
enum ShapeSpecType : std::uint32_t
{
    kShapeSpecPrimitives = 17, // a list of primitive records
    kShapeSpecQuad = 258,
    kShapeSpecBox = 260,
    kShapeSpecSphere = 261,
    kShapeSpecCapsule = 262,
};

struct ShapeSpec
{
    ShapeSpecType type = kShapeSpecBox;
    CollisionTypeMask typeMask = 0;
    std::uint32_t attribute = 0; // the sphere's surface code
    Quad quad{};
    Obb box{};
    Sphere sphere{};
    Capsule capsule{};
    const CollisionPrimitive* primitives = nullptr; // kShapeSpecPrimitives: `primitiveCount` records
    std::uint32_t primitiveCount = 0;
};

class ShapeResource final : public CollisionSetMember
{
public:
    // Type 4, no release delay, identity placement.
    ShapeResource();
    // Lets the placed collision object go (and with it the shape).
    ~ShapeResource() override;
    // Resolves the placed object once every set has it.
    void OnSetsTookIn() override;

    CollisionShape* object = nullptr; // resolved once in every set (null before)
    std::int32_t userValue = 0;
    Mat44 placement;
};

// Makes the shape, places it with the object's placement and finishes the bind: 1 ready (no sets),
// 0 the adds are queued and the poll waits for them, E_FAIL for a bad spec, more than four sets, sets
// without the set manager, or a shape or placed object the collision layer could not make (a
// collision object is never resolved without a shape behind it).
HRESULT ShapeResource_Bind(ShapeResource* object, const ShapeSpec& spec, std::uint32_t worldCount,
                           const std::uint32_t* worlds, std::int32_t userValue, const ResourceReadyCallback* callback);
// The bind's last step over a placed collision object (object->handle set).
HRESULT ShapeResource_Finish(const ResourceReadyCallback* callback, std::uint32_t worldCount, ShapeResource* object,
                             const std::uint32_t* worlds, std::int32_t userValue);
// The factory: heap RESOURCE current, construct, copy the placement (identity for null), bind,
// register; the object with one reference, or null.
ShapeResource* ShapeResource_Create(ModelResourceManager* manager, const Mat44* placement, const ShapeSpec& spec,
                                    std::uint32_t worldCount, const std::uint32_t* worlds, std::int32_t userValue,
                                    const ResourceReadyCallback* callback);
