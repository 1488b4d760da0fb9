// The two full-target passes between textures and render targets: RenderTarget_Set draws a render
// texture over the whole current target through one of eleven filter modes (downsampling by 2, 3 or
// 4, or a plain copy), and RenderTarget_Resolve copies the current target back into a render texture,
// rebuilding the depth values of a target that has its own depth into colour, one bit at a time.
//
//   Device_SetRenderTarget(kTargetQuarter, 0);
//   RenderTarget_Set(3, kTargetMainColour);   // 4:1 downsample; E_FAIL when the sizes do not fit
//   RenderTarget_Resolve(kTargetCopy);        // the current target into the copy's texture
//
// Results: 0 drawn, 1 skipped (the texture is the current target's own), E_FAIL for a bad texture, a
// size that does not fit the mode, or a mode outside 1..11 (nothing reaches the device then).
// Thread contract: main thread, during draw submission.
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr int kTargetSetModes = 11;
inline constexpr int kDepthResolvePasses = 24;

// The shader word of a filter mode (1..11), 0 for another mode.
std::uint32_t RenderTarget_ModeShaderWord(std::uint32_t mode);
HRESULT RenderTarget_Set(std::uint32_t mode, std::int32_t textureIndex);
HRESULT RenderTarget_Resolve(std::int32_t textureIndex);
// The work target of depth resolves (kept between frames): released with the render targets.
void TargetPasses_Release();
