// The request holder: a resource object whose content is the loaded image of a file request the caller
// made itself (stage folder blocks, reactor ".rbb" files), shared and counted like every other
// resource object, and freed (with its request) in the frame of its last release.
//
//   FileRequest* r = FileRequest_CreateAndEnqueue("stage/a01/a01.rbb", kHeapResource, 0);
//   ResourceHolder* h = ResourceHolder_Create(ModelResourceManager_Instance(), r, nullptr);   // takes r
//   ... once (h->flags & kResourceReady): h->request->buffer, h->request->size
//   ResourceObject_Release(h);
//
// Thread contract: create on the main thread or a phase job; the poll runs in phase 38 (also while
// paused) and changes the object under the registry's lock.
#pragma once

#include "resource/model_resource_manager.h"

class FileRequest;

class ResourceHolder final : public ResourceObject
{
public:
    ResourceHolder() = default;
    // Lets the request go.
    ~ResourceHolder() override;

    FileRequest* request = nullptr;
};

// 1 ready (the request is parsed already), 0 the poll waits for it, E_FAIL for no request. The holder
// takes over the caller's reference on the request.
HRESULT ResourceHolder_Attach(ResourceHolder* object, FileRequest* request, const ResourceReadyCallback* callback);
// Heap RESOURCE current, construct, attach, register; null without memory or request (the request's
// reference is dropped then).
ResourceHolder* ResourceHolder_Create(ModelResourceManager* manager, FileRequest* request,
                                      const ResourceReadyCallback* callback);
