// The projection shader archive ("shader/sh_prj_w32.par") as the program loads it at start-up: one
// "ps_<name>.pso", "vs_<name>.vso" and "fx_<name>.fxo" for every name of the projection shader set's
// tables (render/projection_shader_set.h), written by the demo builder and the tests.
//
//   std::string error;
//   if (!ProjectionShaderArchive_Write("demo/shader/sh_prj_w32.par", &error)) ... error says why
//
// Vertex programs take a layout that suits their name (rigid, skinned, stitched or a screen pass).
// Thread contract: pure functions (the writer creates the folder and the file).
#pragma once

#include "par_writer.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<ParWriterFile> ProjectionShaderArchive_Files();
bool ProjectionShaderArchive_Build(std::vector<std::uint8_t>* out, std::string* error);
bool ProjectionShaderArchive_Write(const std::string& path, std::string* error);
