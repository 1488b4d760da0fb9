// The physics rig tables: surface materials, rig kinds, the part table of each rig template and the
// per-bone tables of the skeleton rigs. All are constant-initialised: the scaled and quantised columns
// are computed by the compiler from the authored values by the rules below.
//
//   const Vec4& m = SurfaceMaterial_Row(shape->materialWord);   // low 10 bits; 26 or more: row 0
//   const Vec4* kind = RigKind_Params(0x2015);                  // {A 0.075, B 0.3, 0, mass 80}
//   const RigPartTable& t = RigPartTables[3];                   // 23 parts, 22 joints
//   const RigPartEntry* bones = SkeletonBoneSet(templateKind); // set kind - 22; 33 and up: set 11
//
// Radii are stored in hundredths and mass weights in tenths, both truncated toward zero (0.115 -> 11,
// 0.55 -> 5). A rig's part masses are its parts' weight x 0.1 x bounding-box volume, scaled to the
// kind's total mass (by the character physics). Which template uses which part table is the
// character physics' template factory's.
// Thread contract: read-only constants.
#pragma once

#include "core/vec4.h"

#include <cstdint>

struct RigPartEntry
{
    std::uint8_t radius;     // hundredths
    std::uint8_t massWeight; // tenths
    std::uint8_t bodyKind;   // 1..3; anything else: no body
    std::uint8_t jointKind;  // 1..4; 0: no joint from this part
};
static_assert(sizeof(RigPartEntry) == 4, "a rig part entry is four bytes");

struct RigPartTable
{
    const RigPartEntry* parts;
    std::uint32_t partCount;
    std::int32_t jointCount; // -1: the template fixes none
};

inline constexpr std::uint32_t kSurfaceMaterialCount = 26;
inline constexpr std::uint32_t kRigKindFirst = 0x2001;
inline constexpr std::uint32_t kRigKindCount = 32;
inline constexpr int kRigPartTableCount = 15;
inline constexpr std::int32_t kSkeletonBoneFirstKind = 22;
inline constexpr std::int32_t kSkeletonBoneSetCount = 12;
inline constexpr std::int32_t kSkeletonBonesPerSet = 14;
inline constexpr int kSkeletonBoneTablesB = 7;
inline constexpr int kSkeletonBonesPerTableB = 16;

namespace rig_tables
{

// The quantisation of authored values: hundredths and tenths, truncated toward zero.
constexpr std::uint8_t Hundredths(float value)
{
    return static_cast<std::uint8_t>(value * 100.0f);
}
constexpr std::uint8_t Tenths(float value)
{
    return static_cast<std::uint8_t>(value * 10.0f);
}

constexpr Vec4 Material(float a, float b)
{
    return Vec4{a, b, b * 1.65f, 0.0f};
}
// Kinds with the heavy base pair (0.4, 0.5) and the light one (0.1, 0.3); A is scaled by 0.75.
constexpr Vec4 HeavyKind(float mass)
{
    return Vec4{0.4f * 0.75f, 0.5f, 0.0f, mass};
}
constexpr Vec4 LightKind(float mass)
{
    return Vec4{0.1f * 0.75f, 0.3f, 0.0f, mass};
}
constexpr RigPartEntry Bone(std::uint8_t radius)
{
    return RigPartEntry{radius, 10, 0, 0};
}

} // namespace rig_tables

extern const Vec4 SurfaceMaterialParams[kSurfaceMaterialCount];
extern const Vec4 RigKindParams[kRigKindCount];
extern const RigPartTable RigPartTables[kRigPartTableCount];
extern const RigPartEntry SkeletonBoneTable[kSkeletonBoneSetCount * kSkeletonBonesPerSet];
extern const RigPartEntry SkeletonBoneTablesB[kSkeletonBoneTablesB][kSkeletonBonesPerTableB];

// The row of a shape's material word: its low 10 bits, and row 0 for 26 or more.
const Vec4& SurfaceMaterial_Row(std::uint32_t materialWord);
// The row of a rig kind code 0x2001..0x2020, else null.
const Vec4* RigKind_Params(std::uint32_t kindCode);
// The 14 bones of the skeleton rig set for a template kind (kind - 22, every kind from 33 on set 11);
// null below 22.
const RigPartEntry* SkeletonBoneSet(std::int32_t templateKind);
