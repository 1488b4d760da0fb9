// The Direct3D object: adapter enumeration, scripted adapters and the format checks.
#include "d3d9_test_support.h"

#include <cstdio>
#include <cstring>

namespace
{

class D3D9Direct3DTest : public ::testing::Test
{
protected:
    void SetUp() override { D3D9Host_Reset(); }
    void TearDown() override
    {
        if (d3d)
        {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        D3D9Host_Reset();
    }
    void Create()
    {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    IDirect3D9* d3d = nullptr;
};

TEST_F(D3D9Direct3DTest, CreationNeedsTheSdkVersionAndCanBeMadeToFail)
{
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    D3D9Host_FailNext(D3D9Call_Direct3DCreate9, E_FAIL);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    Create(); // the failure was used up
}

TEST_F(D3D9Direct3DTest, DefaultAdapterIdentifiesItselfAndSupportsTheGame)
{
    Create();
    ASSERT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), S_OK);
    EXPECT_STREQ(id.DeviceName, "\\\\.\\DISPLAY1");
    EXPECT_GT(std::strlen(id.Description), 0u);
    EXPECT_GT(std::strlen(id.Driver), 0u);
    EXPECT_NE(id.VendorId, 0u);
    EXPECT_FALSE(Guid_IsZero(id.DeviceIdentifier));
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);

    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_GE(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    for (D3DFORMAT f : {D3DFMT_D24X8, D3DFMT_D24S8})
        EXPECT_EQ(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, f),
            S_OK);
    for (D3DFORMAT f : {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_DF16})
    {
        EXPECT_EQ(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f),
            S_OK);
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, f), S_OK);
    }
    for (std::int32_t windowed : {0, 1})
        EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, windowed), S_OK);
}

TEST_F(D3D9Direct3DTest, ModesAreListedPerFormatInReportedOrder)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.modes = {{1280, 720, 60, D3DFMT_X8R8G8B8},
               {1920, 1080, 59, D3DFMT_X8R8G8B8},
               {800, 600, 60, D3DFMT_R5G6B5},
               {1920, 1080, 60, D3DFMT_X8R8G8B8}};
    D3D9Host_SetAdapters({a});
    Create();
    ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 1u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
    EXPECT_EQ(d3d->GetAdapterModeCount(3, D3DFMT_X8R8G8B8), 0u);
    const D3DDISPLAYMODE expected[] = {
        {1280, 720, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 59, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8}};
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), S_OK);
        EXPECT_EQ(m.Width, expected[i].Width);
        EXPECT_EQ(m.Height, expected[i].Height);
        EXPECT_EQ(m.RefreshRate, expected[i].RefreshRate);
    }
    D3DDISPLAYMODE m{};
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &m), D3DERR_INVALIDCALL);
}

TEST_F(D3D9Direct3DTest, ScriptedAdaptersAreSnapshotWhenTheObjectIsCreated)
{
    D3D9HostAdapter weak = D3D9Host_DefaultAdapter(1);
    weak.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    std::snprintf(weak.identifier.Description, sizeof(weak.identifier.Description), "Older card");
    D3D9Host_SetAdapters({D3D9Host_DefaultAdapter(0), weak});
    Create();
    D3D9Host_ResetAdapters(); // later scripting does not change an existing object
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), S_OK);
    EXPECT_STREQ(id.Description, "Older card");
    EXPECT_STREQ(id.DeviceName, "\\\\.\\DISPLAY2");
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
}

TEST_F(D3D9Direct3DTest, ReadableDepthFormatsCanBeSwitchedOff)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.SetFormatSupport(D3DFMT_INTZ, 0);
    a.SetFormatSupport(D3DFMT_DF24, 0);
    D3D9Host_SetAdapters({a});
    Create();
    const struct
    {
        D3DFORMAT format;
        HRESULT surface;
    } cases[] = {{D3DFMT_INTZ, D3DERR_NOTAVAILABLE}, {D3DFMT_DF24, D3DERR_NOTAVAILABLE}, {D3DFMT_DF16, S_OK}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.format),
                  c.surface);
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, c.format),
                  c.surface);
    }
}

TEST_F(D3D9Direct3DTest, FormatChecksAnswerAsADriverWould)
{
    Create();
    const struct
    {
        D3DFORMAT adapter;
        std::uint32_t usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, S_OK},
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16, S_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, S_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F, S_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, S_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3DOK_NOAUTOGEN},
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, static_cast<D3DFORMAT>(999), D3DERR_NOTAVAILABLE},
        {D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL}, // not a display format
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX16, S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, c.adapter, c.usage, c.type, c.format), c.expected)
            << "format " << c.format << " usage " << c.usage;
    EXPECT_EQ(d3d->CheckDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_INVALIDCALL);
}

TEST_F(D3D9Direct3DTest, MultisampleTypesFollowTheScriptedMask)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.multiSampleTypes = (1u << 0) | (1u << 1) | (1u << 4);
    a.nonMaskableQualityLevels = 3;
    D3D9Host_SetAdapters({a});
    Create();
    const struct
    {
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE type;
        HRESULT expected;
        std::uint32_t quality;
    } cases[] = {
        {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, S_OK, 1},
        {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, S_OK, 3},
        {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, D3DERR_NOTAVAILABLE, 0},
        {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, S_OK, 1},
        {D3DFMT_D24X8, D3DMULTISAMPLE_4_SAMPLES, S_OK, 1},
        {D3DFMT_R5G6B5, D3DMULTISAMPLE_4_SAMPLES, S_OK, 1},
        {D3DFMT_R32F, D3DMULTISAMPLE_4_SAMPLES, D3DERR_NOTAVAILABLE, 0}, // cannot blend, cannot resolve
        {D3DFMT_INTZ, D3DMULTISAMPLE_4_SAMPLES, D3DERR_NOTAVAILABLE, 0},
        {D3DFMT_DXT1, D3DMULTISAMPLE_NONE, D3DERR_NOTAVAILABLE, 0},
        {D3DFMT_A8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(17), D3DERR_INVALIDCALL, 0},
    };
    for (const auto& c : cases)
    {
        std::uint32_t quality = 99;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, c.format, 1, c.type, &quality), c.expected)
            << "format " << c.format << " type " << c.type;
        EXPECT_EQ(quality, c.quality);
    }
}

TEST_F(D3D9Direct3DTest, DeviceTypeChecksMatchDisplayAndBackBuffer)
{
    Create();
    const struct
    {
        D3DDEVTYPE type;
        D3DFORMAT display;
        D3DFORMAT backBuffer;
        std::int32_t windowed;
        HRESULT expected;
    } cases[] = {
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0, S_OK},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0, S_OK},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 1, D3DERR_NOTAVAILABLE},     // the desktop is 32-bit
        {D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, 0, D3DERR_NOTAVAILABLE}, // no modes listed
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 0, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, 1, S_OK},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, 0, D3DERR_INVALIDCALL},
        {D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0, D3DERR_NOTAVAILABLE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d3d->CheckDeviceType(0, c.type, c.display, c.backBuffer, c.windowed), c.expected)
            << c.display << " / " << c.backBuffer << " windowed " << c.windowed;
}

TEST_F(D3D9Direct3DTest, AdapterDisplayModeIsTheDesktop)
{
    Create();
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), S_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Height, 1080u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(2, &mode), D3DERR_INVALIDCALL);
}

} // namespace
