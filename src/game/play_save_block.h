// The play save block ("SVPG"): what one play slot holds, the campaign at its last checkpoint. The
// game state writes it into its outgoing block buffer at a checkpoint; after a slot was read into the
// incoming buffer, GameState_ReadPlayBlock checks it and spreads it over the game state and its
// layout-state store, from where the stage start and the singletons take their state back.
//
//   GameState_WritePlayBlock(state, group);   // header, flags, layouts, singletons, snapshots, CRC
//   GameState_CaptureCheckpoint(state);       // party and summary; sealed again
//   ... the slot was read into state->saveBlockIn:
//   if (GameState_ReadPlayBlock(state, 1) < 0) ... result 0x80000002 and the slot's status bit
//
// A block read back is outside input: its magic, fixed size, total size (77,124..0x40000), version
// (0x10003 or later) and CRC are checked before anything is taken from it, and its layout records are
// read neither past the total size nor past the store's end.
//
// Thread contract: main thread.
#pragma once

#include "core/result.h"

#include <cstdint>

class GameState;
class Status;
class WeaponEquip;
struct LayoutGroup;

inline constexpr std::uint32_t kPlayBlockMagic = 0x47505653u; // "SVPG"
inline constexpr std::uint32_t kPlayBlockFixedSize = 77124;
inline constexpr std::uint32_t kPlayBlockMaxSize = 0x40000;
inline constexpr std::uint32_t kPlayBlockOldestVersion = 0x10003;
inline constexpr std::uint32_t kChapterSnapshotSize = 3208;
inline constexpr int kChapterSnapshotCount = 23;

// What the game flow takes from and gives to a play block.
struct PlayBlockFlow
{
    char sequenceName[64];        // the checkpoint's sequence text (63 characters kept)
    std::uint32_t sequenceNumber; // the checkpoint's number minus one
    std::uint8_t playMode[2];
    std::uint32_t flowWord;
    std::uint32_t derivedWord;
    std::uint32_t threeStateWord;
    std::uint32_t flowFlags; // bit 6: a chapter started from the chapter select is played
};
inline constexpr std::uint32_t kFlowChapterSelectPlay = 1u << 6;
PlayBlockFlow& PlayBlock_Flow();

// The checks of a block in `size` bytes; the total size on success, else 0.
std::uint32_t GameState_CheckPlayBlock(const std::uint8_t* block, std::uint32_t size);
// Seals a block: the CRC over offset 16 to its stored total size.
void PlayBlock_Seal(std::uint8_t* block);

// Fills state->saveBlockOut; `group` may be null (no layout records). The total size written.
std::uint32_t GameState_WritePlayBlock(GameState* state, const LayoutGroup* group);
// Completes the outgoing block with the party and stamps the play record's summary; sealed again.
void GameState_CaptureCheckpoint(GameState* state);
// The start hooks of the Status and WeaponEquip modules (set by the GameState): a character's module
// takes back the class state of its character class when the store holds one; nothing otherwise.
void PlaySave_RestoreStatus(Status* status);
void PlaySave_RestoreWeaponEquip(WeaponEquip* equip);
// Sequence.BackupGameInfo: the checkpoint `name` with number `value` (kept as value - 1): the block is
// written from the current zone's layouts and captured, the play record begins the sequence, and
// mode 0 posts a play save of the current slot, mode 2 a system save (a chapter played from the
// chapter select saves as mode 2). The save request's answer, 1 when no application takes requests,
// or mode - 2 for any other mode.
std::int32_t GameState_BackupGameInfo(GameState* state, const char* name, std::int32_t value, std::int32_t mode);
// Checks and applies state->saveBlockIn: 0, 1 when a read is already running, or E_FAIL (the save
// result 0x80000002 and bit 28 - slot of the status word).
HRESULT GameState_ReadPlayBlock(GameState* state, std::int32_t withLayouts);
bool GameState_HasChapterSnapshot(const GameState* state, std::int32_t row);
std::uint8_t* GameState_GetCheckpointState(GameState* state);
// Zeroes the snapshots and both block buffers (a new game).
void GameState_ClearPlayBlocks(GameState* state);
