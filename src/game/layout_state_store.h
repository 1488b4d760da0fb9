// The layout-state store: the 128 KB at the start of the game state's state buffer that keeps, from
// a checkpoint, the states of the current zone's layout objects, of the characters by class and of
// five singletons, so that each takes its state back when it is made again: layout objects as their
// layout loads, characters as their Status and WeaponEquip modules start, singletons when the stage
// flow restarts the stage.
//
//   LayoutState_ResetAll(state);                          // a checkpoint starts from an empty store
//   LayoutState_CaptureLayout(state, request);            // one chunk per object that exists
//   state->stateCursor = SingletonState_Capture(state, 36, state->stateCursor);
//   ... the stage restarts:
//   LayoutState_ApplyPhase(state, request, 0);            // by the phase-38 layout update
//   SingletonState_RestoreAll(state);
//
// Every capture appends at `stateCursor`; nothing is freed but by a full reset, and restores read the
// store without consuming it, so a stage restarts from the same checkpoint any number of times. A
// capture that would pass the store's end is refused whole (diagnostic, cursor unchanged, no record).
// Chunks are the play save's object sections (game/play_save_sections.h); a chunk shorter than its
// kind restores what it holds and no more.
//
// Thread contract: captures run from script calls and play-block reads, restores from the stage flow
// and the phase-38 layout update, all on the main thread; the trees and the store have no lock.
#pragma once

#include "core/intrusive_tree.h"
#include "core/name_key.h"
#include "game/game_state.h"
#include "game/play_save_sections.h"

#include <cstdint>

struct LayoutObject;

// The boot places of the singletons whose states the store keeps, in restore order.
inline constexpr int kStoredSingletons[5] = {46, 36, 47, 29, 6};
inline constexpr int kClassWeaponSlots = 5;

struct LayoutStateRecord
{
    RBTreeLinks links;
    NameKey key;
    LayoutStateRecord* value;
    SaveSectionDirectory chunks; // the chunk tree; blockBase is the record's base in the store
    std::uint32_t size;          // bytes of the record's chunks
};

struct ClassWeaponPart
{
    std::uint32_t magazine;
    std::uint32_t reserve;
};

struct ClassStateRecord
{
    RBTreeLinks links;
    std::uint32_t key; // the character class (0: the player's record made by a block read)
    ClassStateRecord* value;
    std::uint8_t* status; // the Status module's state stream
    std::uint32_t statusSize;
    std::uint32_t* equip; // {current-slot byte, second byte} as two words, or null
    ClassWeaponPart* weapons[kClassWeaponSlots];
};

struct SingletonStateRecord
{
    RBTreeLinks links;
    std::uint32_t key; // the boot place
    SingletonStateRecord* value;
    std::uint8_t* stream;
    std::uint32_t size;
};

void LayoutState_ResetStore(GameState* state);
void ClassState_Clear(GameState* state);
void LayoutState_ResetAll(GameState* state);
// Bytes of the store still free (0 before the first reset).
std::uint32_t LayoutState_Free(const GameState* state);

// The Status module's writer and reader of a class state run over a SaveStream with the owner given.
using ClassStatusWriter = void (*)(SaveStream* stream, void* owner);
using ClassStatusReader = void (*)(SaveStream* stream, void* owner);

// The writer and restorer of each entry of a layout's object table. Entries 10, 27, 29 and 32..35
// have none (they are neither written nor restored).
enum class LayoutStateKind : std::uint8_t
{
    None,
    Generic,
    Reactor,
    KindA,
    KindB,
    KindC,
    KindD,
    KindE,
    KindF,
    KindG,
    KindH,
};
LayoutStateKind LayoutState_EntryKind(int entry);

// Writes the states of the loaded layout's objects at cursor (at most `capacity` bytes) and files one
// chunk per object in the record; the new cursor. An object whose entity does not exist is skipped.
// Null when the states do not fit (the record's chunks are dropped).
std::uint8_t* LayoutState_WriteLayout(std::uint8_t* cursor, std::uint32_t capacity, LayoutStateRecord* record,
                                      const EntityLayoutRequest* request);
// WriteLayout into the store at the cursor, under a record for the request's layout key (a record
// of the same key is replaced); false (diagnostic) when the states do not fit or no memory.
bool LayoutState_CaptureLayout(GameState* state, const EntityLayoutRequest* request);
LayoutStateRecord* LayoutState_FindRecord(GameState* state, const NameKey& key);
// Puts the saved states of object phase 0, 1 or 2 back into a freshly loaded layout's objects;
// nothing when the layout has no record, and an object without a chunk is left as created.
void LayoutState_ApplyPhase(GameState* state, const EntityLayoutRequest* request, int phase);

// A record for a layout read back from a play save: its chunks are filed one by one with
// PlaySave_AddSection, offsets from `base`. A record of the same key is replaced. Null when no memory.
LayoutStateRecord* LayoutState_AddRecord(GameState* state, const NameKey& key, std::uint8_t* base);

// A record for the singleton at `index` at cursor, filled by `writer` (a stream read back from a play
// save; the singleton need not exist yet); the new cursor (the old one when it does not fit).
std::uint8_t* SingletonState_AddStream(GameState* state, int index, ClassStatusWriter writer, const void* owner,
                                       std::uint8_t* cursor);

// A record for the singleton at `index` at cursor, filled by its WriteState; the new cursor (the old
// one when the singleton does not exist or its state does not fit).
std::uint8_t* SingletonState_Capture(GameState* state, int index, std::uint8_t* cursor);
void SingletonState_Restore(GameState* state, int index);
void SingletonState_RestoreAll(GameState* state);

// Class states.
std::uint8_t* ClassState_Begin(GameState* state, std::uint32_t characterClass, ClassStatusWriter writer, void* owner,
                               std::uint8_t* cursor);
std::uint8_t* ClassState_AddEquip(std::uint8_t* cursor, GameState* state, std::uint32_t characterClass,
                                  std::uint8_t currentSlot, std::uint8_t second);
std::uint8_t* ClassState_AddWeapon(std::uint8_t* cursor, GameState* state, std::uint32_t characterClass, int slot,
                                   std::uint16_t magazine, std::uint16_t reserve);
ClassStateRecord* ClassState_Find(GameState* state, std::uint32_t characterClass);
// False when the class has no record (the module keeps its state).
bool ClassState_Restore(GameState* state, std::uint32_t characterClass, ClassStatusReader reader, void* owner);
// What ClassState_RestoreEquip gives back to a WeaponEquip module: its two bytes and, for every slot
// whose weapon exists, the magazine and reserve counts.
struct ClassEquipTarget
{
    std::uint8_t currentSlot;
    std::uint8_t second;
    struct Weapon
    {
        bool present; // set by the module: the slot holds a weapon of the Weapon class
        std::uint16_t magazine;
        std::uint16_t reserve;
    } weapons[kClassWeaponSlots];
};
// False when the class has no record (nothing changed).
bool ClassState_RestoreEquip(std::uint32_t characterClass, GameState* state, ClassEquipTarget* target);
