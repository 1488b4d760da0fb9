// Plain types, codes and records of the software graphics device: formats, pools, usages, result
// codes and the small records that pass through its calls.
//
//   D3DSURFACE_DESC desc{};
//   surface->GetDesc(&desc);
//   if (desc.Format == D3DFMT_A8R8G8B8 && desc.Pool == D3DPOOL_SYSTEMMEM) ...
//
// Numeric values are the ones content and callers depend on: format numbers and FourCCs stored in
// DDS files and in the engine's texture format codes, state numbers that index the engine's state
// caches, result codes compared by value. Thread contract: plain data.
#pragma once

#include "core/result.h"
#include "host/com/guid.h"
#include "host/window/window_types.h"

#include <cstdint>

using D3DCOLOR = std::uint32_t;

constexpr std::uint32_t D3DMakeFourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

constexpr D3DCOLOR D3DCOLOR_ARGB(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// The version the object creation expects; any other value creates nothing.
inline constexpr std::uint32_t D3D_SDK_VERSION = 32;

// Result codes of the device (facility 0x876).
constexpr HRESULT D3DMakeError(std::uint32_t code)
{
    return static_cast<HRESULT>(0x88760000u | code);
}
inline constexpr HRESULT D3D_OK = S_OK;
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = D3DMakeError(2072);
inline constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = D3DMakeError(2082);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = D3DMakeError(2087);
inline constexpr HRESULT D3DERR_NOTFOUND = D3DMakeError(2150);
inline constexpr HRESULT D3DERR_MOREDATA = D3DMakeError(2151);
inline constexpr HRESULT D3DERR_DEVICELOST = D3DMakeError(2152);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = D3DMakeError(2153);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = D3DMakeError(2154);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = D3DMakeError(2155);
inline constexpr HRESULT D3DERR_INVALIDCALL = D3DMakeError(2156);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = D3DMakeError(380);
inline constexpr HRESULT D3DERR_WASSTILLDRAWING = D3DMakeError(540);
// Success with a note: the format cannot generate its mip levels automatically.
inline constexpr HRESULT D3DOK_NOAUTOGEN = static_cast<HRESULT>(0x0876086Fu);

enum D3DFORMAT : std::uint32_t
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_V8U8 = 60,
    D3DFMT_V16U16 = 64,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_DXT1 = D3DMakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = D3DMakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = D3DMakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = D3DMakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = D3DMakeFourCC('D', 'X', 'T', '5'),
    // Depth formats that can be sampled as textures (vendor FourCCs).
    D3DFMT_INTZ = D3DMakeFourCC('I', 'N', 'T', 'Z'),
    D3DFMT_DF24 = D3DMakeFourCC('D', 'F', '2', '4'),
    D3DFMT_DF16 = D3DMakeFourCC('D', 'F', '1', '6'),
    D3DFMT_FORCE_DWORD = 0x7FFFFFFF,
};

enum D3DPOOL : std::uint32_t
{
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : std::uint32_t
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// Usage bits of resources and of the format checks.
inline constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x8;
inline constexpr std::uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr std::uint32_t D3DUSAGE_DONOTCLIP = 0x20;
inline constexpr std::uint32_t D3DUSAGE_POINTS = 0x40;
inline constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x200;
inline constexpr std::uint32_t D3DUSAGE_AUTOGENMIPMAP = 0x400;
inline constexpr std::uint32_t D3DUSAGE_QUERY_LEGACYBUMPMAP = 0x8000;
inline constexpr std::uint32_t D3DUSAGE_QUERY_SRGBREAD = 0x10000;
inline constexpr std::uint32_t D3DUSAGE_QUERY_FILTER = 0x20000;
inline constexpr std::uint32_t D3DUSAGE_QUERY_SRGBWRITE = 0x40000;
inline constexpr std::uint32_t D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x80000;
inline constexpr std::uint32_t D3DUSAGE_QUERY_VERTEXTEXTURE = 0x100000;
inline constexpr std::uint32_t D3DUSAGE_QUERY_WRAPANDMIP = 0x200000;

// Lock flags.
inline constexpr std::uint32_t D3DLOCK_READONLY = 0x10;
inline constexpr std::uint32_t D3DLOCK_NOSYSLOCK = 0x800;
inline constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;
inline constexpr std::uint32_t D3DLOCK_DONOTWAIT = 0x4000;
inline constexpr std::uint32_t D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

enum D3DMULTISAMPLE_TYPE : std::uint32_t
{
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

enum D3DDEVTYPE : std::uint32_t
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

enum D3DSWAPEFFECT : std::uint32_t
{
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DBACKBUFFER_TYPE : std::uint32_t
{
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_LEFT = 1,
    D3DBACKBUFFER_TYPE_RIGHT = 2,
};

enum D3DCUBEMAP_FACES : std::uint32_t
{
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// Behaviour flags of device creation.
inline constexpr std::uint32_t D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr std::uint32_t D3DCREATE_MULTITHREADED = 0x4;
inline constexpr std::uint32_t D3DCREATE_PUREDEVICE = 0x10;
inline constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Presentation intervals and flags.
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0x0;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 0x1;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_TWO = 0x2;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_THREE = 0x4;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_FOUR = 0x8;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
inline constexpr std::uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
inline constexpr std::uint32_t D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x2;
inline constexpr std::uint32_t D3DPRESENT_BACK_BUFFERS_MAX = 3;

// Clear flags.
inline constexpr std::uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr std::uint32_t D3DCLEAR_STENCIL = 0x4;

// Adapter identifier flag: ask for the WHQL level (the stand-in always answers 1).
inline constexpr std::uint32_t D3DENUM_WHQL_LEVEL = 0x2;
inline constexpr std::uint32_t D3DADAPTER_DEFAULT = 0;

struct D3DDISPLAYMODE
{
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS
{
    std::uint32_t BackBufferWidth;
    std::uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    std::uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    std::uint32_t MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    std::int32_t Windowed;
    std::int32_t EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    std::uint32_t Flags;
    std::uint32_t FullScreen_RefreshRateInHz;
    std::uint32_t PresentationInterval;
};

struct D3DDEVICE_CREATION_PARAMETERS
{
    std::uint32_t AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    std::uint32_t BehaviorFlags;
};

inline constexpr std::uint32_t MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    char DeviceName[32];
    std::int64_t DriverVersion;
    std::uint32_t VendorId;
    std::uint32_t DeviceId;
    std::uint32_t SubSysId;
    std::uint32_t Revision;
    GUID DeviceIdentifier;
    std::uint32_t WHQLLevel;
};

struct D3DRASTER_STATUS
{
    std::int32_t InVBlank;
    std::uint32_t ScanLine;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    std::uint32_t Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    std::uint32_t MultiSampleQuality;
    std::uint32_t Width;
    std::uint32_t Height;
};

struct D3DVOLUME_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    std::uint32_t Usage;
    D3DPOOL Pool;
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t Depth;
};

struct D3DVERTEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    std::uint32_t Usage;
    D3DPOOL Pool;
    std::uint32_t Size;
    std::uint32_t FVF;
};

struct D3DINDEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    std::uint32_t Usage;
    D3DPOOL Pool;
    std::uint32_t Size;
};

struct D3DLOCKED_RECT
{
    std::int32_t Pitch;
    void* pBits;
};

struct D3DLOCKED_BOX
{
    std::int32_t RowPitch;
    std::int32_t SlicePitch;
    void* pBits;
};

// A box of a volume: right, bottom and back are exclusive.
struct D3DBOX
{
    std::uint32_t Left;
    std::uint32_t Top;
    std::uint32_t Right;
    std::uint32_t Bottom;
    std::uint32_t Front;
    std::uint32_t Back;
};

struct D3DVIEWPORT9
{
    std::uint32_t X;
    std::uint32_t Y;
    std::uint32_t Width;
    std::uint32_t Height;
    float MinZ;
    float MaxZ;
};

struct D3DMATRIX
{
    float m[4][4];
};

struct D3DRECT
{
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
};

// The device's interfaces, declared for code that only passes pointers to them. They are defined in
// direct3d.h, device.h, surface.h, texture.h, buffer.h and vertex_declaration.h (all in d3d9.h).
class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DResource9;
class IDirect3DSurface9;
class IDirect3DVolume9;
class IDirect3DBaseTexture9;
class IDirect3DTexture9;
class IDirect3DCubeTexture9;
class IDirect3DVolumeTexture9;
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DVertexDeclaration9;
class IDirect3DVertexShader9;
class IDirect3DPixelShader9;
