#include "resource/archive_kinds.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/request_pipeline.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

#include <cstdio>

std::atomic<std::uint32_t> ParticleShadersReady{0};

ParticleShaderArchiveRequest::ParticleShaderArchiveRequest(const char* path)
    : ParArchiveRequest(kHeapRelocatable, path, kCreateReleaseWhenLoaded, nullptr)
{
    SetFlags(kRequestMountKeepDevice);
    state = kStateImageOpen;
    SetPriority(kUrgentRequestPriority);
}

HRESULT ParticleShaderArchiveRequest::Parse(void*, std::uint32_t)
{
    const ResourceServiceHooks& hooks = ResourceServices_Get();
    ResourceLoader* loader = ResourceLoader_Instance();
    const std::uint64_t start = ResourceLoader_NowUs(loader);
    ScopedHeap heap(kHeapGlobal);
    while (pixelShadersLoaded < kParticlePixelShaderCount)
    {
        if (hooks.particleLoadPixelShader == nullptr || FAILED(hooks.particleLoadPixelShader(pixelShadersLoaded)))
        {
            Diag_Print("resource: particle pixel shader %d could not be loaded\n", pixelShadersLoaded);
            return E_FAIL;
        }
        pixelShadersLoaded += 1;
        if (ResourceLoader_NowUs(loader) - start > kParticleShaderSliceUs)
            return kParsePending;
    }
    while (vertexShadersLoaded < kParticleVertexShaderCount)
    {
        if (hooks.particleLoadVertexShader == nullptr || FAILED(hooks.particleLoadVertexShader(vertexShadersLoaded)))
        {
            Diag_Print("resource: particle vertex shader %d could not be loaded\n", vertexShadersLoaded);
            return E_FAIL;
        }
        vertexShadersLoaded += 1;
        if (ResourceLoader_NowUs(loader) - start > kParticleShaderSliceUs)
            return kParsePending;
    }
    ParticleShadersReady.store(1, std::memory_order_release);
    return S_OK;
}

FileRequest* ParticleShaderArchive_Request(const char* path)
{
    auto* request = Request_New<ParticleShaderArchiveRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

ZoneArchiveRequest::ZoneArchiveRequest(const char* path) : ParArchiveRequest(kHeapGlobal, path, 0, nullptr)
{
    SetFlags(kRequestMount);
    state = kStateDirectoryOpen;
    const int a = std::snprintf(textureFolder, sizeof textureFolder, "%s/tex/", mountName);
    const int b = std::snprintf(commonTextureFolder, sizeof commonTextureFolder, "%s/tex_common/", mountName);
    if (a < 0 || b < 0 || static_cast<std::size_t>(b) >= sizeof commonTextureFolder)
    {
        Diag_Print("resource: zone \"%s\": texture folder names are too long\n", this->path);
        textureFolder[0] = '\0';
        commonTextureFolder[0] = '\0';
    }
}

HRESULT ZoneArchiveRequest::Parse(void*, std::uint32_t)
{
    if (const auto loaded = ResourceServices_Get().stageZoneArchiveLoaded)
        loaded(this);
    return S_OK;
}

ZoneArchiveRequest* ZoneArchive_Request(const char* path)
{
    auto* request = Request_New<ZoneArchiveRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
