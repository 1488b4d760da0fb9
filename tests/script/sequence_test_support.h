// The sequence system's tests: six system scripts written as loose files, the sequence system made
// by its boot step, and helpers that wait for chunks and read the scripts' call log.
#pragma once

#include "script/script_file.h"
#include "script/sequence_manager.h"
#include "script_test_support.h"

#include <string>

namespace stest
{

class SequenceTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        std::filesystem::create_directories("lua/sys");
        std::filesystem::create_directories("lua/seq");
        WriteScript("lua/sys/seq_system.lua",
                    "calls = {} start_result = true\n"
                    "function log(s) calls[#calls + 1] = s end\n"
                    "function sys_loop() log('loop') end\n"
                    "function sys_seq_start(name, n, ...) log('start ' .. name .. ' ' .. n .. ' ' ..\n"
                    "  table.concat({...}, ',')) return start_result end\n"
                    "function sys_seq_end() log('end') end\n"
                    "function sys_seq_act_load(name) log('act load ' .. name) end\n"
                    "function sys_seq_pause(on) log('pause ' .. tostring(on)) end\n"
                    "function sys_act_is_active(name) return name == 'busy' end\n");
        for (const char* other : {"seq_script", "seq_dao", "seq_oneshot", "seq_minigame", "seq_resource"})
            WriteScript(std::string("lua/sys/") + other + ".lua", std::string("loaded_") + other + " = true");
        for (const char* sequence : {"act01", "act02", "seq_tgs1", "seq_title"})
            WriteScript(std::string("lua/seq/") + sequence + ".lua", std::string("log('chunk ") + sequence + "')");
    }

    void TearDown() override
    {
        SequenceServices_Set(SequenceServiceHooks{});
        ScriptTest::TearDown();
    }

    static void WriteScript(const std::string& path, const std::string& text)
    {
        rtest::WriteFile(path.c_str(), std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // Boots the sequence system and waits for the system scripts; runs them as phase 38 would.
    SequenceManager* Boot()
    {
        EXPECT_EQ(BootStep_SequenceManager(), 0);
        SequenceManager* manager = SequenceManager_Get();
        EXPECT_NE(manager, nullptr);
        if (manager == nullptr)
            return nullptr;
        EXPECT_TRUE(RunUntil([&] { return manager->GetLoadState() != 1; }));
        EXPECT_EQ(manager->GetLoadState(), 0);
        EXPECT_TRUE(Sequence_RunSystemScripts(manager));
        return manager;
    }

    bool AddAndLoad(SequenceManager* manager, const char* name)
    {
        Sequence_SequenceChunkAdd(manager, "seq/", name, nullptr);
        return RunUntil([&] { return Sequence_SequenceChunksReady(manager); });
    }

    // The scripts' call log, joined by '|', and emptied.
    std::string TakeCalls(SequenceManager* manager)
    {
        Run(manager->context, "joined = table.concat(calls, '|') calls = {}");
        return GlobalText(manager->context, "joined");
    }
};

} // namespace stest
