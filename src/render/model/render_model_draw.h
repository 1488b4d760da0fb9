// Drawing a render model with its materials: the draw-time material binding (shaders, alpha test,
// colour constants, textures, animated texture coordinates, material constants), the group draws
// with a bone palette or one node matrix per group, and the node matrices and skinning palette of
// the model's node tree kept in the device's global palette.
//
//   RenderModel_ComputeNodeMatrices(model);                   // node world matrices, four rows each
//   RenderModel_ComputeSkinPalette(model, bones, boneCount);  // three transposed rows each
//   RenderModel_DrawBoundGlobal(model);                       // every material bound and drawn
//
// Palette forms: 1, entries are row-vector matrices of four rows (Mat44) as the caller keeps them;
// 2, entries hold three transposed rows (rows 0 to 2 of a Mat44), the form the shaders read. A group
// with a bone palette uploads its bones to VS 104 onwards (three registers each, at most 50 bones);
// any other group draws with its node's matrix as the world transform.
//
// Coordinate animation: Material_UpdateUVAnimation computes u and v of three channels and two pulses
// from the shader time (VS 65) and uploads them to VS 68-69 when they changed. Results are reused
// within one frame when a channel's parameters repeat (the time step clears the reuse).
// Thread contract: main thread (the device thread), inside the bucket submission or a pass.
#pragma once

#include "core/mat44.h"
#include "core/result.h"

#include <cstdint>

struct RenderModel;
struct VertexDecl;

inline constexpr std::uint32_t kGlobalPaletteEntries = 1024;
inline constexpr std::uint32_t kPaletteBonesMax = 50; // VS 104 .. 253
// Bit 1 of the model draw flag word: the bound material has non-neutral colour multipliers.
inline constexpr std::uint32_t kModelDrawColourMultipliers = 1u << 1;

// The device's global palette (kGlobalPaletteEntries entries).
Mat44* GlobalPalette();

// Makes an effect's vertex shader current with its declaration (unless both are current already);
// an id whose low half is 0xFFFF clears the current vertex shader. The pixel shader is left alone.
void Effect_SelectVertexShader(std::int32_t id, VertexDecl* decl);

// E_FAIL for a null model or a material index outside its table.
HRESULT Material_Bind(RenderModel* model, std::uint32_t material);
// The eight results (u, v of channels 0-2, pulse A, pulse B), uploaded to VS 68-69 when they changed.
void Material_UpdateUVAnimation(RenderModel* model, std::uint32_t material, float out[8]);

HRESULT Material_DrawSkinned(RenderModel* model, std::uint32_t material, const Mat44* palette, int form);
HRESULT RenderModel_DrawSkinned(RenderModel* model);
HRESULT Material_DrawBound(RenderModel* model, std::uint32_t material, const Mat44* palette, int form);
// Every material bound and drawn with the caller's palette (form 1, at least one entry per node).
HRESULT RenderModel_DrawBound(RenderModel* model, const Mat44* palette);
// Every material bound and drawn with the global palette (form 2).
HRESULT RenderModel_DrawBoundGlobal(RenderModel* model);

// The node tree walked with a matrix stack: each node's world matrix (four rows) into the global
// palette. Nodes past kGlobalPaletteEntries are not computed. The global palette.
Mat44* RenderModel_ComputeNodeMatrices(RenderModel* model);
// Each entry of a skinned node times its bone matrix (bones: one per skinned node, in node order),
// every entry then as three transposed rows in place. Without skinned nodes (or bones) the entries
// are only transposed. The global palette.
Mat44* RenderModel_ComputeSkinPalette(RenderModel* model, const Mat44* bones, std::uint32_t boneCount);
