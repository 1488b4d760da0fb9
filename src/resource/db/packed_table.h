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
//
// A table whose structures take one row at a time, in file order, is built as its rows are decoded
// instead (ParamTableRequest::ParsePackedEach): each row goes from the image to a row on the stack and
// straight into the table, with no array of all rows written and read back; the same field lists
// decode it.
// Thread contract: pure functions of the image; the loader's thread calls them from Parse.
#pragma once

#include "core/diagnostics.h"
#include "core/result.h"
#include "resource/db/param_table.h"
#include "resource/db/param_unpack.h"

#include <cstdint>
#include <type_traits>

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
    // The build reads a copy that nothing else can reach, so its count and rows stay in registers
    // rather than being read again after every store the build makes.
    const PackedTable view = rows;
    const HRESULT result = build(view);
    count = rows.count;
    PackedTable_Free(&rows);
    FileRequest_FreeImage(this);
    if (FAILED(result))
        ReleaseTable();
    return result;
}

// The parse of a packed table whose structures are built a row at a time (declared with
// ParamTableRequest): under `heap`, the old table released, the header read, `begin(texts)` with the
// row count (it makes the arrays; `texts` is the image for the rows' string keys, no rows in it), then
// each row decoded from the image straight to `perRow(row, i, texts)`, with no array of rows between
// them, then `finish()`. A row that runs past the image fails the request (E_FAIL) with the decoder's
// diagnostic, and what the rows before it built is released; so is a failed begin. Then the image is
// freed.
template <typename Row, const auto& Fields, typename Begin, typename PerRow, typename Finish>
HRESULT ParamTableRequest::ParsePackedEach(void* imageBytes, std::uint32_t size, int heap, const char* what,
                                           Begin begin, PerRow perRow, Finish finish)
{
    ScopedHeap scope(heap);
    ReleaseTable();
    PackedTable texts;
    texts.image = imageBytes;
    texts.records = nullptr;
    texts.count = 0;
    texts.imageEnd = static_cast<const std::uint8_t*>(imageBytes) + (imageBytes != nullptr ? size : 0);
    ParamImage header;
    if (FAILED(ParamImage_OpenRecords(imageBytes, size, what, &header)))
        return E_FAIL;
    texts.bigEndian = header.bigEndian;
    texts.count = header.count;
    HRESULT result = begin(static_cast<const PackedTable&>(texts));
    if (SUCCEEDED(result) && !param_unpack::UnpackEach<Row, Fields>(
                                 header, what,
                                 [&perRow, &texts](const Row& row, std::uint32_t i, const std::uint8_t* recordEnd)
                                 {
                                     if constexpr (std::is_invocable_v<PerRow&, const Row&, std::uint32_t,
                                                                       const PackedTable&, const std::uint8_t*>)
                                         perRow(row, i, static_cast<const PackedTable&>(texts), recordEnd);
                                     else
                                         perRow(row, i, static_cast<const PackedTable&>(texts));
                                 }))
    {
        ReleaseTable();
        return E_FAIL;
    }
    if (SUCCEEDED(result))
        finish();
    count = header.count;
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
// The part status rows as their builder reads them: the two names decoded, the fixed fields after
// them (kPartsStatusTail bytes, laid out as PartsStatusRow's from `kind` on) read from the image.
struct PartsStatusNames
{
    const char* kindName;
    const char* partName;
};
inline constexpr std::uint16_t kPartsStatusTail = 5 + kPartsStatusWords * 4 + 3 * 2 + 1 + 4;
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

// Field lists of the packed rows. Offsets come from the row structs, so a row may be laid out as the
// compiler likes.
namespace packed_table
{

inline constexpr ParamFieldSpec kAttackCharaColi[] = {
    PARAM_FIELD(Byte, AttackCharaColiRow, kind),       PARAM_FIELD(Word, AttackCharaColiRow, slot),
    PARAM_FIELD(Byte, AttackCharaColiRow, classValue), PARAM_FIELD(Text, AttackCharaColiRow, name),
    PARAM_RUN(Words, AttackCharaColiRow, volume, 4),   PARAM_FIELD(Word, AttackCharaColiRow, bitNumber),
    PARAM_FIELD(Byte, AttackCharaColiRow, dataFlag),   PARAM_RUN(Bytes, AttackCharaColiRow, flags, kAttackFlagBytes),
};
inline constexpr ParamFieldSpec kAttackHumanColi[] = {
    PARAM_FIELD(Byte, AttackHumanColiRow, index),
    PARAM_FIELD(Byte, AttackHumanColiRow, slot),
    PARAM_FIELD(Byte, AttackHumanColiRow, classValue),
    PARAM_FIELD(Text, AttackHumanColiRow, name),
    PARAM_RUN(Words, AttackHumanColiRow, volume, 4),
    PARAM_FIELD(Byte, AttackHumanColiRow, dataFlag),
    PARAM_RUN(Bytes, AttackHumanColiRow, flags, kAttackFlagBytes),
};
inline constexpr ParamFieldSpec kAttackLockon[] = {
    PARAM_FIELD(Byte, AttackLockonRow, kind),     PARAM_FIELD(Word, AttackLockonRow, slot),
    PARAM_FIELD(Text, AttackLockonRow, name),     PARAM_RUN(Words, AttackLockonRow, position, 3),
    PARAM_FIELD(Byte, AttackLockonRow, dataFlag),
};
inline constexpr ParamFieldSpec kAttackOidashi[] = {
    PARAM_FIELD(Byte, AttackOidashiRow, kind),       PARAM_FIELD(Word, AttackOidashiRow, slot),
    PARAM_FIELD(Text, AttackOidashiRow, name),       PARAM_RUN(Words, AttackOidashiRow, values, 4),
    PARAM_FIELD(Byte, AttackOidashiRow, classValue), PARAM_FIELD(Byte, AttackOidashiRow, dataFlag),
};
inline constexpr ParamFieldSpec kAttackWeaponColi[] = {
    PARAM_FIELD(Word, AttackWeaponColiRow, weaponId),
    PARAM_RUN(Words, AttackWeaponColiRow, values, 4),
};
inline constexpr ParamFieldSpec kCharaEfcAssign[] = {
    PARAM_FIELD(Word, CharaEfcAssignRow, character),  PARAM_FIELD(Byte, CharaEfcAssignRow, category),
    PARAM_FIELD(Text, CharaEfcAssignRow, effectName), PARAM_FIELD(Byte, CharaEfcAssignRow, b),
    PARAM_FIELD(Text, CharaEfcAssignRow, secondName), PARAM_FIELD(Byte, CharaEfcAssignRow, flag),
};
inline constexpr ParamFieldSpec kPairs[] = {PARAM_FIELD(Text, PairRow, name), PARAM_FIELD(Byte, PairRow, value)};
inline constexpr ParamFieldSpec kKigou[] = {
    PARAM_FIELD(Text, KigouRow, tag), PARAM_FIELD(Byte, KigouRow, a), PARAM_FIELD(Byte, KigouRow, b),
    PARAM_FIELD(Byte, KigouRow, c),   PARAM_FIELD(Byte, KigouRow, d),
};
inline constexpr ParamFieldSpec kPartsAssign[] = {
    PARAM_FIELD(Half, PartsAssignRow, human),
    PARAM_FIELD(Byte, PartsAssignRow, a),
    PARAM_FIELD(Byte, PartsAssignRow, b),
};
inline constexpr ParamFieldSpec kPartsAssignTex[] = {
    PARAM_FIELD(Half, PartsAssignTexRow, human),
    PARAM_FIELD(Text, PartsAssignTexRow, fromName),
    PARAM_FIELD(Text, PartsAssignTexRow, toName),
};
inline constexpr ParamFieldSpec kMeshNodes[] = {PARAM_FIELD(Text, MeshNodeRow, name)};
inline constexpr ParamFieldSpec kPersons[] = {
    PARAM_FIELD(Text, PersonRow, name), PARAM_FIELD(Byte, PersonRow, key), PARAM_FIELD(Half, PersonRow, h1),
    PARAM_RUN(Words, PersonRow, w, 8),  PARAM_FIELD(Half, PersonRow, h2),  PARAM_FIELD(Half, PersonRow, h3),
    PARAM_RUN(Bytes, PersonRow, e, 4),
};
inline constexpr ParamFieldSpec kPartsMaster[] = {
    PARAM_FIELD(Text, PartsMasterRow, name),  PARAM_FIELD(Text, PartsMasterRow, second),
    PARAM_FIELD(Byte, PartsMasterRow, group), PARAM_FIELD(Byte, PartsMasterRow, index),
    PARAM_FIELD(Byte, PartsMasterRow, c),     PARAM_FIELD(Byte, PartsMasterRow, d),
    PARAM_FIELD(Byte, PartsMasterRow, e),
};
inline constexpr ParamFieldSpec kPartsStatus[] = {
    PARAM_FIELD(Text, PartsStatusRow, kindName), PARAM_FIELD(Text, PartsStatusRow, partName),
    PARAM_FIELD(Byte, PartsStatusRow, kind),     PARAM_FIELD(Byte, PartsStatusRow, u),
    PARAM_FIELD(Byte, PartsStatusRow, f1),       PARAM_FIELD(Byte, PartsStatusRow, f2),
    PARAM_FIELD(Byte, PartsStatusRow, v),        PARAM_RUN(Words, PartsStatusRow, words, kPartsStatusWords),
    PARAM_FIELD(Half, PartsStatusRow, h1),       PARAM_FIELD(Half, PartsStatusRow, h2),
    PARAM_FIELD(Half, PartsStatusRow, h3),       PARAM_FIELD(Byte, PartsStatusRow, w),
    PARAM_FIELD(Word, PartsStatusRow, r),
};
inline constexpr ParamFieldSpec kPartsStatusNames[] = {
    PARAM_FIELD(Text, PartsStatusNames, kindName),
    PARAM_FIELD(Text, PartsStatusNames, partName),
    ParamFieldSpec{ParamField::Skip, 0, kPartsStatusTail},
};
inline constexpr ParamFieldSpec kForms[] = {
    PARAM_FIELD(Text, FormRow, name),
    PARAM_FIELD(Byte, FormRow, a),
    PARAM_FIELD(Byte, FormRow, b),
};
inline constexpr ParamFieldSpec kVariationMinus[] = {
    PARAM_FIELD(Word, VariationMinusRow, value),
    PARAM_FIELD(Byte, VariationMinusRow, variation),
    PARAM_FIELD(Byte, VariationMinusRow, a),
    PARAM_FIELD(Byte, VariationMinusRow, b),
};
inline constexpr ParamFieldSpec kVariationTex[] = {
    PARAM_FIELD(Text, VariationTexRow, fromName),
    PARAM_FIELD(Text, VariationTexRow, toName),
    PARAM_FIELD(Byte, VariationTexRow, variation),
};

} // namespace packed_table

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
