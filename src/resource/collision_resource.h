// The collision resource object: a reference-counted object of the resource registry that owns one
// reference on a collision file request and, once the request has been parsed, names the request's
// mesh shape by handle and pointer. Stage parts and reactor models load their ".gct" collision
// through it.
//
//   CollisionResource* c = CollisionResource_Load(ModelResourceManager_Instance(), "reactor_models/r01.gct");
//   if (c == nullptr) ...                          // no memory, or the request could not be made
//   ... once (c->flags & kResourceReady):  c->meshHandle, c->mesh   (phase 38 polls until then)
//   ... (c->flags & kResourceFailed): the file was missing, refused or held no usable mesh
//   ResourceObject_Release(c);                     // the last one lets the request (and its mesh) go
//
// The mesh lives as long as the request, and the object holds the request: the pointer stays valid
// while the object is held.
// Thread contract: load on the main thread or a phase job; the poll runs in phase 38 and changes the
// object's flags, handle and pointer under the registry's lock.
#pragma once

#include "physics/collision/collision_shape.h"
#include "resource/model_resource_manager.h"

class CollisionMeshRequest;
struct CollisionMeshShape;

inline constexpr std::uint16_t kResourceTypeCollisionFile = 3;

class CollisionResource final : public ResourceObject
{
public:
    // Type 3; a released ready object waits two registry frames before its content goes.
    CollisionResource();
    // Lets the request go (and with it the mesh, unless others hold either).
    void FreeContent(bool immediate) override;

    CollisionMeshRequest* request = nullptr;
    CollisionHandle meshHandle = kCollisionHandleNone;
    CollisionMeshShape* mesh = nullptr;
};

// Runs with heap RESOURCE current: the object, then the request for the file's NameKey (an existing
// one, or a new one enqueued). Already parsed: the object is ready with the mesh at once; still
// loading: a phase-38 poll finishes it. Null when the object or the request cannot be made, or when
// the request found has failed already.
CollisionResource* CollisionResource_Load(ModelResourceManager* manager, const char* path);
