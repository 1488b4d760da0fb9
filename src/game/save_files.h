// The save files: "savedata/sysdata.cfg" (the 6912-byte system block) and "savedata/playdataNN.pp"
// (one 0x40000-byte play file per slot 0..19), under the installation folder. The operations run
// only on the save thread, one per request code, each leaving the next code of its chain.
//
// Saving never loses a slot: every write goes to a temporary file beside the target, is flushed to
// the disk and renamed over it, so an interrupted or failed write leaves the old file whole. A write
// that fails sets the result E_FAIL and changes neither the slot directory nor the state. Reads zero
// what the file did not fill, so a missing or short file fails its block's check instead of passing
// as whatever the buffer held before.
//
// Thread contract: save thread (the path helpers: any thread).
#pragma once

#include "game/save_data_thread.h"

#include <cstdint>

inline constexpr std::uint32_t kSpaceNeedNoData = 0x21C00;
inline constexpr std::uint32_t kSpaceNeedSaving = 0x20000;

// Absolute paths (260 characters); false when they do not fit.
bool SaveFile_FolderPath(char* out);
bool SaveFile_SystemPath(char* out);
bool SaveFile_PlayPath(std::int32_t slot, char* out);

void SaveFile_Check(SaveDataControl* control);
void SaveFile_Scan(SaveDataControl* control);
void SaveFile_ReadSystem(SaveDataControl* control);
void SaveFile_ReadPlay(SaveDataControl* control);
void SaveFile_WriteSystem(SaveDataControl* control);
void SaveFile_WritePlay(SaveDataControl* control);
void SaveFile_CheckSpace(SaveDataControl* control);
void SaveFile_ClearSlot(SaveDataControl* control);
// The first write when no usable save data exists: the slot saved (request 6), the play files that
// are missing, then the system file from `systemBlock`. True when every file that matters was written.
bool SaveFile_CreateAll(SaveDataControl* control, std::int32_t request);

// The shortfall rule of the free-space request: 0, or the negative kilobytes missing.
std::int32_t SaveFile_Shortfall(std::uint64_t freeBytes, std::int32_t state);

SaveDataOperations SaveFile_Operations();
