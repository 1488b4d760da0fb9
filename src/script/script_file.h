// Script file records: Lua script files loaded once, compiled once and shared. A record is found by
// the NameKey of its file's base name ("lua/sys/a.lua" and "lua/seq/a.luc" are both "a"), holds the
// loading request until the file has arrived and then the compiled chunk.
//
//   ScriptFileRecord* r = ScriptFile_Acquire(ScriptHost_Get(), "lua/sys/seq_system.lua", true);
//   ... each frame: ScriptFile_Flags(r) & kScriptFileCompiled  -> Script_ExecuteChunk(context, r)
//               or  ScriptFile_Flags(r) & kScriptFileFailed    -> the file is missing or did not compile
//   ScriptFile_Release(r);                                     // the last release destroys it
//
// Flags: bit 0 compiled, bit 1 failed (missing file, compile error: kept, never loaded again while the
// record lives), bit 16 the keep option (the chunk goes to SCRIPT rather than STREAM). The loader's
// thread compiles (context 1, "compiler") when the file arrives; ScriptFile_Flags settles a request
// that finished without a compile (a missing file) and gives the request back.
// Thread contract: every operation holds the host lock; the flags word is read atomically.
#pragma once

#include "core/resource_name_hash.h"
#include "core/result.h"

#include <cstdint>

class ScriptHost;
class FileRequest;

inline constexpr std::uint32_t kScriptFileCompiled = 0x1;
inline constexpr std::uint32_t kScriptFileFailed = 0x2;
inline constexpr std::uint32_t kScriptFileKeep = 0x10000;
inline constexpr int kScriptFilePathBytes = 260;

struct ScriptFileRecord
{
    std::int32_t refCount = 1;
    std::uint32_t flags = 0; // read and written atomically
    std::uint32_t reserved[3] = {};
    void* chunk = nullptr;
    std::uint32_t chunkSize = 0;
    ResourceNameNode node;
    FileRequest* request = nullptr; // null once settled
    char path[kScriptFilePathBytes] = {};
    ScriptHost* host = nullptr; // null once its host is gone
};

// The record of the path's base name with one more reference, or a new one whose loading request is
// queued; null without a host, for a path without a base name, or when no request can be made.
ScriptFileRecord* ScriptFile_Acquire(ScriptHost* host, const char* path, bool keep);
std::int32_t ScriptFile_AddRef(ScriptFileRecord* record);
// At zero the record leaves the host's table, its request is given back and its chunk freed.
std::int32_t ScriptFile_Release(ScriptFileRecord* record);
// Compiles a loaded source under the record's name: 0 (bit 0, chunk stored) or E_FAIL (bit 1).
HRESULT ScriptFile_Compile(ScriptFileRecord* record, const void* data, std::uint32_t size);
// The flags, after settling a finished request (a load that failed sets bit 1).
std::uint32_t ScriptFile_Flags(ScriptFileRecord* record);
// The record's chunk name: its key's name, always terminated (a 30-character name fills out[0..29]).
void ScriptFile_ChunkName(const ScriptFileRecord* record, char out[31]);

// Makes the resource loader hand loaded script files to ScriptFile_Compile (the Lua host's boot step).
void ScriptFile_InstallLoaderService();
// The host's end: records still held by someone leave its table and live on without it.
void ScriptFile_ForgetAll(ScriptHost* host);
