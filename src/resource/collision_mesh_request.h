// The collision file request: loads a ".gct" collision image into the RELOCATABLE heap, fixes it up,
// converts its type masks and makes the CollisionMeshShape that the collision trees and posed meshes
// take up by handle. The loader's compaction moves the image and tells the mesh.
//
//   CollisionMeshRequest* r = CollisionMeshRequest_Create("stage/a01/collision_l/a01_00.gct");
//   ... once r->Succeeded(): CollisionHandle h = r->collisionHandle;   // -1: no mesh was made
//   ResourceLoader_Release(r);          // the mesh keeps the image alive while others still hold it
//
// Thread contract: as every request (file_request.h); the parse runs on the loader's thread.
#pragma once

#include "resource/keyed_request.h"

class CollisionMeshRequest : public RelocatableRequest
{
public:
    explicit CollisionMeshRequest(const char* path) : RelocatableRequest(path) {}
    // Images under 256 bytes and images the fix-up refuses fail (nothing made); otherwise the fix-up's
    // result (0, or 1 for an image fixed up before), with the mesh's handle kept (-1 when none).
    HRESULT Parse(void* image, std::uint32_t size) override;
    // Releases the mesh; when others still hold it, the mesh takes the image over and frees it with its
    // last reference. Then the common destruction (which frees the image when it is still ours).
    void Destroy(std::uint32_t deleteFlag) override;
};

// The request already pending or finished for the file's NameKey, with one more reference, or a new one,
// enqueued; null when the request cannot be allocated.
CollisionMeshRequest* CollisionMeshRequest_Create(const char* path);
