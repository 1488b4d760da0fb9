#include "host/d3d9/adapter.h"

#include "host/d3d9/d3d9_states.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

std::mutex gAdapterLock;
std::vector<D3D9HostAdapter>* gAdapters = nullptr; // null: the single default adapter

D3DCAPS9 DefaultCaps()
{
    D3DCAPS9 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWRASTERIZATION;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_INDEPENDENTWRITEMASKS |
                          D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ANISOTROPY |
                   D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
    c.ZCmpCaps = 0xFF;
    c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = 0x3FFF;
    c.DestBlendCaps = 0x3FFF;
    c.ShadeCaps = 0;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                    D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    const std::uint32_t filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                  D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
                                  D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.TextureFilterCaps = filters;
    c.CubeTextureFilterCaps = filters;
    c.VolumeTextureFilterCaps = filters;
    const std::uint32_t address = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                                  D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                                  D3DPTADDRESSCAPS_MIRRORONCE;
    c.TextureAddressCaps = address;
    c.VolumeTextureAddressCaps = address;
    c.MaxTextureWidth = 8192;
    c.MaxTextureHeight = 8192;
    c.MaxVolumeExtent = 2048;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 8192;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1.0e10f;
    c.GuardBandLeft = -1.0e8f;
    c.GuardBandTop = -1.0e8f;
    c.GuardBandRight = 1.0e8f;
    c.GuardBandBottom = 1.0e8f;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                    D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                    D3DSTENCILCAPS_TWOSIDED;
    c.FVFCaps = 8;
    c.TextureOpCaps = 0x03FEFFFF;
    c.MaxTextureBlendStages = kD3DTextureStages;
    c.MaxSimultaneousTextures = kD3DTextureStages;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPointSize = 8192.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = kD3DMaxStreams;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = kD3DVertexFloatConstants;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 65504.0f;
    c.MaxNpatchTessellationLevel = 0.0f;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N |
                  D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    c.NumSimultaneousRTs = 4;
    c.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.VS20Caps = {1, 24, 32, 4};
    c.PS20Caps = {0x1F, 24, 32, 4, 512};
    c.VertexTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    c.MaxVShaderInstructionsExecuted = 0xFFFF;
    c.MaxPShaderInstructionsExecuted = 0xFFFF;
    c.MaxVertexShader30InstructionSlots = 32768;
    c.MaxPixelShader30InstructionSlots = 32768;
    return c;
}

std::vector<D3D9HostFormat> DefaultFormats()
{
    const std::uint32_t colourTexture =
        kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostVolumeTexture | kD3D9HostSurface | kD3D9HostFilter;
    const std::uint32_t target = kD3D9HostRenderTarget | kD3D9HostBlending;
    const std::uint32_t depthTexture = kD3D9HostTexture | kD3D9HostSurface | kD3D9HostDepthStencil | kD3D9HostFilter;
    return {
        {D3DFMT_A8R8G8B8, colourTexture | target | kD3D9HostAutoGenMipMap | kD3D9HostDisplay},
        {D3DFMT_X8R8G8B8, colourTexture | target | kD3D9HostAutoGenMipMap | kD3D9HostDisplay},
        {D3DFMT_R5G6B5, colourTexture | target | kD3D9HostAutoGenMipMap | kD3D9HostDisplay},
        {D3DFMT_X1R5G5B5, colourTexture | target | kD3D9HostAutoGenMipMap | kD3D9HostDisplay},
        {D3DFMT_A1R5G5B5, colourTexture | target | kD3D9HostAutoGenMipMap | kD3D9HostDisplay},
        {D3DFMT_A4R4G4B4, colourTexture | kD3D9HostAutoGenMipMap},
        {D3DFMT_A2R10G10B10, colourTexture | target},
        {D3DFMT_A8, colourTexture},
        {D3DFMT_L8, colourTexture | kD3D9HostAutoGenMipMap},
        {D3DFMT_A8L8, colourTexture | kD3D9HostAutoGenMipMap},
        {D3DFMT_L16, colourTexture},
        {D3DFMT_V8U8, colourTexture},
        {D3DFMT_V16U16, colourTexture},
        {D3DFMT_G16R16, colourTexture | target},
        {D3DFMT_A16B16G16R16, colourTexture | target},
        {D3DFMT_R16F, colourTexture | target | kD3D9HostVertexTexture},
        {D3DFMT_G16R16F, colourTexture | target | kD3D9HostVertexTexture},
        {D3DFMT_A16B16G16R16F, colourTexture | target | kD3D9HostVertexTexture},
        // 32-bit float textures are not filtered and not blended.
        {D3DFMT_R32F, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostVolumeTexture | kD3D9HostSurface |
                          kD3D9HostRenderTarget | kD3D9HostVertexTexture},
        {D3DFMT_G32R32F,
         kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostSurface | kD3D9HostRenderTarget | kD3D9HostVertexTexture},
        {D3DFMT_A32B32G32R32F, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostVolumeTexture | kD3D9HostSurface |
                                   kD3D9HostRenderTarget | kD3D9HostVertexTexture},
        // Block-compressed formats: no volume textures.
        {D3DFMT_DXT1, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostSurface | kD3D9HostFilter},
        {D3DFMT_DXT2, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostSurface | kD3D9HostFilter},
        {D3DFMT_DXT3, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostSurface | kD3D9HostFilter},
        {D3DFMT_DXT4, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostSurface | kD3D9HostFilter},
        {D3DFMT_DXT5, kD3D9HostTexture | kD3D9HostCubeTexture | kD3D9HostSurface | kD3D9HostFilter},
        {D3DFMT_D16, depthTexture},
        {D3DFMT_D24S8, depthTexture},
        {D3DFMT_D24X8, depthTexture},
        {D3DFMT_D32, kD3D9HostSurface | kD3D9HostDepthStencil},
        {D3DFMT_INTZ, depthTexture},
        {D3DFMT_DF24, depthTexture},
        {D3DFMT_DF16, depthTexture},
    };
}

std::vector<D3DDISPLAYMODE> DefaultModes()
{
    struct Size
    {
        std::uint32_t w, h;
    };
    static const Size sizes[] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},  {1280, 800},
                                 {1280, 1024}, {1366, 768}, {1600, 900}, {1680, 1050}, {1920, 1080}};
    std::vector<D3DDISPLAYMODE> modes;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (const Size& s : sizes)
            for (std::uint32_t hz : {59u, 60u, 75u})
            {
                if (hz == 75 && s.w > 1280)
                    continue; // the panel of the default adapter tops out at 60 Hz in its largest sizes
                modes.push_back({s.w, s.h, hz, format});
            }
    return modes;
}

void CopyText(char* out, std::size_t capacity, const char* text)
{
    std::snprintf(out, capacity, "%s", text);
}

} // namespace

std::uint32_t D3D9HostAdapter::FormatSupport(D3DFORMAT format) const
{
    for (const D3D9HostFormat& f : formats)
        if (f.format == format)
            return f.support;
    return 0;
}

void D3D9HostAdapter::SetFormatSupport(D3DFORMAT format, std::uint32_t support)
{
    for (auto it = formats.begin(); it != formats.end(); ++it)
        if (it->format == format)
        {
            if (support == 0)
                formats.erase(it);
            else
                it->support = support;
            return;
        }
    if (support != 0)
        formats.push_back({format, support});
}

std::vector<D3DDISPLAYMODE> D3D9HostAdapter::ModesOf(D3DFORMAT format) const
{
    std::vector<D3DDISPLAYMODE> out;
    for (const D3DDISPLAYMODE& m : modes)
        if (m.Format == format)
            out.push_back(m);
    return out;
}

D3D9HostAdapter D3D9Host_DefaultAdapter(std::uint32_t ordinal)
{
    D3D9HostAdapter a{};
    CopyText(a.identifier.Driver, sizeof(a.identifier.Driver), "halvane_soft_gpu.so");
    CopyText(a.identifier.Description, sizeof(a.identifier.Description), "Halvane Software Graphics Adapter");
    char name[32];
    std::snprintf(name, sizeof(name), "\\\\.\\DISPLAY%u", ordinal + 1);
    CopyText(a.identifier.DeviceName, sizeof(a.identifier.DeviceName), name);
    a.identifier.DriverVersion = (std::int64_t{9} << 48) | (std::int64_t{18} << 32) | 1;
    a.identifier.VendorId = 0x1D17;
    a.identifier.DeviceId = 0x0100 + ordinal;
    a.identifier.SubSysId = 0x00011D17;
    a.identifier.Revision = 1;
    a.identifier.DeviceIdentifier = {
        0x6A1E5D30u + ordinal, 0x4C2B, 0x11E9, {0x9B, 0x3A, 0x00, 0x16, 0x3E, 0x5F, 0x2C, 0x01}};
    a.identifier.WHQLLevel = 1;
    a.caps = DefaultCaps();
    a.caps.AdapterOrdinal = ordinal;
    a.caps.MasterAdapterOrdinal = ordinal;
    a.desktopMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    a.modes = DefaultModes();
    a.formats = DefaultFormats();
    a.multiSampleTypes = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
    a.nonMaskableQualityLevels = 4;
    a.videoMemoryBytes = std::uint64_t{1} << 30;
    a.pitchAlignment = 128;
    a.pitchPadding = 0;
    return a;
}

void D3D9Host_SetAdapters(std::vector<D3D9HostAdapter> adapters)
{
    std::lock_guard<std::mutex> lock(gAdapterLock);
    delete gAdapters;
    gAdapters = new std::vector<D3D9HostAdapter>(std::move(adapters));
}

std::vector<D3D9HostAdapter> D3D9Host_Adapters()
{
    std::lock_guard<std::mutex> lock(gAdapterLock);
    if (!gAdapters)
        return {D3D9Host_DefaultAdapter(0)};
    return *gAdapters;
}

void D3D9Host_ResetAdapters()
{
    std::lock_guard<std::mutex> lock(gAdapterLock);
    delete gAdapters;
    gAdapters = nullptr;
}

std::uint32_t D3D9Host_Pitch(const D3D9HostAdapter& adapter, std::uint32_t rowBytes)
{
    std::uint32_t align = adapter.pitchAlignment;
    if (align == 0 || (align & (align - 1)) != 0)
        align = 4; // a scripted alignment that is not a power of two falls back to whole words
    return ((rowBytes + align - 1) & ~(align - 1)) + adapter.pitchPadding;
}
