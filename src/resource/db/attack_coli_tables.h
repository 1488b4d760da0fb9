// The attack collision tables: per weapon, per robot kind and per human attack index, the volumes
// with which attacks hit and characters push each other away. Their parses read the rows, build
// arrays of volume records, slot tables and flag lists, then free the rows and the image.
//
//   const AttackKindEntry* e = AttackCharaColi_KindEntry(coli, robotKind);     // null for kind 255
//   for (std::uint32_t s = 0; s < e->slotCount; ++s) if (e->slots[s]) Use(*e->slots[s]);
//   const AttackFlagList& list = e->flagLists[14];                             // slots with bit 17
//
// A header row (data flag 0) gives its kind's slot count; a data row fills slot (kind, slot number).
// Rows outside the arrays (robot kinds above 39, slots at or past the kind's count, flag entries
// past what the header rows laid out) are skipped with a diagnostic.
// Thread contract: built once by Parse; the per-human byte table is written once by
// AttackHumanColi_LinkHumans; read-only afterwards.
#pragma once

#include "core/name_key.h"
#include "core/vec4.h"
#include "resource/db/character_tables.h"
#include "resource/db/packed_table.h"
#include "resource/db/param_table.h"

#include <cstdint>
#include <cstring>

inline constexpr std::uint32_t kAttackHumanMinEntries = 4;
inline constexpr std::uint32_t kHumanNumberLimit = 237;

struct AttackWeaponGroup
{
    std::uint32_t weaponId;
    const float (*values)[4]; // the group's first value record
    std::uint32_t count;
};

struct AttackVolume
{
    NameKey name;
    float volume[4];
    std::uint32_t classValue;
    std::uint32_t bitNumber;
    std::uint32_t bitMask; // 1 << (31 - bit number), all bits above 31
    std::uint32_t flagMask;
};

struct AttackFlagList
{
    std::uint32_t* slots; // slot indexes of the records whose mask has bit (31 - k)
    std::uint32_t count;
    std::uint32_t capacity;
};

struct AttackKindEntry
{
    std::uint32_t slotCount;
    const AttackVolume** slots;
    AttackFlagList flagLists[kAttackFlagBytes];
};

struct AttackNodeRecord
{
    NameKey name;
    Vec4 position; // w = 0
};
struct AttackPushRecord
{
    NameKey name;
    float values[4];
    std::uint32_t classValue;
};
template <typename Record>
struct AttackSlotEntry
{
    std::uint32_t slotCount;
    const Record** slots;
};

// The flag-block byte → mask bit map.
std::uint32_t AttackFlags_Mask(const std::uint8_t flags[kAttackFlagBytes]);
std::uint32_t AttackFlags_BitOfByte(std::uint32_t byteIndex);

class AttackWeaponColiDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
    std::uint32_t groupCount = 0;
    AttackWeaponGroup* groups = nullptr;
    float (*values)[4] = nullptr;
    void* arrays = nullptr; // the one block of the values and the groups

protected:
    void ReleaseTable() override;
};

// The robot-kind table and the human-index table share their build.
class AttackColiBase : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    std::uint32_t entryCount = 0;
    AttackKindEntry* entries = nullptr;
    AttackVolume* volumes = nullptr;
    const AttackVolume** slotArray = nullptr;
    std::uint32_t* flagArray = nullptr;
    void* arrays = nullptr; // the one block of the four arrays above

protected:
    void ReleaseTable() override;
};
class AttackCharaColiDb : public AttackColiBase
{
public:
    using AttackColiBase::AttackColiBase;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class AttackHumanColiDb : public AttackColiBase
{
public:
    using AttackColiBase::AttackColiBase;
    HRESULT Parse(void* image, std::uint32_t size) override;
    std::uint8_t humanIndexes[kHumanNumberLimit] = {};
};

// The lock-on and push-out tables share their shape: 40 kind entries of slots onto one record per
// file record.
template <typename SlotRecord>
class AttackSlotTableDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    AttackSlotEntry<SlotRecord> kinds[kRobotKindCount] = {};
    SlotRecord* slotRecords = nullptr;
    const SlotRecord** slotArray = nullptr;
    void* arrays = nullptr; // the one block of the two arrays above

protected:
    void ReleaseTable() override
    {
        Mem_DeleteArray(arrays);
        arrays = nullptr;
        slotRecords = nullptr;
        slotArray = nullptr;
        std::memset(static_cast<void*>(kinds), 0, sizeof kinds);
    }
    // Header rows lay out each kind's slots, data rows fill them: the first data row of a slot wins
    // when `firstWins`, else the last. `fill` makes one record of one row (row, record, the rows).
    template <typename Row, typename Fill>
    HRESULT ParseSlots(void* image, std::uint32_t size, PackedTableDecoder decode, bool firstWins, const char* what,
                       Fill fill);
};
class AttackLockonDb : public AttackSlotTableDb<AttackNodeRecord>
{
public:
    using AttackSlotTableDb::AttackSlotTableDb;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class AttackOidashiDb : public AttackSlotTableDb<AttackPushRecord>
{
public:
    using AttackSlotTableDb::AttackSlotTableDb;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

AttackWeaponColiDb* AttackWeaponColiDb_Register();
AttackCharaColiDb* AttackCharaColiDb_Register();
AttackHumanColiDb* AttackHumanColiDb_Register();
AttackLockonDb* AttackLockonDb_Register();
AttackOidashiDb* AttackOidashiDb_Register();

// Byte h of the human attack table takes human record h's attack collision index (h = 0..236).
void AttackHumanColi_LinkHumans(const HumanParamDb* humans, AttackHumanColiDb* table);
// The entry of the kind the kind substitution table maps a kind 0..39 to; null for other kinds.
const AttackKindEntry* AttackCharaColi_KindEntry(const AttackCharaColiDb* table, std::uint32_t kind);
// The weapon's group, or null.
const AttackWeaponGroup* AttackWeaponColi_Find(const AttackWeaponColiDb* table, std::uint32_t weaponId);
