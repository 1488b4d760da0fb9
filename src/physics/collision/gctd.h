// "GCTD" collision images (".gct" files): static collision meshes used in place after one fix-up.
//
//   HRESULT hr = Gctd_Fixup(bytes, size);            // 0 fixed up, 1 already fixed, E_FAIL bad image
//   if (FAILED(hr)) return hr;                        // the image is unchanged then
//   auto* image = static_cast<GctdHeader*>(bytes);
//   Gctd_ConvertTypeMasks(image);                     // the loading request's mask rules (idempotent)
//   const GctdNode& root = image->nodes[0];
//   alignas(16) CollisionPrimitive prim;
//   CollisionPrimitive_FromGctd(&image->primitives[root.firstPrimitive], &prim, image);
//
// A file is a 256-byte header, then a bounding-volume tree (node 0 is the root), primitive records,
// bounds records (node bounds, then primitive bounds without a gap), a table of 12-byte vectors and,
// for meshes that follow a skeleton, per-part matrices and part names (the last bytes of the file).
// Files are authored big-endian and shipped in either order. The fix-up checks every size, count,
// offset, index, child link, part root and the walk's stack size against the image before it writes a
// byte; then it swaps a big-endian image, turns the section offsets into self-relative RelPtr fields
// (0 stays null), upgrades older versions and sets the marker at 0x07 to 0xFF. Because the offsets are
// self-relative the fixed-up image may be moved as a whole (the loader's compaction does).
//
// Thread contract: the fix-up runs on the loading thread before the image is shared; readers afterwards
// only read, from any thread.
#pragma once

#include "core/name_key.h"
#include "core/rel_ptr.h"
#include "core/result.h"
#include "physics/collision/geometry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::uint32_t kGctdMagic = 0x44544347; // "GCTD" read little-endian
inline constexpr std::uint32_t kGctdHeaderSize = 256;
inline constexpr std::uint32_t kGctdMaxParts = 64;
inline constexpr std::uint8_t kGctdFixedUp = 0xFF;
// Versions the readers compare with.
inline constexpr std::uint32_t kGctdVersionMaskInBounds = 0x10004; // below: attribute and mask swapped
inline constexpr std::uint32_t kGctdVersionOldMasks = 0x10006;     // up to: the old mask bits
inline constexpr std::uint32_t kGctdVersionIndexed = 0x10008;      // below: descriptor index bits empty

struct GctdNode
{
    std::uint32_t primitiveCount; // 0 for a pure inner node
    std::uint32_t firstPrimitive;
    std::uint32_t childA; // node index, 0 = none (the root is never a child)
    std::uint32_t childB;
};
static_assert(sizeof(GctdNode) == 16, "node records are four words");

// A bounds record is an Aabb whose half-extents w holds the type mask.
using GctdBounds = Aabb;
inline std::uint32_t GctdBounds_TypeMask(const GctdBounds& b)
{
    return std::bit_cast<std::uint32_t>(b.halfExtents.w);
}
inline void GctdBounds_SetTypeMask(GctdBounds& b, std::uint32_t mask)
{
    b.halfExtents.w = std::bit_cast<float>(mask);
}
static_assert(sizeof(GctdBounds) == 32, "bounds records are 32 bytes");

// Field 0 the descriptor (kind bits 0-3: 1 triangle, 2 quad, 3 box, 4 oriented box; index bits 4-21;
// part bits 22-27), field 1 the attribute; fields 2-7 by kind (vector indices and floats).
struct GctdPrimitive
{
    std::uint32_t descriptor;
    std::uint32_t attribute;
    std::uint32_t field[6]; // the words at record offsets 8 .. 28
};
static_assert(sizeof(GctdPrimitive) == 32, "primitive records are eight words");

struct GctdVector
{
    float x, y, z;
};
static_assert(sizeof(GctdVector) == 12, "vector entries are three floats");

struct GctdHeader
{
    std::uint32_t magic;
    std::uint8_t reserved04;
    std::uint8_t bigEndian; // non-zero while the image is still big-endian
    std::uint8_t reserved06;
    std::uint8_t fixedUp; // 0xFF once fixed up
    std::uint32_t version;
    std::uint32_t size; // the whole image, header included
    RelPtr<GctdNode> nodes;
    std::uint32_t nodeCount;
    RelPtr<GctdPrimitive> primitives;
    std::uint32_t primitiveCount;
    RelPtr<GctdBounds> nodeBounds;
    RelPtr<GctdBounds> primitiveBounds;
    RelPtr<GctdVector> vectors;
    std::uint32_t reserved2C;
    std::uint32_t typeMask;
    std::uint32_t stackSize; // 32-bit entries a tree walk reserves, the end marker included
    std::uint32_t reserved38[2];
    float centre[4]; // bounding-box centre, bounding-sphere radius
    float halfExtents[3];
    std::uint32_t reserved5C;
    std::uint32_t partCount; // 0..64
    RelPtr<NameKey> partNames;
    RelPtr<float> partMatrices; // 16 floats per part
    std::uint32_t reserved6C[13];
    std::uint8_t partRoots[64];
    NameKey meshName;
};
static_assert(sizeof(GctdHeader) == kGctdHeaderSize, "the header is 256 bytes");
static_assert(offsetof(GctdHeader, version) == 0x08 && offsetof(GctdHeader, nodes) == 0x10 &&
                  offsetof(GctdHeader, primitives) == 0x18 && offsetof(GctdHeader, nodeBounds) == 0x20 &&
                  offsetof(GctdHeader, primitiveBounds) == 0x24 && offsetof(GctdHeader, vectors) == 0x28 &&
                  offsetof(GctdHeader, typeMask) == 0x30 && offsetof(GctdHeader, stackSize) == 0x34 &&
                  offsetof(GctdHeader, centre) == 0x40 && offsetof(GctdHeader, halfExtents) == 0x50 &&
                  offsetof(GctdHeader, partCount) == 0x60 && offsetof(GctdHeader, partNames) == 0x64 &&
                  offsetof(GctdHeader, partMatrices) == 0x68 && offsetof(GctdHeader, partRoots) == 0xA0 &&
                  offsetof(GctdHeader, meshName) == 0xE0,
              "header fields sit at their file offsets");

// Checks an image of `size` bytes (16-byte aligned) in either state and either byte order without
// writing to it. S_OK when it is a sound image; E_FAIL with a short reason otherwise.
HRESULT Gctd_Check(const void* image, std::uint32_t size, const char** reason);
// The fix-up: E_FAIL (with a diagnostic, the image unchanged) for any image Gctd_Check rejects; 1 for
// a sound image already fixed up; 0 after fixing it up.
HRESULT Gctd_Fixup(void* image, std::uint32_t size);
// The loading request's type-mask rules on the mesh mask and every node and primitive bounds word of a
// fixed-up image: up to version 0x10006 bit 10 adds 0x140F and 0xFFF00000 is added; then bit 10 adds
// 0x3000, else 0x3000 is cleared. Running it again changes nothing.
void Gctd_ConvertTypeMasks(GctdHeader* image);
std::uint32_t Gctd_ConvertTypeMask(std::uint32_t mask, std::uint32_t version);

// Vector i of a fixed-up image read as four floats (w is whatever follows the entry; the fix-up checked
// that 4 bytes follow the last one).
inline Vec4 Gctd_LoadVector(const GctdHeader* image, std::uint32_t index)
{
    Vec4 v;
    std::memcpy(&v, &image->vectors[index], sizeof v);
    return v;
}
