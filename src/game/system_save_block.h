// The system save block ("SVSY", 6912 bytes): the game options, the lifetime records of the play
// record and the directory of the twenty play slots. It lives in the save-data record's
// `systemBlock`; the builder fills it from the live options and records before every save, the
// applier puts a block read back into them, clamping values out of range.
//
//   if (SaveData_BuildSystemBlock() == 0) SaveData_PostRequest5();   // 1: nothing changed
//   ... after a read-system request: SaveData_ApplySystemBlock();    // E_FAIL: damaged
//
// Thread contract: main thread; both hold the system block lock for their whole work.
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr std::uint32_t kSystemBlockMagic = 0x59535653u; // "SVSY"
inline constexpr std::uint32_t kSystemBlockVersion = 0x10006;

// Magic, size 6912, CRC-32 of bytes 16..6911, version: tested in that order. Reads 6912 bytes.
bool SaveData_CheckSystemBlock(const std::uint8_t* block);
// Stores the check word of a 6912-byte block.
void SystemBlock_Seal(std::uint8_t* block);

// 0 when a new block was stored, 1 when it equals the stored one (once the state is 3 or more).
std::int32_t SaveData_BuildSystemBlock();
// The same while a play save is under way: the current play's summary goes into the entry of the
// slot being saved.
std::int32_t SaveData_BuildSystemBlockForPlaySave();
// 0, or E_FAIL (result 0x80000002, status bit 29, nothing changed) when the block fails its check.
HRESULT SaveData_ApplySystemBlock();
// Raises the network levels one step when the unlock bit of the highest level is set (1536 bytes).
void SaveData_NetStatsPromote(std::uint8_t* netStats);

// The names the voice commands know in the system data: bit n for person n (0..10). The option
// screens list a call-by-name word only for a person whose bit is set here.
std::uint32_t& SaveData_ValidNameWords();
// The names known in the current play: a call by name to a person whose bit is clear here is not
// understood.
std::uint32_t& SaveData_PlayNameWords();
// Script.SetValidNameWord: person 0..10 becomes known in both masks; other persons change nothing.
void NameWords_SetValid(std::int32_t person);
