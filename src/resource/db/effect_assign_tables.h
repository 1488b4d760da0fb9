// The effect and sound assignment tables: which effect, sound, bullet mark or blur a hit or a
// character produces, by material, weapon category, object type or character. No index: each has
// its search below, which takes the first match (or the exact match before a default).
//
//   const char* name = nullptr;
//   if (MaterialEffect_Resolve(effects, wpcatEffects, effectClass, weaponCategory, material, &name))
//       StartEffect(name);                     // name may be null: the effect call still starts
//
// Thread contract: see param_table.h; the searches only read.
#pragma once

#include "resource/db/param_table.h"

#include <cstdint>

struct MaterialEffect
{
    std::uint32_t effectClass;
    std::uint8_t material; // 0 = default for every material
    const char* name;
};
struct MaterialEffectWpcat
{
    std::uint8_t weaponCategory;
    std::uint8_t material;
    const char* name;
};
struct CharaSeAssign
{
    std::uint32_t characterId;
    std::uint8_t slot;
    const char* name;
    std::uint8_t value;
    std::uint32_t soundId;
};
struct ObjectSeWpcat
{
    std::uint32_t soundId;
    std::uint8_t objectKind;
    std::uint8_t weaponCategory;
    std::uint8_t unused[2];
};
static_assert(sizeof(ObjectSeWpcat) == 8, "object sound records are 8 bytes");
// The 12-byte record of the Fixed12 tables, read as bullet marks, default equipment or shop lists.
struct Fixed12Record
{
    std::uint32_t word0;
    std::uint32_t word4;
    std::uint8_t bytes[4];
};
static_assert(sizeof(Fixed12Record) == 12, "Fixed12 records are 12 bytes");
struct BullmarkParam
{
    float smallest;
    float largest;
    std::uint8_t material;
    std::uint8_t markSet; // 0..8; larger values make no mark
    std::uint8_t unused[2];
};
static_assert(sizeof(BullmarkParam) == 12, "bullet mark records are Fixed12 records");
struct ObjectEffectWpcat
{
    std::uint8_t objectType; // 0..15
    const char* name;
    std::uint8_t weaponCategory;
    std::uint8_t hitKind;
};
struct BlastBlurParam
{
    std::uint8_t kind;
    float params[5];
};

inline constexpr int kObjectTypeCount = 16;
inline constexpr int kBlastBlurCameraNone = 4; // the camera type that takes no blur

class MaterialEffectDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class MaterialEffectWpcatDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class CharaSeAssignDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class ObjectSeWpcatDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
// Bullet marks, default equipment and shop lists: 12-byte records in place, two words swapped.
class Fixed12Db : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};
class ObjectEffectWpcatDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;

    std::uint16_t firstOfType[kObjectTypeCount] = {};
    std::uint16_t countOfType[kObjectTypeCount] = {};
};
class BlastBlurDb : public ParamTableRequest
{
public:
    using ParamTableRequest::ParamTableRequest;
    HRESULT Parse(void* image, std::uint32_t size) override;
};

MaterialEffectDb* MaterialEffectDb_Register();
MaterialEffectWpcatDb* MaterialEffectWpcatDb_Register();
CharaSeAssignDb* CharaSeAssignDb_Register();
ObjectSeWpcatDb* ObjectSeWpcatDb_Register();
Fixed12Db* BullmarkDb_Register();
ObjectEffectWpcatDb* ObjectEffectWpcatDb_Register();
BlastBlurDb* BlastBlurDb_Register();

// The exact (class, material) record's name, else the last default (material 0) of the class, else null.
const char* MaterialEffect_Find(const MaterialEffectDb* table, std::uint32_t effectClass, std::uint32_t material);
const char* MaterialEffectWpcat_Find(const MaterialEffectWpcatDb* table, std::uint32_t weaponCategory,
                                     std::uint32_t material);
// Both searches; false when neither names an effect and the material (10 bits) is 13 or 17, which
// make no effect at all; otherwise true with the name found (possibly null).
bool MaterialEffect_Resolve(const MaterialEffectDb* table, const MaterialEffectWpcatDb* wpcatTable,
                            std::uint32_t effectClass, std::uint32_t weaponCategory, std::uint32_t material,
                            const char** name);
// The sound id of the first record of (remapped character, slot), -1 when none; `runLength` gets
// the number of consecutive matching records.
std::int32_t CharaSeAssign_FindSound(const CharaSeAssignDb* table, std::uint32_t characterId, std::uint8_t slot,
                                     std::uint32_t* runLength = nullptr);
// The sound id of the first record with both bytes equal, else 0.
std::uint32_t ObjectSeWpcat_FindSound(const ObjectSeWpcatDb* table, std::uint8_t objectKind,
                                      std::uint8_t weaponCategory);
// The first mark of the material: size smallest + (largest - smallest) × r, r from the shared
// random generator. False when there is none or its mark set is 9 or more.
bool Bullmark_Pick(const Fixed12Db* table, std::uint8_t material, float* size, std::uint8_t* markSet);
// The names of the object type's records of that category and hit kind, at most `capacity`; the count.
std::uint32_t ObjectEffectWpcat_Collect(const ObjectEffectWpcatDb* table, std::uint8_t objectType,
                                        std::uint8_t weaponCategory, std::uint8_t hitKind, const char** out,
                                        std::uint32_t capacity);
// The blur parameters in the order the blur takes them (record parameters 2, 1, 3, 4, 5); false
// when the kind has no record or the current camera is of type 4.
bool BlastBlur_Find(const BlastBlurDb* table, std::uint8_t kind, float out[5]);
