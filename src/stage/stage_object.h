// StageObject: a stage entity whose state the play save keeps. The fields below are what the play
// save's object sections store for each kind of stage object (game/play_save_sections.h); the
// meaning of the words and records belongs to the stage object classes built on this one.
//
//   auto* door = new StageObject;
//   door->save.stateA = 1;
//   EntityRegistry_Register(door, EntityRegistry_Get());
//   StageObjectSave* fields = StageObject_SaveFields(EntityRegistry_Find(registry, id));   // null: not one
//
// Thread contract: written by the object's own update and by the save reader on the main thread;
// the save writer reads it on the main thread while the game is paused for saving.
#pragma once

#include "core/vec4.h"
#include "entity/entity.h"

#include <cstdint>
#include <vector>

inline constexpr std::int32_t kStageObjectTypeId = 31;
inline constexpr int kStageNamedRecordNameSize = 32;

// The named record of the named section kinds: {int32, int32, float, float, int32, name, int32}.
struct StageNamedRecord
{
    std::int32_t a;
    std::int32_t b;
    float c;
    float d;
    std::int32_t e;
    char name[kStageNamedRecordNameSize]; // at most 31 characters and the NUL
    std::int32_t last;
};

struct StageObjectSave
{
    // The prefix of every section.
    std::uint32_t stateA = 0;
    std::uint32_t stateB = 0;
    Vec4 transform1{0, 0, 0, 0};
    Vec4 transform2{0, 0, 0, 0};
    // Kind-specific records.
    std::uint32_t record7[7] = {};
    std::vector<std::uint32_t> words; // the count is the object's own, never stored
    std::uint32_t firstPair[2] = {};
    std::vector<std::uint32_t> pairs; // two words per element
    std::uint32_t versioned[10] = {};
    std::uint32_t triple[3] = {};
    std::uint32_t pair2[2] = {};
    std::uint32_t record30[30] = {};
    StageNamedRecord named{};
    std::uint32_t flagWord = 0;
};

class StageObject : public Entity
{
    HALVANE_ENTITY_CLASS(StageObject, Entity, kStageObjectTypeId)

public:
    StageObjectSave save;
};

// The saved fields of an entity that is a stage object, else null.
StageObjectSave* StageObject_SaveFields(Entity* entity);
