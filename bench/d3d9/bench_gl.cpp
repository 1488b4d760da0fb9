// The graphics device's GL back end on Mesa's CPU renderer.
//   frame_720p_cpu: one 1280 x 720 frame of 3,000 textured, alpha-blended 64 x 64 quads drawn from
//                   a vertex buffer (clear, draws, present, GL finished), with the renderer on 2
//                   threads and on all of them. A figure: no other library draws Direct3D frames.
//   draw_submit:    the back end's cost per draw (a texture change, a constant change, a blend
//                   state change, one tiny draw) against the same GL calls made directly on the
//                   same program, texture objects and vertex buffer, 1,000 draws per iteration.
#include "host/d3d9/d3d9.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/gl_back_end_private.h"
#include "host/d3d9/shader_program.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mojoshader/mojoshader.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Vertex
{
    float x, y, z, w;
    D3DCOLOR colour;
    float u, v;
};

const D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};

// Moves each vertex by c0 and tints by the vertex colour times the texture.
const char* const kVertexSource = "vs_2_0\n"
                                  "dcl_position v0\n"
                                  "dcl_color v1\n"
                                  "dcl_texcoord v2\n"
                                  "add oPos, v0, c0\n"
                                  "mov oD0, v1\n"
                                  "mov oT0, v2\n";
const char* const kPixelSource = "ps_2_0\n"
                                 "dcl v0\n"
                                 "dcl t0.xy\n"
                                 "dcl_2d s0\n"
                                 "texld r0, t0, s0\n"
                                 "mul r0, r0, v0\n"
                                 "mov oC0, r0\n";

std::vector<std::uint32_t> Program(std::uint32_t version, const char* source)
{
    const MOJOSHADER_parseData* data =
        MOJOSHADER_assemble(nullptr, source, static_cast<unsigned int>(std::strlen(source)), nullptr, 0, nullptr, 0,
                            nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(data->output_len) / 4);
    std::memcpy(words.data(), data->output, words.size() * 4);
    MOJOSHADER_freeParseData(data);
    D3D9ShaderProgramDesc desc;
    desc.version = version;
    D3D9ShaderConstantDesc offset{"g_offset", D3DXRS_FLOAT4, 0, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, {}};
    if (version == D3DVS_VERSION(2, 0))
        desc.constants.push_back(offset);
    for (std::size_t i = 1; i < words.size(); ++i)
    {
        if ((words[i] & 0xFFFF) == 0xFFFE)
        {
            i += words[i] >> 16;
            continue;
        }
        if (words[i] != kD3D9ShaderEndToken)
            desc.code.push_back(words[i]);
    }
    return D3D9ShaderProgram_Write(desc);
}

// A headless device with the programs, declaration, eight 64 x 64 textures and a vertex buffer of
// `quads` quads (four vertices each, drawn as strips) spread over the target.
struct Scene
{
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    std::vector<IDirect3DTexture9*> textures;
    std::vector<Vertex> vertices;
    bool ok = false;

    Scene(std::uint32_t width, std::uint32_t height, std::uint32_t quads, float quadPixels)
    {
        D3D9Host_SetPresentPacing(false);
        D3D9Host_SetBackEnd(D3D9BackEndKind::Headless);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});
        pp.Windowed = 1;
        pp.EnableAutoDepthStencil = 1;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (!d3d ||
            FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                     &device)) ||
            D3D9Host_DeviceBackEnd(device) != D3D9BackEndKind::Headless)
            return;
        const std::vector<std::uint32_t> vsWords = Program(D3DVS_VERSION(2, 0), kVertexSource);
        const std::vector<std::uint32_t> psWords = Program(D3DPS_VERSION(2, 0), kPixelSource);
        device->CreateVertexShader(vsWords.data(), &vs);
        device->CreatePixelShader(psWords.data(), &ps);
        device->CreateVertexDeclaration(kElements, &decl);
        for (std::uint32_t t = 0; t < 8; ++t)
        {
            IDirect3DTexture9* texture = nullptr;
            device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
            D3DLOCKED_RECT lr{};
            texture->LockRect(0, &lr, nullptr, 0);
            for (std::uint32_t y = 0; y < 64; ++y)
                for (std::uint32_t x = 0; x < 64; ++x)
                {
                    const std::uint32_t texel = 0x80000000u | (x * 4) << 16 | (y * 4) << 8 | t * 32;
                    std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &texel, 4);
                }
            texture->UnlockRect(0);
            textures.push_back(texture);
        }
        std::uint32_t seed = 12345;
        auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        const float w = 2.0f * quadPixels / static_cast<float>(width);
        const float h = 2.0f * quadPixels / static_cast<float>(height);
        for (std::uint32_t q = 0; q < quads; ++q)
        {
            const float x = next() * (2.0f - w) - 1.0f;
            const float y = next() * (2.0f - h) - 1.0f;
            const D3DCOLOR c = 0xC0FFFFFFu;
            vertices.push_back({x, y + h, 0.5f, 1.0f, c, 0.0f, 0.0f});
            vertices.push_back({x + w, y + h, 0.5f, 1.0f, c, 1.0f, 0.0f});
            vertices.push_back({x, y, 0.5f, 1.0f, c, 0.0f, 1.0f});
            vertices.push_back({x + w, y, 0.5f, 1.0f, c, 1.0f, 1.0f});
        }
        const std::uint32_t bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
        device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), bytes);
        vb->Unlock();
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetVertexDeclaration(decl);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        ok = vs && ps && decl && vb;
    }
    ~Scene()
    {
        if (device)
        {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetTexture(0, nullptr);
            for (IDirect3DTexture9* t : textures)
                t->Release();
            if (vb)
                vb->Release();
            if (decl)
                decl->Release();
            if (vs)
                vs->Release();
            if (ps)
                ps->Release();
            device->Release();
        }
        if (d3d)
            d3d->Release();
        D3D9Host_ClearBackEndChoice();
        // The renderer keeps its threads per display: end it, so the next scene starts with the
        // thread count it asks for.
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getDisplay)
            eglTerminate(getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    }
};

void BM_Frame720p(benchmark::State& state)
{
    const auto threads = static_cast<unsigned>(state.range(0));
    const unsigned count = threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads;
    setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 1);
    {
        constexpr std::uint32_t kDraws = 3000;
        Scene scene(1280, 720, kDraws, 64.0f);
        if (!scene.ok)
        {
            state.SkipWithError("no headless GL device");
            return;
        }
        IDirect3DDevice9* device = scene.device;
        const float none[4] = {0, 0, 0, 0};
        device->SetVertexShaderConstantF(0, none, 1);
        for (auto _ : state)
        {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
            device->BeginScene();
            for (std::uint32_t d = 0; d < kDraws; ++d)
            {
                device->SetTexture(0, scene.textures[d % scene.textures.size()]);
                device->DrawPrimitive(D3DPT_TRIANGLESTRIP, d * 4, 2);
            }
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
            glFinish();
        }
        state.counters["threads"] = count;
    }
    unsetenv("LP_NUM_THREADS");
}
BENCHMARK(BM_Frame720p)
    ->Name("frame_720p_cpu/figure")
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr std::uint32_t kSubmitDraws = 1000;

// Per draw: another texture, another offset constant, the blend state flipped, one draw of a quad
// one pixel across (so the rasteriser's share stays small and equal on both sides).
void BM_SubmitOurs(benchmark::State& state)
{
    Scene scene(64, 64, kSubmitDraws, 1.0f);
    if (!scene.ok)
    {
        state.SkipWithError("no headless GL device");
        return;
    }
    IDirect3DDevice9* device = scene.device;
    // No depth buffer, as the direct GL side has none.
    device->SetDepthStencilSurface(nullptr);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (auto _ : state)
    {
        device->BeginScene();
        for (std::uint32_t d = 0; d < kSubmitDraws; ++d)
        {
            const float offset[4] = {static_cast<float>(d & 7) * 0.001f, 0.0f, 0.0f, 0.0f};
            device->SetTexture(0, scene.textures[d & 7]);
            device->SetVertexShaderConstantF(0, offset, 1);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, d & 1);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, d * 4, 2);
        }
        device->EndScene();
        glFinish();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSubmitDraws);
}
BENCHMARK(BM_SubmitOurs)->Name("draw_submit/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same work in direct GL: the same translated program, texture objects with the same texels, a
// vertex buffer with the same vertices, drawn into a framebuffer of the same size.
void BM_SubmitGL(benchmark::State& state)
{
    Scene scene(64, 64, kSubmitDraws, 1.0f);
    if (!scene.ok)
    {
        state.SkipWithError("no headless GL device");
        return;
    }
    D3D9GLShader vs;
    D3D9GLShader ps;
    D3D9GLProgram program;
    std::string error;
    if (!D3D9GLShader_Translate(scene.vs->Program(), true, &vs, &error) ||
        !D3D9GLShader_Translate(scene.ps->Program(), false, &ps, &error) ||
        !D3D9GLProgram_Link(vs, ps, &program, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint buffer = 0;
    GLuint textures[8] = {};
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glGenTextures(8, textures);
    for (int t = 0; t < 8; ++t)
    {
        IDirect3DSurface9* level = nullptr;
        scene.textures[static_cast<std::size_t>(t)]->GetSurfaceLevel(0, &level);
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     static_cast<const D3D9PixelStore&>(level->Store()).Bits());
        level->Release();
    }
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(Vertex)),
                 scene.vertices.data(), GL_STATIC_DRAW);
    glUseProgram(program.name);
    const GLuint position = static_cast<GLuint>(program.attributeLocations[0]);
    const GLuint colourAttribute = static_cast<GLuint>(program.attributeLocations[1]);
    const GLuint uv = static_cast<GLuint>(program.attributeLocations[2]);
    glVertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(colourAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(16));
    glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(20));
    glEnableVertexAttribArray(position);
    glEnableVertexAttribArray(colourAttribute);
    glEnableVertexAttribArray(uv);
    glViewport(0, 0, 64, 64);
    glUniform4f(program.fixupLocation, 1.0f / 64.0f, -1.0f / 64.0f, 0.0f, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (auto _ : state)
    {
        for (std::uint32_t d = 0; d < kSubmitDraws; ++d)
        {
            const float offset[4] = {static_cast<float>(d & 7) * 0.001f, 0.0f, 0.0f, 0.0f};
            glBindTexture(GL_TEXTURE_2D, textures[d & 7]);
            glUniform4fv(program.floatLocation[0], 1, offset);
            if (d & 1)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(d * 4), 4);
        }
        glFinish();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSubmitDraws);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(8, textures);
    glDeleteTextures(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteProgram(program.name);
}
BENCHMARK(BM_SubmitGL)->Name("draw_submit/ref_gl")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
