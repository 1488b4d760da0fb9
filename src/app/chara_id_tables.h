// The character id tables: the program-wide maps between a character id (0..300), its class id
// (0..236, the human number of its human record), its type index (0..39, the robot kind of its robot
// record), its variant index and the base name of its model, built once after the parameter
// database has loaded and linked its tables.
//
//   CharaIdTables_Build(characters, reacmata, substitutes);   // the database's link step
//   std::uint16_t classId = CharaId_ToClassId(12);             // 0xFFFF: none
//   std::uint8_t type = CharaId_ToTypeIndex(5);                // 255: none
//   std::uint16_t id = CharaId_FindByName("pl_aren");          // model base name, any case
//   std::uint16_t shown = CharaDb_RemapId(5);                  // through the robot kind substitution
//
// The value 0xFFFF (16-bit tables) or 255 (8-bit tables) means none; every lookup answers none for
// an id outside its table instead of reading past it. A build starts from all-none tables, so a
// second build never keeps entries of the first.
// Thread contract: built on the thread that runs the database's phase-38 link task while nothing
// reads them (the boot waits for the database); read-only afterwards, from any thread.
#pragma once

#include "core/name_key.h"

#include <cstdint>

class CharacterParamDb;
class ReacmataMasterDb;
class CharacterSubstituteDb;

inline constexpr std::uint16_t kCharaNone = 0xFFFF;
inline constexpr std::uint8_t kCharaTypeNone = 255;
inline constexpr std::uint32_t kCharaIdCount = 301;
inline constexpr std::uint32_t kCharaClassCount = 237;
inline constexpr std::uint32_t kCharaTypeCount = 40;
inline constexpr std::uint32_t kCharaVariantCount = 3;

struct CharaNameEntry
{
    NameKey key;
    std::uint16_t id;
};

// The tables themselves, for the readers that walk them (the lookups below are the usual way in).
struct CharaIdTables
{
    std::uint16_t charaToClass[kCharaIdCount];
    std::uint16_t classToChara[kCharaClassCount];
    std::uint8_t charaToType[kCharaIdCount];
    std::uint16_t typeToChara[kCharaTypeCount];
    std::uint8_t charaToVariant[kCharaIdCount];
    std::uint16_t variantToChara[kCharaVariantCount];
    std::uint8_t typeRemap[kCharaTypeCount];
    // Characters with a model, sorted by NameKey_Less; the first character of a name wins.
    CharaNameEntry byName[kCharaIdCount];
    std::uint32_t byNameCount;
};

const CharaIdTables& CharaIdTables_Get();

// Fills every table from the character table (each record's human record gives the class id, else
// its robot record gives the type index, its model name the name key), then the variants from the
// reacmata table and the type remap from the substitute table (either may be null). A class id above
// 236, a type above 39, a variant above 2 or a character id above 300 writes nothing; so does a
// substitute whose source character has no type. Null characters: the tables stay all none (the
// type remap the identity).
void CharaIdTables_Build(const CharacterParamDb* characters, const ReacmataMasterDb* reacmata,
                         const CharacterSubstituteDb* substitutes);

std::uint16_t CharaId_ToClassId(std::uint32_t id);
std::uint16_t ClassId_ToCharaId(std::uint32_t classId);
std::uint8_t CharaId_ToTypeIndex(std::uint32_t id);
std::uint8_t CharaId_ToVariant(std::uint32_t id);
std::uint16_t TypeIndex_ToCharaId(std::uint32_t type);
std::uint8_t TypeIndex_Remap(std::uint32_t type);
// The character shown in place of `id`: unchanged when the id is outside 0..300 or has no type;
// otherwise the character registered for its remapped type, 0xFFFF when there is none.
std::uint16_t CharaDb_RemapId(std::uint32_t id);
// The 40-byte robot kind substitution (what the attack collision tables read).
const std::uint8_t* CharaIdTables_TypeRemap();

// By the model's base name (its NameKey, so A-Z folded): 0xFFFF / 255 when unknown or null.
std::uint16_t CharaId_FindByName(const char* name);
std::uint8_t CharaType_FindByName(const char* name);

// The character's record in the database's record map (the human table, by class id), read from the
// database of service slot 11: the class byte (255 when absent), the type byte (255 when absent) and
// the class word (3 when absent).
std::uint8_t CharaDb_GetClass(std::uint32_t id);
std::uint8_t ParamDb_CharaTypeIndex(std::uint32_t classId);
std::uint32_t ParamDb_CharaClassWord(std::uint32_t classId);
