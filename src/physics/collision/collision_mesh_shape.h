// CollisionMeshShape, the shape of a loaded ".gct" collision mesh: it answers every query straight
// from the fixed-up image by walking the image's own tree and building each candidate primitive on the
// stack. The image belongs to the collision file request that loaded it until that request goes while
// the mesh is still held; then the mesh frees it with its last reference. The loader's compaction moves
// the image and stores the new address here.
//
//   CollisionMeshShape* mesh = CollisionMeshShape_Create(image, size);   // null: not a GCTD image
//   CollisionHandle h = mesh->handle;                                    // all ones: table full
//   if (CollisionMeshShape* m = CollisionShape_AsMesh(CollisionHandle_Resolve(h)))
//       m->image = moved;                          // the image is self-relative: moving is enough
//
// The walk pops nodes from a stack, tests the node's box and mask, pushes child A then child B (so B's
// subtree comes first) and tests the node's own primitives in order. Excluding queries that leave one
// part start at that part's root node.
//
// Thread contract: queries only read and may run on any thread at once; the image pointer changes only
// in phase 38 (compaction), when no query runs.
#pragma once

#include "physics/collision/collision_shape.h"
#include "physics/collision/gctd.h"
#include "physics/collision/shape_queries.h"

// The deepest walk stack a mesh accepts (the image's stack size, end marker included).
inline constexpr std::uint32_t kCollisionMeshMaxStack = 256;

struct CollisionMeshShape : ShapeQuery_Dispatch<CollisionMeshShape>
{
    GctdHeader* image = nullptr; // not owned unless ownsImage
    bool ownsImage = false;      // the loading request handed the image over (Mem_Free at destruction)

    HALVANE_SHAPE_QUERY_RUNNERS();

    CollisionPrimitive* GetPrimitive(CollisionPrimitive* out, std::uint32_t index) override;
    CollisionShape* Destruct(std::uint32_t flags) override;
};

// Allocates, registers and initialises a mesh over the image (fixed up here when raw); null when the
// allocation fails or the image is refused. The caller keeps the handle (all ones when the table is
// full: then the caller releases the shape).
CollisionMeshShape* CollisionMeshShape_Create(void* image, std::uint32_t size);
// Gctd_Fixup's result (0 or 1), or E_FAIL with the shape untouched (not a GCTD image, or a tree whose
// walk needs more than kCollisionMeshMaxStack entries).
HRESULT CollisionMeshShape_Init(CollisionMeshShape* shape, void* image, std::uint32_t size);

// The shape as a mesh shape (kind word 16), or null for any other shape or null.
inline CollisionMeshShape* CollisionShape_AsMesh(CollisionShape* shape)
{
    return shape != nullptr && shape->kind == kShapeKindMesh ? static_cast<CollisionMeshShape*>(shape) : nullptr;
}
