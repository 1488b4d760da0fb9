// The particle shader set: the 104 pixel and 120 vertex programs of the particles, loaded one by one
// from the mounted particle shader archive ("shader/sh_ptc_all_w32/ps_%s.pso", ".../vs_%s.vso").
//
//   ResourceServiceHooks hooks = ResourceServices_Get();          // start-up wiring (the shell)
//   hooks.particleLoadPixelShader = &ParticleShaders_LoadPixelShader;
//   hooks.particleLoadVertexShader = &ParticleShaders_LoadVertexShader;
//   ...
//   std::int32_t ps = ParticleShaders_PixelHandle(12);            // -1 while not loaded
//   ParticleShaders_ReleaseAll();                                 // shutdown
//
// Pixel program names: "ptc_" + prefix + "_" + s + "_" + f + "_" + o for s in (x, s), f in (x, f),
// o in (x, o) and the 13 prefixes innermost; vertex program names: "ptc_" + kind + "_" + m + "_" +
// l + "_" + f for kind in (bill, mesh, xnbb, msnb), m in (xx, mn, mb, mr, me), l in (xx, ln, lv),
// f in (x, f), the last innermost.
// Thread contract: the loader's thread loads them (in its parse slices); the handles are read by the
// particle drawing afterwards.
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr std::int32_t kParticlePixelPrograms = 104;
inline constexpr std::int32_t kParticleVertexPrograms = 120;

// The name of program `index`, or null outside the table.
const char* ParticleShaders_PixelName(std::int32_t index);
const char* ParticleShaders_VertexName(std::int32_t index);
// Loads program `index` into the shader tables; 0, or E_FAIL (index outside, file or program unusable).
HRESULT ParticleShaders_LoadPixelShader(std::int32_t index);
HRESULT ParticleShaders_LoadVertexShader(std::int32_t index);
// The loaded handle (pixel: slot << 16) or slot, -1 while not loaded.
std::int32_t ParticleShaders_PixelHandle(std::int32_t index);
std::int32_t ParticleShaders_VertexSlot(std::int32_t index);
// Releases every loaded program.
void ParticleShaders_ReleaseAll();
