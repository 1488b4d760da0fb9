// Effects: a "GSGX" blob pairs one pixel shader blob ("GSPS") and one vertex shader blob ("GSVS");
// creating it creates both shaders in the slot tables and names the pair by its ShaderPairHandle
// (pixel slot << 16 | vertex slot). Effects are shared by signature and reference counted, and may be
// registered under a name key ("fx_bloom") for the passes that look them up by name.
//
//   std::int32_t fx = Effect_FromBlob(blob, size);     // pair handle, or -1
//   Effect_Register(fx, "fx_ssao");
//   std::int32_t same = Effect_FindByName("fx_ssao");  // no reference added
//   Effect_Release(fx);                                // the last release frees both shaders
//
// Blob: "GSGX", byte 4 (big-endian flag) 0, +16 offset of the embedded "GSVS" blob, +24 offset of
// the embedded "GSPS" blob, +32 32-byte signature; a blob may be one SLLZ block.
// Thread contract: list changes and reference counts under the graphics lock.
#pragma once

#include "core/name_key.h"
#include "core/result.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kEffectHeaderBytes = 64;

struct EffectNode
{
    std::int32_t refCount;
    std::int32_t id; // ShaderPairHandle
    EffectNode* next;
    std::uint8_t signature[32];
    NameKey name;
    std::uint32_t named;
};

// The pair handle, or -1 (wrong magic, flag set, offsets outside the blob, a shader refused).
std::int32_t Effect_FromBlob(const void* blob, std::size_t size);
std::int32_t Effect_LoadFile(const char* path);
// One more reference of the effect and of its two shaders; the new count (0 for an unknown id).
std::int32_t Effect_AddRef(std::int32_t id);
// The remaining count; the last release destroys the node and releases its shaders.
std::int32_t Effect_Release(std::int32_t id);
const EffectNode* Effect_FindById(std::int32_t id);
const EffectNode* Effect_FindBySignature(const std::uint8_t* signature);
std::int32_t Effect_Count();

// Names an effect (false for an unknown id).
bool Effect_Register(std::int32_t id, const char* name);
// The id registered under the name, or -1; no reference added.
std::int32_t Effect_FindByName(const char* name);
std::int32_t Effect_FindByKey(const NameKey& key);

// The pixel handle (slot << 16) and vertex slot of a pair handle.
constexpr std::int32_t ShaderPair_Pixel(std::int32_t id)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) & 0x7FFF0000u);
}
constexpr std::int32_t ShaderPair_Vertex(std::int32_t id)
{
    return id & 0x7FFF;
}
