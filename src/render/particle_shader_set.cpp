#include "render/particle_shader_set.h"

#include "core/diagnostics.h"
#include "platform/path_key.h"
#include "render/shader_blob.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct Names
{
    std::vector<std::string> pixel;
    std::vector<std::string> vertex;

    Names()
    {
        static const char* const prefixes[13] = {"xx_x_x", "mu_x_x", "ma_x_x", "mb_x_x", "mb_r_x", "mr_x_x", "mr_r_x",
                                                 "me_r_x", "mb_x_m", "mb_r_m", "mr_x_m", "mr_r_m", "me_r_m"};
        for (const char* s : {"x", "s"})
            for (const char* f : {"x", "f"})
                for (const char* o : {"x", "o"})
                    for (const char* prefix : prefixes)
                        pixel.push_back(std::string("ptc_") + prefix + "_" + s + "_" + f + "_" + o);
        for (const char* kind : {"bill", "mesh", "xnbb", "msnb"})
            for (const char* m : {"xx", "mn", "mb", "mr", "me"})
                for (const char* l : {"xx", "ln", "lv"})
                    for (const char* f : {"x", "f"})
                        vertex.push_back(std::string("ptc_") + kind + "_" + m + "_" + l + "_" + f);
    }
};

const Names& Table()
{
    static const Names names;
    return names;
}

std::int32_t g_pixelHandles[kParticlePixelPrograms] = {};
std::int32_t g_vertexSlots[kParticleVertexPrograms] = {};
bool g_started = false;

void Start()
{
    if (g_started)
        return;
    for (std::int32_t& h : g_pixelHandles)
        h = -1;
    for (std::int32_t& s : g_vertexSlots)
        s = -1;
    g_started = true;
}

} // namespace

const char* ParticleShaders_PixelName(std::int32_t index)
{
    return index >= 0 && index < kParticlePixelPrograms ? Table().pixel[static_cast<std::size_t>(index)].c_str()
                                                        : nullptr;
}

const char* ParticleShaders_VertexName(std::int32_t index)
{
    return index >= 0 && index < kParticleVertexPrograms ? Table().vertex[static_cast<std::size_t>(index)].c_str()
                                                         : nullptr;
}

HRESULT ShaderSet_LoadParticlePixel(std::int32_t slot)
{
    Start();
    const std::int32_t index = slot - kParticlePixelFirstSlot;
    const char* name = ParticleShaders_PixelName(index);
    if (name == nullptr)
        return E_FAIL;
    if (g_pixelHandles[index] != -1)
        return S_OK;
    char path[260];
    Path_BuildFromCurrentDir(path, "shader/sh_ptc_all_w32/ps_%s.pso", name);
    g_pixelHandles[index] = PixelShader_LoadFile(path, -1);
    if (g_pixelHandles[index] == -1)
    {
        Diag_Print("particle shaders: \"%s\" could not be loaded\n", path);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ShaderSet_LoadParticleVertex(std::int32_t slot)
{
    Start();
    const std::int32_t index = slot - kParticleVertexFirstSlot;
    const char* name = ParticleShaders_VertexName(index);
    if (name == nullptr)
        return E_FAIL;
    if (g_vertexSlots[index] != -1)
        return S_OK;
    char path[260];
    Path_BuildFromCurrentDir(path, "shader/sh_ptc_all_w32/vs_%s.vso", name);
    g_vertexSlots[index] = VertexShader_LoadFile(path, -1);
    if (g_vertexSlots[index] == -1)
    {
        Diag_Print("particle shaders: \"%s\" could not be loaded\n", path);
        return E_FAIL;
    }
    return S_OK;
}

std::int32_t ParticleShaders_PixelHandle(std::int32_t slot)
{
    Start();
    const std::int32_t index = slot - kParticlePixelFirstSlot;
    return index >= 0 && index < kParticlePixelPrograms ? g_pixelHandles[index] : -1;
}

std::int32_t ParticleShaders_VertexSlot(std::int32_t slot)
{
    Start();
    const std::int32_t index = slot - kParticleVertexFirstSlot;
    return index >= 0 && index < kParticleVertexPrograms ? g_vertexSlots[index] : -1;
}

void ParticleShaders_ReleaseAll()
{
    Start();
    for (std::int32_t& h : g_pixelHandles)
    {
        if (h != -1)
            PixelShader_Release(h);
        h = -1;
    }
    for (std::int32_t& s : g_vertexSlots)
    {
        if (s != -1)
            VertexShader_Release(s);
        s = -1;
    }
}
