// The built-in textures: 30 small images the program carries packed in its own image (loading texts
// in five languages, the loading icon, the saving animation, the boot screens). At the worker start
// the 19 that are used become textures; the boot scene releases its six when it ends, the worker
// stop releases the rest.
//
//   BuiltinTextures_SetOps(ops);           // the render layer's texture creation, before start-up
//   BuiltinTextures_Create(textLanguage);  // start of Workers_Start (through its render hooks)
//   std::int32_t t = BuiltinTexture_Get(12);   // the loading icon's plate, -1 when not created
//   BuiltinTextures_ReleaseBoot();         // the boot scene's destructor
//   BuiltinTextures_ReleaseAll();          // Workers_Stop
//
// Created: 2, 3 (the loading text pair, replaced by the text language's pair: German 6 and 7, French
// 4 and 5, Spanish 10 and 11, Italian 8 and 9), 1, 12..21, 23, 24, 25, 27, 28, 29. Never created: 0,
// 22, 26 and the other languages' pairs. Each is named "tex_builtin_%02d".
// Thread contract: main thread, while no phase runs.
#pragma once

#include "core/result.h"
#include "platform/draw/builtin_texture_data.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kBuiltinTexturesCreated = 19;
inline constexpr std::size_t kBuiltinTextureDecodeBlock = 0x300000; // 3 MB working block

// The render layer's texture objects: create one from a DDS image in memory under a name (a handle,
// or -1 on failure; the image lies in the writable working block and may be changed), and release one.
struct BuiltinTextureOps
{
    std::int32_t (*createFromDds)(const char* name, std::uint8_t* dds, std::size_t size) = nullptr;
    void (*release)(std::int32_t handle) = nullptr;
};
void BuiltinTextures_SetOps(const BuiltinTextureOps& ops);

// The 19 indices created for a text language (0 Japanese, 1 English, 2 German, 3 French, 4 Spanish,
// 5 Italian; other values as English), in creation order.
void BuiltinTextures_CreationList(std::int32_t textLanguage, int out[kBuiltinTexturesCreated]);

// Unpacks and creates the 19 textures through a 3 MB block of the heap "TEMP" (freed again).
// E_OUTOFMEMORY without the block, E_FAIL without creation operations; a single image that does not
// unpack or create is reported and left at -1 while the others are made.
HRESULT BuiltinTextures_Create(std::int32_t textLanguage);
// Releases 23, 24, 25, 27, 28 and 29.
void BuiltinTextures_ReleaseBoot();
// Releases every texture still held.
void BuiltinTextures_ReleaseAll();
// The handle of texture `index`; -1 when it is not created or the index is outside 0..29.
std::int32_t BuiltinTexture_Get(int index);
