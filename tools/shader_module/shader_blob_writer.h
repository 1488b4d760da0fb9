// Shader blob writers: the project's own compiled shaders in the blob forms the graphics layer
// loads, "GSVS" (vertex), "GSPS" (pixel) and "GSGX" (an effect pairing the two), around programs of
// the software device's shader format (host/d3d9/shader_program.h).
//
//   ShaderProgramSpec vs{"display", true, "GSVTX1"};
//   ShaderProgramSpec ps{"display", false};
//   ps.constants.push_back({"g_display", 192, 1});
//   std::vector<std::uint8_t> fx = ShaderBlob_Effect(ShaderBlob_Vertex(vs), ShaderBlob_Pixel(ps));
//
// Blob layout (little-endian): +0 magic, +4 big-endian flag 0, +8 version 0x40000, +16 the 32-byte
// signature, then for "GSVS" the layout name at +48 (64 bytes) and the program at +112, for "GSPS"
// sixteen variant entries at +48 (variant 0 the program at +112, the others sharing it), for "GSGX"
// the offsets of the embedded vertex (+16) and pixel (+24) blobs, the signature at +32 and the two
// blobs from +64. The signature is a hash of the kind, name and program, so two different shaders
// never share an object; its bytes 27-28 hold the constant count and 29-30 the instruction count
// (high byte first).
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShaderConstantSpec
{
    std::string name;
    std::uint16_t firstRegister;
    std::uint16_t registerCount;
};

struct ShaderProgramSpec
{
    std::string name;
    bool vertex = false;
    std::string layout;                        // vertex programs: the vertex layout name ("GS...")
    std::vector<ShaderConstantSpec> constants; // float4 registers
    std::uint32_t samplers = 0;                // pixel programs: sampler count (s0..)
    std::string assembly;                      // when set, the program's source instead of the generated one
};

inline constexpr std::uint32_t kShaderBlobVersion = 0x40000;

// The program of the software device's format (shader model 2.0, so that any vertex and pixel
// program pair on the device).
std::vector<std::uint32_t> ShaderProgram_Build(const ShaderProgramSpec& spec);

std::vector<std::uint8_t> ShaderBlob_Vertex(const ShaderProgramSpec& spec);
std::vector<std::uint8_t> ShaderBlob_Pixel(const ShaderProgramSpec& spec);
std::vector<std::uint8_t> ShaderBlob_Effect(const std::vector<std::uint8_t>& vertexBlob,
                                            const std::vector<std::uint8_t>& pixelBlob);
// An effect whose two programs are named after it ("fx_" + name).
std::vector<std::uint8_t> ShaderBlob_NamedEffect(const std::string& name, const std::string& layout);
