#include "resource/db/weapon_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/db/param_unpack.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace weapon_tables
{

constexpr ParamSwap kWeaponSwaps[] = {
    {0, 4, 2},  {12, 2, 2},  {16, 4, 1},  {24, 4, 8},  {56, 2, 2},
    {60, 4, 9}, {100, 4, 2}, {108, 2, 2}, {112, 4, 1}, {120, 4, 9},
};
constexpr ParamSwap kUpgradeSwaps[] = {
    {0, 4, 1}, {4, 2, 2}, {8, 4, 10}, {48, 2, 2}, {52, 4, 2}, {68, 4, 5},
};
constexpr ParamSwap kForceSwaps[] = {
    {0, 4, 1}, {6, 2, 3}, {12, 4, 1}, {16, 2, 2}, {20, 4, 3}, {32, 2, 2}, {36, 4, 1}, {40, 2, 1}, {44, 4, 1},
};
constexpr ParamSwap kForceUpgradeSwaps[] = {
    {0, 4, 2}, {10, 2, 3}, {16, 4, 5}, {36, 2, 4}, {44, 4, 1}, {48, 2, 1},
};

float Fraction(float percent)
{
    return percent * 0.01f;
}

// The half-angles of the widths met so far in one parse, 16 by the bits of the width: a table uses
// a few spread widths over and over (0, and a handful per weapon class), and each distinct one costs
// the library call once. Every entry starts as the width 0, whose angle is 0.
class AngleMemo
{
public:
    float Of(float width)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &width, 4);
        const std::uint32_t at = (bits * 0x9E3779B1u) >> 28;
        if (widths_[at] != bits)
        {
            widths_[at] = bits;
            angles_[at] = WeaponParam_WidthToAngle(width);
        }
        return angles_[at];
    }

private:
    std::uint32_t widths_[16] = {};
    float angles_[16] = {};
};

void* AllocateEntity(std::uint32_t bytes)
{
    return Mem_AllocInHeap(4, bytes, kHeapEntity);
}

} // namespace weapon_tables

template <typename Param, typename Upgrade>
HRESULT UpgradableParamDb<Param, Upgrade>::AllocateRuntime(const char* what, const char* noun)
{
    if (count == 0)
        return S_OK;
    const std::uint32_t effectiveBytes = ParamArray_Bytes(count, sizeof(Param));
    const std::uint32_t slotBytes = ParamArray_Bytes(count, sizeof(Upgrade) * (kUpgradeSlotCount + 1));
    const std::uint32_t zeroedBytes = (count + 7) / 8;
    effective = static_cast<Param*>(weapon_tables::AllocateEntity(effectiveBytes));
    // An overflowing size asks for 0xFFFFFFFF bytes, which no heap gives.
    slots = static_cast<Upgrade*>(
        weapon_tables::AllocateEntity(slotBytes <= 0xFFFFFFFFu - zeroedBytes ? slotBytes + zeroedBytes : 0xFFFFFFFFu));
    if (effective == nullptr || slots == nullptr)
    {
        Diag_Print("%s: no memory for the upgrade slots of %u %s\n", what, count, noun);
        ReleaseTable();
        return E_OUTOFMEMORY;
    }
    std::memcpy(effective, records, effectiveBytes);
    slotsZeroed = reinterpret_cast<std::uint8_t*>(slots) + slotBytes;
    std::memset(slotsZeroed, 0, zeroedBytes);
    return S_OK;
}

float WeaponParam_WidthToAngle(float width)
{
    // Most spread widths of a table are unused (0): their angle is exactly the zero itself, sign and
    // all, without the library call.
    const float half = width * 0.5f;
    return half == 0.0f ? half : std::atan2(half, 1000.0f);
}

HRESULT WeaponParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    ScopedHeap scope(kHeapEntity);
    ReleaseTable();
    if (FAILED(ParseInPlace(imageBytes, size, ParamInPlace_Compiled<WeaponParam, weapon_tables::kWeaponSwaps>(),
                            "db/WeaponParam.bin")))
        return E_FAIL;
    auto* base = static_cast<WeaponParam*>(records);
    weapon_tables::AngleMemo angles;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        WeaponParam& w = base[i];
        for (int a = 0; a < 3; ++a)
        {
            w.anglesA[a] = angles.Of(w.anglesA[a]);
            w.anglesB[a] = angles.Of(w.anglesB[a]);
        }
        w.fraction60 = weapon_tables::Fraction(w.fraction60);
        w.fraction68 = weapon_tables::Fraction(w.fraction68);
        float at88;
        std::memcpy(&at88, &w.words72[4], 4);
        at88 = weapon_tables::Fraction(at88);
        std::memcpy(&w.words72[4], &at88, 4);
    }
    if (FAILED(BuildWordIndex(offsetof(WeaponParam, weaponId))))
        return E_FAIL;
    return AllocateRuntime("db/WeaponParam.bin", "weapons");
}

HRESULT UpgradeParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    ScopedHeap scope(kHeapEntity);
    if (FAILED(ParseInPlace(imageBytes, size, ParamInPlace_Compiled<UpgradeParam, weapon_tables::kUpgradeSwaps>(),
                            "db/UpgradeParam.bin")))
        return E_FAIL;
    auto* base = static_cast<UpgradeParam*>(records);
    weapon_tables::AngleMemo angles;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        for (float& angle : base[i].angles)
            angle = angles.Of(angle);
        base[i].value11 = weapon_tables::Fraction(base[i].value11);
    }
    return SUCCEEDED(BuildWordIndex(offsetof(UpgradeParam, upgradeId))) ? S_OK : E_FAIL;
}

HRESULT ForceParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    ScopedHeap scope(kHeapEntity);
    ReleaseTable();
    if (FAILED(ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ForceParam, weapon_tables::kForceSwaps>(),
                            "db/ForceParam.bin")))
        return E_FAIL;
    return AllocateRuntime("db/ForceParam.bin", "forces");
}

HRESULT ForceUpgradeParamDb::Parse(void* imageBytes, std::uint32_t size)
{
    ScopedHeap scope(kHeapEntity);
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ForceUpgradeParam, weapon_tables::kForceUpgradeSwaps>(),
                        "db/ForceUpgradeParam.bin");
}

WeaponParamDb* WeaponParamDb_Register()
{
    ScopedHeap scope(kHeapEntity);
    return ParamTable_Register<WeaponParamDb>("db/WeaponParam.bin", kHeapEntity, true);
}
UpgradeParamDb* UpgradeParamDb_Register()
{
    ScopedHeap scope(kHeapEntity);
    return ParamTable_Register<UpgradeParamDb>("db/UpgradeParam.bin", kHeapEntity, true);
}
ForceParamDb* ForceParamDb_Register()
{
    ScopedHeap scope(kHeapEntity);
    return ParamTable_Register<ForceParamDb>("db/ForceParam.bin", kHeapEntity, true);
}
ForceUpgradeParamDb* ForceUpgradeParamDb_Register()
{
    ScopedHeap scope(kHeapEntity);
    return ParamTable_Register<ForceUpgradeParamDb>("db/ForceUpgradeParam.bin", kHeapEntity, true);
}

std::int32_t WeaponParamDb_FindIndex(const WeaponParamDb* table, std::uint32_t weaponId)
{
    if (table == nullptr)
        return -1;
    const auto* record = static_cast<const WeaponParam*>(UIntMap_Find(&table->index, weaponId));
    return record != nullptr ? static_cast<std::int32_t>(record - static_cast<const WeaponParam*>(table->records)) : -1;
}

std::int32_t UpgradeParamDb_FindIndex(const UpgradeParamDb* table, std::uint32_t upgradeId)
{
    if (table == nullptr)
        return -1;
    const auto* record = static_cast<const UpgradeParam*>(UIntMap_Find(&table->index, upgradeId));
    return record != nullptr ? static_cast<std::int32_t>(record - static_cast<const UpgradeParam*>(table->records))
                             : -1;
}

std::int32_t ForceParamDb_FindIndex(const ForceParamDb* table, std::uint32_t forceId, std::uint8_t level)
{
    if (table == nullptr || table->effective == nullptr)
        return -1;
    for (std::uint32_t i = 0; i < table->count; ++i)
        if (table->effective[i].forceId == forceId && table->effective[i].level == level)
            return static_cast<std::int32_t>(i);
    return -1;
}

const ForceUpgradeParam* ForceUpgradeParamDb_Find(const ForceUpgradeParamDb* table, std::uint32_t id,
                                                  std::uint8_t level)
{
    if (table == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* record = table->Record<ForceUpgradeParam>(i);
        if (record->upgradeId == id && record->level == level)
            return record;
    }
    return nullptr;
}

void UpgradeParam_Accumulate(UpgradeParam* totals, const UpgradeParam* upgrade)
{
    totals->half1 = static_cast<std::uint16_t>(totals->half1 + upgrade->half1);
    totals->half2 = static_cast<std::uint16_t>(totals->half2 + upgrade->half2);
    totals->half3 = static_cast<std::uint16_t>(totals->half3 + upgrade->half3);
    totals->half4 = static_cast<std::uint16_t>(totals->half4 + upgrade->half4);
    for (int i = 0; i < 5; ++i)
        totals->bytes[i] = static_cast<std::uint8_t>(totals->bytes[i] + upgrade->bytes[i]);
    for (int i = 0; i < 4; ++i)
        totals->ints[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(totals->ints[i]) +
                                                    static_cast<std::uint32_t>(upgrade->ints[i]));
    totals->value1 += upgrade->value1;
    for (int i = 0; i < 6; ++i)
        totals->angles[i] += upgrade->angles[i];
    totals->value8 += upgrade->value8;
    totals->value9 += upgrade->value9;
    totals->value10 += upgrade->value10;
    totals->value11 += upgrade->value11;
    totals->value12 += upgrade->value12;
    totals->value13 += upgrade->value13;
}

void WeaponParamDb_ComputeEffective(WeaponParam* effective, const UpgradeParam* totals, const WeaponParam* base)
{
    *effective = *base;
    auto addHalf = [](std::uint16_t& to, std::uint16_t v) { to = static_cast<std::uint16_t>(to + v); };
    auto addByte = [](std::uint8_t& to, std::uint8_t v) { to = static_cast<std::uint8_t>(to + v); };
    addHalf(effective->half12, totals->half1);
    addHalf(effective->half14, totals->half2);
    effective->value16 += totals->value1;
    effective->anglesA[0] += totals->angles[0];
    effective->anglesB[0] += totals->angles[1];
    effective->anglesA[1] += totals->angles[2];
    effective->anglesB[1] += totals->angles[3];
    effective->anglesA[2] += totals->angles[4];
    effective->anglesB[2] += totals->angles[5];
    effective->value48 += totals->value8;
    effective->value112 += totals->value9;
    effective->value52 += totals->value10;
    addHalf(effective->half56, totals->half3);
    addHalf(effective->half58, totals->half4);
    effective->fraction60 += totals->value11;
    effective->value64 += totals->value12;
    addByte(effective->bytes20[3], totals->bytes[0]);
    addByte(effective->bytes8[2], totals->bytes[1]);
    addByte(effective->bytes20[0], totals->bytes[2]);
    addByte(effective->bytes116[0], totals->bytes[3]);
    addByte(effective->bytes20[1], totals->bytes[4]);
    for (int i = 0; i < 4; ++i)
        effective->ints120[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(effective->ints120[i]) +
                                                          static_cast<std::uint32_t>(totals->ints[i]));
    effective->value136 += totals->value13;
}

HRESULT WeaponParamDb_SetSlot(std::uint32_t slot, const UpgradeParam* upgrade, WeaponParamDb* table,
                              std::int32_t weaponIndex)
{
    if (table == nullptr || upgrade == nullptr || table->slots == nullptr || slot >= kUpgradeSlotCount ||
        weaponIndex < 0 || static_cast<std::uint32_t>(weaponIndex) >= table->count)
    {
        Diag_Print("WeaponParamDb_SetSlot: slot %u of weapon %d refused\n", slot, weaponIndex);
        return E_INVALIDARG;
    }
    UpgradeParam* slots = table->SlotsOf(static_cast<std::uint32_t>(weaponIndex));
    slots[slot] = *upgrade;
    UpgradeParam totals{};
    for (std::uint32_t s = 0; s < kUpgradeSlotCount; ++s)
        UpgradeParam_Accumulate(&totals, &slots[s]);
    slots[kUpgradeTotalsSlot] = totals;
    WeaponParamDb_ComputeEffective(&table->effective[weaponIndex], &totals,
                                   table->Record<WeaponParam>(static_cast<std::uint32_t>(weaponIndex)));
    return S_OK;
}

void ForceParamDb_ComputeEffective(const ForceParam* base, const ForceUpgradeParam* totals, ForceParam* effective)
{
    *effective = *base;
    auto addHalf = [](std::uint16_t& to, std::uint16_t v) { to = static_cast<std::uint16_t>(to + v); };
    addHalf(effective->half6, totals->half48);
    addHalf(effective->half8, totals->half12);
    addHalf(effective->half10, totals->half14);
    effective->value12 += totals->value16;
    addHalf(effective->half16, totals->half10);
    addHalf(effective->half18, totals->half36);
    effective->value20 += totals->value20;
    effective->word24 += static_cast<std::uint32_t>(totals->int24) & 0xFFFFu;
    effective->value28 += totals->value32;
    addHalf(effective->half32, totals->half38);
    addHalf(effective->half34, totals->half40);
    effective->value36 += totals->value44;
    addHalf(effective->half40, totals->half42);
}

HRESULT ForceParamDb_SetSlot(const ForceUpgradeParam* upgrade, ForceParamDb* table, std::int32_t forceIndex,
                             std::uint32_t slot)
{
    if (table == nullptr || upgrade == nullptr || table->slots == nullptr || slot >= kUpgradeSlotCount ||
        forceIndex < 0 || static_cast<std::uint32_t>(forceIndex) >= table->count)
    {
        Diag_Print("ForceParamDb_SetSlot: slot %u of force %d refused\n", slot, forceIndex);
        return E_INVALIDARG;
    }
    ForceUpgradeParam* slots = table->SlotsOf(static_cast<std::uint32_t>(forceIndex));
    slots[slot] = *upgrade;
    ForceUpgradeParam totals{};
    auto addHalf = [](std::uint16_t& to, std::uint16_t v) { to = static_cast<std::uint16_t>(to + v); };
    for (std::uint32_t s = 0; s < kUpgradeSlotCount; ++s)
    {
        const ForceUpgradeParam& u = slots[s];
        addHalf(totals.half10, u.half10);
        addHalf(totals.half12, u.half12);
        addHalf(totals.half14, u.half14);
        totals.value16 += u.value16;
        totals.value20 += u.value20;
        totals.int24 =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(totals.int24) + static_cast<std::uint32_t>(u.int24));
        totals.value32 += u.value32;
        addHalf(totals.half36, u.half36);
        addHalf(totals.half38, u.half38);
        addHalf(totals.half40, u.half40);
        addHalf(totals.half42, u.half42);
        totals.value44 += u.value44;
        addHalf(totals.half48, u.half48);
    }
    slots[kUpgradeTotalsSlot] = totals;
    ForceParamDb_ComputeEffective(table->Record<ForceParam>(static_cast<std::uint32_t>(forceIndex)), &totals,
                                  &table->effective[forceIndex]);
    return S_OK;
}
