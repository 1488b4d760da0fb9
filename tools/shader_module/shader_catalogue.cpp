#include "shader_catalogue.h"

#include "render/module_effects.h"

namespace
{

ShaderProgramSpec Vertex(const char* name, const char* layout, std::vector<ShaderConstantSpec> constants = {})
{
    ShaderProgramSpec spec;
    spec.name = std::string("builtin_vs_") + name;
    spec.vertex = true;
    spec.layout = layout;
    spec.constants = std::move(constants);
    return spec;
}

ShaderProgramSpec Pixel(const char* name, std::uint32_t samplers, std::vector<ShaderConstantSpec> constants = {})
{
    ShaderProgramSpec spec;
    spec.name = std::string("builtin_ps_") + name;
    spec.samplers = samplers;
    spec.constants = std::move(constants);
    return spec;
}

template <typename Writer>
std::vector<std::vector<std::uint8_t>> Blobs(const std::vector<ShaderProgramSpec>& specs, Writer writer)
{
    std::vector<std::vector<std::uint8_t>> blobs;
    for (const ShaderProgramSpec& spec : specs)
        blobs.push_back(writer(spec));
    return blobs;
}

} // namespace

const std::vector<ShaderProgramSpec>& ShaderCatalogue_BuiltinVertex()
{
    // Slot 8192 + position; the layouts are the vertex formats the drawing code writes.
    static const std::vector<ShaderProgramSpec> kSpecs = {
        Vertex("2d", "GSDVTX1", {{"g_projection2d", 66, 1}}),
        Vertex("colour", "GSDVTX0", {{"g_projection2d", 66, 1}}),
        Vertex("screen_uv2", "GSVTX2", {{"g_projection2d", 66, 1}}),
        Vertex("screen_colour_uv2", "GSDVTX2", {{"g_projection2d", 66, 1}}),
        Vertex("debug_line", "GSDVTX0", {{"g_view_projection", 80, 4}}),
        Vertex("debug_shape", "GSP3NVTX0", {{"g_material", 32, 3}, {"g_view_projection", 80, 4}, {"g_world", 104, 4}}),
        Vertex("blur", "GSVTX1", {{"g_projection2d", 66, 1}, {"g_step", 224, 1}}),
        Vertex("screen_quad", "GSVTX1", {{"g_projection2d", 66, 1}}),
        Vertex("display", "GSVTX1", {{"g_projection2d", 66, 1}}),
        Vertex("screen_triangle", "GSVTX0", {{"g_projection2d", 66, 1}}),
        Vertex("model", "GSVTX1", {{"g_view_projection", 80, 4}, {"g_world", 104, 4}}),
        Vertex("rigid", "GSNVTX1", {{"g_view_projection", 80, 4}, {"g_world", 104, 4}}),
        Vertex("rigid_colour", "GSNDVTX1", {{"g_view_projection", 80, 4}, {"g_world", 104, 4}}),
        Vertex("skin", "GSW4nINVTX1", {{"g_view_projection", 80, 4}, {"g_bones", 88, 16}}),
        Vertex("skin_tangent", "GSW4nINTVTX1", {{"g_view_projection", 80, 4}, {"g_bones", 88, 16}}),
        Vertex("instanced", "GSNVTX2", {{"g_view_projection", 80, 4}}),
        Vertex("particle", "GSDVTX1", {{"g_view_projection", 80, 4}}),
        Vertex("depth_only", "GSVTX0", {{"g_view_projection", 80, 4}, {"g_world", 104, 4}}),
        Vertex("aa", "GSVTX0", {{"g_aa_offsets", 224, 1}}),
    };
    return kSpecs;
}

const std::vector<ShaderProgramSpec>& ShaderCatalogue_BuiltinPixel()
{
    static const std::vector<ShaderProgramSpec> kSpecs = {
        Pixel("texture_colour", 1),
        Pixel("colour", 0),
        Pixel("debug_shaded", 0),
        Pixel("stencil_mark", 0),
        Pixel("texture_uv2", 2),
        Pixel("texture_colour_uv2", 2),
        Pixel("debug_line", 0),
        Pixel("copy", 1),
        Pixel("display_plain", 1, {{"g_display", 192, 1}}),
        Pixel("depth", 1),
        Pixel("fade", 0),
        Pixel("debug_font", 1),
        Pixel("particle", 1),
        Pixel("layout_2d", 1),
        Pixel("rigid", 2, {{"g_material", 32, 3}}),
        Pixel("skin", 2, {{"g_material", 32, 3}}),
        Pixel("shadow", 1),
        Pixel("velocity", 1),
        Pixel("blur", 1, {{"g_weights", 192, 2}}),
        Pixel("aa", 1, {{"g_aa_texel", 192, 2}}),
    };
    return kSpecs;
}

std::vector<std::vector<std::uint8_t>> ShaderCatalogue_BuiltinVertexBlobs()
{
    return Blobs(ShaderCatalogue_BuiltinVertex(), ShaderBlob_Vertex);
}

std::vector<std::vector<std::uint8_t>> ShaderCatalogue_BuiltinPixelBlobs()
{
    return Blobs(ShaderCatalogue_BuiltinPixel(), ShaderBlob_Pixel);
}

std::vector<std::uint8_t> ShaderCatalogue_BuiltinEffectBlob()
{
    return ShaderBlob_NamedEffect("builtin_copy", "GSVTX1");
}

std::vector<std::vector<std::uint8_t>> ShaderCatalogue_ModuleEffectBlobs()
{
    std::vector<std::vector<std::uint8_t>> blobs;
    for (const char* name : kModuleEffectNames)
        blobs.push_back(ShaderBlob_NamedEffect(name, kModuleEffectLayout));
    return blobs;
}
