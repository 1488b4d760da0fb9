// The renderer's off-screen targets and the render-texture pool, in fixed slots 64..94 of the
// texture table, sized from the configured screen width W (H = W * 9 / 16), the shadow-map size S
// and the quality option; the five pool textures are named ("render_texture_512x512" ...) so that
// content can refer to them.
//
//   if (FAILED(RenderTargets_Create())) ... start-up ends (everything made is released again)
//   ... passes bind them by slot: Device_SetRenderTarget(kTargetFinal, 0) ...
//   RenderTargets_Release();
//
// Thread contract: main thread, after the device exists.
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr std::int32_t kTargetFinal = 64;
inline constexpr std::int32_t kTargetComposite = 65;
inline constexpr std::int32_t kTargetPrePass = 66;
inline constexpr std::int32_t kTargetMainColour = 67;
inline constexpr std::int32_t kTargetOpaque = 68;
inline constexpr std::int32_t kTargetHighRange = 69;
inline constexpr std::int32_t kTargetQuarterParticles = 71;
inline constexpr std::int32_t kTargetVelocity = 75;
inline constexpr std::int32_t kTargetShadowColour0 = 76;
inline constexpr std::int32_t kTargetShadowColour1 = 77;
inline constexpr std::int32_t kTargetShadowDepth0 = 82;
inline constexpr std::int32_t kTargetShadowDepth1 = 83;
inline constexpr std::int32_t kTargetSceneDepth = 84;
inline constexpr std::int32_t kTargetQuarterDepth = 85;
inline constexpr std::int32_t kTargetEighthDepth = 86;
inline constexpr std::int32_t kTargetPoolFirst = 87; // 87..91
inline constexpr std::int32_t kTargetFirst = 64;
inline constexpr std::int32_t kTargetLast = 94;

// The sizes the passes read, derived at creation.
struct RenderTargetSizes
{
    std::uint32_t width;  // W
    std::uint32_t height; // W * 9 / 16
    std::uint32_t halfWidth;
    std::uint32_t quarterWidth;
    std::uint32_t halfHeight;
    std::uint32_t quarterHeight;
    std::uint32_t layoutWidth;  // 1152
    std::uint32_t layoutHeight; // 720
    std::uint32_t pool[3];      // 256m, 128m, 64m
    std::uint32_t shadow;       // S
};
const RenderTargetSizes& RenderTargets_Sizes();

// The inputs of one creation (RenderTargets_Create reads them from the user configuration).
struct RenderTargetInputs
{
    std::uint32_t width;
    std::uint32_t shadowSize;
    std::int32_t quality; // above 1: slot 70 at half size
};
// Pool factor: 1 below 800, 2 below 1400, 4 below 2048, else 8.
std::uint32_t RenderTargets_PoolFactor(std::uint32_t width);

// 0, or E_FAIL: the first slot that cannot be created releases everything made so far.
HRESULT RenderTargets_CreateWith(const RenderTargetInputs& inputs);
HRESULT RenderTargets_Create();
// Releases every target slot 64..94 that exists; harmless when none does.
void RenderTargets_Release();
