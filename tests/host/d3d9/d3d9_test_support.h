// Helpers of the graphics-device stand-in tests: a device fixture, and writers of small DDS files
// and shader programs built in the test.
#pragma once

#include "host/d3d9/d3d9.h"
#include "host/d3d9/d3dx9.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace d3d9test
{

// Any non-null value serves as a window: the device never looks inside it.
inline HWND FakeWindow()
{
    return reinterpret_cast<HWND>(std::uintptr_t{0x1000});
}

inline D3DPRESENT_PARAMETERS WindowedParameters(std::uint32_t width = 640, std::uint32_t height = 480)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = FakeWindow();
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// Releases until the count reaches 0 (how the engine drops every object it owns).
template <typename T>
void ReleaseAll(T*& object)
{
    if (object)
        while (object->Release() != 0)
        {
        }
    object = nullptr;
}

// A Direct3D object and a windowed 640 x 480 device with a D24S8 depth surface, both released at
// the end; the adapters and scripted failures are back at their defaults before and after.
class D3D9DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D9Host_Reset();
        CreateBoth();
    }
    // Starts again with a device on this adapter (the old device and object are released).
    void Recreate(const D3D9HostAdapter& adapter)
    {
        device->Release();
        d3d->Release();
        D3D9Host_SetAdapters({adapter});
        CreateBoth();
    }
    void CreateBoth()
    {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  S_OK);
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(device->Release(), 0u) << "the test left a reference on the device";
        }
        if (d3d)
        {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        D3D9Host_Reset();
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// ---- DDS files ----

struct DdsSpec
{
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t depth = 0;
    std::uint32_t mipCount = 1;
    std::uint32_t caps2 = 0;
    // Pixel format: a FourCC, or a bit count with masks.
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 32;
    std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    std::uint32_t pixelFlags = 0x41; // RGB with alpha
};

// The 128-byte header of a DDS file followed by `payload`.
inline std::vector<std::uint8_t> MakeDds(const DdsSpec& spec, const std::vector<std::uint8_t>& payload)
{
    DdsHeader h{};
    h.size = kDdsHeaderSize;
    h.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    h.height = spec.height;
    h.width = spec.width;
    h.depth = spec.depth;
    h.mipMapCount = spec.mipCount;
    h.pixelFormat.size = 32;
    if (spec.fourCC)
    {
        h.pixelFormat.flags = DDPF_FOURCC;
        h.pixelFormat.fourCC = spec.fourCC;
    }
    else
    {
        h.pixelFormat.flags = spec.pixelFlags;
        h.pixelFormat.rgbBitCount = spec.bitCount;
        h.pixelFormat.rBitMask = spec.masks[0];
        h.pixelFormat.gBitMask = spec.masks[1];
        h.pixelFormat.bBitMask = spec.masks[2];
        h.pixelFormat.aBitMask = spec.masks[3];
    }
    h.caps = DDSCAPS_TEXTURE | (spec.mipCount > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
    h.caps2 = spec.caps2;
    std::vector<std::uint8_t> file(4 + sizeof(DdsHeader));
    std::memcpy(file.data(), &kDdsMagic, 4);
    std::memcpy(file.data() + 4, &h, sizeof(h));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Bytes of every face and level of a DDS of that shape and format, each byte its own index mod 251.
inline std::vector<std::uint8_t> Payload(std::uint64_t bytes)
{
    std::vector<std::uint8_t> p(bytes);
    for (std::uint64_t i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(i % 251);
    return p;
}

// ---- DXT blocks ----

// A DXT1 block of end points c0, c1 (R5G6B5) and 2-bit indices, texel 0 in the lowest bits.
inline std::vector<std::uint8_t> Dxt1Block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices)
{
    return {static_cast<std::uint8_t>(c0),
            static_cast<std::uint8_t>(c0 >> 8),
            static_cast<std::uint8_t>(c1),
            static_cast<std::uint8_t>(c1 >> 8),
            static_cast<std::uint8_t>(indices),
            static_cast<std::uint8_t>(indices >> 8),
            static_cast<std::uint8_t>(indices >> 16),
            static_cast<std::uint8_t>(indices >> 24)};
}

// A DXT5 block: alpha end points and 3-bit indices (texel 0 lowest), then a colour block.
inline std::vector<std::uint8_t> Dxt5Block(std::uint8_t a0, std::uint8_t a1, std::uint64_t alphaIndices,
                                           std::uint16_t c0, std::uint16_t c1, std::uint32_t colourIndices)
{
    std::vector<std::uint8_t> b = {a0, a1};
    for (int i = 0; i < 6; ++i)
        b.push_back(static_cast<std::uint8_t>(alphaIndices >> (8 * i)));
    std::vector<std::uint8_t> colour = Dxt1Block(c0, c1, colourIndices);
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
}

// ---- shader programs ----

inline std::vector<std::uint32_t> PixelProgram(std::uint32_t slots = 12)
{
    D3D9ShaderProgramDesc desc;
    desc.version = D3DPS_VERSION(3, 0);
    desc.instructionSlots = slots;
    desc.constants.push_back({"g_colour", D3DXRS_FLOAT4, 35, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, {}});
    desc.constants.push_back({"g_diffuse", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1, {}});
    return D3D9ShaderProgram_Write(desc);
}

inline std::vector<std::uint32_t> VertexProgram(std::uint32_t major = 3)
{
    D3D9ShaderProgramDesc desc;
    desc.version = D3DVS_VERSION(major, 0);
    desc.instructionSlots = 20;
    desc.constants.push_back({"g_world", D3DXRS_FLOAT4, 104, 4, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 1, {}});
    desc.inputs = {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_TEXCOORD, 0}};
    desc.outputs = {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_TEXCOORD, 0}};
    return D3D9ShaderProgram_Write(desc);
}

} // namespace d3d9test
