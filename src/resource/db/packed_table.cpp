#include "resource/db/packed_table.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/db/param_unpack.h"

#include <cstddef>
#include <cstring>

// Field lists of the packed rows. Offsets come from the row structs, so a row may be laid out as the
// compiler likes.
namespace packed_table
{

constexpr ParamFieldSpec kAttackCharaColi[] = {
    PARAM_FIELD(Byte, AttackCharaColiRow, kind),       PARAM_FIELD(Word, AttackCharaColiRow, slot),
    PARAM_FIELD(Byte, AttackCharaColiRow, classValue), PARAM_FIELD(Text, AttackCharaColiRow, name),
    PARAM_RUN(Words, AttackCharaColiRow, volume, 4),   PARAM_FIELD(Word, AttackCharaColiRow, bitNumber),
    PARAM_FIELD(Byte, AttackCharaColiRow, dataFlag),   PARAM_RUN(Bytes, AttackCharaColiRow, flags, kAttackFlagBytes),
};
constexpr ParamFieldSpec kAttackHumanColi[] = {
    PARAM_FIELD(Byte, AttackHumanColiRow, index),
    PARAM_FIELD(Byte, AttackHumanColiRow, slot),
    PARAM_FIELD(Byte, AttackHumanColiRow, classValue),
    PARAM_FIELD(Text, AttackHumanColiRow, name),
    PARAM_RUN(Words, AttackHumanColiRow, volume, 4),
    PARAM_FIELD(Byte, AttackHumanColiRow, dataFlag),
    PARAM_RUN(Bytes, AttackHumanColiRow, flags, kAttackFlagBytes),
};
constexpr ParamFieldSpec kAttackLockon[] = {
    PARAM_FIELD(Byte, AttackLockonRow, kind),     PARAM_FIELD(Word, AttackLockonRow, slot),
    PARAM_FIELD(Text, AttackLockonRow, name),     PARAM_RUN(Words, AttackLockonRow, position, 3),
    PARAM_FIELD(Byte, AttackLockonRow, dataFlag),
};
constexpr ParamFieldSpec kAttackOidashi[] = {
    PARAM_FIELD(Byte, AttackOidashiRow, kind),       PARAM_FIELD(Word, AttackOidashiRow, slot),
    PARAM_FIELD(Text, AttackOidashiRow, name),       PARAM_RUN(Words, AttackOidashiRow, values, 4),
    PARAM_FIELD(Byte, AttackOidashiRow, classValue), PARAM_FIELD(Byte, AttackOidashiRow, dataFlag),
};
constexpr ParamFieldSpec kAttackWeaponColi[] = {
    PARAM_FIELD(Word, AttackWeaponColiRow, weaponId),
    PARAM_RUN(Words, AttackWeaponColiRow, values, 4),
};
constexpr ParamFieldSpec kCharaEfcAssign[] = {
    PARAM_FIELD(Word, CharaEfcAssignRow, character),  PARAM_FIELD(Byte, CharaEfcAssignRow, category),
    PARAM_FIELD(Text, CharaEfcAssignRow, effectName), PARAM_FIELD(Byte, CharaEfcAssignRow, b),
    PARAM_FIELD(Text, CharaEfcAssignRow, secondName), PARAM_FIELD(Byte, CharaEfcAssignRow, flag),
};
constexpr ParamFieldSpec kPairs[] = {PARAM_FIELD(Text, PairRow, name), PARAM_FIELD(Byte, PairRow, value)};
constexpr ParamFieldSpec kKigou[] = {
    PARAM_FIELD(Text, KigouRow, tag), PARAM_FIELD(Byte, KigouRow, a), PARAM_FIELD(Byte, KigouRow, b),
    PARAM_FIELD(Byte, KigouRow, c),   PARAM_FIELD(Byte, KigouRow, d),
};
constexpr ParamFieldSpec kPartsAssign[] = {
    PARAM_FIELD(Half, PartsAssignRow, human),
    PARAM_FIELD(Byte, PartsAssignRow, a),
    PARAM_FIELD(Byte, PartsAssignRow, b),
};
constexpr ParamFieldSpec kPartsAssignTex[] = {
    PARAM_FIELD(Half, PartsAssignTexRow, human),
    PARAM_FIELD(Text, PartsAssignTexRow, fromName),
    PARAM_FIELD(Text, PartsAssignTexRow, toName),
};
constexpr ParamFieldSpec kMeshNodes[] = {PARAM_FIELD(Text, MeshNodeRow, name)};
constexpr ParamFieldSpec kPersons[] = {
    PARAM_FIELD(Text, PersonRow, name), PARAM_FIELD(Byte, PersonRow, key), PARAM_FIELD(Half, PersonRow, h1),
    PARAM_RUN(Words, PersonRow, w, 8),  PARAM_FIELD(Half, PersonRow, h2),  PARAM_FIELD(Half, PersonRow, h3),
    PARAM_RUN(Bytes, PersonRow, e, 4),
};
constexpr ParamFieldSpec kPartsMaster[] = {
    PARAM_FIELD(Text, PartsMasterRow, name),  PARAM_FIELD(Text, PartsMasterRow, second),
    PARAM_FIELD(Byte, PartsMasterRow, group), PARAM_FIELD(Byte, PartsMasterRow, index),
    PARAM_FIELD(Byte, PartsMasterRow, c),     PARAM_FIELD(Byte, PartsMasterRow, d),
    PARAM_FIELD(Byte, PartsMasterRow, e),
};
constexpr ParamFieldSpec kPartsStatus[] = {
    PARAM_FIELD(Text, PartsStatusRow, kindName), PARAM_FIELD(Text, PartsStatusRow, partName),
    PARAM_FIELD(Byte, PartsStatusRow, kind),     PARAM_FIELD(Byte, PartsStatusRow, u),
    PARAM_FIELD(Byte, PartsStatusRow, f1),       PARAM_FIELD(Byte, PartsStatusRow, f2),
    PARAM_FIELD(Byte, PartsStatusRow, v),        PARAM_RUN(Words, PartsStatusRow, words, kPartsStatusWords),
    PARAM_FIELD(Half, PartsStatusRow, h1),       PARAM_FIELD(Half, PartsStatusRow, h2),
    PARAM_FIELD(Half, PartsStatusRow, h3),       PARAM_FIELD(Byte, PartsStatusRow, w),
    PARAM_FIELD(Word, PartsStatusRow, r),
};
constexpr ParamFieldSpec kForms[] = {
    PARAM_FIELD(Text, FormRow, name),
    PARAM_FIELD(Byte, FormRow, a),
    PARAM_FIELD(Byte, FormRow, b),
};
constexpr ParamFieldSpec kVariationMinus[] = {
    PARAM_FIELD(Word, VariationMinusRow, value),
    PARAM_FIELD(Byte, VariationMinusRow, variation),
    PARAM_FIELD(Byte, VariationMinusRow, a),
    PARAM_FIELD(Byte, VariationMinusRow, b),
};
constexpr ParamFieldSpec kVariationTex[] = {
    PARAM_FIELD(Text, VariationTexRow, fromName),
    PARAM_FIELD(Text, VariationTexRow, toName),
    PARAM_FIELD(Byte, VariationTexRow, variation),
};

} // namespace packed_table

void PackedTable_Free(PackedTable* table)
{
    if (table == nullptr)
        return;
    if (table->records != table->scratch)
        Mem_DeleteArray(table->records);
    table->records = nullptr;
    table->count = 0;
}

HRESULT PackedTable_Decode(void* image, std::uint32_t size, const ParamLayout& layout, PackedTable* table,
                           const char* what)
{
    table->image = image;
    table->records = nullptr;
    table->count = 0;
    table->bigEndian = false;
    table->imageEnd = static_cast<const std::uint8_t*>(image) + (image != nullptr ? size : 0);
    ParamImage header;
    if (FAILED(ParamImage_Open(image, size, what, &header)))
        return E_FAIL;
    table->bigEndian = header.bigEndian;
    if (header.count > size - kParamTableHeaderSize)
    {
        Diag_Print("%s: %u records cannot fit the %u-byte image\n", what, header.count, size);
        return E_FAIL;
    }
    if (header.count == 0)
        return S_OK;
    const std::uint32_t bytes = ParamArray_Bytes(header.count, layout.recordSize);
    void* rows = nullptr;
    if (table->scratch != nullptr && bytes <= table->scratchBytes)
        rows = table->scratch;
    else
    {
        ScopedHeap scope(kHeapTemp);
        rows = Mem_NewArray(bytes);
    }
    if (rows == nullptr)
    {
        Diag_Print("%s: no memory for %u rows\n", what, header.count);
        return E_OUTOFMEMORY;
    }
    if (!ParamRecords_Unpack(header, layout, rows, what))
    {
        if (rows != table->scratch)
            Mem_DeleteArray(rows);
        return E_FAIL;
    }
    table->records = rows;
    table->count = header.count;
    return S_OK;
}

#define PACKED_MEMBER(Name, Row, fields, what)                                                                         \
    HRESULT PackedTable_Decode##Name(void* image, std::uint32_t size, PackedTable* table)                              \
    {                                                                                                                  \
        return PackedTable_Decode(image, size, ParamLayout_Compiled<Row, packed_table::fields>(), table, what);        \
    }

PACKED_MEMBER(AttackCharaColi, AttackCharaColiRow, kAttackCharaColi, "db/attack_chara_coli.bin")
PACKED_MEMBER(AttackHumanColi, AttackHumanColiRow, kAttackHumanColi, "db/attack_chara_human_coli.bin")
PACKED_MEMBER(AttackLockon, AttackLockonRow, kAttackLockon, "db/attack_chara_lockon.bin")
PACKED_MEMBER(AttackOidashi, AttackOidashiRow, kAttackOidashi, "db/attack_chara_oidashi_coli.bin")
PACKED_MEMBER(AttackWeaponColi, AttackWeaponColiRow, kAttackWeaponColi, "db/attack_weapon_coli.bin")
PACKED_MEMBER(CharaEfcAssign, CharaEfcAssignRow, kCharaEfcAssign, "db/chara_efc_assign_data.bin")
PACKED_MEMBER(Pairs, PairRow, kPairs, "db: name and byte table")
PACKED_MEMBER(Kigou, KigouRow, kKigou, "db/font_kigou_tag_data.bin")
PACKED_MEMBER(PartsAssign, PartsAssignRow, kPartsAssign, "db/human_parts_assign.bin")
PACKED_MEMBER(PartsAssignTex, PartsAssignTexRow, kPartsAssignTex, "db/human_parts_assign_tex.bin")
PACKED_MEMBER(MeshNodes, MeshNodeRow, kMeshNodes, "db/mesh_reactor_pos_node_data.bin")
PACKED_MEMBER(Persons, PersonRow, kPersons, "db/person_master.bin")
PACKED_MEMBER(PartsMaster, PartsMasterRow, kPartsMaster, "db/robot_parts_master.bin")
PACKED_MEMBER(PartsStatus, PartsStatusRow, kPartsStatus, "db/robot_parts_status.bin")
PACKED_MEMBER(Forms, FormRow, kForms, "db: form table")
PACKED_MEMBER(VariationMinus, VariationMinusRow, kVariationMinus, "db/robot_variation_minus.bin")
PACKED_MEMBER(VariationTex, VariationTexRow, kVariationTex, "db/robot_variation_tex.bin")

#undef PACKED_MEMBER
