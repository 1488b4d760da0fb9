// Direct shader-constant uploads for code that runs on the main thread outside command lists: pixel
// registers by number or by name, transposed matrices, the view matrices and the bone palette. No
// cache stands between these and the device.
//
//   Device_SetPixelConstant(192, &weights);                 // one register
//   Device_SetPixelMatrices(0, nullptr, 1);                 // the current view, from register 192
//   Device_SetBoneMatrices(n, palette, indices);            // VS 104.., three rows per bone
//
// The named tables are set by whoever owns the shaders' constant names (first register and size of
// each); an index outside the table uploads nothing.
// Thread contract: main thread only.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

struct NamedConstant
{
    std::uint32_t firstRegister;
    std::uint16_t size; // registers per element (pixel table) or in all (vertex table)
};

void DirectConstants_SetNameTables(const NamedConstant* pixel, std::uint32_t pixelCount, const NamedConstant* vertex,
                                   std::uint32_t vertexCount);

void Device_SetPixelConstant(std::uint32_t reg, const Vec4* data);
void Device_SetPixelConstants(std::uint32_t reg, const Vec4* data, std::uint32_t count);
// `count` matrices written transposed from pixel register 192 + first, four registers each; a null
// source uses the current view matrix.
void Device_SetPixelMatrices(std::uint32_t first, const Mat44* matrices, std::uint32_t count);
// Registers first + element * size onwards, count * size of them.
void Device_SetPixelConstantsByName(std::uint32_t nameIndex, std::uint32_t count, std::uint32_t element,
                                    const Vec4* data);
// Three matrices, transposed, to vertex registers 244..255.
void Device_SetViewMatrices(const Mat44* matrices);
void Device_SetVertexConstantsByName(std::uint32_t nameIndex, const Vec4* data);
// Bone i = palette entry indices[i] (48-byte three-row matrices) to VS 104 + 3i; the world transform
// cache is invalidated, as the palette overwrites its registers.
void Device_SetBoneMatrices(std::uint32_t count, const float* palette, const std::uint8_t* indices);
// Flags bit 0: the palette holds three-row matrices as above; otherwise Mat44s, written transposed
// as three rows.
// The world transform's comparison and uploaded copies forgotten, so the next world transform uploads
// (the bone palette overwrites its registers).
void Constants_InvalidateWorld();
void Device_SetBoneMatricesEx(std::uint32_t flags, std::uint32_t count, const void* palette,
                              const std::uint8_t* indices);
