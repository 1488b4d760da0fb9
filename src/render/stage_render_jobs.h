// The stage render jobs: the owner of the frame's screen-space passes (exposure, bloom, focus blur,
// overlays, authored screen sprites and the stage-specific passes), fifteen slots of one small class
// family, run at fixed points of the frame by the draw buckets' begin and end functions.
//
//   BootStep_StageRenderJobs();                    // after the render targets exist: passes built,
//                                                  // their Init run, the phase-36 update registered
//   ... phase 36: every pass's Update; phase 38: the bucket functions below draw them ...
//   if (auto* focus = StageRenderJobs_Pass<FocusBlurPass>(kPassFocusBlur)) FocusBlur_Request(...);
//   StageRenderJobs_Release();                     // before the render targets go
//
// Bucket points, in frame order: "particle_blend" begin draws pass 0 and loads the published exposure
// into pixel register 66; "composite" begin pass 1; "particle_always" end pass 12 (argument 1), 2..3,
// then 4 (argument 1); "2d_effect" begin 4..10; "2d_effect" end 11..14. Passes 4 and 12 draw twice a
// frame. Slots 2, 4..8, 11 and 14 belong to the stage renderers and stay empty until those exist.
// Thread contract: construction, updates, drawing and destruction on the main thread; game code sets a
// pass's enable word and parameters from frame phases with plain stores.
#pragma once

#include "core/handle_object.h"
#include "core/result.h"
#include "core/service_base.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr int kStagePassCount = 15;
inline constexpr int kPassExposure = 0;
inline constexpr int kPassBloom = 1;
inline constexpr int kPassFocusBlur = 3;
inline constexpr int kPassScreenBlend = 9;
inline constexpr int kPassNoiseOverlay = 10;
inline constexpr int kPassScreenSprite = 12;
inline constexpr int kPassScrollOverlay = 13;

// Base of every pass: a handle object of type 6 and its enable word.
class RenderPass : public HandleObject
{
public:
    RenderPass();
    ~RenderPass() override;
    virtual void Init() {}
    // Per-frame update, phase 36.
    virtual void Update() {}
    // 0, or E_FAIL when the pass is not enabled or not allowed this frame (the caller ignores it).
    virtual HRESULT Draw(int argument) = 0;
    virtual void Reset() { enable = 0; }

    std::uint32_t enable = 0;
};

// What the passes read of other subsystems; every hook may be null (the subsystem does not exist).
struct StageRenderHooks
{
    // The sequence manager's blocking state: -1 no manager, 0 not blocking, 1 blocking.
    int (*sequenceBlocking)() = nullptr;
    // The camera manager's cut flag (bit 1 of its flag word).
    bool (*cameraCut)() = nullptr;
    // The stage light manager's settings: exposure {key, lowest, highest} and bloom {threshold scale,
    // blur sigma, level weight}. False without a light manager.
    bool (*lightSettings)(Vec4* exposure, float* bloom) = nullptr;
    // The stage environment's noise texture slot, or -1.
    std::int32_t (*noiseTexture)() = nullptr;
};
void StageRenderJobs_SetHooks(const StageRenderHooks& hooks);
const StageRenderHooks& StageRenderJobs_Hooks();

inline constexpr int kServiceSlotStageRenderJobs = 23;

// The boot service of slot 23; its phase-36 update lives in the service's task list.
class StageRenderJobs final : public ServiceBase
{
public:
    ~StageRenderJobs() override;

    RenderPass* passes[kStagePassCount] = {};
    std::int32_t particleTarget = -1; // read by the composite (-1 none)
    std::int32_t secondaryImage = -1; // read by the composite (-1 none)
    std::uint32_t framesRun = 0;      // frames updated since construction
};

// Boot step 24: 1 when it existed (one more reference), 0 made, E_FAIL when it could not be had.
std::int32_t BootStep_StageRenderJobs();
// Drops every reference at once: the passes own targets of the render-target table, so they go
// before it whoever still holds the service.
void StageRenderJobs_Release();
StageRenderJobs* StageRenderJobs_Get();
bool StageRenderJobs_Exists();

// Builds the passes of a new owner (null entries where one could not be had).
void StageRenderJobs_Construct(StageRenderJobs* jobs);
// Init of passes 0..14, then the phase-36 update task.
void StageRenderJobs_InitPasses(StageRenderJobs* jobs);
// The phase-36 task: Update of passes 0..14.
void StageRenderJobs_UpdatePasses(void* data, std::uint32_t value, std::uint64_t jobContext);
// Draw(argument) of every existing pass from first to last inclusive; nothing when last < first.
void StageRenderJobs_RunTasks(int last, int first, StageRenderJobs* jobs, int argument);
// Destroys every pass and clears its entry.
void StageRenderJobs_Destroy(StageRenderJobs* jobs);

template <typename T>
T* StageRenderJobs_Pass(int index)
{
    StageRenderJobs* jobs = StageRenderJobs_Get();
    if (jobs == nullptr || index < 0 || index >= kStagePassCount)
        return nullptr;
    // Slots hold passes of other classes in other stages: the class is checked.
    return dynamic_cast<T*>(jobs->passes[index]);
}

// ---- the bucket points ----

void StageBuckets_ParticleBlendBegin(std::uint8_t modeByte);
void StageBuckets_ParticleAlwaysEnd();
void StageBuckets_TwoDEffectBegin(std::uint8_t modeByte);
void StageBuckets_TwoDEffectEnd();
// The composite's reading of the owner (bucket_passes.h CompositeServices).
void StageBuckets_RunTask(int task, int argument);
std::int32_t StageBuckets_ParticleTarget();
std::int32_t StageBuckets_SecondaryImage();

// ---- helpers the passes share ----

// A one-level render target in the highest free slot, or -1.
std::int32_t StagePass_CreateTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format);
void StagePass_ReleaseTarget(std::int32_t* slot);
// The program's random generator: next value & 0x7FFF.
std::uint32_t StagePass_Random();
// Stage 1 unbound, target 67, depth row 0 and blend row 0: what every overlay pass leaves behind.
void StagePass_RestoreTarget67();
// Copies the device's current colour surface into target 64 unless it is target 64's own surface.
void StagePass_CopySceneTo64();
