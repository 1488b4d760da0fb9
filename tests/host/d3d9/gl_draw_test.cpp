// The GL back end, headless on the CPU renderer: what the device is told becomes the pixels a
// Direct3D 9 device would show (clears, vertices, colours, texture coordinates, DXT textures, blend,
// depth, stencil and cull states, render targets sampled later, shader constants of model 2 and 3).
#include "gl_test_support.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/pixel_codec.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace
{

using d3d9gltest::Rgba;
using d3d9gltest::Vertex;

constexpr std::uint32_t kSize = 32;

// Clip-space coordinate of the left (or top) edge of pixel column (row) `p`, with Direct3D 9's
// pixel centres on whole coordinates: p - 0.5 is the pixel's edge.
float ClipX(float p)
{
    return (p - 0.5f) / (kSize / 2.0f) - 1.0f;
}
float ClipY(float p)
{
    return 1.0f - (p - 0.5f) / (kSize / 2.0f);
}

// A rectangle covering pixels [x0, x1) x [y0, y1) as a triangle strip (clockwise triangles).
std::vector<Vertex> Rect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f, float u0 = 0.0f,
                         float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
{
    return {{ClipX(x0), ClipY(y0), z, 1.0f, colour, u0, v0},
            {ClipX(x1), ClipY(y0), z, 1.0f, colour, u1, v0},
            {ClipX(x0), ClipY(y1), z, 1.0f, colour, u0, v1},
            {ClipX(x1), ClipY(y1), z, 1.0f, colour, u1, v1}};
}

class D3D9GLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D9Host_Reset();
        D3D9Host_SetPresentPacing(false);
        D3D9Host_SetBackEnd(D3D9BackEndKind::Headless);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
        ASSERT_EQ(
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            S_OK);
        ASSERT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Headless) << "no headless GL on this machine";
        ASSERT_EQ(device->CreateVertexDeclaration(d3d9gltest::kVertexElements, &decl), S_OK);
        device->SetVertexDeclaration(decl);
        passVertex = VertexShader(D3DVS_VERSION(2, 0), d3d9gltest::kPassVertex);
        colourPixel = PixelShader(D3DPS_VERSION(2, 0), d3d9gltest::kColourPixel);
        texturePixel = PixelShader(D3DPS_VERSION(2, 0), d3d9gltest::kTexturePixel);
        device->SetVertexShader(passVertex);
        device->SetPixelShader(colourPixel);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(D3D9Host_GLErrors(device), 0u);
            device->SetVertexDeclaration(nullptr);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            for (std::uint32_t i = 0; i < 4; ++i)
                device->SetTexture(i, nullptr);
            for (D3D9Unknown* object : owned)
                object->Release();
            if (decl)
                decl->Release();
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        D3D9Host_ClearBackEndChoice();
        D3D9Host_SetPresentPacing(true);
        D3D9Host_Reset();
    }

    IDirect3DVertexShader9* VertexShader(std::uint32_t version, const std::string& source,
                                         const std::vector<D3D9ShaderConstantDesc>& constants = {})
    {
        const std::vector<std::uint32_t> words = d3d9gltest::Program(version, source, constants);
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device->CreateVertexShader(words.data(), &shader), S_OK);
        owned.push_back(shader);
        return shader;
    }
    IDirect3DPixelShader9* PixelShader(std::uint32_t version, const std::string& source,
                                       const std::vector<D3D9ShaderConstantDesc>& constants = {},
                                       const std::vector<d3d9gltest::PixelInput>& inputs = {})
    {
        const std::vector<std::uint32_t> words = d3d9gltest::Program(version, source, constants, inputs);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(words.data(), &shader), S_OK);
        owned.push_back(shader);
        return shader;
    }
    void Draw(const std::vector<Vertex>& strip)
    {
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<std::uint32_t>(strip.size() - 2),
                                          strip.data(), sizeof(Vertex)),
                  S_OK);
    }
    // Ends the scene, presents and reads the presented frame.
    D3D9Picture Present()
    {
        if (device->HostInScene())
        {
            EXPECT_EQ(device->EndScene(), S_OK);
        }
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        D3D9Picture frame;
        EXPECT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
        EXPECT_EQ(frame.width, kSize);
        EXPECT_EQ(frame.height, kSize);
        return frame;
    }
    void Begin(D3DCOLOR clear = 0xFF000000)
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clear, 1.0f, 0),
                  S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
    }
    IDirect3DTexture9* Texture(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               const std::vector<D3D9Texel>& texels, D3DPOOL pool = D3DPOOL_MANAGED)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, pool, &texture, nullptr), S_OK);
        owned.push_back(texture);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        const D3DBOX all{0, 0, width, height, 0, 1};
        EXPECT_TRUE(level->Store().WriteTexels(all, texels.data()));
        level->Release();
        return texture;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexShader9* passVertex = nullptr;
    IDirect3DPixelShader9* colourPixel = nullptr;
    IDirect3DPixelShader9* texturePixel = nullptr;
    std::vector<D3D9Unknown*> owned;
};

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST_F(D3D9GLTest, ClearsFillTheViewportAndTheRectanglesGiven)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
    const D3DRECT rect{4, 2, 12, 6};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
    // A smaller viewport clips the clear.
    const D3DVIEWPORT9 viewport{16, 16, 8, 8, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), S_OK);
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 0, 0, kRed, 0);
    EXPECT_PIXEL(frame, 4, 2, kGreen, 0);
    EXPECT_PIXEL(frame, 11, 5, kGreen, 0);
    EXPECT_PIXEL(frame, 12, 5, kRed, 0);
    EXPECT_PIXEL(frame, 11, 6, kRed, 0);
    EXPECT_PIXEL(frame, 16, 16, kBlue, 0);
    EXPECT_PIXEL(frame, 23, 23, kBlue, 0);
    EXPECT_PIXEL(frame, 24, 23, kRed, 0);
    d3d9gltest::ExpectGolden(frame, "clear", 0);
}

TEST_F(D3D9GLTest, VerticesLandOnDirect3DPixelCentresWithTheTopRowFirst)
{
    Begin();
    // Pixels 8..23 across, 4..11 down in red; pixels 8..23 across, 20..27 down in blue.
    Draw(Rect(8, 4, 24, 12, 0xFFFF0000));
    Draw(Rect(8, 20, 24, 28, 0xFF0000FF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 8, 4, kRed, 0);
    EXPECT_PIXEL(frame, 23, 11, kRed, 0);
    EXPECT_PIXEL(frame, 7, 4, kBlack, 0);
    EXPECT_PIXEL(frame, 24, 4, kBlack, 0);
    EXPECT_PIXEL(frame, 8, 3, kBlack, 0);
    EXPECT_PIXEL(frame, 8, 12, kBlack, 0);
    EXPECT_PIXEL(frame, 8, 20, kBlue, 0);
    EXPECT_PIXEL(frame, 23, 27, kBlue, 0);
    EXPECT_PIXEL(frame, 23, 28, kBlack, 0);
    d3d9gltest::ExpectGolden(frame, "vertices", 0);
}

TEST_F(D3D9GLTest, ColoursInterpolateBetweenVertices)
{
    Begin();
    // Red on the left edge, blue on the right: the middle is a blend of both.
    std::vector<Vertex> strip = Rect(0, 0, 32, 32, 0xFFFF0000);
    strip[1].colour = 0xFF0000FF;
    strip[3].colour = 0xFF0000FF;
    Draw(strip);
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 0, 16, (Rgba{251, 0, 4, 255}), 3);
    EXPECT_PIXEL(frame, 16, 16, (Rgba{123, 0, 132, 255}), 4);
    EXPECT_PIXEL(frame, 31, 16, (Rgba{4, 0, 251, 255}), 3);
}

} // namespace
