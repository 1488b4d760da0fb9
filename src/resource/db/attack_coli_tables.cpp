#include "resource/db/attack_coli_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/resource_services.h"

#include <cstring>

namespace attack_coli_tables
{

// Flag-block byte i sets bit (31 - i) for i < 14; the others as listed.
constexpr std::uint8_t kBitOfByte[kAttackFlagBytes] = {31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
                                                       18, 13, 12, 11, 10, 9,  17, 16, 7,  6,  15, 14, 8};
constexpr bool BitsDistinct()
{
    std::uint32_t seen = 0;
    for (std::uint8_t bit : kBitOfByte)
    {
        if ((seen & (1u << bit)) != 0 || bit < 6)
            return false;
        seen |= 1u << bit;
    }
    return true;
}
static_assert(BitsDistinct(), "every flag byte has a bit of its own, and every bit a list 0..25");

// What the shared build needs of a row.
struct KindRow
{
    std::uint32_t entry;
    std::uint32_t slot;
    bool data;
    const std::uint8_t* flags;
};

// Slot tables and flag lists of the robot-kind and human-index tables.
template <typename Row, typename Describe, typename Fill>
HRESULT BuildKindTable(const PackedTable& rows, AttackColiBase* table, std::uint32_t entryCount, const char* what,
                       Describe describe, Fill fill)
{
    const auto* row = static_cast<const Row*>(rows.records);
    std::uint64_t totalSlots = 0;
    std::uint64_t totalFlags = 0;
    for (std::uint32_t i = 0; i < rows.count; ++i)
    {
        const KindRow r = describe(row[i]);
        if (r.entry >= entryCount)
            continue;
        if (!r.data)
            totalSlots += r.slot;
        else
            for (int b = 0; b < kAttackFlagBytes; ++b)
                totalFlags += r.flags[b] != 0 ? 1u : 0u;
    }
    if (totalSlots > 0x0FFFFFFFu)
    {
        Diag_Print("%s: the header rows ask for %llu slots\n", what, static_cast<unsigned long long>(totalSlots));
        return E_FAIL;
    }
    // One block: every volume is written whole by `fill`, row by row; the rest starts zeroed.
    if (!ParamBlock_New(&table->arrays, ParamBlock_Part(table->entries, entryCount),
                        ParamBlock_Part(table->volumes, rows.count), ParamBlock_Part(table->slotArray, totalSlots),
                        ParamBlock_Part(table->flagArray, totalFlags)) ||
        table->entries == nullptr)
        return E_OUTOFMEMORY;
    std::memset(static_cast<void*>(table->entries), 0, std::size_t{entryCount} * sizeof(AttackKindEntry));
    if (totalSlots != 0)
        std::memset(static_cast<void*>(table->slotArray), 0, totalSlots * sizeof(const AttackVolume*));
    if (totalFlags != 0)
        std::memset(table->flagArray, 0, totalFlags * sizeof(std::uint32_t));
    table->entryCount = entryCount;

    // Layout: a header row follows the data rows whose flags it counts.
    std::uint32_t counters[kAttackFlagBytes] = {};
    std::uint64_t slotCursor = 0;
    std::uint64_t flagCursor = 0;
    std::uint32_t previous = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < rows.count; ++i)
    {
        const KindRow r = describe(row[i]);
        if (r.entry >= entryCount)
        {
            Diag_Print("%s: row %u names entry %u, past the %u entries; skipped\n", what, i, r.entry, entryCount);
            continue;
        }
        if (r.entry != previous)
            std::memset(counters, 0, sizeof counters);
        previous = r.entry;
        if (r.data)
        {
            // Only data rows: the flag-list array was sized by them.
            for (int b = 0; b < kAttackFlagBytes; ++b)
                if (r.flags[b] != 0)
                    counters[31 - kBitOfByte[b]] += 1;
            continue;
        }
        AttackKindEntry& entry = table->entries[r.entry];
        entry.slotCount = r.slot;
        entry.slots = r.slot != 0 ? table->slotArray + slotCursor : nullptr;
        slotCursor += r.slot;
        for (int k = 0; k < kAttackFlagBytes; ++k)
        {
            AttackFlagList& list = entry.flagLists[k];
            list = AttackFlagList{nullptr, 0, 0};
            if (counters[k] == 0)
                continue;
            if (flagCursor + counters[k] > totalFlags)
            {
                Diag_Print("%s: header row %u counts flags already laid out; list %d left empty\n", what, i, k);
                continue;
            }
            list.slots = table->flagArray + flagCursor;
            list.capacity = counters[k];
            flagCursor += counters[k];
        }
    }

    for (std::uint32_t i = 0; i < rows.count; ++i)
    {
        AttackVolume& volume = table->volumes[i];
        fill(row[i], &volume, rows);
        const KindRow r = describe(row[i]);
        if (!r.data || r.entry >= entryCount)
            continue;
        AttackKindEntry& entry = table->entries[r.entry];
        if (r.slot >= entry.slotCount)
        {
            Diag_Print("%s: row %u fills slot %u of entry %u, which has %u; skipped\n", what, i, r.slot, r.entry,
                       entry.slotCount);
            continue;
        }
        if (entry.slots[r.slot] == nullptr)
            entry.slots[r.slot] = &volume;
        for (int k = 0; k < kAttackFlagBytes; ++k)
        {
            if ((volume.flagMask & (1u << (31 - k))) == 0)
                continue;
            AttackFlagList& list = entry.flagLists[k];
            if (list.count >= list.capacity)
            {
                Diag_Print("%s: row %u has no room in flag list %d of entry %u; skipped\n", what, i, k, r.entry);
                continue;
            }
            list.slots[list.count++] = r.slot;
        }
    }
    return S_OK;
}

// The lock-on and push-out tables: slots per robot kind, filled by data rows.
template <typename Row, typename Record, typename Fill>
HRESULT BuildSlotTable(const PackedTable& rows, AttackSlotEntry<Record>* kinds, Record** recordsOut,
                       const Record*** slotsOut, void** arraysOut, bool firstWins, const char* what, Fill fill)
{
    const auto* row = static_cast<const Row*>(rows.records);
    std::uint64_t totalSlots = 0;
    for (std::uint32_t i = 0; i < rows.count; ++i)
        if (row[i].dataFlag == 0 && row[i].kind < kRobotKindCount)
            totalSlots += row[i].slot;
    if (totalSlots > 0x0FFFFFFFu)
    {
        Diag_Print("%s: the header rows ask for %llu slots\n", what, static_cast<unsigned long long>(totalSlots));
        return E_FAIL;
    }
    // One block: every record is written whole by `fill`; only slots that no row fills stay null.
    Record* records = nullptr;
    const Record** slots = nullptr;
    if (!ParamBlock_New(arraysOut, ParamBlock_Part(records, rows.count), ParamBlock_Part(slots, totalSlots)))
        return E_OUTOFMEMORY;
    *recordsOut = records;
    *slotsOut = slots;
    if (totalSlots != 0)
        std::memset(static_cast<void*>(slots), 0, totalSlots * sizeof(const Record*));
    std::uint64_t cursor = 0;
    for (std::uint32_t i = 0; i < rows.count; ++i)
    {
        if (row[i].kind >= kRobotKindCount)
        {
            Diag_Print("%s: row %u has robot kind %u, above 39; skipped\n", what, i, row[i].kind);
            continue;
        }
        if (row[i].dataFlag != 0)
            continue;
        kinds[row[i].kind].slotCount = row[i].slot;
        kinds[row[i].kind].slots = row[i].slot != 0 ? slots + cursor : nullptr;
        cursor += row[i].slot;
    }
    for (std::uint32_t i = 0; i < rows.count; ++i)
    {
        fill(row[i], &records[i], rows);
        if (row[i].dataFlag == 0 || row[i].kind >= kRobotKindCount)
            continue;
        AttackSlotEntry<Record>& kind = kinds[row[i].kind];
        if (row[i].slot >= kind.slotCount)
        {
            Diag_Print("%s: row %u fills slot %u of kind %u, which has %u; skipped\n", what, i, row[i].slot,
                       row[i].kind, kind.slotCount);
            continue;
        }
        if (!firstWins || kind.slots[row[i].slot] == nullptr)
            kind.slots[row[i].slot] = &records[i];
    }
    return S_OK;
}

} // namespace attack_coli_tables

std::uint32_t AttackFlags_BitOfByte(std::uint32_t byteIndex)
{
    return byteIndex < kAttackFlagBytes ? attack_coli_tables::kBitOfByte[byteIndex] : 0;
}

std::uint32_t AttackFlags_Mask(const std::uint8_t flags[kAttackFlagBytes])
{
    std::uint32_t mask = 0;
    for (int b = 0; b < kAttackFlagBytes; ++b)
        if (flags[b] != 0)
            mask |= 1u << attack_coli_tables::kBitOfByte[b];
    return mask;
}

void AttackWeaponColiDb::ReleaseTable()
{
    Mem_DeleteArray(arrays);
    arrays = nullptr;
    groups = nullptr;
    values = nullptr;
    groupCount = 0;
}

HRESULT AttackWeaponColiDb::Parse(void* imageBytes, std::uint32_t size)
{
    const char* what = "db/attack_weapon_coli.bin";
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        const auto* row = static_cast<const AttackWeaponColiRow*>(rows.records);
        HRESULT result = S_OK;
        std::uint32_t running = 0;
        std::uint32_t groupsFound = 0;
        for (std::uint32_t i = 0; i < rows.count && SUCCEEDED(result); ++i)
        {
            if (row[i].weaponId < running || (row[i].weaponId == running && groupsFound == 0))
            {
                Diag_Print("%s: weapon id %u of row %u is out of ascending order (or 0 first)\n", what, row[i].weaponId,
                           i);
                result = E_FAIL;
            }
            else if (row[i].weaponId > running)
            {
                running = row[i].weaponId;
                ++groupsFound;
            }
        }
        if (SUCCEEDED(result) && rows.count != 0)
        {
            // One block, both written whole below: a value record per row, a group per run of a weapon id.
            float* valueBlock = nullptr;
            if (ParamBlock_New(&arrays, ParamBlock_Part(valueBlock, std::uint64_t{rows.count} * 4),
                               ParamBlock_Part(groups, groupsFound)))
                values = reinterpret_cast<float(*)[4]>(valueBlock);
            else
                result = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(result))
        {
            // Through locals: a store into a group cannot then change the arrays or the count.
            float(*const out)[4] = values;
            AttackWeaponGroup* const runs = groups;
            std::uint32_t n = groupCount;
            for (std::uint32_t i = 0; i < rows.count; ++i)
            {
                std::memcpy(out[i], row[i].values, sizeof out[i]);
                if (n != 0 && runs[n - 1].weaponId == row[i].weaponId)
                    runs[n - 1].count += 1;
                else
                    runs[n++] = AttackWeaponGroup{row[i].weaponId, &out[i], 1};
            }
            groupCount = n;
        }
        return result;
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodeAttackWeaponColi, build);
}

void AttackColiBase::ReleaseTable()
{
    Mem_DeleteArray(arrays);
    arrays = nullptr;
    entries = nullptr;
    volumes = nullptr;
    slotArray = nullptr;
    flagArray = nullptr;
    entryCount = 0;
}

HRESULT AttackCharaColiDb::Parse(void* imageBytes, std::uint32_t size)
{
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        return attack_coli_tables::BuildKindTable<AttackCharaColiRow>(
            rows, this, kRobotKindCount, "db/attack_chara_coli.bin",
            [](const AttackCharaColiRow& r) {
                return attack_coli_tables::KindRow{r.kind, r.slot, r.dataFlag != 0, r.flags};
            },
            [](const AttackCharaColiRow& r, AttackVolume* v, const PackedTable& texts)
            {
                PackedTable_Key(texts, r.name, &v->name);
                std::memcpy(v->volume, r.volume, sizeof v->volume);
                v->classValue = r.classValue;
                v->bitNumber = r.bitNumber;
                v->bitMask = r.bitNumber > 31 ? 0xFFFFFFFFu : 1u << (31 - r.bitNumber);
                v->flagMask = AttackFlags_Mask(r.flags);
            });
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodeAttackCharaColi, build);
}

HRESULT AttackHumanColiDb::Parse(void* imageBytes, std::uint32_t size)
{
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        const auto* row = static_cast<const AttackHumanColiRow*>(rows.records);
        std::uint32_t largest = kAttackHumanMinEntries - 1;
        for (std::uint32_t i = 0; i < rows.count; ++i)
            largest = row[i].index > largest ? row[i].index : largest;
        return attack_coli_tables::BuildKindTable<AttackHumanColiRow>(
            rows, this, largest + 1, "db/attack_chara_human_coli.bin",
            [](const AttackHumanColiRow& r) {
                return attack_coli_tables::KindRow{r.index, r.slot, r.dataFlag != 0, r.flags};
            },
            [](const AttackHumanColiRow& r, AttackVolume* v, const PackedTable& texts)
            {
                PackedTable_Key(texts, r.name, &v->name);
                std::memcpy(v->volume, r.volume, sizeof v->volume);
                v->classValue = r.classValue;
                v->bitNumber = 0;
                v->bitMask = 0x80000000u;
                v->flagMask = AttackFlags_Mask(r.flags);
            });
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodeAttackHumanColi, build);
}

template <typename SlotRecord>
template <typename Row, typename Fill>
HRESULT AttackSlotTableDb<SlotRecord>::ParseSlots(void* imageBytes, std::uint32_t size, PackedTableDecoder decode,
                                                  bool firstWins, const char* what, Fill fill)
{
    return ParsePacked(imageBytes, size, kHeapGlobal, decode,
                       [&](const PackedTable& rows)
                       {
                           return attack_coli_tables::BuildSlotTable<Row, SlotRecord>(
                               rows, kinds, &slotRecords, &slotArray, &arrays, firstWins, what, fill);
                       });
}

HRESULT AttackLockonDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseSlots<AttackLockonRow>(imageBytes, size, &PackedTable_DecodeAttackLockon, true,
                                       "db/attack_chara_lockon.bin",
                                       [](const AttackLockonRow& r, AttackNodeRecord* out, const PackedTable& texts)
                                       {
                                           PackedTable_Key(texts, r.name, &out->name);
                                           out->position = Vec4{r.position[0], r.position[1], r.position[2], 0.0f};
                                       });
}

HRESULT AttackOidashiDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseSlots<AttackOidashiRow>(imageBytes, size, &PackedTable_DecodeAttackOidashi, false,
                                        "db/attack_chara_oidashi_coli.bin",
                                        [](const AttackOidashiRow& r, AttackPushRecord* out, const PackedTable& texts)
                                        {
                                            PackedTable_Key(texts, r.name, &out->name);
                                            std::memcpy(out->values, r.values, sizeof out->values);
                                            out->classValue = r.classValue;
                                        });
}

AttackWeaponColiDb* AttackWeaponColiDb_Register()
{
    return ParamTable_Register<AttackWeaponColiDb>("db/attack_weapon_coli.bin", kHeapGlobal);
}
AttackCharaColiDb* AttackCharaColiDb_Register()
{
    return ParamTable_Register<AttackCharaColiDb>("db/attack_chara_coli.bin", kHeapGlobal);
}
AttackHumanColiDb* AttackHumanColiDb_Register()
{
    return ParamTable_Register<AttackHumanColiDb>("db/attack_chara_human_coli.bin", kHeapGlobal);
}
AttackLockonDb* AttackLockonDb_Register()
{
    return ParamTable_Register<AttackLockonDb>("db/attack_chara_lockon.bin", kHeapGlobal);
}
AttackOidashiDb* AttackOidashiDb_Register()
{
    return ParamTable_Register<AttackOidashiDb>("db/attack_chara_oidashi_coli.bin", kHeapGlobal);
}

void AttackHumanColi_LinkHumans(const HumanParamDb* humans, AttackHumanColiDb* table)
{
    if (humans == nullptr || table == nullptr)
        return;
    // One walk of the index in key order instead of a lookup per human number: the first node of a
    // run of equal keys is the record a lookup finds (the first of that number in file order), and
    // numbers the table lacks keep their byte.
    // An index never built has no root, and no leftmost node either.
    auto* index = const_cast<RBTreeHeader*>(&humans->index);
    RBTreeLinks* const end = RBTree_End(index);
    std::uint32_t previous = kHumanNumberLimit;
    for (RBTreeLinks* n = RBTree_Root(index) != nullptr ? RBTree_First(index) : end; n != end; n = RBTree_Successor(n))
    {
        const auto* node = reinterpret_cast<const UIntMapNode*>(n);
        if (node->key >= kHumanNumberLimit)
            break;
        if (node->key == previous)
            continue;
        previous = node->key;
        table->humanIndexes[node->key] = static_cast<const HumanParam*>(node->value)->attackIndex;
    }
}

const AttackKindEntry* AttackCharaColi_KindEntry(const AttackCharaColiDb* table, std::uint32_t kind)
{
    if (table == nullptr || table->entries == nullptr || kind >= kRobotKindCount)
        return nullptr;
    if (const auto substitution = ResourceServices_Get().kindSubstitutionTable)
        if (const std::uint8_t* map = substitution())
            kind = map[kind];
    return kind < table->entryCount ? &table->entries[kind] : nullptr;
}

const AttackWeaponGroup* AttackWeaponColi_Find(const AttackWeaponColiDb* table, std::uint32_t weaponId)
{
    if (table == nullptr)
        return nullptr;
    for (std::uint32_t g = 0; g < table->groupCount; ++g)
        if (table->groups[g].weaponId == weaponId)
            return &table->groups[g];
    return nullptr;
}
