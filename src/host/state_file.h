// Files replaced whole: the stand-ins' per-user state (registry hive, online-service account and
// statistics) and the configuration library's XML files.
//
//   if (HostFile_MakeFolders(folder) && HostFile_WriteAtomically(folder + "/account.txt", text)) ...
//
// Thread contract: any thread. Several processes may write one file at once: each writes its own
// temporary file and renames it over the target, so a reader sees one whole version or the other.
#pragma once

#include <cstddef>
#include <string>

// Creates `path` and its missing parents (mode 0700). False when one cannot be created.
bool HostFile_MakeFolders(const std::string& path);

// Writes `text` to a new temporary file beside `path` (named after this process), flushes it to
// the disk and renames it over `path`; an interrupted write leaves the old file as it was. False,
// with `path` unchanged, when the temporary file cannot be written, when `path` exists but is not
// a regular file or is read-only, or when the rename fails. A symbolic link at `path` is followed:
// the file it points at is replaced and the link stays. The temporary name contains ".tmp", which
// folder scanners skip; an existing file's permissions carry over to its replacement.
bool HostFile_WriteAtomically(const std::string& path, const std::string& text);
// The same for raw bytes (save files, images). `syncFolder` false leaves the folder's entry to the
// next write into the same folder that syncs it: the file is whole either way, but until then a
// crash may bring back the previous version (a writer whose files always travel in groups, like a
// save slot followed by its directory, syncs the folder once with the last file).
bool HostFile_WriteAtomically(const std::string& path, const void* data, std::size_t size, bool syncFolder = true);

// The steps of an atomic write, in order, for fault tests: a hook that answers true at a step makes
// that step fail as the system call would (the hook may also end the process there, as a kill would).
enum class HostFileStep
{
    open,
    write,
    flush,
    rename,
};
using HostFileFaultHook = bool (*)(HostFileStep step, const std::string& target);
void HostFile_SetFaultHook(HostFileFaultHook hook);
