#include "core/task_registry.h"
#include "game/game_flags.h"

#include <gtest/gtest.h>

namespace
{

TEST(GameFlags, WithoutALoaderFlagsWorkByIdAndNamesAreUnknown)
{
    TaskRegistry_Init();
    // No loader: the request fails at once and the installer finds nothing to install.
    ASSERT_TRUE(GameFlags_Start("global_flags.gfl"));
    EXPECT_TRUE(GameFlags_PollInstall());
    EXPECT_EQ(GameFlags_Block(), nullptr);
    EXPECT_EQ(GameFlags_FindIdByName("demo_boot_seen"), kNoGameFlag);
    EXPECT_EQ(GameFlags_SetRange(0x01000000, 0x01000002, true), 0u);

    GameFlags_Set(0x01000023);
    EXPECT_TRUE(GameFlags_Test(0x01000023));
    EXPECT_FALSE(GameFlags_Test(0x01000022));
    EXPECT_FALSE(GameFlags_Test(kNoGameFlag));
    GameFlags_Clear(0x01000023);
    EXPECT_FALSE(GameFlags_Test(0x01000023));
    GameFlags_Set(0xFF0000FF); // the last word of the last category
    EXPECT_TRUE(GameFlags_Test(0xFF0000FF));
    GameFlags_Shutdown();
    EXPECT_FALSE(GameFlags_Test(0xFF0000FF));
}

} // namespace
