// Packed record decoders: tables whose records hold inline strings, decoded into an array of fixed
// rows (strings as pointers into the image) that the robot, human, effect and attack tables build
// their own structures from.
//
//   PackedTable rows;
//   if (FAILED(PackedTable_DecodeAttackCharaColi(image, size, &rows))) return E_FAIL;
//   const auto* row = static_cast<const AttackCharaColiRow*>(rows.records);
//   ... rows.count rows; then PackedTable_Free(&rows);     // the image must outlive the rows
//
// The rows come from the TEMP heap, or from room the caller lends when they fit (scratch). A
// big-endian image has its header words and every word and half of the rows swapped (texts and bytes
// never); its flag stays set. Every record and string is checked
// against the image: a table that does not fit decodes to nothing and E_FAIL.
// Thread contract: pure functions of the image; the loader's thread calls them from Parse.
#pragma once

#include "core/result.h"
#include "resource/db/param_table.h"

#include <cstdint>

struct PackedTable
{
    void* image;
    void* records; // count rows, zeroed before decoding; null when count is 0
    std::uint32_t count;
    bool bigEndian;
    const void* imageEnd; // the end of the image the rows' strings lie in
    // Room the caller lends for the rows (16-byte aligned), set before decoding: rows that fit are
    // decoded there instead of into a TEMP block. Most tables are a few dozen rows, and a heap block
    // made and freed per table is most of their parse.
    void* scratch = nullptr;
    std::uint32_t scratchBytes = 0;
};

// The room ParsePacked lends its decoder, on the stack of the loader's thread.
inline constexpr std::uint32_t kPackedScratchBytes = 2048;

// The key of a row's string (ParamText_Key within the rows' image).
inline void PackedTable_Key(const PackedTable& rows, const char* text, NameKey* out)
{
    ParamText_Key(text, out, rows.imageEnd);
}

void PackedTable_Free(PackedTable* table);

// The shared parse frame of the packed tables (declared with ParamTableRequest), defined here where
// the rows are a whole type.
template <typename Build>
HRESULT ParamTableRequest::ParsePacked(void* imageBytes, std::uint32_t size, int heap, PackedTableDecoder decode,
                                       Build build)
{
    ScopedHeap scope(heap);
    ReleaseTable();
    alignas(16) std::uint8_t scratch[kPackedScratchBytes];
    PackedTable rows;
    rows.scratch = scratch;
    rows.scratchBytes = sizeof scratch;
    if (FAILED(decode(imageBytes, size, &rows)))
        return E_FAIL;
    const HRESULT result = build(static_cast<const PackedTable&>(rows));
    count = rows.count;
    PackedTable_Free(&rows);
    FileRequest_FreeImage(this);
    if (FAILED(result))
        ReleaseTable();
    return result;
}

// The shared decoder every member calls with its own row layout.
HRESULT PackedTable_Decode(void* image, std::uint32_t size, const ParamLayout& layout, PackedTable* table,
                           const char* what);

inline constexpr int kAttackFlagBytes = 26;

struct AttackCharaColiRow
{
    std::uint8_t kind;
    std::uint32_t slot;
    std::uint8_t classValue;
    const char* name;
    float volume[4];
    std::uint32_t bitNumber;
    std::uint8_t dataFlag;
    std::uint8_t flags[kAttackFlagBytes];
};
struct AttackHumanColiRow
{
    std::uint8_t index;
    std::uint8_t slot;
    std::uint8_t classValue;
    const char* name;
    float volume[4];
    std::uint8_t dataFlag;
    std::uint8_t flags[kAttackFlagBytes];
};
struct AttackLockonRow
{
    std::uint8_t kind;
    std::uint32_t slot;
    const char* name;
    float position[3];
    std::uint8_t dataFlag;
};
struct AttackOidashiRow
{
    std::uint8_t kind;
    std::uint32_t slot;
    const char* name;
    float values[4];
    std::uint8_t classValue;
    std::uint8_t dataFlag;
};
struct AttackWeaponColiRow
{
    std::uint32_t weaponId;
    float values[4];
};
struct CharaEfcAssignRow
{
    std::uint32_t character;
    std::uint8_t category;
    const char* effectName;
    std::uint8_t b;
    const char* secondName;
    std::uint8_t flag;
};
struct PairRow
{
    const char* name;
    std::uint8_t value;
};
struct KigouRow
{
    const char* tag;
    std::uint8_t a, b, c, d;
};
struct PartsAssignRow
{
    std::uint16_t human;
    std::uint8_t a, b;
};
struct PartsAssignTexRow
{
    std::uint16_t human;
    const char* fromName;
    const char* toName;
};
struct MeshNodeRow
{
    const char* name;
};
struct PersonRow
{
    const char* name;
    std::uint8_t key;
    std::uint16_t h1;
    std::uint32_t w[8];
    std::uint16_t h2, h3;
    std::uint8_t e[4];
};
struct PartsMasterRow
{
    const char* name;
    const char* second;
    std::uint8_t group, index, c, d, e;
};
inline constexpr int kPartsStatusWords = 35;
struct PartsStatusRow
{
    const char* kindName;
    const char* partName;
    std::uint8_t kind, u, f1, f2, v;
    float words[kPartsStatusWords];
    std::uint16_t h1, h2, h3;
    std::uint8_t w;
    float r;
};
struct FormRow
{
    const char* name;
    std::uint8_t a, b;
};
struct VariationMinusRow
{
    std::uint32_t value;
    std::uint8_t variation, a, b;
};
struct VariationTexRow
{
    const char* fromName;
    const char* toName;
    std::uint8_t variation;
};

HRESULT PackedTable_DecodeAttackCharaColi(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeAttackHumanColi(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeAttackLockon(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeAttackOidashi(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeAttackWeaponColi(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeCharaEfcAssign(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodePairs(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeKigou(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodePartsAssign(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodePartsAssignTex(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeMeshNodes(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodePersons(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodePartsMaster(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodePartsStatus(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeForms(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeVariationMinus(void* image, std::uint32_t size, PackedTable* table);
HRESULT PackedTable_DecodeVariationTex(void* image, std::uint32_t size, PackedTable* table);
