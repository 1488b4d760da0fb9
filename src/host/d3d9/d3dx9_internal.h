// Shared steps of the D3DX image calls: filter words, loads into pixel stores, mip generation.
//
//   std::uint32_t kind;
//   if (FAILED(D3DX9_FilterKind(filter, D3DX_FILTER_TRIANGLE, &kind))) return D3DERR_INVALIDCALL;
//   D3DX9_LoadImage(store, box, image, kind, colorKey);
//
// Thread contract: callers hold the device lock of the stores they write.
#pragma once

#include "host/d3d9/d3dx9.h"
#include "host/d3d9/image.h"
#include "host/d3d9/pixel_store.h"

#include <cstdint>

// The filter kind (D3DX_FILTER_NONE .. D3DX_FILTER_BOX) of a filter word; D3DX_DEFAULT takes
// `fallback`. D3DERR_INVALIDCALL for an unknown kind.
HRESULT D3DX9_FilterKind(std::uint32_t filter, std::uint32_t fallback, std::uint32_t* kind);

// Writes an image into a box of a store, scaled with the filter kind; a non-zero colour key turns
// matching texels into transparent black.
HRESULT D3DX9_LoadImage(D3D9PixelStore& dest, const D3DBOX& destBox, const D3D9Image& source, std::uint32_t kind,
                        D3DCOLOR colorKey);

// Fills level `level` of a store chain from the level above: decode, halve (or resample to the
// level's size) with the mip filter kind, encode. D3DX_FILTER_NONE leaves the level as it is.
HRESULT D3DX9_MakeLevel(D3D9PixelStore& dest, const D3D9PixelStore& above, std::uint32_t kind);
