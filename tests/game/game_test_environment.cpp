// The process the game tests run in: heaps up, and a per-user state folder whose registry names
// German (1031) as the installed language, so the one-time language read sees it.
#include "core/heap.h"
#include "host/registry/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class GameEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/halvane-game-home-XXXXXX";
        home_ = mkdtemp(pattern);
        setenv("HALVANE_HOME", home_.c_str(), 1);
        ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"1031"));
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
    void TearDown() override
    {
        Mem_ShutdownHeaps();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

private:
    std::string home_;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new GameEnvironment);

}  // namespace
