#include "core/diagnostics.h"
#include "platform/log_window.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

class LogWindowTest : public testing::Test
{
protected:
    void TearDown() override { LogWindow_Shutdown(); }

    static std::string Text()
    {
        std::string text(LogWindow_CopyText(nullptr, 0) + 1, '\0');
        text.resize(LogWindow_CopyText(text.data(), text.size()));
        return text;
    }
};

TEST_F(LogWindowTest, ClosedWindowDiscardsText)
{
    EXPECT_EQ(LogWindow_Handle(), kLogWindowNoHandle);
    EXPECT_FALSE(LogWindow_Create()) << "no class registered yet";
    testing::internal::CaptureStdout();
    LogWindow_Print("lost\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(LogWindow_RegisterClass());
    LogWindow_Print("still lost\n");
    EXPECT_EQ(Text(), "");
}

TEST_F(LogWindowTest, OpenWindowWritesToStandardOutputAndTakesDiagnostics)
{
    ASSERT_TRUE(LogWindow_RegisterClass());
    ASSERT_TRUE(LogWindow_Create());
    EXPECT_NE(LogWindow_Handle(), kLogWindowNoHandle);
    EXPECT_NE(LogWindow_TextHandle(), kLogWindowNoHandle);

    testing::internal::CaptureStdout();
    LogWindow_Printf("stage %02d loaded\n", 7);
    Diag_Print("pool %s full\n", "task");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stage 07 loaded\npool task full\n");
    EXPECT_EQ(Text(), "stage 07 loaded\npool task full\n");

    char small[8];
    EXPECT_EQ(LogWindow_CopyText(small, sizeof small), 31u);
    EXPECT_STREQ(small, "k full\n"); // the newest text

    LogWindow_Command(kLogWindowCommandCopy);
    EXPECT_EQ(Text().size(), 31u);
    LogWindow_Command(kLogWindowCommandClear);
    EXPECT_EQ(Text(), "");

    // Closing forgets the handles and gives diagnostics back.
    LogWindow_Destroy();
    EXPECT_EQ(LogWindow_Handle(), kLogWindowNoHandle);
    EXPECT_EQ(LogWindow_TextHandle(), kLogWindowNoHandle);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Diag_Print("to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

TEST_F(LogWindowTest, FullBufferKeepsTheNewestLines)
{
    ASSERT_TRUE(LogWindow_RegisterClass());
    ASSERT_TRUE(LogWindow_Create());
    std::string line(1000, 'a');
    line.back() = '\n';
    std::string chunk;
    for (int i = 0; i < 1024; ++i)
        chunk += line; // about 1 MB
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i)
        LogWindow_Print(chunk.c_str());
    LogWindow_Print("last\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.size(), 5 * chunk.size() + 5);
    std::string text = Text();
    EXPECT_LT(text.size(), kLogWindowBufferSize);
    EXPECT_GT(text.size(), kLogWindowBufferSize - 2000);
    EXPECT_EQ(text.substr(text.size() - 5), "last\n");
    EXPECT_EQ(text.substr(0, 1000), line) << "the window starts at a whole line";
}

} // namespace
