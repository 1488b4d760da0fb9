#include "demo_lua.h"

#include "par_writer.h"

#include <cstdio>
#include <fstream>
#include <utility>

namespace demo_lua_cpp
{

// The story's frame: "sys_loop" logs now and then, fades the screen in from black with
// Sequence.SetFade and runs the title chunk that "seq_chunk_list" listed, once it is loaded.
constexpr const char* kSeqSystem = R"(-- The demo's system script: the entry functions the sequence system calls.
demo = { frame = 0, title_run = false }

function sys_loop()
  demo.frame = demo.frame + 1
  if demo.frame == 1 then
    print("sys_loop: first frame, fading in from black")
    Sequence.SetFade(0, 0, 0, 1000)
    Sequence.SetFade(0, 0, 0, -1)
  end
  if not demo.title_run and Sequence.LoadChunk("seq_title") then
    demo.title_run = true
  end
  if demo.frame % 60 == 0 then
    print("sys_loop: frame " .. demo.frame)
  end
  return true
end

function sys_seq_start(name, number, ...)
  print("sys_seq_start: " .. tostring(name) .. " " .. tostring(number))
  return true
end

function sys_seq_end() end
function sys_seq_pause(on) end
function sys_seq_act_load(name) end
function sys_seq_load_start_point(name) end
function sys_act_start(name) end
function sys_act_is_active(name) return false end
function sys_act_stop(name) end
)";

constexpr const char* kChunkList = R"(-- The sequences of the demo.
Sequence.SequenceChunkAdd("seq/", "seq_title", "Title")
)";

constexpr const char* kSeqTitle = R"(-- The title sequence: shows a line and the loading screen, and says so.
print("seq_title: the title chunk runs")
Script.Message("Halvane{t90}")
Sequence.GameLoadingBegin()
print("seq_title: loading screen " .. (Sequence.IsGameLoadingEnd() and "not shown" or "shown"))
)";

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace demo_lua_cpp

std::vector<DemoLuaFile> DemoLua_Files(const std::string& archive)
{
    if (archive == "lua.par")
        return {{"dao/common.lua", "-- Lines shared by every chapter's conversations.\ndemo_common = true\n"}};
    if (archive == "lua/sys.par")
    {
        std::vector<DemoLuaFile> files = {{"seq_system.lua", demo_lua_cpp::kSeqSystem},
                                          {"seq_chunk_list.lua", demo_lua_cpp::kChunkList}};
        for (const char* name : {"seq_script", "seq_dao", "seq_oneshot", "seq_minigame", "seq_resource"})
            files.push_back({std::string(name) + ".lua", std::string("-- ") + name + ": nothing yet in the demo.\n"});
        return files;
    }
    if (archive == "lua/seq.par")
        return {{"seq_title.lua", demo_lua_cpp::kSeqTitle}};
    return {};
}

bool DemoLua_Build(const std::string& archive, const std::vector<ParWriterFile>& extra, std::vector<std::uint8_t>* out)
{
    std::vector<ParWriterFile> files = extra;
    for (const DemoLuaFile& file : DemoLua_Files(archive))
        files.push_back({file.path, demo_lua_cpp::Bytes(file.text), false});
    std::string error;
    if (!ParWriter_Build(files, ParWriterOptions{}, out, &error))
    {
        std::fprintf(stderr, "halvane-demo: cannot build %s: %s\n", archive.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool DemoLua_Write(const std::filesystem::path& root)
{
    // "lua/sys.par" and "lua/seq.par" live inside "lua.par": once it is mounted as "lua", the folder
    // "lua/" is the archive's, so the inner archives are opened from it.
    const std::vector<ParWriterFile> none;
    std::vector<std::uint8_t> sys;
    std::vector<std::uint8_t> seq;
    if (!DemoLua_Build("lua/sys.par", none, &sys) || !DemoLua_Build("lua/seq.par", none, &seq))
        return false;
    std::vector<ParWriterFile> inner(2);
    inner[0].path = "sys.par";
    inner[0].data = std::move(sys);
    inner[1].path = "seq.par";
    inner[1].data = std::move(seq);
    std::vector<std::uint8_t> lua;
    if (!DemoLua_Build("lua.par", inner, &lua))
        return false;
    std::ofstream out(root / "lua.par", std::ios::binary);
    out.write(reinterpret_cast<const char*>(lua.data()), static_cast<std::streamsize>(lua.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-demo: cannot write %s\n", (root / "lua.par").c_str());
        return false;
    }
    return true;
}
