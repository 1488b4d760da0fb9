// The shader program format of the software graphics device: what CreateVertexShader and
// CreatePixelShader take and what the D3DX shader queries read. The project's shader tools write
// it (D3D9ShaderProgram_Write); the stand-in checks it, keeps it and answers questions about it, and
// its GL back end has MojoShader translate the instructions to GLSL (gl_back_end.h).
//
//   D3D9ShaderProgramDesc desc;
//   desc.version = D3DPS_VERSION(3, 0);
//   desc.constants.push_back({"g_colour", D3DXRS_FLOAT4, 35, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, {}});
//   std::vector<std::uint32_t> words = D3D9ShaderProgram_Write(desc);
//   device->CreatePixelShader(words.data(), &shader);
//
// Layout (little-endian 32-bit words; a program starts on a 4-byte boundary):
//
//   word 0   version token: 0xFFFE0000 | major << 8 | minor for vertex programs, 0xFFFF0000 | ... for
//            pixel programs; versions 2.0, 2.1 (2_x) and 3.0
//   word 1   size of the whole program in bytes (these two words, the sections and the end token),
//            a multiple of 4 and at least 12
//   then     sections, one after another: FourCC tag, byte size of the data (a multiple of 4), data
//   last     end token 0x0000FFFF, the word at size - 4
//
// Sections (each at most once, all optional; unknown tags are skipped):
//
//   "CTAB"   constant table. Data: +0 creator string offset, +4 constant count N, +8 N records of
//            32 bytes: +0 name offset; +4 u16 register set (0 bool, 1 int4, 2 float4, 3 sampler);
//            +6 u16 first register; +8 u16 register count; +10 u16 class (0 scalar, 1 vector,
//            2 matrix rows, 3 matrix columns, 4 object); +12 u16 type (D3DXPARAMETER_TYPE);
//            +14 u16 rows; +16 u16 columns; +18 u16 elements; +20 default value offset (0: none);
//            +24 default value byte count; +28 reserved, 0. Offsets count from the start of the
//            section data; strings are NUL-terminated inside the section.
//   "ISGN"   input semantics: u32 count, then count pairs {u32 usage (D3DDECLUSAGE), u32 index}.
//   "OSGN"   output semantics, laid out as "ISGN".
//   "CODE"   u32 instruction slots used, then the program's Direct3D 9 shader-model 2.0/3.0
//            instruction tokens: what follows the version token of a compiled shader, comment
//            blocks allowed, the end token optional. The device itself does not read them.
//
// Every count and offset is checked against the section and the section against the program;
// register ranges are checked against the shader model (float registers 256 for vertex programs and
// 224 for pixel programs, 16 int and bool registers, 16 pixel and 4 vertex samplers).
//
// Thread contract: pure functions over caller-owned memory.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kD3D9ShaderEndToken = 0x0000FFFF;
// Programs larger than this are refused even when the caller gave no size.
inline constexpr std::uint32_t kD3D9ShaderMaxBytes = 16u << 20;

struct D3D9ShaderSection
{
    const std::uint8_t* data;
    std::uint32_t size;
};

struct D3D9ShaderProgram
{
    std::uint32_t version;
    std::uint32_t size;
    D3D9ShaderSection constants;
    D3D9ShaderSection inputs;
    D3D9ShaderSection outputs;
    D3D9ShaderSection code;
    std::uint32_t instructionSlots;

    bool IsVertex() const { return (version & 0xFFFF0000u) == 0xFFFE0000u; }
    bool IsPixel() const { return (version & 0xFFFF0000u) == 0xFFFF0000u; }
};

struct D3D9ShaderConstant
{
    const char* name;
    std::uint16_t registerSet;
    std::uint16_t registerIndex;
    std::uint16_t registerCount;
    std::uint16_t parameterClass;
    std::uint16_t parameterType;
    std::uint16_t rows;
    std::uint16_t columns;
    std::uint16_t elements;
    const void* defaultValue;
    std::uint32_t defaultBytes;
};

struct D3D9ShaderSemantic
{
    std::uint32_t usage;
    std::uint32_t usageIndex;
};

// Checks a program of at most `available` bytes (SIZE_MAX when the caller does not know: the size
// word is then trusted up to kD3D9ShaderMaxBytes). D3DERR_INVALIDCALL for a malformed program.
HRESULT D3D9ShaderProgram_Parse(const void* function, std::size_t available, D3D9ShaderProgram* out);
// The constants and creator of a parsed program (an empty list without a "CTAB" section).
HRESULT D3D9ShaderProgram_Constants(const D3D9ShaderProgram& program, std::vector<D3D9ShaderConstant>* constants,
                                    const char** creator);
HRESULT D3D9ShaderProgram_Semantics(const D3D9ShaderSection& section, std::vector<D3D9ShaderSemantic>* semantics);

// What the writer puts into a program.
struct D3D9ShaderConstantDesc
{
    std::string name;
    std::uint16_t registerSet;
    std::uint16_t registerIndex;
    std::uint16_t registerCount;
    std::uint16_t parameterClass;
    std::uint16_t parameterType;
    std::uint16_t rows;
    std::uint16_t columns;
    std::uint16_t elements;
    std::vector<float> defaultValue; // empty: none
};

struct D3D9ShaderProgramDesc
{
    std::uint32_t version = 0;
    std::string creator = "Halvane shader tools";
    std::vector<D3D9ShaderConstantDesc> constants;
    std::vector<D3D9ShaderSemantic> inputs;
    std::vector<D3D9ShaderSemantic> outputs;
    std::uint32_t instructionSlots = 0;
    std::vector<std::uint32_t> code;
};

std::vector<std::uint32_t> D3D9ShaderProgram_Write(const D3D9ShaderProgramDesc& desc);
