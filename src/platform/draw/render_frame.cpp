#include "platform/draw/render_frame.h"

#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/render_contexts.h"
#include "platform/draw/view_records.h"

#include <cstdint>

namespace
{

RenderFrameHooks g_hooks;
bool g_running = false;

void SetJobsRunning(int running)
{
    if (g_hooks.setJobsRunning != nullptr)
    {
        g_hooks.setJobsRunning(running);
    }
}

void ReleaseAll()
{
    Phases_SetRenderHooks({});
    if (g_hooks.occlusionShutdown != nullptr)
    {
        g_hooks.occlusionShutdown();
    }
    RenderContexts_Release();
    FramePackets_Shutdown();
    DrawBuckets_ReleaseStorage();
    g_running = false;
}

} // namespace

void RenderFrame_SetHooks(const RenderFrameHooks& hooks)
{
    g_hooks = hooks;
}

HRESULT RenderFrame_Init()
{
    if (g_running)
    {
        return S_OK;
    }
    ViewRecords_Init();
    HRESULT result = DrawBuckets_InitStorage();
    if (SUCCEEDED(result))
    {
        result = FramePackets_Init();
    }
    if (SUCCEEDED(result))
    {
        result = RenderContexts_Create();
    }
    if (SUCCEEDED(result) && g_hooks.occlusionInit != nullptr)
    {
        result = g_hooks.occlusionInit();
    }
    if (FAILED(result))
    {
        ReleaseAll();
        return result;
    }
    PhaseRenderHooks phases;
    phases.frameReset = &RenderFrame_FrameReset;
    phases.setJobsRunning = &SetJobsRunning;
    phases.submitDraw = &DrawBuckets_SubmitAll;
    Phases_SetRenderHooks(phases);
    g_running = true;
    return S_OK;
}

void RenderFrame_Shutdown()
{
    if (g_running)
    {
        ReleaseAll();
    }
}

bool RenderFrame_Running()
{
    return g_running;
}

void RenderFrame_FrameReset()
{
    for (int view = 0; view < kViewCount; ++view)
    {
        if (g_hooks.cameraViewJob != nullptr)
        {
            PhaseJob_Add(kPhaseSystemCullingSetup, g_hooks.cameraViewJob,
                         reinterpret_cast<void*>(static_cast<std::intptr_t>(view)), 0);
        }
    }
    ViewRecords_FrameReset();
    if (g_hooks.occlusionFrameReset != nullptr)
    {
        g_hooks.occlusionFrameReset();
    }
}
