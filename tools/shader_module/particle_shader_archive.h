// The particle shader archive ("shader/sh_ptc_all_w32.par") as the boot loads it: one
// "ps_<name>.pso" for each of the 104 particle pixel programs and one "vs_<name>.vso" for each of the
// 120 vertex programs (render/particle_shader_set.h), written by the demo builder and the tests.
//
//   std::string error;
//   if (!ParticleShaderArchive_Write("demo/shader/sh_ptc_all_w32.par", &error)) ... error says why
//
// Thread contract: pure functions (the writer creates the folder and the file).
#pragma once

#include "par_writer.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<ParWriterFile> ParticleShaderArchive_Files();
bool ParticleShaderArchive_Write(const std::string& path, std::string* error);
