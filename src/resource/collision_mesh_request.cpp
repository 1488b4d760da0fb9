#include "resource/collision_mesh_request.h"

#include "core/diagnostics.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/gctd.h"
#include "resource/resource_loader.h"

// Smaller images cannot hold the GCTD header.
inline constexpr std::uint32_t kCollisionMeshMinImage = kGctdHeaderSize;

HRESULT CollisionMeshRequest::Parse(void* image, std::uint32_t imageSize)
{
    if (image == nullptr || imageSize < kCollisionMeshMinImage)
        return E_FAIL;
    const HRESULT fixed = Gctd_Fixup(image, imageSize);
    if (FAILED(fixed))
        return fixed;
    Gctd_ConvertTypeMasks(static_cast<GctdHeader*>(image));
    collisionHandle = -1;
    CollisionMeshShape* mesh = CollisionMeshShape_Create(image, imageSize);
    if (mesh == nullptr)
    {
        Diag_Print("resource: %s holds no usable collision tree\n", path);
        return fixed;
    }
    if (mesh->handle == kCollisionHandleNone)
    {
        Diag_Print("resource: the collision handle table is full; %s stays without collision\n", path);
        RefObject_Release(mesh);
        return fixed;
    }
    collisionHandle = static_cast<std::int32_t>(mesh->handle);
    return fixed;
}

void CollisionMeshRequest::Destroy(std::uint32_t deleteFlag)
{
    if (collisionHandle != -1)
    {
        CollisionLock_Enter();
        CollisionMeshShape* mesh =
            CollisionShape_AsMesh(CollisionHandle_Resolve(static_cast<std::uint32_t>(collisionHandle)));
        if (mesh != nullptr && mesh->image == buffer && buffer != nullptr && mesh->refCount > 1)
        {
            // Trees or posed meshes still hold the mesh: the image goes with its last reference.
            mesh->ownsImage = true;
            buffer = nullptr;
        }
        RefObject_Release(mesh);
        CollisionLock_Leave();
        collisionHandle = -1;
    }
    RelocatableRequest::Destroy(deleteFlag);
}

CollisionMeshRequest* CollisionMeshRequest_Create(const char* path)
{
    ResourceLoader* loader = ResourceLoader_Instance();
    if (loader != nullptr)
    {
        NameKey key;
        NameKey_FromBaseName(path, &key);
        if (FileRequest* found = ResourceLoader_FindRequestByKey(&key, loader))
        {
            if (auto* request = dynamic_cast<CollisionMeshRequest*>(found))
                return request;
            ResourceLoader_Release(found);
        }
    }
    auto* request = Request_New<CollisionMeshRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
