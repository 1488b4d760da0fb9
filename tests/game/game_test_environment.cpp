// The process the game tests run in: heaps up, and a per-user state folder whose registry names
// German (1031) as the installed language, so the one-time language read sees it.
#include "core/heap.h"
#include "host/registry/registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

class GameEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        home_ = std::make_unique<TempHome>();
        ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", u"1031"));
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
    void TearDown() override
    {
        Mem_ShutdownHeaps();
        home_.reset();
    }

private:
    std::unique_ptr<TempHome> home_;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new GameEnvironment);

} // namespace
