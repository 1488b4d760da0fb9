// DDS textures: the parsed description of a DDS file (`TextureDesc`, made by the mesh loader and
// by direct loads), the optional platform header "QVLE" in the DDS reserved area (filter, addressing
// and mip limit), the three special encodings converted at load time, and the ways a texture record
// gets its device texture: from a description, from DDS data in memory and from a texture file.
//
//   FileImage* file = File_Load("2d/gauge.dds", 0);
//   TextureDesc* desc = TextureDesc_FromDds(file);          // null for a malformed file
//   ... TextureRecord_CreateFromPlatform(record, slot, desc, &key, group) ...
//   TextureDesc_Release(desc);                               // drops the file reference, frees desc
//
// A description whose pixel format has no TextureFormatCode comes back unfilled (kind -1): its
// caller then loads the file through the D3DX path.
// Thread contract: TextureDesc_FromDds also runs on the mesh loader thread; record creation runs
// where the slot operations call it.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "host/d3d9/d3d9_types.h"
#include "platform/file_image.h"
#include "platform/file_record.h"
#include "render/texture_record.h"

#include <cstdint>

inline constexpr std::uint32_t kTextureDescFaces = 6;
inline constexpr std::uint32_t kTextureDescLevels = 16;

inline constexpr std::int32_t kTextureDescUnparsed = -1;
inline constexpr std::int32_t kTextureDesc2D = 0;
inline constexpr std::int32_t kTextureDescCube = 1;
inline constexpr std::int32_t kTextureDescVolume = 2;

struct TextureDesc
{
    D3DFORMAT format;
    std::uint32_t code; // TextureFormatCode
    std::uint32_t mipCount;
    std::uint32_t faceCount;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth;
    std::int32_t kind; // kTextureDesc*
    FileImage* file;   // one reference
    std::uint32_t size;
    const std::uint8_t* header; // the file's first byte ("DDS ")
    const std::uint8_t* levels[kTextureDescFaces][kTextureDescLevels];
};

// The platform header of a DDS file.
inline constexpr std::uint32_t kPlatformMagic = 0x454C5651; // "QVLE"
struct DdsPlatformInfo
{
    bool present;
    std::uint8_t filterByte;
    std::uint8_t addressByte;
    std::uint8_t mipLimit; // read whether or not the magic is present
};
// Reads the platform bytes of a DDS file of at least 128 bytes.
DdsPlatformInfo DdsPlatform_Read(const std::uint8_t* file);
// The filter preset the platform header selects (1 without it).
int DdsPlatform_FilterPreset(const DdsPlatformInfo& info);
// Address-table indexes (0 clamp, 1 wrap) for U, V and W; a cube texture always clamps.
void DdsPlatform_Addressing(const DdsPlatformInfo& info, bool cube, std::int32_t* u, std::int32_t* v, std::int32_t* w);

// Null for data of 128 bytes or less, a wrong magic, a header size other than 124, a block-compressed
// volume, or levels past the end of the data. Takes one reference of the file on success.
TextureDesc* TextureDesc_FromDds(FileImage* file);
// The same over bytes the caller keeps alive for the description's life (no file reference).
TextureDesc* TextureDesc_FromBytes(const std::uint8_t* data, std::uint32_t size);
// A description from the 128-byte header of a DDS file of `fileSize` bytes whose levels are not read
// yet: everything but the level addresses (null), with the same refusals. The header stays the
// caller's for the description's life.
TextureDesc* TextureDesc_FromHeader(const std::uint8_t* header, std::uint32_t fileSize);
void TextureDesc_Release(TextureDesc* desc);

// What a texture creation reports.
struct TextureCreateInfo
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t levels;
    std::uint32_t depth;
    std::uint32_t code;
    std::int32_t kind;
    std::int32_t filterPreset;
    std::int32_t addressU;
    std::int32_t addressV;
    std::int32_t addressW;
};

// Fills the record's existing device texture from the description.
HRESULT Texture_CreateFromDesc(const TextureDesc* desc, TextureRecord* record);

// The levels of a texture locked for the file's bytes to be read straight into them: the pieces of one
// scattered read from byte 128 of the file (the level data after the header), one per level, or one
// per row where the texture pads its rows.
inline constexpr std::uint32_t kTextureFilePieces = 64;
struct TextureFileTarget
{
    FileReadPiece pieces[kTextureFilePieces];
    std::uint32_t pieceCount;
    std::uint32_t lockedLevels; // levels 0..n-1 are locked
    std::uint32_t bytes;        // what the pieces take
};
// Locks the levels of the record's texture that a file of the description fills, where reading the
// file's bytes into them gives the texture Texture_CreateFromDesc would make of the whole file: a
// plain encoding, power-of-two sides and device levels of the file's format and sizes. S_FALSE, with
// nothing locked, where that does not hold. The target's pieces stay valid until the unlock.
HRESULT Texture_LockForFile(const TextureDesc* desc, TextureObject* object, TextureFileTarget* target);
// Unlocks what Texture_LockForFile locked (the levels then hold whatever the read put there).
void Texture_UnlockForFile(TextureObject* object, TextureFileTarget* target);
TextureObject* TextureRecord_CreateFromPlatformDesc(TextureRecord* record, const TextureDesc* desc,
                                                    std::uint32_t creationFlags, TextureCreateInfo* info);
TextureObject* TextureRecord_CreateFromDdsData(TextureRecord* record, const std::uint8_t* data, std::uint32_t size,
                                               std::uint32_t creationFlags, TextureCreateInfo* info);
TextureObject* Texture_LoadFile(const char* path, TextureRecord* record, std::uint32_t creationFlags,
                                TextureCreateInfo* info);

// 0 or E_FAIL.
HRESULT TextureRecord_CreateFromPlatform(TextureRecord* record, std::int32_t id, const TextureDesc* desc,
                                         const NameKey* key, std::uint32_t group);
// Rewrites the data's magic to "DDSX" afterwards.
HRESULT TextureRecord_CreateFromDds(TextureRecord* record, std::int32_t id, std::uint8_t* data, std::uint32_t size,
                                    const NameKey* key, std::uint32_t group);
HRESULT TextureRecord_CreateFromFile(TextureRecord* record, std::int32_t id, const char* path, const NameKey* key,
                                     std::uint32_t group);
void TextureRecord_ComputeSize(TextureRecord* record);

// The texel word of the texture that replaces a texture whose sides are not powers of two.
inline constexpr std::uint32_t kNonPow2Texel = 0xFF0000FFu;
