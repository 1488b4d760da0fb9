// The exposure and bloom passes of the stage render jobs (slots 0 and 1): both work on the scene's
// small high-range copy, target 72. Exposure reduces it to one value, reads that back three frames
// later through a ring of four lockable surfaces (never waiting for the graphics card), smooths it and
// publishes (factor, 1 / factor, 0, 0); bloom extracts the bright parts, blurs them at four sizes and
// sums them into the 384 x 240 bloom target.
//
//   StageBuckets_ParticleBlendBegin(mode);        // pass 0, then the factor into pixel register 66
//   Vec4 e = ExposurePass_Published();            // (1, 1, 1, 1) without the owner or the pass
//
// Thread contract: main thread (draw submission); the published vector is read as plain floats.
#pragma once

#include "render/render_surface.h"
#include "render/stage_render_jobs.h"

#include <cstdint>

inline constexpr std::int32_t kTargetHighRangeSmall = 72;
inline constexpr std::int32_t kTargetExposureResult = 78;
inline constexpr std::int32_t kProgramBrightPass = 1;
inline constexpr std::int32_t kProgramBloomAdd = 2;
inline constexpr std::int32_t kProgramBloomFinal = 4;
inline constexpr std::int32_t kProgramReduce8x5 = 5;
inline constexpr std::int32_t kProgramReduce1x1 = 32;
inline constexpr std::int32_t kProgramBlur = 38;
inline constexpr std::int32_t kProgramReduceFirst = 106;
// The exposure settings without a light manager: key, lowest and highest factor.
inline constexpr Vec4 kExposureDefaults = {0.18f, 0.25f, 4.0f, 0.0f};

class ExposurePass : public RenderPass
{
public:
    ExposurePass();
    ~ExposurePass() override;
    HRESULT Draw(int argument) override;
    void Reset() override { smoothed = -1.0f; }

    std::int32_t reduction[4] = {-1, -1, -1, -1}; // 96 x 60, 48 x 30, 24 x 15, 8 x 5
    std::int32_t result = kTargetExposureResult;
    std::uint32_t ring = 0;
    float smoothed = -1.0f;
    float forcedValue = 0.0f;
    std::int8_t forcedFrames = 0;
    RenderSurface* readback[4] = {nullptr, nullptr, nullptr, nullptr};
    Vec4 published = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t chainsDrawn = 0; // reduction chains drawn since construction
};

// One step of the measurement (steps 4..9 of a draw) with the read value given: the smoothing and the
// published factor. `measured` is the read-back value (0 when nothing could be read).
void ExposurePass_Publish(ExposurePass* pass, Vec4 settings, float measured, bool forced, bool cut, std::int32_t ticks);
Vec4 ExposurePass_Published();

class BloomPass : public RenderPass
{
public:
    BloomPass();
    ~BloomPass() override;
    HRESULT Draw(int argument) override;

    std::int32_t levels[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}; // 192 x 120 .. 24 x 15, A and B
    std::int32_t accumulation[2] = {-1, -1};                              // 192 x 120
    std::int32_t bloom = -1;                                              // 384 x 240
    float lastSettings[3] = {0.0f, 0.0f, 0.0f};                           // what the last draw used
};

// The bloom settings the pass uses: the light manager's, or 0.1, 1, 1 when its sigma is not positive.
void BloomPass_Settings(float* out);
