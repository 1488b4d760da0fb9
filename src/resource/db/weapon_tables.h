// The weapon, force and upgrade tables: base records used in place, and per weapon and per force
// eight upgrade slots whose totals make the effective record the game reads.
//
//   WeaponParamDb* weapons = WeaponParamDb_Register();     UpgradeParamDb* upgrades = UpgradeParamDb_Register();
//   ... parsed:
//   std::int32_t w = WeaponParamDb_FindIndex(weapons, 1200);         // -1 when unknown
//   std::int32_t u = UpgradeParamDb_FindIndex(upgrades, 31);
//   WeaponParamDb_SetSlot(2, upgrades->Record<UpgradeParam>(u), weapons, w);
//   const WeaponParam& now = weapons->effective[w];
//
// At load the spread widths (at 1000 units) become half-angles, atan2(width × 0.5, 1000), and the
// percentages fractions (× 0.01). All four tables, their requests and runtime arrays live in ENTITY.
// Thread contract: the slot operations write without a lock, called by one user at a time on the
// game's update path; see param_table.h for the rest.
#pragma once

#include "resource/db/param_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct WeaponParam
{
    std::uint32_t value0;
    std::uint32_t weaponId; // index key
    std::uint8_t bytes8[4];
    std::uint16_t half12;
    std::uint16_t half14;
    float value16;
    std::uint8_t bytes20[4];
    float anglesA[3]; // half-angles after load
    float anglesB[3];
    float value48;
    float value52;
    std::uint16_t half56;
    std::uint16_t half58;
    float fraction60;
    float value64;
    float fraction68;
    std::uint32_t words72[6]; // the word at +88 (words72[4]) is a fraction, as f32 bits
    std::uint8_t bytes96[4];
    std::uint32_t word100;
    std::uint32_t word104;
    std::uint16_t half108;
    std::uint16_t half110;
    float value112;
    std::uint8_t bytes116[4];
    std::int32_t ints120[4];
    float value136;
    std::uint32_t words140[4];
    std::uint8_t bytes156[4];
};
static_assert(sizeof(WeaponParam) == 160, "weapon records are 160 bytes");

struct UpgradeParam
{
    std::uint32_t upgradeId;
    std::uint16_t half1;
    std::uint16_t half2;
    float value1;
    float angles[6]; // A1, B1, A2, B2, A3, B3
    float value8;
    float value9;
    float value10;
    std::uint16_t half3;
    std::uint16_t half4;
    float value11; // fraction after load
    float value12;
    std::uint8_t bytes[5];
    std::uint8_t unsummed[3];
    std::int32_t ints[4];
    float value13;
};
static_assert(sizeof(UpgradeParam) == 88, "upgrade records are 88 bytes");

struct ForceParam
{
    std::uint32_t forceId;
    std::uint8_t level;
    std::uint8_t byte5;
    std::uint16_t half6, half8, half10;
    float value12;
    std::uint16_t half16, half18;
    float value20;
    std::uint32_t word24;
    float value28;
    std::uint16_t half32, half34;
    float value36;
    std::uint16_t half40;
    std::uint8_t bytes42[2];
    std::uint32_t word44;
};
static_assert(sizeof(ForceParam) == 48, "force records are 48 bytes");

struct ForceUpgradeParam
{
    std::uint32_t upgradeId;
    std::uint32_t word4;
    std::uint8_t level;
    std::uint8_t byte9;
    std::uint16_t half10, half12, half14;
    float value16;
    float value20;
    std::int32_t int24;
    std::uint32_t word28;
    float value32;
    std::uint16_t half36, half38, half40, half42;
    float value44; // stored as a swapped word, summed as f32
    std::uint16_t half48;
    std::uint8_t bytes50[2];
};
static_assert(sizeof(ForceUpgradeParam) == 52, "force upgrade records are 52 bytes");

inline constexpr std::uint32_t kUpgradeSlotCount = 8;
inline constexpr std::uint32_t kUpgradeTotalsSlot = 8;

// The weapon and force tables keep, beside their records, the runtime arrays their one user writes.
template <typename Param, typename Upgrade>
class UpgradableParamDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;

    Param* effective = nullptr; // count records
    // count × 9: slots 0..7 and the totals. A record's nine are zeroed by its first SetSlot (most
    // records never get an upgrade, and a long table's slots are many times its records), so they
    // are read through SetSlot or after it, never before.
    Upgrade* slots = nullptr;
    std::uint8_t* slotsZeroed = nullptr; // a bit per record, after the slots in their block

    // The nine slots of record i, zeroed when this is their first use.
    Upgrade* SlotsOf(std::uint32_t i)
    {
        Upgrade* nine = slots + std::size_t{i} * (kUpgradeSlotCount + 1);
        const auto bit = static_cast<std::uint8_t>(1u << (i & 7));
        if ((slotsZeroed[i >> 3] & bit) == 0)
        {
            std::memset(static_cast<void*>(nine), 0, sizeof(Upgrade) * (kUpgradeSlotCount + 1));
            slotsZeroed[i >> 3] = static_cast<std::uint8_t>(slotsZeroed[i >> 3] | bit);
        }
        return nine;
    }

protected:
    void ReleaseTable() override
    {
        Mem_Free(effective);
        Mem_Free(slots);
        effective = nullptr;
        slots = nullptr;
        slotsZeroed = nullptr;
    }
    // After the records are in: the effective records start as their copies, no slot in use yet.
    // E_OUTOFMEMORY (reported, the table released) when either array cannot be had.
    HRESULT AllocateRuntime(const char* what, const char* noun);
};

class WeaponParamDb : public UpgradableParamDb<WeaponParam, UpgradeParam>
{
public:
    using UpgradableParamDb::UpgradableParamDb;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

class UpgradeParamDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

class ForceParamDb : public UpgradableParamDb<ForceParam, ForceUpgradeParam>
{
public:
    using UpgradableParamDb::UpgradableParamDb;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

class ForceUpgradeParamDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

WeaponParamDb* WeaponParamDb_Register();
UpgradeParamDb* UpgradeParamDb_Register();
ForceParamDb* ForceParamDb_Register();
ForceUpgradeParamDb* ForceUpgradeParamDb_Register();

// Record positions, -1 when unknown (the force search is linear over the effective records).
std::int32_t WeaponParamDb_FindIndex(const WeaponParamDb* table, std::uint32_t weaponId);
std::int32_t UpgradeParamDb_FindIndex(const UpgradeParamDb* table, std::uint32_t upgradeId);
std::int32_t ForceParamDb_FindIndex(const ForceParamDb* table, std::uint32_t forceId, std::uint8_t level);
const ForceUpgradeParam* ForceUpgradeParamDb_Find(const ForceUpgradeParamDb* table, std::uint32_t id,
                                                  std::uint8_t level);

// Fits an upgrade into slot 0..7 and recomputes the totals and the effective record. E_INVALIDARG
// (nothing changed) for a slot above 7, an index outside the table or a missing record.
HRESULT WeaponParamDb_SetSlot(std::uint32_t slot, const UpgradeParam* upgrade, WeaponParamDb* table,
                              std::int32_t weaponIndex);
HRESULT ForceParamDb_SetSlot(const ForceUpgradeParam* upgrade, ForceParamDb* table, std::int32_t forceIndex,
                             std::uint32_t slot);

void UpgradeParam_Accumulate(UpgradeParam* totals, const UpgradeParam* upgrade);
void WeaponParamDb_ComputeEffective(WeaponParam* effective, const UpgradeParam* totals, const WeaponParam* base);
void ForceParamDb_ComputeEffective(const ForceParam* base, const ForceUpgradeParam* totals, ForceParam* effective);

// The load conversion of a spread width at 1000 units.
float WeaponParam_WidthToAngle(float width);
