#include "resource/resource_holder.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "resource/file_request.h"
#include "resource/resource_loader.h"

namespace resource_holder_cpp
{

RecursiveLock g_lockWithoutRegistry;

RecursiveLock* ObjectLock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_lockWithoutRegistry;
}

void Poll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<ResourceHolder*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if (object->request == nullptr || (object->flags & kResourceDestroyScheduled) != 0)
            return;
        const std::uint32_t done = object->request->Flags() & kRequestDoneMask;
        if (done == 0)
            return;
        if (done == kRequestParsed)
        {
            if ((object->flags & kResourceFailed) == 0)
                object->flags |= kResourceReady;
        }
        else
        {
            Diag_Print("resource: %s could not be loaded\n", object->request->path);
            object->flags |= kResourceFailed;
            ResourceLoader_Release(object->request);
            object->request = nullptr;
        }
    }
    TaskList_FreeAll(&object->tasks);
}

} // namespace resource_holder_cpp

ResourceHolder::~ResourceHolder()
{
    if (request != nullptr)
        ResourceLoader_Release(request);
    request = nullptr;
}

HRESULT ResourceHolder_Attach(ResourceHolder* object, FileRequest* request, const ResourceReadyCallback* callback)
{
    if (callback != nullptr)
        object->ready = *callback;
    if (request == nullptr)
        return E_FAIL;
    object->request = request;
    if ((request->Flags() & kRequestDoneMask) == kRequestParsed)
    {
        object->flags |= kResourceReady;
        return 1;
    }
    if (!ResourceObject_AddPoll(object, &resource_holder_cpp::Poll))
        return E_FAIL;
    return 0;
}

ResourceHolder* ResourceHolder_Create(ModelResourceManager* manager, FileRequest* request,
                                      const ResourceReadyCallback* callback)
{
    ScopedHeap scope(kHeapResource);
    auto* object = new ResourceHolder;
    if (object == nullptr)
    {
        if (request != nullptr)
            ResourceLoader_Release(request);
        return nullptr;
    }
    if (ResourceHolder_Attach(object, request, callback) < 0)
    {
        ResourceObject_Release(object); // the destructor lets the request go
        return nullptr;
    }
    ModelResourceManager_Register(manager, object);
    return object;
}
