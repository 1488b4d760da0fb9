#include "particle_shader_archive.h"

#include "render/particle_shader_set.h"
#include "shader_blob_writer.h"

#include <filesystem>
#include <fstream>

std::vector<ParWriterFile> ParticleShaderArchive_Files()
{
    std::vector<ParWriterFile> files;
    for (int index = 0; index < kParticlePixelPrograms; ++index)
    {
        ShaderProgramSpec spec;
        spec.name = std::string("ptc_ps_") + ParticleShaders_PixelName(index);
        spec.samplers = 1;
        files.push_back(
            {std::string("ps_") + ParticleShaders_PixelName(index) + ".pso", ShaderBlob_Pixel(spec), false});
    }
    for (int index = 0; index < kParticleVertexPrograms; ++index)
    {
        ShaderProgramSpec spec;
        spec.name = std::string("ptc_vs_") + ParticleShaders_VertexName(index);
        spec.vertex = true;
        spec.layout = "GSVTX1";
        files.push_back(
            {std::string("vs_") + ParticleShaders_VertexName(index) + ".vso", ShaderBlob_Vertex(spec), false});
    }
    return files;
}

bool ParticleShaderArchive_Write(const std::string& path, std::string* error)
{
    ParWriterOptions options;
    options.compress = true;
    std::vector<std::uint8_t> archive;
    if (!ParWriter_Build(ParticleShaderArchive_Files(), options, &archive, error))
        return false;
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    file.close();
    if (!file)
    {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
