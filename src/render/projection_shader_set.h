// The projection shader set: the fixed shaders of the screen-space, pre-render, velocity, shadow and
// blur passes and the other fixed effects, known by name and addressed by slot. Loaded in one go at
// start-up from the archive "shader/sh_prj_w32.par" (mounted for the load under "shader/sh_prj/"),
// released at shutdown. The particle shaders share the slot numbering above these ranges and are
// loaded one by one by particle_shader_set.h.
//
//   if (FAILED(ShaderSet_Load())) ... start-up ends (no message)
//   std::int32_t ps = ShaderSet_PixelHandle(kProjectionPixelTonemap);   // slot << 16, or -1
//   std::int32_t fx = ShaderSet_Effect(16);                             // "fx_ssao" pair handle, or -1
//   ShaderSet_Release();
//
// Files inside the archive: "ps_<name>.pso", "vs_<name>.vso", "fx_<name>.fxo". Each effect is also
// registered under the name "fx_<name>" (shader_effect.h).
// Thread contract: main thread (start-up and shutdown).
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr int kProjectionPixelShaders = 130;
inline constexpr int kProjectionVertexShaders = 63;
inline constexpr int kProjectionEffects = 68;
inline constexpr const char* kProjectionArchivePath = "shader/sh_prj_w32.par";
// The name under which the archive is mounted for the load: its files appear under "shader/sh_prj/".
inline constexpr const char* kProjectionMountPath = "shader/sh_prj.par";

// Names of each table ("n" marks an unused slot); null outside the table.
const char* ShaderSet_PixelName(int slot);
const char* ShaderSet_VertexName(int slot);
const char* ShaderSet_EffectName(int slot);

// 0, or E_FAIL: the archive could not be read or mounted, or a shader could not be created (the
// first failure stops the load). The archive is unmounted and freed in every case.
HRESULT ShaderSet_Load();
// Releases every created shader and effect; all slots become -1. Twice is harmless.
void ShaderSet_Release();

std::int32_t ShaderSet_PixelHandle(int slot);
std::int32_t ShaderSet_VertexSlot(int slot);
// The FxShaderTable entry: the effect's pair handle, -1 when none.
std::int32_t ShaderSet_Effect(int slot);

// Called when the archive read fails (the resource loader's read-error flag); null: nothing.
void ShaderSet_SetReadErrorHook(void (*hook)());
