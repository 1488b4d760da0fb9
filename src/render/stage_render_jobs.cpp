#include "render/stage_render_jobs.h"

#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/service_table.h"
#include "core/shared_random.h"
#include "core/task_registry.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/device/texture_object.h"
#include "render/exposure_bloom_passes.h"
#include "render/focus_sprite_passes.h"
#include "render/render_targets.h"
#include "render/screen_overlay_passes.h"
#include "render/screen_passes.h"
#include "render/texture_record.h"
#include "render/texture_table.h"

#include <new>

namespace stage_render_jobs_cpp
{

constexpr int kUpdatePhase = 36;

StageRenderHooks g_hooks;

template <typename T>
RenderPass* Make()
{
    return new T; // null when the heap is exhausted: the slot stays empty
}

} // namespace stage_render_jobs_cpp

RenderPass::RenderPass() : HandleObject(kHandleTypeRenderTask) {}

RenderPass::~RenderPass() = default;

void StageRenderJobs_SetHooks(const StageRenderHooks& hooks)
{
    stage_render_jobs_cpp::g_hooks = hooks;
}

const StageRenderHooks& StageRenderJobs_Hooks()
{
    return stage_render_jobs_cpp::g_hooks;
}

void StageRenderJobs_Construct(StageRenderJobs* jobs)
{
    using stage_render_jobs_cpp::Make;
    jobs->passes[kPassExposure] = Make<ExposurePass>();
    jobs->passes[kPassBloom] = Make<BloomPass>();
    jobs->passes[kPassFocusBlur] = Make<FocusBlurPass>();
    jobs->passes[kPassScreenBlend] = Make<ScreenBlendPass>();
    jobs->passes[kPassNoiseOverlay] = Make<NoiseOverlayPass>();
    jobs->passes[kPassScreenSprite] = Make<ScreenSpritePass>();
    jobs->passes[kPassScrollOverlay] = Make<ScrollOverlayPass>();
}

void StageRenderJobs_InitPasses(StageRenderJobs* jobs)
{
    for (RenderPass* pass : jobs->passes)
        if (pass != nullptr)
            pass->Init();
    ServiceBase_AddFrameTask(jobs, stage_render_jobs_cpp::kUpdatePhase, &StageRenderJobs_UpdatePasses);
}

void StageRenderJobs_UpdatePasses(void* data, std::uint32_t, std::uint64_t)
{
    auto* jobs = static_cast<StageRenderJobs*>(data);
    if (jobs == nullptr)
        return;
    ++jobs->framesRun;
    for (RenderPass* pass : jobs->passes)
        if (pass != nullptr)
            pass->Update();
}

void StageRenderJobs_RunTasks(int last, int first, StageRenderJobs* jobs, int argument)
{
    if (jobs == nullptr || first < 0 || last >= kStagePassCount)
        return;
    for (int i = first; i <= last; ++i)
        if (RenderPass* pass = jobs->passes[i])
            pass->Draw(argument);
}

StageRenderJobs::~StageRenderJobs()
{
    StageRenderJobs_Destroy(this);
}

void StageRenderJobs_Destroy(StageRenderJobs* jobs)
{
    // The update task goes first: it must never see a pass half destroyed.
    TaskList_FreeAll(&jobs->tasks);
    for (RenderPass*& pass : jobs->passes)
    {
        if (pass != nullptr)
            Object_Destroy(pass);
        pass = nullptr;
    }
}

namespace stage_render_jobs_cpp
{

ServiceBase* NewJobs()
{
    return new StageRenderJobs;
}

HRESULT FinishJobs(ServiceBase* service)
{
    auto* jobs = static_cast<StageRenderJobs*>(service);
    StageRenderJobs_Construct(jobs);
    StageRenderJobs_InitPasses(jobs);
    return S_OK;
}

} // namespace stage_render_jobs_cpp

std::int32_t BootStep_StageRenderJobs()
{
    return Services_RunBootStep(kServiceSlotStageRenderJobs, &stage_render_jobs_cpp::NewJobs,
                                &stage_render_jobs_cpp::FinishJobs);
}

void StageRenderJobs_Release()
{
    while (Services_Release(kServiceSlotStageRenderJobs) > 0)
    {
    }
}

StageRenderJobs* StageRenderJobs_Get()
{
    return static_cast<StageRenderJobs*>(ServiceSlots_Get(kServiceSlotStageRenderJobs));
}

bool StageRenderJobs_Exists()
{
    return StageRenderJobs_Get() != nullptr;
}

// ---- the bucket points ----

void StageBuckets_ParticleBlendBegin(std::uint8_t)
{
    StageRenderJobs_RunTasks(kPassExposure, kPassExposure, StageRenderJobs_Get(), 0);
    Constants_SetPixel66(ExposurePass_Published());
}

void StageBuckets_ParticleAlwaysEnd()
{
    StageRenderJobs* jobs = StageRenderJobs_Get();
    StageRenderJobs_RunTasks(12, 12, jobs, 1);
    StageRenderJobs_RunTasks(3, 2, jobs, 0);
    StageRenderJobs_RunTasks(4, 4, jobs, 1);
}

void StageBuckets_TwoDEffectBegin(std::uint8_t)
{
    StageRenderJobs_RunTasks(10, 4, StageRenderJobs_Get(), 0);
}

void StageBuckets_TwoDEffectEnd()
{
    StageRenderJobs_RunTasks(14, 11, StageRenderJobs_Get(), 0);
}

void StageBuckets_RunTask(int task, int argument)
{
    StageRenderJobs_RunTasks(task, task, StageRenderJobs_Get(), argument);
}

std::int32_t StageBuckets_ParticleTarget()
{
    const StageRenderJobs* jobs = StageRenderJobs_Get();
    return jobs != nullptr ? jobs->particleTarget : -1;
}

std::int32_t StageBuckets_SecondaryImage()
{
    const StageRenderJobs* jobs = StageRenderJobs_Get();
    return jobs != nullptr ? jobs->secondaryImage : -1;
}

// ---- helpers ----

std::int32_t StagePass_CreateTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    if (width == 0 || height == 0)
        return -1;
    return TextureSlot_CreateRenderTarget(-1, format, width, height, nullptr, 0);
}

void StagePass_ReleaseTarget(std::int32_t* slot)
{
    if (*slot >= 0 && TextureSlot_Record(*slot) != nullptr)
        TextureSlot_ReleaseFull(*slot);
    *slot = -1;
}

std::uint32_t StagePass_Random()
{
    return SharedRandom_Next() & 0x7FFF;
}

void StagePass_RestoreTarget67()
{
    ScreenPass_BindStage(1, -1);
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetDepthBlock(0);
    RenderState_SetBlendBlock(0);
}

void StagePass_CopySceneTo64()
{
    IDirect3DDevice9* device = Device_Get();
    const TextureRecord* record = TextureSlot_Record(kTargetFinal);
    if (device == nullptr || record == nullptr || record->texture.texture == nullptr)
        return;
    IDirect3DSurface9* current = nullptr;
    if (FAILED(device->GetRenderTarget(0, &current)) || current == nullptr)
        return;
    IDirect3DSurface9* final64 = Texture_GetLevelSurface(&record->texture, 0, nullptr, nullptr);
    if (final64 != nullptr && final64 != current)
        device->StretchRect(current, nullptr, final64, nullptr, D3DTEXF_NONE);
    current->Release();
}
