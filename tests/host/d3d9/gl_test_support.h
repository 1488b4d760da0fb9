// Helpers of the GL back-end tests: a headless device of a small size, shader programs assembled
// from shader assembly by MojoShader and wrapped by the device's program writer, vertex writers and
// pixel reads of the last presented frame, and golden-image comparison.
#pragma once

#include "d3d9_test_support.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/png_file.h"
#include "host/d3d9/shader_program.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mojoshader/mojoshader.h>
#include <string>
#include <vector>

namespace d3d9gltest
{

// A square windowed back buffer of `size` pixels.
inline D3DPRESENT_PARAMETERS Parameters(std::uint32_t size)
{
    return d3d9test::WindowedParameters(size, size);
}

// A register of a shader-model 3.0 pixel program's input and the semantic it stands for. MojoShader's
// assembler drops the semantic of pixel-program declarations, so the tests put it back.
struct PixelInput
{
    std::uint32_t reg;
    std::uint32_t usage;
    std::uint32_t index;
};

// The instruction tokens of `source` (without the version and end tokens).
inline std::vector<std::uint32_t> Assemble(const std::string& source, const std::vector<PixelInput>& inputs = {})
{
    const MOJOSHADER_parseData* data =
        MOJOSHADER_assemble(nullptr, source.c_str(), static_cast<unsigned int>(source.size()), nullptr, 0, nullptr, 0,
                            nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::uint32_t> words;
    if (data->error_count > 0)
    {
        ADD_FAILURE() << "assembly failed: " << data->errors[0].error << "\n" << source;
        MOJOSHADER_freeParseData(data);
        return words;
    }
    words.resize(static_cast<std::size_t>(data->output_len) / 4);
    std::memcpy(words.data(), data->output, words.size() * 4);
    MOJOSHADER_freeParseData(data);
    // Skip the version token and the assembler's comment blocks; drop the end token.
    std::vector<std::uint32_t> body;
    for (std::size_t i = 1; i < words.size(); ++i)
    {
        if ((words[i] & 0xFFFF) == 0xFFFE)
        {
            i += words[i] >> 16;
            continue;
        }
        if (words[i] == kD3D9ShaderEndToken)
            break;
        body.push_back(words[i]);
    }
    // dcl tokens: opcode 0x1F, then the usage token, then the register token.
    for (std::size_t i = 0; i + 2 < body.size(); ++i)
        if ((body[i] & 0xFFFF) == 0x1F)
        {
            const std::uint32_t reg = body[i + 2] & 0x7FF;
            const std::uint32_t type = ((body[i + 2] >> 28) & 7) | ((body[i + 2] >> 8) & 0x18);
            for (const PixelInput& in : inputs)
                if (type == 1 && reg == in.reg)
                    body[i + 1] = 0x80000000u | in.usage | in.index << 16;
            i += 2;
        }
    return body;
}

inline D3D9ShaderConstantDesc FloatConstant(const std::string& name, std::uint16_t first, std::uint16_t count,
                                            std::uint16_t elements = 1)
{
    return {name, D3DXRS_FLOAT4, first, count, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, elements, {}};
}

inline std::vector<std::uint32_t> Program(std::uint32_t version, const std::string& source,
                                          const std::vector<D3D9ShaderConstantDesc>& constants = {},
                                          const std::vector<PixelInput>& inputs = {})
{
    D3D9ShaderProgramDesc desc;
    desc.version = version;
    desc.constants = constants;
    desc.code = Assemble(source, inputs);
    desc.instructionSlots = static_cast<std::uint32_t>(desc.code.size());
    return D3D9ShaderProgram_Write(desc);
}

// Position in clip space, colour, one texture set.
struct Vertex
{
    float x, y, z, w;
    D3DCOLOR colour;
    float u, v;
};

inline const D3DVERTEXELEMENT9 kVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END,
};

// The pass-through programs most tests draw with.
inline const char* const kPassVertex = "vs_2_0\n"
                                       "dcl_position v0\n"
                                       "dcl_color v1\n"
                                       "dcl_texcoord v2\n"
                                       "mov oPos, v0\n"
                                       "mov oD0, v1\n"
                                       "mov oT0, v2\n";
inline const char* const kColourPixel = "ps_2_0\n"
                                        "dcl v0\n"
                                        "mov oC0, v0\n";
inline const char* const kTexturePixel = "ps_2_0\n"
                                         "dcl t0.xy\n"
                                         "dcl_2d s0\n"
                                         "texld r0, t0, s0\n"
                                         "mov oC0, r0\n";

struct Rgba
{
    std::uint8_t r, g, b, a;
};

inline Rgba Pixel(const D3D9Picture& frame, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = frame.rgba.data() + (std::size_t{y} * frame.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline bool Near(Rgba a, Rgba b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

inline std::string Text(Rgba c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

#define EXPECT_PIXEL(frame, x, y, expected, tolerance)                                                                 \
    EXPECT_TRUE(::d3d9gltest::Near(::d3d9gltest::Pixel(frame, x, y), expected, tolerance))                             \
        << "pixel (" << (x) << ", " << (y) << ") is " << ::d3d9gltest::Text(::d3d9gltest::Pixel(frame, x, y))          \
        << ", expected " << ::d3d9gltest::Text(expected)

// Compares a frame with tests/host/d3d9/golden/<name>.png: every channel within `tolerance`.
// HALVANE_UPDATE_GOLDEN=1 writes the frame as the new golden image instead.
inline void ExpectGolden(const D3D9Picture& frame, const std::string& name, int tolerance)
{
    const std::string path = std::string(HALVANE_GOLDEN_DIR) + "/" + name + ".png";
    std::string error;
    if (const char* update = std::getenv("HALVANE_UPDATE_GOLDEN"); update && std::strcmp(update, "1") == 0)
    {
        ASSERT_TRUE(D3D9Png_Write(path, frame, &error)) << error;
        return;
    }
    D3D9Picture golden;
    ASSERT_TRUE(D3D9Png_Read(path, &golden, &error)) << error;
    ASSERT_EQ(golden.width, frame.width);
    ASSERT_EQ(golden.height, frame.height);
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); ++i)
        if (std::abs(frame.rgba[i] - golden.rgba[i]) > tolerance && differing++ == 0)
            first = i / 4;
    EXPECT_EQ(differing, 0u) << name << ": first differing pixel (" << first % frame.width << ", "
                             << first / frame.width << ")";
}

} // namespace d3d9gltest
