// The project's shader catalogue: the built-in shaders embedded in the program (19 vertex shaders in
// slots 8192..8210, 20 pixel shaders in 8192..8211, one effect), and the effects of the run-time
// shader module, as blobs.
//
//   std::vector<std::vector<std::uint8_t>> vs = ShaderCatalogue_BuiltinVertexBlobs();   // 19
//   std::vector<std::vector<std::uint8_t>> fx = ShaderCatalogue_ModuleEffectBlobs();    // module order
//
// Thread contract: pure functions.
#pragma once

#include "shader_blob_writer.h"

#include <cstdint>
#include <vector>

inline constexpr int kBuiltinVertexShaders = 19;
inline constexpr int kBuiltinPixelShaders = 20;

const std::vector<ShaderProgramSpec>& ShaderCatalogue_BuiltinVertex();
const std::vector<ShaderProgramSpec>& ShaderCatalogue_BuiltinPixel();

std::vector<std::vector<std::uint8_t>> ShaderCatalogue_BuiltinVertexBlobs();
std::vector<std::vector<std::uint8_t>> ShaderCatalogue_BuiltinPixelBlobs();
std::vector<std::uint8_t> ShaderCatalogue_BuiltinEffectBlob();

// The module's effects, in the order of render/module_effects.h.
std::vector<std::vector<std::uint8_t>> ShaderCatalogue_ModuleEffectBlobs();
