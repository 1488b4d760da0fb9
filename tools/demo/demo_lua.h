// The demo's Lua scripts: the six system scripts, the chunk list and a title sequence, written as
// source text and packed into "lua/sys.par" and "lua/seq.par", which travel inside "lua.par".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct DemoLuaFile
{
    std::string path; // inside its archive
    std::string text;
};

// The files of one archive ("lua.par", "lua/sys.par" or "lua/seq.par").
std::vector<DemoLuaFile> DemoLua_Files(const std::string& archive);
// Writes "lua.par" (holding "sys.par" and "seq.par") under the installation folder; false (said on
// standard error) on failure.
bool DemoLua_Write(const std::filesystem::path& root);
