// The D3DX part of the software graphics device: DDS images from memory into textures, surface and
// volume loads with format conversion and filtering, and the shader queries (constant tables,
// disassembly, semantics, samplers) over the program format of shader_program.h.
//
//   D3DXIMAGE_INFO info{};
//   D3DXGetImageInfoFromFileInMemory(bytes, size, &info);
//   IDirect3DTexture9* texture = nullptr;
//   D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 4, 0, D3DFMT_UNKNOWN,
//                                       D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture);
//   D3DXLoadSurfaceFromSurface(dest, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0);
//
// Texture creation from files: sizes of D3DX_DEFAULT, 0, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE
// take the file's (D3DX_DEFAULT and 0 round up to powers of two only on an adapter that requires
// them); a level count of 0 or D3DX_DEFAULT asks for the full chain, D3DX_FROM_FILE for the file's;
// D3DFMT_UNKNOWN takes the file's format and, when the device cannot hold it, the nearest format it
// can (block and luminance formats become A8R8G8B8, 24-bit colour X8R8G8B8), while
// D3DFMT_FROM_FILE insists on the file's. Levels the file lacks are made from the level above with
// the mip filter (box by default; D3DX_FILTER_NONE leaves them black). Images are read from DDS
// files only; every other file kind is D3DXERR_INVALIDDATA.
//
// Filters: D3DX_FILTER_NONE copies without scaling (texels outside the source are transparent
// black), D3DX_FILTER_POINT takes the nearest texel, LINEAR, TRIANGLE and BOX filter linearly (a
// halving averages 2 x 2 texels). The mirror, dither and sRGB flags are accepted and change nothing.
// A non-zero colour key turns texels of exactly that A8R8G8B8 colour into transparent black.
// Palettes are not used (no palettised formats exist here).
//
// Thread contract: the calls that touch a device take its lock; the shader queries are pure.
#pragma once

#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/dds.h"
#include "host/d3d9/device.h"
#include "host/d3d9/surface.h"
#include "host/d3d9/texture.h"
#include "host/d3d9/unknown.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr std::uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
inline constexpr std::uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;
inline constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

inline constexpr std::uint32_t D3DX_FILTER_NONE = 1;
inline constexpr std::uint32_t D3DX_FILTER_POINT = 2;
inline constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;
inline constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
inline constexpr std::uint32_t D3DX_FILTER_BOX = 5;
inline constexpr std::uint32_t D3DX_FILTER_MIRROR_U = 0x10000;
inline constexpr std::uint32_t D3DX_FILTER_MIRROR_V = 0x20000;
inline constexpr std::uint32_t D3DX_FILTER_MIRROR_W = 0x40000;
inline constexpr std::uint32_t D3DX_FILTER_MIRROR = 0x70000;
inline constexpr std::uint32_t D3DX_FILTER_DITHER = 0x80000;
inline constexpr std::uint32_t D3DX_FILTER_DITHER_DIFFUSION = 0x100000;
inline constexpr std::uint32_t D3DX_FILTER_SRGB_IN = 0x200000;
inline constexpr std::uint32_t D3DX_FILTER_SRGB_OUT = 0x400000;
inline constexpr std::uint32_t D3DX_FILTER_SRGB = 0x600000;

enum D3DXIMAGE_FILEFORMAT : std::uint32_t
{
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO
{
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t Depth;
    std::uint32_t MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Palette entries are part of the load calls' shape; nothing here reads them.
struct PALETTEENTRY
{
    std::uint8_t peRed;
    std::uint8_t peGreen;
    std::uint8_t peBlue;
    std::uint8_t peFlags;
};

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t size, D3DXIMAGE_INFO* info);

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                            std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                            std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                std::uint32_t edge, std::uint32_t mipLevels, std::uint32_t usage,
                                                D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                                std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                  std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                                  std::uint32_t mipLevels, std::uint32_t usage, D3DFORMAT format,
                                                  D3DPOOL pool, std::uint32_t filter, std::uint32_t mipFilter,
                                                  D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                                  IDirect3DVolumeTexture9** texture);

// Loads (part of) a surface into (part of) another, converting formats and scaling with `filter`.
// Depth surfaces and locked surfaces are refused with D3DERR_INVALIDCALL.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                   std::uint32_t filter, D3DCOLOR colorKey);
// Loads a rectangle of texels in memory (`sourcePitch` bytes between rows, or between rows of blocks;
// the rectangle is required and block-aligned for block formats) into (part of) a surface. Same
// format and size without a colour key: the bytes as they are; else decoded, scaled and encoded.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* sourceMemory, D3DFORMAT sourceFormat, std::uint32_t sourcePitch,
                                  const PALETTEENTRY* sourcePalette, const RECT* sourceRect, std::uint32_t filter,
                                  D3DCOLOR colorKey);
HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* dest, const PALETTEENTRY* destPalette, const D3DBOX* destBox,
                                 IDirect3DVolume9* source, const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox,
                                 std::uint32_t filter, D3DCOLOR colorKey);

// ---- shader queries ----

using D3DXHANDLE = const char*;

enum D3DXREGISTER_SET : std::uint32_t
{
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS : std::uint32_t
{
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : std::uint32_t
{
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
};

struct D3DXCONSTANTTABLE_DESC
{
    const char* Creator;
    std::uint32_t Version;
    std::uint32_t Constants;
};

struct D3DXCONSTANT_DESC
{
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    std::uint32_t RegisterIndex;
    std::uint32_t RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    std::uint32_t Rows;
    std::uint32_t Columns;
    std::uint32_t Elements;
    std::uint32_t StructMembers;
    std::uint32_t Bytes;
    const void* DefaultValue;
};

struct D3DXSEMANTIC
{
    std::uint32_t Usage;
    std::uint32_t UsageIndex;
};

// A block of bytes handed out by D3DX (the disassembly text, NUL-terminated).
class ID3DXBuffer : public D3D9Unknown
{
public:
    void* GetBufferPointer() { return bytes_.get(); }
    std::uint32_t GetBufferSize() const { return size_; }

private:
    friend HRESULT D3DXCreateBuffer(std::uint32_t size, ID3DXBuffer** buffer);
    explicit ID3DXBuffer(std::uint32_t size);
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::uint32_t size_;
};

HRESULT D3DXCreateBuffer(std::uint32_t size, ID3DXBuffer** buffer);

// The constants of one shader program. Handles are the table's own (from GetConstant and
// GetConstantByName) or constant names; a handle of another table is read as a name.
class ID3DXConstantTable : public D3D9Unknown
{
public:
    // The raw "CTAB" section data.
    const void* GetBufferPointer() const { return section_.data(); }
    std::uint32_t GetBufferSize() const { return static_cast<std::uint32_t>(section_.size()); }
    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc);
    // One description per constant (constants are flat: no struct members or elements by handle);
    // `count` holds the room in `descs` on entry and the number written on return.
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* descs, std::uint32_t* count);
    // The register of a sampler constant, or 0xFFFFFFFF.
    std::uint32_t GetSamplerIndex(D3DXHANDLE constant);
    // Top-level constant `index` (a parent handle has no children here: null).
    D3DXHANDLE GetConstant(D3DXHANDLE parent, std::uint32_t index);
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name);

private:
    friend HRESULT D3DXGetShaderConstantTable(const std::uint32_t* function, ID3DXConstantTable** table);
    ID3DXConstantTable() : D3D9Unknown(1) {}
    const D3DXCONSTANT_DESC* Resolve(D3DXHANDLE handle) const;

    std::vector<std::uint8_t> section_;
    std::vector<D3DXCONSTANT_DESC> constants_;
    const char* creator_ = "";
    std::uint32_t version_ = 0;
};

HRESULT D3DXGetShaderConstantTable(const std::uint32_t* function, ID3DXConstantTable** table);
// Text of the program: its creator, its registers, its version line and the line
// "// approximately N instruction slots used". Colour coding is not produced.
HRESULT D3DXDisassembleShader(const std::uint32_t* function, std::int32_t enableColorCode, const char* comments,
                              ID3DXBuffer** disassembly);
// With null `semantics` only the count is written.
HRESULT D3DXGetShaderInputSemantics(const std::uint32_t* function, D3DXSEMANTIC* semantics, std::uint32_t* count);
HRESULT D3DXGetShaderOutputSemantics(const std::uint32_t* function, D3DXSEMANTIC* semantics, std::uint32_t* count);
// Sampler names indexed by sampler register (null where none); `count` is the highest used register
// plus one. The names point into the caller's program.
HRESULT D3DXGetShaderSamplers(const std::uint32_t* function, const char** samplers, std::uint32_t* count);
std::uint32_t D3DXGetShaderVersion(const std::uint32_t* function);
std::uint32_t D3DXGetShaderSize(const std::uint32_t* function);
