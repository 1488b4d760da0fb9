// The motion manager's file tables: the 39 bank files by bank index and the motion files by
// MotionFileId (1..1210, 929 of them named), all under "motion/" in "motion.par".
//
//   const char* bank = MotionBank_FileName(5);     // "e_run.mma"
//   const char* file = MotionFile_Name(1174);      // "e_run_bs2.mmo"; null for an id without a file
//   char path[64]; MotionFile_BuildPath(path, sizeof path, file);   // "motion/e_run_bs2.mmo"
//
// The motion file names are built once, on first use, from the stems and their groups (a stem, an
// underscore, the group and ".mmo"); the player's and the face's files without a group name of their
// own are "p_man_m<id>.mmo" and "f_man_f<id>.mmo".
// Thread contract: the first use may come from any thread (built under the language's static guard);
// read-only after.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kMotionBankCount = 39;
inline constexpr std::int32_t kMotionFileIdMax = 1210;

const char* MotionBank_FileName(std::int32_t bank);
const char* MotionFile_Name(std::int32_t fileId);
int MotionFile_NameCount();
// "motion/" + the name; false for a null name or a path that does not fit.
bool MotionFile_BuildPath(char* out, std::size_t capacity, const char* name);
