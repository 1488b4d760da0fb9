// The record of a CollisionMeshShape, the shape of a loaded ".gct" collision mesh: the shape header and
// the fixed-up image it answers from. The image belongs to the collision file request that loaded it;
// the loader's compaction moves it and stores the new address here.
//
//   if (CollisionMeshShape* mesh = CollisionShape_AsMesh(CollisionHandle_Resolve(handle)))
//       mesh->image = moved;                         // the image is self-relative: moving is enough
//
// Thread contract: the image pointer changes only in phase 38 (compaction), when no query runs.
#pragma once

#include "physics/collision/collision_shape.h"
#include "physics/collision/gctd.h"

struct CollisionMeshShape : CollisionShape
{
    GctdHeader* image = nullptr; // not owned
};

// The shape as a mesh shape (kind word 16), or null for any other shape or null.
inline CollisionMeshShape* CollisionShape_AsMesh(CollisionShape* shape)
{
    return shape != nullptr && shape->kind == kShapeKindMesh ? static_cast<CollisionMeshShape*>(shape) : nullptr;
}
