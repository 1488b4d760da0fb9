#include "core/platform_init.h"
#include "core/thread.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

std::string g_calls;

TEST(PlatformInitTest, StartsAndEndsThroughTheLaterLayersHooks)
{
    g_calls.clear();
    Platform_SetHooks({[]
                       {
                           g_calls += "fs-start ";
                           return S_OK;
                       },
                       [] { g_calls += "fs-end "; }, [] { g_calls += "log-end "; }});
    ASSERT_EQ(Platform_Init(), S_OK);
    EXPECT_EQ(Platform_MainThreadId(), Thread_CurrentId());
    ASSERT_NE(Platform_Scratch(), nullptr);
    EXPECT_EQ(Platform_ScratchSize(), kPlatformScratchSize);
    static_cast<char*>(Platform_Scratch())[kPlatformScratchSize - 1] = 1;
    Platform_Shutdown();
    EXPECT_EQ(g_calls, "fs-start fs-end log-end ");
    EXPECT_EQ(Platform_Scratch(), nullptr);
    EXPECT_EQ(Platform_MainThreadId(), 0u);
    Platform_SetHooks({});
}

TEST(PlatformInitTest, FileSystemFailureIsPassedOn)
{
    Platform_SetHooks({[] { return E_FAIL; }, nullptr, nullptr});
    EXPECT_EQ(Platform_Init(), E_FAIL);
    Platform_Shutdown();
    Platform_SetHooks({});
    EXPECT_EQ(Platform_Init(), S_OK);
    Platform_Shutdown();
}

} // namespace
