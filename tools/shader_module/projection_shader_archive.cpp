#include "projection_shader_archive.h"

#include "render/projection_shader_set.h"
#include "shader_archive_file.h"
#include "shader_blob_writer.h"

namespace
{

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

std::string LayoutFor(const std::string& name)
{
    if (EndsWith(name, "_rigid"))
        return "GSNVTX1";
    if (EndsWith(name, "_skin"))
        return "GSW4nINVTX1";
    if (EndsWith(name, "_stitch"))
        return "GSW4nINTVTX1";
    return "GSVTX1";
}

} // namespace

std::vector<ParWriterFile> ProjectionShaderArchive_Files()
{
    std::vector<ParWriterFile> files;
    for (int slot = 0; slot < kProjectionPixelShaders; ++slot)
    {
        ShaderProgramSpec spec;
        spec.name = std::string("prj_ps_") + ShaderSet_PixelName(slot);
        spec.samplers = 2;
        files.push_back({std::string("ps_") + ShaderSet_PixelName(slot) + ".pso", ShaderBlob_Pixel(spec), false});
    }
    for (int slot = 0; slot < kProjectionVertexShaders; ++slot)
    {
        ShaderProgramSpec spec;
        spec.name = std::string("prj_vs_") + ShaderSet_VertexName(slot);
        spec.vertex = true;
        spec.layout = LayoutFor(ShaderSet_VertexName(slot));
        files.push_back({std::string("vs_") + ShaderSet_VertexName(slot) + ".vso", ShaderBlob_Vertex(spec), false});
    }
    for (int slot = 0; slot < kProjectionEffects; ++slot)
    {
        const std::string name = ShaderSet_EffectName(slot);
        files.push_back({"fx_" + name + ".fxo", ShaderBlob_NamedEffect("prj_" + name, "GSVTX1"), false});
    }
    return files;
}

bool ProjectionShaderArchive_Build(std::vector<std::uint8_t>* out, std::string* error)
{
    ParWriterOptions options;
    options.compress = true;
    return ParWriter_Build(ProjectionShaderArchive_Files(), options, out, error);
}

bool ProjectionShaderArchive_Write(const std::string& path, std::string* error)
{
    std::vector<std::uint8_t> archive;
    if (!ProjectionShaderArchive_Build(&archive, error))
        return false;
    return ShaderArchive_WriteFile(path, archive, error);
}
