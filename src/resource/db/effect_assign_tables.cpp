#include "resource/db/effect_assign_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/shared_random.h"
#include "resource/db/param_unpack.h"
#include "resource/resource_services.h"

#include <cstddef>

namespace effect_assign_tables
{

constexpr ParamFieldSpec kMaterialEffect[] = {
    PARAM_FIELD(Word, MaterialEffect, effectClass),
    PARAM_FIELD(Byte, MaterialEffect, material),
    PARAM_FIELD(Text, MaterialEffect, name),
};
constexpr ParamFieldSpec kMaterialEffectWpcat[] = {
    PARAM_FIELD(Byte, MaterialEffectWpcat, weaponCategory),
    PARAM_FIELD(Byte, MaterialEffectWpcat, material),
    PARAM_FIELD(Text, MaterialEffectWpcat, name),
};
constexpr ParamFieldSpec kCharaSe[] = {
    PARAM_FIELD(Word, CharaSeAssign, characterId), PARAM_FIELD(Byte, CharaSeAssign, slot),
    PARAM_FIELD(Text, CharaSeAssign, name),        PARAM_FIELD(Byte, CharaSeAssign, value),
    PARAM_FIELD(Word, CharaSeAssign, soundId),
};
constexpr ParamFieldSpec kObjectEffect[] = {
    PARAM_FIELD(Byte, ObjectEffectWpcat, objectType),
    PARAM_FIELD(Text, ObjectEffectWpcat, name),
    PARAM_FIELD(Byte, ObjectEffectWpcat, weaponCategory),
    PARAM_FIELD(Byte, ObjectEffectWpcat, hitKind),
};
constexpr ParamFieldSpec kBlastBlur[] = {
    PARAM_FIELD(Byte, BlastBlurParam, kind),
    PARAM_RUN(Words, BlastBlurParam, params, 5),
};
constexpr ParamSwap kObjectSeSwaps[] = {{0, 4, 1}};
constexpr ParamSwap kFixed12Swaps[] = {{0, 4, 2}};

constexpr std::uint32_t kMaterialMask = 0x3FF;

} // namespace effect_assign_tables

HRESULT MaterialEffectDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size,
                         ParamLayout_Compiled<MaterialEffect, effect_assign_tables::kMaterialEffect>(),
                         "db/material_effect.bin");
}

HRESULT MaterialEffectWpcatDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size,
                         ParamLayout_Compiled<MaterialEffectWpcat, effect_assign_tables::kMaterialEffectWpcat>(),
                         "db/material_effect_wpcat.bin");
}

HRESULT CharaSeAssignDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Compiled<CharaSeAssign, effect_assign_tables::kCharaSe>(),
                         "db/chara_se_assign_data.bin");
}

HRESULT ObjectSeWpcatDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<ObjectSeWpcat, effect_assign_tables::kObjectSeSwaps>(),
                        "db/ObjectSEWpcat.bin");
}

HRESULT Fixed12Db::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseInPlace(imageBytes, size, ParamInPlace_Compiled<Fixed12Record, effect_assign_tables::kFixed12Swaps>(),
                        path);
}

HRESULT ObjectEffectWpcatDb::Parse(void* imageBytes, std::uint32_t size)
{
    const char* what = "db/ObjectEffectWpcat.bin";
    if (FAILED(ParseUnpacked(imageBytes, size,
                             ParamLayout_Compiled<ObjectEffectWpcat, effect_assign_tables::kObjectEffect>(), what)))
        return E_FAIL;
    if (count > 0xFFFF)
    {
        // The range table numbers records in 16 bits.
        Diag_Print("%s: %u records, more than the type ranges can number\n", what, count);
        return E_FAIL;
    }
    std::memset(firstOfType, 0, sizeof firstOfType);
    std::memset(countOfType, 0, sizeof countOfType);
    // One run per type; a type in two separate runs keeps the second. Types past the range arrays
    // belong to no run.
    std::uint32_t current = 255;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t type = Record<ObjectEffectWpcat>(i)->objectType;
        if (type == current)
            continue;
        if (current < kObjectTypeCount)
            countOfType[current] = static_cast<std::uint16_t>(i - firstOfType[current]);
        if (type >= kObjectTypeCount)
        {
            Diag_Print("%s: record %u has object type %u, above 15; it belongs to no type\n", what, i, type);
            current = 255;
            continue;
        }
        firstOfType[type] = static_cast<std::uint16_t>(i);
        current = type;
    }
    if (current < kObjectTypeCount)
        countOfType[current] = static_cast<std::uint16_t>(count - firstOfType[current]);
    return S_OK;
}

HRESULT BlastBlurDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseUnpacked(imageBytes, size, ParamLayout_Compiled<BlastBlurParam, effect_assign_tables::kBlastBlur>(),
                         "db/blast_blur_parameter.bin");
}

MaterialEffectDb* MaterialEffectDb_Register()
{
    return ParamTable_Register<MaterialEffectDb>("db/material_effect.bin", kHeapEntity);
}
MaterialEffectWpcatDb* MaterialEffectWpcatDb_Register()
{
    return ParamTable_Register<MaterialEffectWpcatDb>("db/material_effect_wpcat.bin", kHeapEntity);
}
CharaSeAssignDb* CharaSeAssignDb_Register()
{
    return ParamTable_Register<CharaSeAssignDb>("db/chara_se_assign_data.bin", kHeapGlobal);
}
ObjectSeWpcatDb* ObjectSeWpcatDb_Register()
{
    return ParamTable_Register<ObjectSeWpcatDb>("db/ObjectSEWpcat.bin", kHeapGlobal);
}
Fixed12Db* BullmarkDb_Register()
{
    return ParamTable_Register<Fixed12Db>("db/bullmark_parameter.bin", kHeapGlobal);
}
ObjectEffectWpcatDb* ObjectEffectWpcatDb_Register()
{
    return ParamTable_Register<ObjectEffectWpcatDb>("db/ObjectEffectWpcat.bin", kHeapGlobal);
}
BlastBlurDb* BlastBlurDb_Register()
{
    return ParamTable_Register<BlastBlurDb>("db/blast_blur_parameter.bin", kHeapGlobal);
}

namespace effect_assign_tables
{

// The name of the first record of the key with the material, else of the key's last record with
// material 0, else null.
template <typename Row, typename Key>
const char* FindByMaterial(const ParamTableRequest* table, Key Row::*key, std::uint32_t value, std::uint32_t material)
{
    if (table == nullptr)
        return nullptr;
    material &= kMaterialMask;
    const char* fallback = nullptr;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* r = table->Record<Row>(i);
        if (static_cast<std::uint32_t>(r->*key) != value)
            continue;
        if (r->material == material)
            return r->name;
        if (r->material == 0)
            fallback = r->name;
    }
    return fallback;
}

} // namespace effect_assign_tables

const char* MaterialEffect_Find(const MaterialEffectDb* table, std::uint32_t effectClass, std::uint32_t material)
{
    return effect_assign_tables::FindByMaterial(table, &MaterialEffect::effectClass, effectClass, material);
}

const char* MaterialEffectWpcat_Find(const MaterialEffectWpcatDb* table, std::uint32_t weaponCategory,
                                     std::uint32_t material)
{
    return effect_assign_tables::FindByMaterial(table, &MaterialEffectWpcat::weaponCategory, weaponCategory, material);
}

bool MaterialEffect_Resolve(const MaterialEffectDb* table, const MaterialEffectWpcatDb* wpcatTable,
                            std::uint32_t effectClass, std::uint32_t weaponCategory, std::uint32_t material,
                            const char** name)
{
    const char* found = MaterialEffect_Find(table, effectClass, material);
    if (found == nullptr)
        found = MaterialEffectWpcat_Find(wpcatTable, weaponCategory, material);
    if (name != nullptr)
        *name = found;
    const std::uint32_t m = material & effect_assign_tables::kMaterialMask;
    return found != nullptr || (m != 13 && m != 17);
}

std::int32_t CharaSeAssign_FindSound(const CharaSeAssignDb* table, std::uint32_t characterId, std::uint8_t slot,
                                     std::uint32_t* runLength)
{
    if (runLength != nullptr)
        *runLength = 0;
    if (table == nullptr)
        return -1;
    if (const auto remap = ResourceServices_Get().characterRemapId)
        characterId = remap(characterId);
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* first = table->Record<CharaSeAssign>(i);
        if (first->characterId != characterId || first->slot != slot)
            continue;
        std::uint32_t run = 1;
        while (i + run < table->count)
        {
            const auto* next = table->Record<CharaSeAssign>(i + run);
            if (next->characterId != characterId || next->slot != slot)
                break;
            ++run;
        }
        if (runLength != nullptr)
            *runLength = run;
        return static_cast<std::int32_t>(first->soundId);
    }
    return -1;
}

std::uint32_t ObjectSeWpcat_FindSound(const ObjectSeWpcatDb* table, std::uint8_t objectKind,
                                      std::uint8_t weaponCategory)
{
    if (table == nullptr)
        return 0;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* r = table->Record<ObjectSeWpcat>(i);
        if (r->objectKind == objectKind && r->weaponCategory == weaponCategory)
            return r->soundId;
    }
    return 0;
}

bool Bullmark_Pick(const Fixed12Db* table, std::uint8_t material, float* size, std::uint8_t* markSet)
{
    if (table == nullptr)
        return false;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* r = table->Record<BullmarkParam>(i);
        if (r->material != material)
            continue;
        if (r->markSet >= 9)
            return false;
        const float u = SharedRandom_Float();
        if (size != nullptr)
            *size = r->smallest + (r->largest - r->smallest) * u;
        if (markSet != nullptr)
            *markSet = r->markSet;
        return true;
    }
    return false;
}

std::uint32_t ObjectEffectWpcat_Collect(const ObjectEffectWpcatDb* table, std::uint8_t objectType,
                                        std::uint8_t weaponCategory, std::uint8_t hitKind, const char** out,
                                        std::uint32_t capacity)
{
    if (table == nullptr || objectType >= kObjectTypeCount)
        return 0;
    std::uint32_t n = 0;
    const std::uint32_t first = table->firstOfType[objectType];
    const std::uint32_t end = first + table->countOfType[objectType];
    for (std::uint32_t i = first; i < end && i < table->count && n < capacity; ++i)
    {
        const auto* r = table->Record<ObjectEffectWpcat>(i);
        if (r->weaponCategory == weaponCategory && r->hitKind == hitKind)
            out[n++] = r->name;
    }
    return n;
}

bool BlastBlur_Find(const BlastBlurDb* table, std::uint8_t kind, float out[5])
{
    if (table == nullptr)
        return false;
    for (std::uint32_t i = 0; i < table->count; ++i)
    {
        const auto* r = table->Record<BlastBlurParam>(i);
        if (r->kind != kind)
            continue;
        if (const auto cameraType = ResourceServices_Get().currentCameraType)
            if (cameraType() == kBlastBlurCameraNone)
                return false;
        out[0] = r->params[1];
        out[1] = r->params[0];
        out[2] = r->params[2];
        out[3] = r->params[3];
        out[4] = r->params[4];
        return true;
    }
    return false;
}
