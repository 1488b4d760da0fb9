// Helpers of the graphics layer tests: a process environment (heaps, a per-user folder), a fixture
// with a device created through Device_Create on a real stand-in window, and a writer of small DDS
// files built in the test.
#pragma once

#include "core/vec4.h"
#include "game/launcher_config.h"
#include "host/d3d9/d3d9.h"
#include "host/window/window.h"
#include "render/dds_image.h"
#include "render/device/device.h"
#include "render/device/device_reset.h"
#include "render/device/graphics_lock.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/texture_record.h"
#include "render/texture_table.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace rendertest
{

inline constexpr const char* kAdapterName = "\\\\.\\DISPLAY1";
inline constexpr const char* kAdapterDescription = "Halvane Software Graphics Adapter";

// Points the user configuration at an adapter identity.
inline void ConfigureAdapter(const char* name, const char* description)
{
    LauncherConfig* lc = LauncherConfig_Get();
    ASSERT_NE(lc, nullptr);
    std::memset(lc->config.adapterName, 0, sizeof(lc->config.adapterName));
    std::memset(lc->config.adapterDescription, 0, sizeof(lc->config.adapterDescription));
    std::strncpy(lc->config.adapterName, name, sizeof(lc->config.adapterName) - 1);
    std::strncpy(lc->config.adapterDescription, description, sizeof(lc->config.adapterDescription) - 1);
}

HWND TestWindow();

// Counters back to 0 and the call log on, so that what follows is inspected alone.
inline void StartCallLog(IDirect3DDevice9* device)
{
    D3D9Host_ResetCounters(device);
    D3D9Host_SetCallLog(device, true);
}

// The device's pixel shader constant register.
inline Vec4 PixelRegisterOf(IDirect3DDevice9* device, std::uint32_t reg)
{
    Vec4 v{};
    device->GetPixelShaderConstantF(reg, &v.x, 1);
    return v;
}

// The logged calls of one kind since StartCallLog, in order.
inline std::vector<D3D9LoggedCall> LoggedCalls(IDirect3DDevice9* device, D3D9Call call)
{
    std::vector<D3D9LoggedCall> out;
    for (const D3D9LoggedCall& c : D3D9Host_CallLog(device))
        if (c.call == call)
            out.push_back(c);
    return out;
}

inline DeviceCreateParams WindowedParams(std::uint32_t width = 1280, std::uint32_t height = 720)
{
    DeviceCreateParams p{};
    p.window = TestWindow();
    p.width = width;
    p.height = height;
    p.colourBits = 32;
    p.flags = kDeviceFlagImmediate | kDeviceFlagKeepWindowSize;
    p.backBufferCount = 1;
    p.deviceType = D3DDEVTYPE_HAL;
    return p;
}

// Everything the graphics layer keeps between tests back to program start.
inline void ResetRenderState()
{
    TextureTable_DestroyAll();
    Device_Release();
    RenderStates_ResetCaches();
    Constants_ResetAll();
    TargetBinding_Reset();
    RenderTargets_SetCount(1);
    Device_SetResetHooks({});
    GraphicsLock_Shutdown();
    D3D9Host_Reset();
}

// A device on the default adapter (1280 x 720, windowed), with the start-up defaults the tests rely
// on: the screen metrics and a white 1 x 1 texture in slot 0.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
        ASSERT_EQ(Device_Create(&params_), S_OK);
        device = Device_Get();
        ASSERT_NE(device, nullptr);
        ScreenMetrics_Set(params_.width, params_.height);
        const std::uint32_t white = 0xFFFFFFFFu;
        ASSERT_EQ(TextureSlot_CreateWithPixels(0, 0, 1, 1, 0x200015, &white), 0);
    }
    void TearDown() override { ResetRenderState(); }

    // Presents and starts counting a new frame.
    void EndFrame()
    {
        Device_EndScene();
        Device_Present();
    }
    const D3D9FrameCounters& Frame() { return D3D9Host_FrameCounters(device); }
    std::uint32_t Calls(D3D9Call call) { return Frame().calls[call]; }

    DeviceCreateParams params_ = WindowedParams();
    IDirect3DDevice9* device = nullptr;
};

// ---- DDS files built in the test ----

struct DdsSpec
{
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t depth = 0;
    std::uint32_t mips = 1;
    std::uint32_t fourCC = 0; // nonzero: a FourCC format
    std::uint32_t bitCount = 32;
    std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    std::uint32_t caps2 = 0;
    bool platform = false;
    std::uint8_t filterByte = 0;
    std::uint8_t addressByte = 0;
    std::uint8_t mipLimit = 0;
    std::uint32_t flags = 0x100F;
};

// A DDS of w x h with `mips` levels in a FourCC format (0: uncompressed with bitCount bits a texel).
inline DdsSpec DdsSpecOf(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::uint32_t fourCC,
                         std::uint32_t bitCount = 32)
{
    DdsSpec s;
    s.width = w;
    s.height = h;
    s.mips = mips;
    s.fourCC = fourCC;
    s.bitCount = bitCount;
    return s;
}

inline void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value)
{
    std::memcpy(v.data() + at, &value, 4);
}

// Bytes of one level (whole 4 x 4 blocks for FourCC DXT formats).
inline std::uint64_t DdsLevelBytes(const DdsSpec& s, std::uint32_t w, std::uint32_t h)
{
    if (s.fourCC == D3DFMT_DXT1 || s.fourCC == D3DFMT_DXT5 || s.fourCC == D3DFMT_DXT3)
    {
        const std::uint64_t block = s.fourCC == D3DFMT_DXT1 ? 8 : 16;
        return ((w + 3) / 4) * ((h + 3) / 4) * block;
    }
    std::uint32_t bytes = s.bitCount / 8;
    if (s.fourCC == D3DFMT_R32F)
        bytes = 4;
    else if (s.fourCC == D3DFMT_A32B32G32R32F)
        bytes = 16;
    return static_cast<std::uint64_t>(w) * h * bytes;
}

// A whole file: header and every face, level and slice, filled with `fill` (or a byte pattern).
inline std::vector<std::uint8_t> MakeDds(const DdsSpec& s, int fill = -1)
{
    std::uint64_t bytes = 0;
    const std::uint32_t faces = (s.caps2 & 0x200) ? 6 : 1;
    for (std::uint32_t f = 0; f < faces; ++f)
    {
        std::uint32_t w = s.width, h = s.height, d = s.depth ? s.depth : 1;
        for (std::uint32_t m = 0; m < (s.mips ? s.mips : 1); ++m)
        {
            bytes += DdsLevelBytes(s, w, h) * d;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            d = d > 1 ? d / 2 : 1;
        }
    }
    std::vector<std::uint8_t> v(128 + bytes);
    for (std::size_t i = 128; i < v.size(); ++i)
        v[i] = fill >= 0 ? static_cast<std::uint8_t>(fill) : static_cast<std::uint8_t>(i * 7);
    std::memcpy(v.data(), "DDS ", 4);
    Put32(v, 4, 124);
    Put32(v, 8, s.flags | (s.mips > 1 ? 0x20000u : 0u));
    Put32(v, 12, s.height);
    Put32(v, 16, s.width);
    Put32(v, 24, s.depth);
    Put32(v, 28, s.mips);
    if (s.platform)
        std::memcpy(v.data() + 36, "QVLE", 4);
    v[41] = s.filterByte;
    v[42] = s.addressByte;
    v[43] = s.mipLimit;
    Put32(v, 76, 32);
    if (s.fourCC != 0)
    {
        Put32(v, 80, 0x4);
        Put32(v, 84, s.fourCC);
        Put32(v, 88, s.bitCount == 32 ? 0 : s.bitCount);
    }
    else
    {
        Put32(v, 80, 0x41);
        Put32(v, 88, s.bitCount);
        for (int i = 0; i < 4; ++i)
            Put32(v, 92 + 4 * i, s.masks[i]);
    }
    Put32(v, 108, 0x1000);
    Put32(v, 112, s.caps2);
    return v;
}

// A 32-bit A8R8G8B8 DDS image of one colour.
inline std::vector<std::uint8_t> ArgbImage(std::uint32_t w, std::uint32_t h, std::uint32_t fill)
{
    std::vector<std::uint8_t> v(128 + static_cast<std::size_t>(w) * h * 4);
    DdsImage_WriteArgbHeader(v.data(), w, h);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        std::memcpy(v.data() + 128 + 4 * i, &fill, 4);
    return v;
}

} // namespace rendertest
