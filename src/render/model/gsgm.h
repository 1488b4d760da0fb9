// GSGM model images (".gmd"): the 256-byte header, its section table and the section records, and
// the one-time fix-up that brings an image of either byte order and any version to the form the
// model builder reads in place.
//
//   if (FAILED(Gsgm_Fixup(bytes, size)))      // bad magic or a damaged table: image unchanged
//       return E_FAIL;
//   const auto* model = reinterpret_cast<const GsgmHeader*>(bytes);
//   for (std::uint32_t i = 0; i < model->streamCount; ++i)
//       Use(model->streams[i], model->vertexData.Get() + model->streams[i].dataOffset);
//
// The fix-up checks every offset, count, index and vertex code against the image before it writes
// anything, then swaps a big-endian image to host order, turns each present section offset into a
// self-relative offset (RelPtr; a missing section reads as null) and upgrades older versions. The
// image must be 4-byte aligned. Sections the version does not have (G before 0x10006, the level table
// before 0x10008, H before 0x20004) keep their raw words and are read through the Gsgm_ accessors.
// Thread contract: the fix-up runs once, on the loading thread, before the image is shared.
#pragma once

#include "core/name_key.h"
#include "core/rel_ptr.h"
#include "core/result.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kGsgmHeaderSize = 256;
inline constexpr std::uint8_t kGsgmFixedUp = 0xFF;

struct GsgmNode
{
    std::uint32_t words[32];
};

struct GsgmMesh
{
    std::uint32_t words[16];
};

struct GsgmGroup
{
    std::uint32_t word0;
    std::uint32_t mesh;
    std::uint32_t stream;
    std::uint16_t value12;
    std::uint16_t value14;
    std::uint32_t listCount;
    std::uint32_t listStart;
    std::uint32_t stripCount;
    std::uint32_t stripStart;
    std::uint32_t word32;
    std::uint32_t indexSlot; // an element of the index array
    std::uint32_t paletteFlag;
    std::uint32_t paletteOffset;
    std::uint32_t material;
    std::uint16_t value52;
    std::uint16_t value54;
    std::uint32_t baseVertex;
    std::uint32_t firstIndex; // the index array's element at indexSlot (filled for older files)
};

inline constexpr std::uint32_t kGsgmMaterialTexturesMax = 24;

struct GsgmMaterial
{
    std::uint32_t id;
    std::uint32_t colourIndex;
    std::uint32_t effect; // into the effect name table
    std::uint32_t firstGroup;
    std::uint32_t groupCount;
    std::uint32_t textureCount;
    std::uint32_t flags;                              // bits 16-17: the shading mode
    std::uint8_t bytes28[4];                          // four single bytes in either byte order
    std::uint32_t textures[kGsgmMaterialTexturesMax]; // into the texture name table
};

struct GsgmColour
{
    std::uint16_t half0;
    std::uint16_t half1;
    std::uint32_t colours[3];
};

struct GsgmBoneMatrix
{
    float m[16];
};

struct GsgmVertexStream
{
    std::uint32_t word0;
    std::uint32_t vertexCount;
    std::uint32_t codeLow;
    std::uint32_t codeHigh;
    std::uint32_t dataOffset; // inside the vertex data block
    std::uint32_t word20;
    std::uint32_t word24;
    std::uint32_t word28; // kept in file order
};

struct GsgmMaterialExtra
{
    std::uint32_t words[16];
    std::uint16_t values[32];
};

struct GsgmMaterialExtraH
{
    std::uint16_t values[8];
    std::uint32_t word16;
    std::uint8_t bytes20[108];
};

struct GsgmHeader
{
    char magic[4];
    std::uint8_t vertexMode; // for VertexData_ByteSwap; 0 after the fix-up
    std::uint8_t bigEndian;  // 0 after the fix-up
    std::uint16_t reserved6;
    std::uint32_t version;
    std::uint32_t size;
    NameKey name;
    RelPtr<GsgmNode> nodes; // 48
    std::uint32_t nodeCount;
    RelPtr<GsgmMesh> meshes; // 56
    std::uint32_t meshCount;
    RelPtr<GsgmGroup> groups; // 64
    std::uint32_t groupCount;
    RelPtr<GsgmMaterial> materials; // 72
    std::uint32_t materialCount;
    RelPtr<GsgmColour> colours; // 80
    std::uint32_t colourCount;
    RelPtr<GsgmBoneMatrix> bones; // 88
    std::uint32_t boneCount;
    RelPtr<GsgmVertexStream> streams; // 96
    std::uint32_t streamCount;
    RelPtr<std::uint8_t> vertexData; // 104
    std::uint32_t word108;
    RelPtr<NameKey> textureNames; // 112
    std::uint32_t textureCount;
    RelPtr<NameKey> effectNames; // 120
    std::uint32_t effectCount;
    RelPtr<NameKey> nodeNames; // 128
    std::uint32_t nodeNameCount;
    RelPtr<std::uint16_t> indices; // 136
    std::uint32_t indexCount;
    RelPtr<std::uint16_t> meshNameData; // 144
    std::uint32_t meshNameBytes;
    RelPtr<std::uint8_t> bonePalettes; // 152
    std::uint32_t bonePaletteBytes;
    std::uint32_t words160[12];
    RelPtr<GsgmMaterialExtra> sectionG; // 208: version 0x10006 and later
    std::uint32_t sectionGCount;        // shared with section H
    RelPtr<std::uint16_t> levels;       // 216: version 0x10008 and later
    std::uint32_t levelCount;
    RelPtr<GsgmMaterialExtraH> sectionH; // 224: version 0x20004 and later
    std::uint32_t words228[5];
    std::uint8_t fixedUp; // 0xFF once fixed up
    std::uint8_t reserved249[3];
    std::uint32_t flags; // bit 0: upgrade the colour records whatever the version
};
static_assert(sizeof(GsgmHeader) == kGsgmHeaderSize && offsetof(GsgmHeader, nodes) == 48 &&
                  offsetof(GsgmHeader, streams) == 96 && offsetof(GsgmHeader, bonePalettes) == 152 &&
                  offsetof(GsgmHeader, sectionG) == 208 && offsetof(GsgmHeader, sectionH) == 224 &&
                  offsetof(GsgmHeader, fixedUp) == 248,
              "the header is laid over the image");
static_assert(sizeof(GsgmNode) == 128 && sizeof(GsgmMesh) == 64 && sizeof(GsgmGroup) == 64 &&
                  offsetof(GsgmGroup, indexSlot) == 36 && offsetof(GsgmGroup, firstIndex) == 60 &&
                  sizeof(GsgmMaterial) == 128 && offsetof(GsgmMaterial, bytes28) == 28 && sizeof(GsgmColour) == 16 &&
                  sizeof(GsgmBoneMatrix) == 64 && sizeof(GsgmVertexStream) == 32 && sizeof(GsgmMaterialExtra) == 128 &&
                  sizeof(GsgmMaterialExtraH) == 128,
              "records are the sizes the sections store");

// Versions from which the optional sections exist.
inline constexpr std::uint32_t kGsgmVersionSectionG = 0x10006;
inline constexpr std::uint32_t kGsgmVersionLevels = 0x10008;
inline constexpr std::uint32_t kGsgmVersionSectionH = 0x20004;

// Fixes the image up in place: 0 when done now, 1 when it already was (byte 248 is 0xFF), E_FAIL when
// the magic is not "GSGM", the image is shorter than its header, misaligned, or any section, record,
// vertex stream, index or name reference the fix-up follows lies outside the image or its table
// (a diagnostic names it; the image is left unchanged).
HRESULT Gsgm_Fixup(void* image, std::uint32_t size);

// The single-stream form for a fixed-up image's stream record whose data is still in file order: swaps
// the record when `bigEndian` and byte-swaps its vertices with `mode`. E_FAIL, nothing changed, when
// the record or its vertices lie outside the image.
HRESULT Gsgm_FixupStream(void* image, std::uint32_t size, GsgmVertexStream* record, std::uint8_t mode, bool bigEndian);

// The stream's 64-bit vertex format code.
inline std::uint64_t GsgmStream_Code(const GsgmVertexStream& s)
{
    return s.codeLow | (static_cast<std::uint64_t>(s.codeHigh) << 32);
}

// Optional sections of a fixed-up image: null when the version lacks them or the image has none.
const GsgmMaterialExtra* Gsgm_SectionG(const GsgmHeader* model);
const GsgmMaterialExtraH* Gsgm_SectionH(const GsgmHeader* model);
const std::uint16_t* Gsgm_Levels(const GsgmHeader* model);

// 1 when a texture the material references (an index below the texture table's count) is named
// "render_texture..." (the first 14 name bytes), else 0 (also for a material index out of range).
int Material_UsesRenderTexture(const GsgmHeader* model, std::uint32_t material);
