// The particle range of the shader set's slot tables: the 104 pixel programs in pixel slots 130..233
// and the 120 vertex programs in vertex slots 63..182, loaded one by one from the mounted particle
// shader archive ("shader/sh_ptc_all_w32/ps_%s.pso", ".../vs_%s.vso") and read through the shader
// set like every other slot (projection_shader_set.h).
//
//   ShaderSet_LoadParticlePixel(kParticlePixelFirstSlot + 12);    // the loader's parse slices
//   std::int32_t ps = ShaderSet_PixelHandle(kParticlePixelFirstSlot + 12);   // -1 while not loaded
//   ShaderSet_Release();                                          // shutdown: both ranges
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
inline constexpr std::int32_t kParticlePixelFirstSlot = 130;
inline constexpr std::int32_t kParticleVertexFirstSlot = 63;

// The name of program `index`, or null outside the table.
const char* ParticleShaders_PixelName(std::int32_t index);
const char* ParticleShaders_VertexName(std::int32_t index);
// Loads the program of a particle slot into the shader tables: 0 (also when loaded already), or E_FAIL
// for a slot outside the particle range or a file or program that cannot be used.
HRESULT ShaderSet_LoadParticlePixel(std::int32_t slot);
HRESULT ShaderSet_LoadParticleVertex(std::int32_t slot);
// The loaded handle (pixel: slot << 16) or vertex slot of a particle slot, -1 while not loaded or
// outside the range (ShaderSet_PixelHandle and ShaderSet_VertexSlot answer through these).
std::int32_t ParticleShaders_PixelHandle(std::int32_t slot);
std::int32_t ParticleShaders_VertexSlot(std::int32_t slot);
// Releases every loaded program of the range (part of ShaderSet_Release).
void ParticleShaders_ReleaseAll();
