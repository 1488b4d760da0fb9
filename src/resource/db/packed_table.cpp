#include "resource/db/packed_table.h"

#include "core/diagnostics.h"
#include "core/heap.h"

#include <cstddef>
#include <cstring>

// Field lists of the packed rows: kind, member. Offsets come from the row structs, so a row may be
// laid out as the compiler likes.
#define PACKED_FIELD(kind, Row, member)                                                                                \
    ParamFieldSpec                                                                                                     \
    {                                                                                                                  \
        ParamField::kind, offsetof(Row, member), 0                                                                     \
    }
#define PACKED_RUN(kind, Row, member, n)                                                                               \
    ParamFieldSpec                                                                                                     \
    {                                                                                                                  \
        ParamField::kind, offsetof(Row, member), n                                                                     \
    }

namespace packed_table
{

constexpr ParamFieldSpec kAttackCharaColi[] = {
    PACKED_FIELD(Byte, AttackCharaColiRow, kind),       PACKED_FIELD(Word, AttackCharaColiRow, slot),
    PACKED_FIELD(Byte, AttackCharaColiRow, classValue), PACKED_FIELD(Text, AttackCharaColiRow, name),
    PACKED_RUN(Words, AttackCharaColiRow, volume, 4),   PACKED_FIELD(Word, AttackCharaColiRow, bitNumber),
    PACKED_FIELD(Byte, AttackCharaColiRow, dataFlag),   PACKED_RUN(Bytes, AttackCharaColiRow, flags, kAttackFlagBytes),
};
constexpr ParamFieldSpec kAttackHumanColi[] = {
    PACKED_FIELD(Byte, AttackHumanColiRow, index),
    PACKED_FIELD(Byte, AttackHumanColiRow, slot),
    PACKED_FIELD(Byte, AttackHumanColiRow, classValue),
    PACKED_FIELD(Text, AttackHumanColiRow, name),
    PACKED_RUN(Words, AttackHumanColiRow, volume, 4),
    PACKED_FIELD(Byte, AttackHumanColiRow, dataFlag),
    PACKED_RUN(Bytes, AttackHumanColiRow, flags, kAttackFlagBytes),
};
constexpr ParamFieldSpec kAttackLockon[] = {
    PACKED_FIELD(Byte, AttackLockonRow, kind),     PACKED_FIELD(Word, AttackLockonRow, slot),
    PACKED_FIELD(Text, AttackLockonRow, name),     PACKED_RUN(Words, AttackLockonRow, position, 3),
    PACKED_FIELD(Byte, AttackLockonRow, dataFlag),
};
constexpr ParamFieldSpec kAttackOidashi[] = {
    PACKED_FIELD(Byte, AttackOidashiRow, kind),       PACKED_FIELD(Word, AttackOidashiRow, slot),
    PACKED_FIELD(Text, AttackOidashiRow, name),       PACKED_RUN(Words, AttackOidashiRow, values, 4),
    PACKED_FIELD(Byte, AttackOidashiRow, classValue), PACKED_FIELD(Byte, AttackOidashiRow, dataFlag),
};
constexpr ParamFieldSpec kAttackWeaponColi[] = {
    PACKED_FIELD(Word, AttackWeaponColiRow, weaponId),
    PACKED_RUN(Words, AttackWeaponColiRow, values, 4),
};
constexpr ParamFieldSpec kCharaEfcAssign[] = {
    PACKED_FIELD(Word, CharaEfcAssignRow, character),  PACKED_FIELD(Byte, CharaEfcAssignRow, category),
    PACKED_FIELD(Text, CharaEfcAssignRow, effectName), PACKED_FIELD(Byte, CharaEfcAssignRow, b),
    PACKED_FIELD(Text, CharaEfcAssignRow, secondName), PACKED_FIELD(Byte, CharaEfcAssignRow, flag),
};
constexpr ParamFieldSpec kPairs[] = {PACKED_FIELD(Text, PairRow, name), PACKED_FIELD(Byte, PairRow, value)};
constexpr ParamFieldSpec kKigou[] = {
    PACKED_FIELD(Text, KigouRow, tag), PACKED_FIELD(Byte, KigouRow, a), PACKED_FIELD(Byte, KigouRow, b),
    PACKED_FIELD(Byte, KigouRow, c),   PACKED_FIELD(Byte, KigouRow, d),
};
constexpr ParamFieldSpec kPartsAssign[] = {
    PACKED_FIELD(Half, PartsAssignRow, human),
    PACKED_FIELD(Byte, PartsAssignRow, a),
    PACKED_FIELD(Byte, PartsAssignRow, b),
};
constexpr ParamFieldSpec kPartsAssignTex[] = {
    PACKED_FIELD(Half, PartsAssignTexRow, human),
    PACKED_FIELD(Text, PartsAssignTexRow, fromName),
    PACKED_FIELD(Text, PartsAssignTexRow, toName),
};
constexpr ParamFieldSpec kMeshNodes[] = {PACKED_FIELD(Text, MeshNodeRow, name)};
constexpr ParamFieldSpec kPersons[] = {
    PACKED_FIELD(Text, PersonRow, name), PACKED_FIELD(Byte, PersonRow, key), PACKED_FIELD(Half, PersonRow, h1),
    PACKED_RUN(Words, PersonRow, w, 8),  PACKED_FIELD(Half, PersonRow, h2),  PACKED_FIELD(Half, PersonRow, h3),
    PACKED_RUN(Bytes, PersonRow, e, 4),
};
constexpr ParamFieldSpec kPartsMaster[] = {
    PACKED_FIELD(Text, PartsMasterRow, name),  PACKED_FIELD(Text, PartsMasterRow, second),
    PACKED_FIELD(Byte, PartsMasterRow, group), PACKED_FIELD(Byte, PartsMasterRow, index),
    PACKED_FIELD(Byte, PartsMasterRow, c),     PACKED_FIELD(Byte, PartsMasterRow, d),
    PACKED_FIELD(Byte, PartsMasterRow, e),
};
constexpr ParamFieldSpec kPartsStatus[] = {
    PACKED_FIELD(Text, PartsStatusRow, kindName), PACKED_FIELD(Text, PartsStatusRow, partName),
    PACKED_FIELD(Byte, PartsStatusRow, kind),     PACKED_FIELD(Byte, PartsStatusRow, u),
    PACKED_FIELD(Byte, PartsStatusRow, f1),       PACKED_FIELD(Byte, PartsStatusRow, f2),
    PACKED_FIELD(Byte, PartsStatusRow, v),        PACKED_RUN(Words, PartsStatusRow, words, kPartsStatusWords),
    PACKED_FIELD(Half, PartsStatusRow, h1),       PACKED_FIELD(Half, PartsStatusRow, h2),
    PACKED_FIELD(Half, PartsStatusRow, h3),       PACKED_FIELD(Byte, PartsStatusRow, w),
    PACKED_FIELD(Word, PartsStatusRow, r),
};
constexpr ParamFieldSpec kForms[] = {
    PACKED_FIELD(Text, FormRow, name),
    PACKED_FIELD(Byte, FormRow, a),
    PACKED_FIELD(Byte, FormRow, b),
};
constexpr ParamFieldSpec kVariationMinus[] = {
    PACKED_FIELD(Word, VariationMinusRow, value),
    PACKED_FIELD(Byte, VariationMinusRow, variation),
    PACKED_FIELD(Byte, VariationMinusRow, a),
    PACKED_FIELD(Byte, VariationMinusRow, b),
};
constexpr ParamFieldSpec kVariationTex[] = {
    PACKED_FIELD(Text, VariationTexRow, fromName),
    PACKED_FIELD(Text, VariationTexRow, toName),
    PACKED_FIELD(Byte, VariationTexRow, variation),
};

} // namespace packed_table

#undef PACKED_FIELD
#undef PACKED_RUN

void PackedTable_Free(PackedTable* table)
{
    if (table == nullptr)
        return;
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
    {
        ScopedHeap scope(kHeapTemp);
        rows = Mem_NewArray(bytes);
    }
    if (rows == nullptr)
    {
        Diag_Print("%s: no memory for %u rows\n", what, header.count);
        return E_OUTOFMEMORY;
    }
    std::memset(rows, 0, bytes);
    if (!ParamRecords_Unpack(header, layout, rows, what))
    {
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
        return PackedTable_Decode(image, size, ParamLayout_Of(packed_table::fields, sizeof(Row)), table, what);        \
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
