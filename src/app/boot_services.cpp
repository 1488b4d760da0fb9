#include "app/boot_services.h"

#include "app/service_slots.h"
#include "core/heap.h"
#include "core/render_phase_callbacks.h"
#include "platform/log_window.h"
#include "resource/model_resource_manager.h"
#include "resource/model_worker.h"
#include "resource/resource_loader.h"

namespace
{

// The program's render-phase callbacks as the service of slot 0.
class RenderPhaseCallbacksService final : public ServiceBase
{
public:
    ~RenderPhaseCallbacksService() override { RenderPhaseCallbacks_Destroy(callbacks); }

    RenderPhaseCallbacks* callbacks = nullptr;
};

// The resource loader as the service of slot 3. Its last release drains it: every request in flight
// finishes before the loader goes.
class ResourceLoaderService final : public ServiceBase
{
public:
    ~ResourceLoaderService() override
    {
        if (loader == nullptr)
            return;
        LogWindow_Printf("shutdown: resource loader released after %u frame updates and %u compaction passes\n",
                         loader->framesRun.load(std::memory_order_relaxed),
                         loader->compactionsRun.load(std::memory_order_relaxed));
        ResourceLoader_Shutdown(loader);
    }

    ResourceLoader* loader = nullptr;
};

ServiceBase* NewRenderPhaseCallbacksService()
{
    return new RenderPhaseCallbacksService;
}

HRESULT InitRenderPhaseCallbacksService(ServiceBase* service)
{
    auto* own = static_cast<RenderPhaseCallbacksService*>(service);
    own->callbacks = RenderPhaseCallbacks_Create();
    return own->callbacks != nullptr ? S_OK : E_FAIL;
}

ServiceBase* NewModelResourceManager()
{
    return new ModelResourceManager;
}

HRESULT InitModelResourceManager(ServiceBase* service)
{
    return ModelResourceManager_Init(static_cast<ModelResourceManager*>(service));
}

ServiceBase* NewResourceLoaderService()
{
    return new ResourceLoaderService;
}

HRESULT InitResourceLoaderService(ServiceBase* service)
{
    auto* own = static_cast<ResourceLoaderService*>(service);
    own->loader = ResourceLoader_Create();
    return own->loader != nullptr ? S_OK : E_FAIL;
}

} // namespace

std::int32_t BootStep_RenderPhaseCallbacks()
{
    return Services_RunBootStep(kServiceSlotRenderPhaseCallbacks, &NewRenderPhaseCallbacksService,
                                &InitRenderPhaseCallbacksService);
}

std::int32_t BootStep_ModelResourceManager()
{
    return Services_RunBootStep(kServiceSlotModelResourceManager, &NewModelResourceManager, &InitModelResourceManager);
}

std::int32_t BootStep_ResourceLoader()
{
    ScopedHeap global(kHeapGlobal);
    return Services_RunBootStep(kServiceSlotResourceLoader, &NewResourceLoaderService, &InitResourceLoaderService);
}

void BootServices_DescribeCallbacks()
{
    LogWindow_Printf("boot step 1: render-phase callbacks (%d phase-38 slots)\n", kRenderPhaseCallbackSlots);
}

void BootServices_DescribeModels()
{
    LogWindow_Printf("boot step 3: model resource manager (its registry task in the render phase)\n");
}

void BootServices_DescribeLoader()
{
    auto* service = static_cast<ResourceLoaderService*>(ServiceSlots_Get(kServiceSlotResourceLoader));
    if (service == nullptr)
        return;
    const ResourceLoader* loader = service->loader;
    LogWindow_Printf("boot step 4: resource loader (compaction %s, request index %s, models %s)\n",
                     loader->compactionRegistered ? "in the render phase" : "not registered",
                     ModelResourceManager_Instance() != nullptr &&
                             loader->requestIndex == &ModelResourceManager_Instance()->requestIndex
                         ? "of the model resource manager"
                         : "of its own",
                     loader->worker != nullptr ? "through the mesh loader" : "not supported in this build");
}
