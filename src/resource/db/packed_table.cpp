#include "resource/db/packed_table.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/db/param_unpack.h"

#include <cstddef>
#include <cstring>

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
    ParamImage header{};
    const HRESULT opened = ParamImage_OpenRecords(image, size, what, &header);
    table->bigEndian = header.bigEndian;
    if (FAILED(opened))
        return E_FAIL;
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
