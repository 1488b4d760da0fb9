// Per-user state files of the stand-ins (registry hive, online-service account and statistics).
//
//   if (HostFile_MakeFolders(folder) && HostFile_WriteAtomically(folder + "/account.txt", text)) ...
//
// Thread contract: any thread. Several processes may write one file at once: each writes its own
// temporary file and renames it over the target, so a reader sees one whole version or the other.
#pragma once

#include <string>

// Creates `path` and its missing parents (mode 0700). False when one cannot be created.
bool HostFile_MakeFolders(const std::string& path);

// Writes `text` to a temporary file beside `path` (named after this process) and renames it over
// `path`. The temporary name contains ".tmp", which folder scanners skip.
bool HostFile_WriteAtomically(const std::string& path, const std::string& text);
