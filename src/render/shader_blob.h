// Shader blobs: pixel shaders ("GSPS", ".pso") and vertex shaders ("GSVS", ".vso") in their two slot
// tables, shared by signature and reference counted.
//
//   std::int32_t ps = PixelShader_LoadFile("shader/sh_ptc_all_w32/ps_ptc_xx_x_x_x_x_x.pso", -1);  // slot << 16
//   std::int32_t vs = VertexShader_LoadFile("shader/sh_ptc_all_w32/vs_ptc_bill_xx_xx_x.vso", -1); // slot
//   ... PixelShader_AddRef(ps) ...
//   PixelShader_Release(ps);            // the last release destroys the object and empties the slot
//
// Blobs are little-endian with the flag byte at +4 zero; a blob may be wrapped in an SLLZ block. A
// pixel blob (version 0x20000 or later) has 16 variant entries at +48: an entry of 16 or more is the
// offset of that variant's program, an entry below 16 names an earlier variant whose shader it
// shares. A vertex blob has its vertex layout name at +48 (it must begin with "GS"; the name is kept
// for the vertex formats) and its program at +112. Every program is checked against the blob before
// the device sees it. A blob whose 32-byte signature (at +16) is in the table already gives that
// object one more reference. Slot -1 takes the highest free slot below 8192.
// Thread contract: table changes under the graphics lock; the device's shaders are created on the
// calling thread (main or mesh loader thread).
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_types.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kShaderSlots = 8212;
inline constexpr int kShaderLoadedSlots = 8192; // 8192.. are the built-in shaders
inline constexpr int kPixelShaderVariants = 16;
inline constexpr std::uint32_t kPixelBlobMinVersion = 0x20000;

struct VertexDecl;

struct PixelShaderObject
{
    std::uint32_t refCount;
    std::int32_t handle; // slot << 16
    IDirect3DPixelShader9* variants[kPixelShaderVariants];
    std::uint16_t sharedMask; // bit i: variant i shares an earlier variant's shader
    std::uint8_t signature[32];
    std::uint32_t instructionCount;
    std::uint32_t inputCount; // semantics and samplers of variant 0, for statistics and matching
    std::uint32_t outputCount;
    std::uint32_t samplerCount;
};

struct VertexShaderObject
{
    std::uint32_t first; // reference count in the low 24 bits, the blob's byte +31 above (0x30000 on)
    std::int32_t slot;
    IDirect3DVertexShader9* shader;
    std::uint8_t signature[32];
    char layoutName[64];
    VertexDecl* decl; // the declaration of the layout (referenced); null when the name names none
};

// The instruction count a disassembly states ("approximately N instruction slots used"), 0 when the
// text has none.
std::uint32_t ShaderText_InstructionCount(const char* text, std::size_t length);

// Handle (slot << 16) or -1: wrong magic, flag set, old version, malformed program, no free slot, no
// device or a device failure leave the tables unchanged.
std::int32_t PixelShader_FromBlob(const void* blob, std::size_t size, std::int32_t slot);
// Slot or -1, likewise.
std::int32_t VertexShader_FromBlob(const void* blob, std::size_t size, std::int32_t slot);
// The file read whole (an SLLZ file decoded), then the blob form; -1 when it cannot be read.
std::int32_t PixelShader_LoadFile(const char* path, std::int32_t slot);
std::int32_t VertexShader_LoadFile(const char* path, std::int32_t slot);

// What the shader and effect loaders do with a blob's bytes: a handle, slot or id, or -1.
using ShaderBlobForm = std::int32_t (*)(const std::uint8_t* bytes, std::size_t size, std::int32_t slot);
// Runs `form` on the blob, or on its decoded form when the blob is one SLLZ block; -1 for a null blob
// or one that does not decode.
std::int32_t ShaderBlob_Unwrap(const void* blob, std::size_t size, std::int32_t slot, ShaderBlobForm form);
// Runs `form` on a file read whole (an SLLZ file decoded); -1 when it cannot be read.
std::int32_t ShaderBlob_LoadFile(const char* path, std::int32_t slot, ShaderBlobForm form);

// New count, 0 for "none" halves (high half 0xFFFF / low half 0xFFFF) or empty slots.
std::uint32_t PixelShader_AddRef(std::int32_t handle);
std::uint32_t VertexShader_AddRef(std::int32_t handle);
// Remaining count; the last release destroys the object's device shaders and empties the slot.
std::uint32_t PixelShader_Release(std::int32_t handle);
std::uint32_t VertexShader_Release(std::int32_t handle);

// The object of a handle or slot, or null.
const PixelShaderObject* PixelShader_Get(std::int32_t handle);
const VertexShaderObject* VertexShader_Get(std::int32_t slot);
// The declaration of a vertex shader slot, read without the graphics lock: for command-list recording,
// whose shaders stay loaded while anything draws with them. Null for an empty slot or no declaration.
VertexDecl* VertexShader_DeclOf(std::int32_t slot);
