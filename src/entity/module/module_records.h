// Record initialisers and small lookups of the module classes: the AcceChara record, the DivideParts
// record, the collision query records shared by DivideParts and DrawLocus, the AttackColi running
// total, the BattleEvaluation lists and the EntitySound table lookups.
//
//   CollisionQueryRecord q;
//   CollisionQuery_InitTwoWords(&q, a, b, point);      // flags 260
//   const SoundTableEntry* e = SoundTable_Find(table, n, kind, variant);
//
// Thread contract: records belong to their owner; AttackColi_AddTotal takes the module's
// RecursiveLock.
#pragma once

#include "core/lock.h"
#include "core/vec4.h"
#include "entity/entity_module.h"
#include "entity/module/module_members.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>
#include <vector>

// {id -1, 0, vector (0, 0, 0, 1)}.
struct AcceCharaRecord
{
    std::int32_t id;
    std::int32_t value;
    Vec4 vector;
};
void AcceCharaRecord_Init(AcceCharaRecord* record);

// {pointer null, 16-bit word 0, byte 255, two bytes 0}.
struct DividePartsRecord
{
    void* pointer;
    std::uint16_t word;
    std::uint8_t part;
    std::uint8_t bytes[2];
};
void DividePartsRecord_Init(DividePartsRecord* record);

// A collision query: flags 260 with two words, or flags 256 with one word; then a vector.
inline constexpr std::uint32_t kQueryFlagsTwoWords = 260;
inline constexpr std::uint32_t kQueryFlagsOneWord = 256;
struct CollisionQueryRecord
{
    std::uint32_t flags;
    std::uint32_t words[2];
    Vec4 vector;
};
void CollisionQuery_InitTwoWords(CollisionQueryRecord* record, std::uint32_t a, std::uint32_t b, Vec4 vector);
void CollisionQuery_InitOneWord(CollisionQueryRecord* record, std::uint32_t a, Vec4 vector);

// One attack collider of an AttackColi module: its flag word, then the collider's shape and hit data.
inline constexpr std::uint32_t kColliderDisabled = 0x4;        // the collider takes no part in hits
inline constexpr std::uint32_t kColliderKeptDisabled = 0x800;  // disabled for a reason of its own
inline constexpr std::uint16_t kAttackColiModeDisabled = 0x20; // a motion mode disabled the colliders
struct AttackColliderRecord
{
    std::uint32_t flags;
    std::uint8_t body[156];
};
static_assert(sizeof(AttackColliderRecord) == 160, "collider records are 160 bytes");

class AttackColi : public AutomataModule
{
    HALVANE_MODULE_CLASS(AttackColi, AutomataModule)

    RecursiveLock totalLock;
    float total = 0.0f;
    std::vector<AttackColliderRecord> colliders;
    std::uint16_t stateWord = 0;
};
// total += amount under the module's lock; the new total.
float AttackColi_AddTotal(AttackColi* module, float amount);

struct BattleOneWord
{
    std::int32_t value = 0;
};
struct BattleTwoWords
{
    std::int32_t a = 0;
    std::int32_t b = 0;
};
inline constexpr int kBattleListCapacity = 32;
class BattleEvaluation : public AutomataModule
{
    HALVANE_MODULE_CLASS(BattleEvaluation, AutomataModule)

    WeakRefArray<BattleOneWord, kBattleListCapacity> scores;
    WeakRefArray<BattleTwoWords, kBattleListCapacity> pairs;
};

// The entity's sound assignments, keyed by two bytes.
struct SoundTableEntry
{
    std::uint8_t kind;
    std::uint8_t variant;
    std::uint16_t cue;
};
// The first entry with the two bytes, or null.
const SoundTableEntry* SoundTable_Find(const SoundTableEntry* table, int count, std::uint8_t kind,
                                       std::uint8_t variant);
// The same, and how many entries in a row from it carry the two bytes (0 when none).
const SoundTableEntry* SoundTable_FindRun(const SoundTableEntry* table, int count, std::uint8_t kind,
                                          std::uint8_t variant, int* runLength);
