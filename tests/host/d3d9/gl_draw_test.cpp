// The GL back end, headless on the CPU renderer: what the device is told becomes the pixels a
// Direct3D 9 device would show (clears, vertices, colours, texture coordinates, DXT textures, blend,
// depth, stencil and cull states, render targets sampled later, shader constants of model 2 and 3).
#include "gl_test_support.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/gl_window_input.h"
#include "host/d3d9/pixel_codec.h"
#include "host/input/input_machine.h"
#include "host/window/window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace gl_draw_test_cpp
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

// A texture of 4 x 4 blocks, each one colour of a small palette with its own alpha.
std::vector<D3D9Texel> BlockTexels(std::uint32_t size)
{
    static constexpr D3D9Texel kPalette[] = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 0, 1},
    };
    std::vector<D3D9Texel> texels(std::size_t{size} * size);
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x)
            texels[std::size_t{y} * size + x] = kPalette[(x / 4 + 3 * (y / 4)) % 8];
    return texels;
}

Rgba ToRgba(const D3D9Texel& t)
{
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(t.r), byte(t.g), byte(t.b), byte(t.a)};
}

struct TextureCase
{
    D3DFORMAT format;
    const char* golden;
    bool decoded; // uploaded as texels decoded by the device, as without the S3TC extension
};

class D3D9GLTextureTest : public D3D9GLTest, public ::testing::WithParamInterface<TextureCase>
{
protected:
    void SetUp() override
    {
        D3D9Host_SetGLWithoutS3tc(GetParam().decoded);
        D3D9GLTest::SetUp();
    }
    void TearDown() override
    {
        D3D9GLTest::TearDown();
        D3D9Host_SetGLWithoutS3tc(false);
    }
};

// A 16 x 16 texture drawn texel for pixel: every format shows the texels its memory holds, the top
// row of the texture on the top row of the quad.
TEST_P(D3D9GLTextureTest, TexelsMapOneToOneOntoPixels)
{
    const TextureCase& c = GetParam();
    IDirect3DTexture9* texture = Texture(16, 16, c.format, BlockTexels(16));
    // What the texture's memory decodes to (the block formats lose a little precision).
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    std::vector<D3D9Texel> stored(256);
    ASSERT_TRUE(level->Store().ReadTexels(D3DBOX{0, 0, 16, 16, 0, 1}, stored.data()));
    level->Release();
    device->SetTexture(0, texture);
    device->SetPixelShader(texturePixel);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    Begin();
    Draw(Rect(8, 8, 24, 24, 0xFFFFFFFF));
    const D3D9Picture frame = Present();
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            Rgba expected = ToRgba(stored[y * 16 + x]);
            expected.a = 255; // the back buffer keeps no alpha
            EXPECT_PIXEL(frame, 8 + x, 8 + y, expected, 2);
        }
    EXPECT_PIXEL(frame, 7, 8, kBlack, 0);
    d3d9gltest::ExpectGolden(frame, c.golden, 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, D3D9GLTextureTest,
                         ::testing::Values(TextureCase{D3DFMT_A8R8G8B8, "texture_a8r8g8b8", false},
                                           TextureCase{D3DFMT_DXT1, "texture_dxt1", false},
                                           TextureCase{D3DFMT_DXT3, "texture_dxt3", false},
                                           TextureCase{D3DFMT_DXT5, "texture_dxt5", false},
                                           TextureCase{D3DFMT_DXT1, "texture_dxt1", true},
                                           TextureCase{D3DFMT_DXT5, "texture_dxt5", true},
                                           TextureCase{D3DFMT_R5G6B5, "texture_r5g6b5", false}));

TEST_F(D3D9GLTest, TextureCoordinatesPickTheTexelsTheySay)
{
    IDirect3DTexture9* texture = Texture(16, 16, D3DFMT_A8R8G8B8, BlockTexels(16));
    device->SetTexture(0, texture);
    device->SetPixelShader(texturePixel);
    Begin();
    // Mirrored left to right, and only the top half of the texture stretched over the full height.
    Draw(Rect(0, 0, 16, 16, 0xFFFFFFFF, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f));
    // Wrapping: coordinates 0..2 repeat the texture twice.
    Draw(Rect(16, 0, 32, 16, 0xFFFFFFFF, 0.5f, 0.0f, 0.0f, 2.0f, 2.0f));
    const D3D9Picture frame = Present();
    const std::vector<D3D9Texel> texels = BlockTexels(16);
    // Pixel column 0 shows texel column 15; rows 0 and 1 both show texel row 0.
    EXPECT_PIXEL(frame, 0, 0, ToRgba(texels[15]), 0);
    EXPECT_PIXEL(frame, 15, 1, ToRgba(texels[0]), 0);
    EXPECT_PIXEL(frame, 0, 15, ToRgba(texels[7 * 16 + 15]), 0);
    // The repeated texture: pixel (16 + 8, 0) is texel (0, 0) again.
    EXPECT_PIXEL(frame, 24, 0, ToRgba(texels[0]), 0);
    EXPECT_PIXEL(frame, 24 + 2, 8 + 2, ToRgba(texels[4 * 16 + 4]), 0);
    d3d9gltest::ExpectGolden(frame, "texcoords", 0);
}

TEST_F(D3D9GLTest, AlphaBlendingMixesWithWhatTheTargetHolds)
{
    Begin(0xFF0000FF);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Draw(Rect(0, 0, 16, 32, 0x80FF0000)); // half red over blue
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Draw(Rect(16, 0, 32, 16, 0xFF00FF00)); // added green
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
    Draw(Rect(16, 16, 32, 32, 0xFF000080)); // blue minus half blue
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 4, 4, (Rgba{128, 0, 127, 255}), 1);
    EXPECT_PIXEL(frame, 20, 4, (Rgba{0, 255, 255, 255}), 0);
    EXPECT_PIXEL(frame, 20, 20, (Rgba{0, 0, 127, 255}), 1);
    d3d9gltest::ExpectGolden(frame, "blend", 1);
}

TEST_F(D3D9GLTest, DepthTestsKeepTheNearerSurfaceAndClipOutsideZeroToOne)
{
    Begin();
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    Draw(Rect(0, 0, 32, 32, 0xFF00FF00, 0.25f));   // near green
    Draw(Rect(0, 0, 16, 32, 0xFFFF0000, 0.75f));   // far red: hidden
    Draw(Rect(16, 0, 32, 16, 0xFF0000FF, 0.1f));   // nearer blue: shown
    Draw(Rect(16, 16, 32, 32, 0xFFFF0000, -0.2f)); // in front of the near plane: clipped
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 4, 4, kGreen, 0);
    EXPECT_PIXEL(frame, 20, 4, kBlue, 0);
    EXPECT_PIXEL(frame, 20, 20, kGreen, 0);
    d3d9gltest::ExpectGolden(frame, "depth", 0);
}

TEST_F(D3D9GLTest, StencilMarksLimitLaterDraws)
{
    Begin();
    // Mark a square in the stencil buffer without touching the colours.
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Draw(Rect(8, 8, 24, 24, 0xFFFFFFFF));
    // Colour only where the mark is.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Draw(Rect(0, 0, 32, 32, 0xFFFF0000));
    // And elsewhere another colour.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    Draw(Rect(0, 0, 32, 32, 0xFF0000FF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 8, 8, kRed, 0);
    EXPECT_PIXEL(frame, 23, 23, kRed, 0);
    EXPECT_PIXEL(frame, 7, 8, kBlue, 0);
    EXPECT_PIXEL(frame, 24, 23, kBlue, 0);
    d3d9gltest::ExpectGolden(frame, "stencil", 0);
}

TEST_F(D3D9GLTest, TexelsWrittenBetweenDrawsReachTheNextDraw)
{
    IDirect3DTexture9* texture = Texture(4, 4, D3DFMT_A8R8G8B8, std::vector<D3D9Texel>(16, D3D9Texel{1, 0, 0, 1}));
    device->SetTexture(0, texture);
    device->SetPixelShader(texturePixel);
    Begin();
    Draw(Rect(0, 0, 16, 32, 0xFFFFFFFF));
    // A lock in the middle of the frame: the second draw samples the new texels, the first keeps
    // what it drew.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const std::uint32_t green = 0xFF00FF00u;
            std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &green, 4);
        }
    texture->UnlockRect(0);
    Draw(Rect(16, 0, 32, 32, 0xFFFFFFFF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 4, 4, kRed, 0);
    EXPECT_PIXEL(frame, 20, 4, kGreen, 0);
}

TEST_F(D3D9GLTest, SrgbSamplingDecodesAndSrgbWritesEncodeOnlyWhenAsked)
{
    // Texels of 128: decoded they are 0.216 (55 when stored plainly), encoded 0.502 becomes 188.
    IDirect3DTexture9* texture =
        Texture(4, 4, D3DFMT_A8R8G8B8, std::vector<D3D9Texel>(16, D3D9Texel{0.502f, 0.502f, 0.502f, 1}));
    device->SetTexture(0, texture);
    device->SetPixelShader(texturePixel);
    Begin();
    device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 1);
    Draw(Rect(0, 0, 8, 32, 0xFFFFFFFF));
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, 1);
    Draw(Rect(8, 0, 16, 32, 0xFFFFFFFF));
    device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);
    Draw(Rect(16, 0, 24, 32, 0xFFFFFFFF));
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, 0);
    Draw(Rect(24, 0, 32, 32, 0xFFFFFFFF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 4, 4, (Rgba{55, 55, 55, 255}), 1);
    EXPECT_PIXEL(frame, 12, 4, (Rgba{128, 128, 128, 255}), 1);
    EXPECT_PIXEL(frame, 20, 4, (Rgba{188, 188, 188, 255}), 1);
    EXPECT_PIXEL(frame, 28, 4, (Rgba{128, 128, 128, 255}), 1);
}

TEST_F(D3D9GLTest, ClockwiseTrianglesFaceFront)
{
    Begin();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Left: clockwise on screen (kept); right: counter-clockwise (culled).
    const std::vector<Vertex> clockwise = {{ClipX(0), ClipY(0), 0.5f, 1, 0xFFFF0000, 0, 0},
                                           {ClipX(16), ClipY(0), 0.5f, 1, 0xFFFF0000, 0, 0},
                                           {ClipX(0), ClipY(16), 0.5f, 1, 0xFFFF0000, 0, 0}};
    const std::vector<Vertex> counter = {{ClipX(16), ClipY(0), 0.5f, 1, 0xFF00FF00, 0, 0},
                                         {ClipX(16), ClipY(16), 0.5f, 1, 0xFF00FF00, 0, 0},
                                         {ClipX(32), ClipY(0), 0.5f, 1, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise.data(), sizeof(Vertex)), S_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter.data(), sizeof(Vertex)), S_OK);
    // Culling clockwise instead keeps only the other one.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    std::vector<Vertex> below = counter;
    for (Vertex& v : below)
        v.y -= 1.0f; // 16 rows further down
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, below.data(), sizeof(Vertex)), S_OK);
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 2, 2, kRed, 0);
    EXPECT_PIXEL(frame, 18, 2, kBlack, 0);
    EXPECT_PIXEL(frame, 18, 18, kGreen, 0);
}

TEST_F(D3D9GLTest, ARenderTargetDrawnFirstIsSampledInASecondPass)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              S_OK);
    owned.push_back(target);
    IDirect3DSurface9* targetSurface = nullptr;
    target->GetSurfaceLevel(0, &targetSurface);
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &back);
    // Pass 1: red on top, green below, into the texture.
    device->SetRenderTarget(0, targetSurface);
    Begin(0xFF000000);
    Draw(Rect(0, 0, 32, 16, 0xFFFF0000));
    Draw(Rect(0, 16, 32, 32, 0xFF00FF00));
    Draw(Rect(0, 0, 1, 1, 0xFF808080)); // a middle grey reads back as stored
    device->EndScene();
    // The texture's memory sees what GL drew.
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              S_OK);
    ASSERT_EQ(device->GetRenderTargetData(targetSurface, copy), S_OK);
    D3D9Texel texel{};
    ASSERT_TRUE(copy->Store().ReadTexels(D3DBOX{2, 2, 3, 3, 0, 1}, &texel));
    EXPECT_EQ(ToRgba(texel).r, 255);
    ASSERT_TRUE(copy->Store().ReadTexels(D3DBOX{0, 0, 1, 1, 0, 1}, &texel));
    EXPECT_EQ(ToRgba(texel).g, 0x80);
    ASSERT_TRUE(copy->Store().ReadTexels(D3DBOX{2, 20, 3, 21, 0, 1}, &texel));
    EXPECT_EQ(ToRgba(texel).g, 255);
    copy->Release();
    // Pass 2: the texture on the left half of the back buffer, squeezed.
    device->SetRenderTarget(0, back);
    device->SetTexture(0, target);
    device->SetPixelShader(texturePixel);
    Begin(0xFF0000FF);
    Draw(Rect(0, 0, 16, 32, 0xFFFFFFFF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 4, 4, kRed, 0);
    EXPECT_PIXEL(frame, 4, 28, kGreen, 0);
    EXPECT_PIXEL(frame, 20, 4, kBlue, 0);
    targetSurface->Release();
    back->Release();
    d3d9gltest::ExpectGolden(frame, "render_target", 0);
}

TEST_F(D3D9GLTest, ModelTwoProgramsReadTheirConstants)
{
    // A vertex program that moves by a translation matrix and a pixel program tinting by a colour.
    IDirect3DVertexShader9* vs = VertexShader(D3DVS_VERSION(2, 0),
                                              "vs_2_0\n"
                                              "dcl_position v0\n"
                                              "dcl_color v1\n"
                                              "m4x4 oPos, v0, c4\n"
                                              "mov oD0, v1\n",
                                              {d3d9gltest::FloatConstant("g_transform", 4, 4)});
    IDirect3DPixelShader9* ps = PixelShader(D3DPS_VERSION(2, 0),
                                            "ps_2_0\n"
                                            "dcl v0\n"
                                            "mul r0, v0, c2\n"
                                            "mov oC0, r0\n",
                                            {d3d9gltest::FloatConstant("g_tint", 2, 1)});
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    // Rows of the matrix: moves x by +0.5 (8 pixels right) and y by -0.5 (8 pixels down).
    const float transform[16] = {1, 0, 0, 0.5f, 0, 1, 0, -0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetVertexShaderConstantF(4, transform, 4);
    const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device->SetPixelShaderConstantF(2, tint, 1);
    Begin();
    Draw(Rect(0, 0, 8, 8, 0xFFFFFFFF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 8, 8, (Rgba{255, 128, 0, 255}), 1);
    EXPECT_PIXEL(frame, 15, 15, (Rgba{255, 128, 0, 255}), 1);
    EXPECT_PIXEL(frame, 7, 7, kBlack, 0);
    EXPECT_PIXEL(frame, 16, 16, kBlack, 0);
    d3d9gltest::ExpectGolden(frame, "shader_model2", 1);
}

TEST_F(D3D9GLTest, ModelThreeProgramsPairBySemanticsAndIndexConstantArrays)
{
    // The vertex program picks its colour from a constant array by an index the vertex carries
    // (relative addressing needs the program's constant table), and passes it as texture set 3.
    IDirect3DVertexShader9* vs = VertexShader(D3DVS_VERSION(3, 0),
                                              "vs_3_0\n"
                                              "dcl_position v0\n"
                                              "dcl_texcoord v1\n"
                                              "dcl_position o0\n"
                                              "dcl_texcoord3 o1\n"
                                              "mova a0.x, v1.x\n"
                                              "mov o0, v0\n"
                                              "mov o1, c10[a0.x]\n",
                                              {d3d9gltest::FloatConstant("g_palette", 10, 3, 3)});
    IDirect3DPixelShader9* ps =
        PixelShader(D3DPS_VERSION(3, 0),
                    "ps_3_0\n"
                    "dcl_texcoord3 v0\n"
                    "mul oC0, v0, c0\n",
                    {d3d9gltest::FloatConstant("g_scale", 0, 1)}, {{0, D3DDECLUSAGE_TEXCOORD, 3}});
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    const float palette[12] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    device->SetVertexShaderConstantF(10, palette, 3);
    const float scale[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(0, scale, 1);
    Begin();
    for (int i = 0; i < 3; ++i)
    {
        const float x0 = static_cast<float>(i * 8);
        std::vector<Vertex> strip = Rect(x0, 0, x0 + 8, 32, 0);
        for (Vertex& v : strip)
            v.u = static_cast<float>(i); // the palette index
        Draw(strip);
    }
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 4, 4, kRed, 0);
    EXPECT_PIXEL(frame, 12, 4, kGreen, 0);
    EXPECT_PIXEL(frame, 20, 4, kBlue, 0);
    EXPECT_PIXEL(frame, 28, 4, kBlack, 0);
    d3d9gltest::ExpectGolden(frame, "shader_model3", 0);
}

TEST_F(D3D9GLTest, AProgramMojoShaderRefusesIsKeptForRecordingAndItsDrawsAreSkipped)
{
    // A program whose code is no instruction stream at all.
    D3D9ShaderProgramDesc desc;
    desc.version = D3DPS_VERSION(2, 0);
    desc.code = {0x12345678u, 0x9ABCDEF0u};
    desc.instructionSlots = 2;
    const std::vector<std::uint32_t> words = D3D9ShaderProgram_Write(desc);
    IDirect3DPixelShader9* refused = nullptr;
    ASSERT_EQ(device->CreatePixelShader(words.data(), &refused), S_OK);
    owned.push_back(refused);
    device->SetPixelShader(refused);
    Begin(0xFF0000FF);
    Draw(Rect(0, 0, 32, 32, 0xFFFF0000));
    device->SetPixelShader(colourPixel);
    Draw(Rect(0, 0, 8, 8, 0xFF00FF00));
    const D3D9Picture frame = Present();
    EXPECT_EQ(D3D9Host_SkippedDraws(device), 1u);
    EXPECT_EQ(D3D9Host_LastFrameCounters(device).primitives, 4u); // the front end still counts both
    EXPECT_PIXEL(frame, 16, 16, kBlue, 0);
    EXPECT_PIXEL(frame, 2, 2, kGreen, 0);
}

TEST_F(D3D9GLTest, BufferDrawsReadTheirStreamsAndIndices)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr),
              S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              S_OK);
    owned.push_back(vb);
    owned.push_back(ib);
    std::vector<Vertex> vertices = Rect(0, 0, 16, 16, 0xFFFF0000);
    const std::vector<Vertex> second = Rect(16, 16, 32, 32, 0xFF00FF00);
    vertices.insert(vertices.end(), second.begin(), second.end());
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    Begin();
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), S_OK); // base vertex 4
    device->EndScene();
    // New bytes in the buffer reach GL: the first square turns blue.
    for (int i = 0; i < 4; ++i)
        vertices[static_cast<std::size_t>(i)].colour = 0xFF0000FF;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    const D3D9Picture frame = Present();
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    EXPECT_PIXEL(frame, 4, 4, kBlue, 0);
    EXPECT_PIXEL(frame, 20, 20, kGreen, 0);
    EXPECT_PIXEL(frame, 20, 4, kBlack, 0);
}

TEST_F(D3D9GLTest, AResetDeviceDrawsAgainWithNewDefaultPoolObjects)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        S_OK);
    device->SetTexture(0, target);
    Begin(0xFFFF0000);
    Draw(Rect(0, 0, 32, 32, 0xFF00FF00));
    Present();
    device->SetTexture(0, nullptr);
    target->Release();
    D3D9Host_LoseDevice(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3D9Host_AllowReset(device);
    D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
    ASSERT_EQ(device->Reset(&pp), S_OK);
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        S_OK);
    owned.push_back(target);
    // A reset drops every binding and state, so the frame is set up again.
    device->SetVertexDeclaration(decl);
    device->SetVertexShader(passVertex);
    device->SetPixelShader(colourPixel);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Begin(0xFF0000FF);
    Draw(Rect(0, 0, 8, 8, 0xFFFFFFFF));
    const D3D9Picture frame = Present();
    EXPECT_PIXEL(frame, 2, 2, (Rgba{255, 255, 255, 255}), 0);
    EXPECT_PIXEL(frame, 20, 20, kBlue, 0);
}

TEST_F(D3D9GLTest, TheLastFrameIsSavedAsAPictureWhenTheDeviceGoes)
{
    char folder[] = "/tmp/halvane_gl_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/last_frame.png";
    setenv("HALVANE_SCREENSHOT", path.c_str(), 1);
    Begin(0xFF00FF00);
    Draw(Rect(0, 0, 16, 16, 0xFFFF0000));
    Present();
    Begin(0xFF0000FF); // a later frame, never presented, is not the picture
    device->EndScene();
    device->SetVertexDeclaration(nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    for (D3D9Unknown* object : owned)
        object->Release();
    owned.clear();
    decl->Release();
    decl = nullptr;
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    unsetenv("HALVANE_SCREENSHOT");
    D3D9Picture picture;
    std::string error;
    ASSERT_TRUE(D3D9Png_Read(path, &picture, &error)) << error;
    EXPECT_PIXEL(picture, 2, 2, kRed, 0);
    EXPECT_PIXEL(picture, 20, 20, kGreen, 0);
    std::remove(path.c_str());
    rmdir(folder);
}

TEST(D3D9GLChoice, TheRecordingBackEndDrawsNothingAndReadsNoFrame)
{
    D3D9Host_Reset();
    D3D9Host_SetBackEnd(D3D9BackEndKind::Recording);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              S_OK);
    EXPECT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Recording);
    D3D9Picture frame;
    EXPECT_FALSE(D3D9Host_ReadLastFrame(device, &frame));
    device->Release();
    d3d->Release();
    D3D9Host_ClearBackEndChoice();
    const char* before = std::getenv("HALVANE_RENDERER");
    const std::string saved = before ? before : "";
    setenv("HALVANE_RENDERER", "headless", 1);
    EXPECT_EQ(D3D9Host_BackEndChoice(), D3D9BackEndKind::Headless);
    setenv("HALVANE_RENDERER", "recording", 1);
    EXPECT_EQ(D3D9Host_BackEndChoice(), D3D9BackEndKind::Recording);
    if (before)
        setenv("HALVANE_RENDERER", saved.c_str(), 1);
    else
        unsetenv("HALVANE_RENDERER");
}

// Restores an environment variable when it goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        const char* before = std::getenv(name);
        had_ = before != nullptr;
        before_ = had_ ? before : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            setenv(name_, before_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    std::string before_;
};

IDirect3DDevice9* CreateDeviceWith(IDirect3D9* d3d, D3D9BackEndKind kind)
{
    D3D9Host_SetBackEnd(kind);
    D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              S_OK);
    D3D9Host_ClearBackEndChoice();
    return device;
}

TEST(D3D9GLChoice, AWindowThatCannotOpenLeavesTheDeviceRecording)
{
    D3D9Host_Reset();
    const ScopedEnvironment noX("DISPLAY", nullptr);
    const ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnvironment x11("SDL_VIDEODRIVER", "x11");
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = CreateDeviceWith(d3d, D3D9BackEndKind::Windowed);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Recording);
    // Still a working device: it records.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    device->Release();
    d3d->Release();
}

TEST(D3D9GLChoice, ADiscardingSwapChainShowsTheDiscardColourWhenNothingIsDrawn)
{
    D3D9Host_Reset();
    D3D9Host_SetPresentPacing(false);
    D3D9Host_SetBackEnd(D3D9BackEndKind::Headless);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              S_OK);
    D3D9Host_ClearBackEndChoice();
    ASSERT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Headless);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    D3D9Picture frame;
    ASSERT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
    EXPECT_PIXEL(frame, 4, 4, kGreen, 0);
    // A frame that draws nothing shows what the discarded buffer holds, in GL as in memory.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
    EXPECT_PIXEL(frame, 4, 4, (Rgba{255, 0, 255, 255}), 0);
    EXPECT_EQ(D3D9Host_GLErrors(device), 0u);
    device->Release();
    d3d->Release();
    D3D9Host_SetPresentPacing(true);
}

TEST(D3D9GLChoice, ATextureLargerThanGLHoldsDrawsBlackWithoutGLErrors)
{
    D3D9Host_Reset();
    D3D9HostAdapter adapter = D3D9Host_DefaultAdapter();
    adapter.caps.MaxTextureWidth = 1u << 16;
    adapter.caps.MaxTextureAspectRatio = 0;
    D3D9Host_SetAdapters({adapter});
    D3D9Host_SetBackEnd(D3D9BackEndKind::Headless);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              S_OK);
    D3D9Host_ClearBackEndChoice();
    ASSERT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Headless);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1u << 16, 4, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    IDirect3DVertexDeclaration9* decl = nullptr;
    device->CreateVertexDeclaration(d3d9gltest::kVertexElements, &decl);
    const std::vector<std::uint32_t> vsWords = d3d9gltest::Program(D3DVS_VERSION(2, 0), d3d9gltest::kPassVertex);
    const std::vector<std::uint32_t> psWords = d3d9gltest::Program(D3DPS_VERSION(2, 0), d3d9gltest::kTexturePixel);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    device->CreateVertexShader(vsWords.data(), &vs);
    device->CreatePixelShader(psWords.data(), &ps);
    device->SetVertexDeclaration(decl);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    device->BeginScene();
    const std::vector<Vertex> strip = Rect(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip.data(), sizeof(Vertex)), S_OK);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    D3D9Picture frame;
    ASSERT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
    EXPECT_EQ(D3D9Host_SkippedDraws(device), 0u);
    EXPECT_PIXEL(frame, 4, 4, kBlack, 0);
    EXPECT_PIXEL(frame, 20, 20, (Rgba{255, 255, 255, 255}), 0);
    EXPECT_EQ(D3D9Host_GLErrors(device), 0u);
    device->SetTexture(0, nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    texture->Release();
    decl->Release();
    vs->Release();
    ps->Release();
    device->Release();
    d3d->Release();
    D3D9Host_Reset();
}

// Runs only where a display is named (a desktop, or a virtual X server).
TEST(D3D9GLChoice, AWindowShowsTheSameFrame)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    D3D9Host_Reset();
    D3D9Host_SetPresentPacing(false);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = CreateDeviceWith(d3d, D3D9BackEndKind::Windowed);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Windowed);
    const D3DRECT left{0, 0, 16, 32};
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), S_OK);
    EXPECT_EQ(device->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    D3D9Picture frame;
    ASSERT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
    EXPECT_PIXEL(frame, 4, 4, kRed, 0);
    EXPECT_PIXEL(frame, 20, 4, kBlue, 0);
    EXPECT_EQ(D3D9Host_GLErrors(device), 0u);
    device->Release();
    d3d->Release();
    D3D9Host_SetPresentPacing(true);
}

LRESULT GLTestWindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(D3D9GLChoice, ClosingTheWindowClosesTheProgramWindow)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    D3D9Host_Reset();
    D3D9Host_SetPresentPacing(false);
    WindowClassDesc desc;
    desc.windowProc = &GLTestWindowProc;
    desc.className = "GLTestWindow";
    ASSERT_NE(RegisterClassA(desc), 0);
    HWND window = CreateWindowExA(0, "GLTestWindow", "Halvane", kWsOverlappedNoSize, 0, 0, 64, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, 1);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3D9Host_SetBackEnd(D3D9BackEndKind::Windowed);
    D3DPRESENT_PARAMETERS pp = d3d9gltest::Parameters(kSize);
    pp.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), S_OK);
    D3D9Host_ClearBackEndChoice();
    ASSERT_EQ(D3D9Host_DeviceBackEnd(device), D3D9BackEndKind::Windowed);
    // The person closes the window: the next present passes it on.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    MSG msg{};
    bool closed = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove))
        closed = closed || (msg.message == kWmClose && msg.hwnd == window);
    EXPECT_TRUE(closed);
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    UnregisterClassA("GLTestWindow", nullptr);
    D3D9Host_SetPresentPacing(true);
}

// The window's events as the stand-ins see them: a key as a DirectInput key and a key message, the
// focus as the application's activity.
TEST(D3D9GLWindowInputTest, KeysAndFocusReachTheInputAndWindowStandIns)
{
    HostInput_Reset();
    WindowClassDesc desc;
    desc.windowProc = &GLTestWindowProc;
    desc.className = "GLInputWindow";
    ASSERT_NE(RegisterClassA(desc), 0);
    HWND window = CreateWindowExA(0, "GLInputWindow", "Halvane", kWsOverlappedNoSize, 0, 0, 64, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, 1);
    {
        D3D9GLWindowInput input;
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        input.Feed(focus);
        EXPECT_TRUE(HostWindow_IsAppActive());
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_LEFT;
        input.Feed(key);
        MSG msg{};
        bool typed = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove))
            typed = typed || (msg.message == kWmKeyDown && msg.wParam == 0x25); // VK_LEFT
        EXPECT_TRUE(typed);
        focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        input.Feed(focus);
        EXPECT_FALSE(HostWindow_IsAppActive());
        EXPECT_FALSE(HostInput_IsForeground());
    }
    DestroyWindow(window);
    UnregisterClassA("GLInputWindow", nullptr);
    HostInput_Reset();
}

} // namespace gl_draw_test_cpp
