// The built-in shaders packed as the program carries them (render/builtin_shader_data.h): the blobs
// of the catalogue, each one SLLZ block, back to back, written as the C++ source that is committed.
//
//   std::string source = BuiltinShaderPack_Source();   // src/render/builtin_shader_data.cpp
//
// Thread contract: pure functions.
#pragma once

#include "builtin_texture_pack.h"

#include <string>

// 19 vertex blobs, 20 pixel blobs and the effect blob, in that order.
BuiltinTexturePack BuiltinShaderPack_Build();
std::string BuiltinShaderPack_Source();
