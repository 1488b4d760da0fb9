// Capabilities record of an adapter of the software graphics device and the capability bits the
// engine tests.
//
//   D3DCAPS9 caps{};
//   d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
//   bool sm3 = caps.PixelShaderVersion >= D3DPS_VERSION(3, 0);
//   bool pow2Only = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
//
// Thread contract: plain data.
#pragma once

#include "host/d3d9/d3d9_types.h"

#include <cstdint>

constexpr std::uint32_t D3DVS_VERSION(std::uint32_t major, std::uint32_t minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr std::uint32_t D3DPS_VERSION(std::uint32_t major, std::uint32_t minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}
constexpr std::uint32_t D3DSHADER_VERSION_MAJOR(std::uint32_t version)
{
    return (version >> 8) & 0xFF;
}
constexpr std::uint32_t D3DSHADER_VERSION_MINOR(std::uint32_t version)
{
    return version & 0xFF;
}

// DevCaps.
inline constexpr std::uint32_t D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x10;
inline constexpr std::uint32_t D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
inline constexpr std::uint32_t D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
inline constexpr std::uint32_t D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
inline constexpr std::uint32_t D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800;
inline constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr std::uint32_t D3DDEVCAPS_PUREDEVICE = 0x100000;
inline constexpr std::uint32_t D3DDEVCAPS_HWRASTERIZATION = 0x80000;

// PrimitiveMiscCaps.
inline constexpr std::uint32_t D3DPMISCCAPS_MASKZ = 0x2;
inline constexpr std::uint32_t D3DPMISCCAPS_CULLNONE = 0x10;
inline constexpr std::uint32_t D3DPMISCCAPS_CULLCW = 0x20;
inline constexpr std::uint32_t D3DPMISCCAPS_CULLCCW = 0x40;
inline constexpr std::uint32_t D3DPMISCCAPS_COLORWRITEENABLE = 0x80;
inline constexpr std::uint32_t D3DPMISCCAPS_BLENDOP = 0x800;
inline constexpr std::uint32_t D3DPMISCCAPS_INDEPENDENTWRITEMASKS = 0x4000;
inline constexpr std::uint32_t D3DPMISCCAPS_SEPARATEALPHABLEND = 0x20000;
inline constexpr std::uint32_t D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS = 0x40000;

// TextureCaps.
inline constexpr std::uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr std::uint32_t D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr std::uint32_t D3DPTEXTURECAPS_ALPHA = 0x4;
inline constexpr std::uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x20;
inline constexpr std::uint32_t D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
inline constexpr std::uint32_t D3DPTEXTURECAPS_PROJECTED = 0x400;
inline constexpr std::uint32_t D3DPTEXTURECAPS_CUBEMAP = 0x800;
inline constexpr std::uint32_t D3DPTEXTURECAPS_VOLUMEMAP = 0x2000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_MIPMAP = 0x4000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x8000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_CUBEMAP_POW2 = 0x20000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_VOLUMEMAP_POW2 = 0x40000;

// Filter caps (texture, cube, volume, vertex texture and StretchRect filters).
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x10000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

// Texture address caps.
inline constexpr std::uint32_t D3DPTADDRESSCAPS_WRAP = 0x1;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_MIRROR = 0x2;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_CLAMP = 0x4;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_BORDER = 0x8;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_MIRRORONCE = 0x20;

// Raster caps.
inline constexpr std::uint32_t D3DPRASTERCAPS_ZTEST = 0x10;
inline constexpr std::uint32_t D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
inline constexpr std::uint32_t D3DPRASTERCAPS_ANISOTROPY = 0x20000;
inline constexpr std::uint32_t D3DPRASTERCAPS_SCISSORTEST = 0x1000000;
inline constexpr std::uint32_t D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x2000000;
inline constexpr std::uint32_t D3DPRASTERCAPS_DEPTHBIAS = 0x4000000;

// Stencil caps.
inline constexpr std::uint32_t D3DSTENCILCAPS_KEEP = 0x1;
inline constexpr std::uint32_t D3DSTENCILCAPS_ZERO = 0x2;
inline constexpr std::uint32_t D3DSTENCILCAPS_REPLACE = 0x4;
inline constexpr std::uint32_t D3DSTENCILCAPS_INCRSAT = 0x8;
inline constexpr std::uint32_t D3DSTENCILCAPS_DECRSAT = 0x10;
inline constexpr std::uint32_t D3DSTENCILCAPS_INVERT = 0x20;
inline constexpr std::uint32_t D3DSTENCILCAPS_INCR = 0x40;
inline constexpr std::uint32_t D3DSTENCILCAPS_DECR = 0x80;
inline constexpr std::uint32_t D3DSTENCILCAPS_TWOSIDED = 0x100;

// Vertex declaration types beyond the basic ones.
inline constexpr std::uint32_t D3DDTCAPS_UBYTE4 = 0x1;
inline constexpr std::uint32_t D3DDTCAPS_UBYTE4N = 0x2;
inline constexpr std::uint32_t D3DDTCAPS_SHORT2N = 0x4;
inline constexpr std::uint32_t D3DDTCAPS_SHORT4N = 0x8;
inline constexpr std::uint32_t D3DDTCAPS_USHORT2N = 0x10;
inline constexpr std::uint32_t D3DDTCAPS_USHORT4N = 0x20;
inline constexpr std::uint32_t D3DDTCAPS_UDEC3 = 0x40;
inline constexpr std::uint32_t D3DDTCAPS_DEC3N = 0x80;
inline constexpr std::uint32_t D3DDTCAPS_FLOAT16_2 = 0x100;
inline constexpr std::uint32_t D3DDTCAPS_FLOAT16_4 = 0x200;

struct D3DVSHADERCAPS2_0
{
    std::uint32_t Caps;
    std::int32_t DynamicFlowControlDepth;
    std::int32_t NumTemps;
    std::int32_t StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0
{
    std::uint32_t Caps;
    std::int32_t DynamicFlowControlDepth;
    std::int32_t NumTemps;
    std::int32_t StaticFlowControlDepth;
    std::int32_t NumInstructionSlots;
};

struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    std::uint32_t AdapterOrdinal;
    std::uint32_t Caps;
    std::uint32_t Caps2;
    std::uint32_t Caps3;
    std::uint32_t PresentationIntervals;
    std::uint32_t CursorCaps;
    std::uint32_t DevCaps;
    std::uint32_t PrimitiveMiscCaps;
    std::uint32_t RasterCaps;
    std::uint32_t ZCmpCaps;
    std::uint32_t SrcBlendCaps;
    std::uint32_t DestBlendCaps;
    std::uint32_t AlphaCmpCaps;
    std::uint32_t ShadeCaps;
    std::uint32_t TextureCaps;
    std::uint32_t TextureFilterCaps;
    std::uint32_t CubeTextureFilterCaps;
    std::uint32_t VolumeTextureFilterCaps;
    std::uint32_t TextureAddressCaps;
    std::uint32_t VolumeTextureAddressCaps;
    std::uint32_t LineCaps;
    std::uint32_t MaxTextureWidth;
    std::uint32_t MaxTextureHeight;
    std::uint32_t MaxVolumeExtent;
    std::uint32_t MaxTextureRepeat;
    std::uint32_t MaxTextureAspectRatio;
    std::uint32_t MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    std::uint32_t StencilCaps;
    std::uint32_t FVFCaps;
    std::uint32_t TextureOpCaps;
    std::uint32_t MaxTextureBlendStages;
    std::uint32_t MaxSimultaneousTextures;
    std::uint32_t VertexProcessingCaps;
    std::uint32_t MaxActiveLights;
    std::uint32_t MaxUserClipPlanes;
    std::uint32_t MaxVertexBlendMatrices;
    std::uint32_t MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    std::uint32_t MaxPrimitiveCount;
    std::uint32_t MaxVertexIndex;
    std::uint32_t MaxStreams;
    std::uint32_t MaxStreamStride;
    std::uint32_t VertexShaderVersion;
    std::uint32_t MaxVertexShaderConst;
    std::uint32_t PixelShaderVersion;
    float PixelShader1xMaxValue;
    std::uint32_t DevCaps2;
    float MaxNpatchTessellationLevel;
    std::uint32_t Reserved5;
    std::uint32_t MasterAdapterOrdinal;
    std::uint32_t AdapterOrdinalInGroup;
    std::uint32_t NumberOfAdaptersInGroup;
    std::uint32_t DeclTypes;
    std::uint32_t NumSimultaneousRTs;
    std::uint32_t StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    std::uint32_t VertexTextureFilterCaps;
    std::uint32_t MaxVShaderInstructionsExecuted;
    std::uint32_t MaxPShaderInstructionsExecuted;
    std::uint32_t MaxVertexShader30InstructionSlots;
    std::uint32_t MaxPixelShader30InstructionSlots;
};

// Constant registers each shader model offers (pixel shaders 3.0 have 224 float registers).
inline constexpr std::uint32_t kD3DVertexFloatConstants = 256;
inline constexpr std::uint32_t kD3DPixelFloatConstants = 224;
inline constexpr std::uint32_t kD3DIntConstants = 16;
inline constexpr std::uint32_t kD3DBoolConstants = 16;
