#include "particle_shader_archive.h"

#include "render/particle_shader_set.h"
#include "shader_archive_file.h"
#include "shader_blob_writer.h"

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
    return ShaderArchive_WriteFile(path, archive, error);
}
