// The real program as a new user meets it: environment settings it cannot use, a user
// configuration that is missing, damaged or asks for a size the display lacks, and what a clean
// exit leaves behind in /dev/shm.
#include "host/process/process.h"
#include "support/process.h"
#include "support/temp_home.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class SettingsProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        content_ = fs::path(home_.Path()) / "game";
        ProcessResult built = RunProcess({HALVANE_DEMO, content_.string()}, {{"HALVANE_HOME", home_.Path()}});
        ASSERT_EQ(built.status, 0) << built.output;
    }
    void TearDown() override { HostProcess_RemoveNames(); }

    ProcessResult RunGame(const std::string& frames = "5")
    {
        return RunProcess({HALVANE_PROGRAM}, {{"HALVANE_HOME", home_.Path()}, {"HALVANE_FRAMES", frames}},
                          content_.string());
    }

    std::string ReadConfig() const
    {
        std::ifstream in(content_ / "savedata/UserCFG.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteConfig(const std::string& text) const
    {
        fs::remove_all(content_ / "savedata/UserCFG.txt");
        std::ofstream(content_ / "savedata/UserCFG.txt", std::ios::binary) << text;
    }

    static bool Has(const ProcessResult& r, const std::string& text)
    {
        return r.output.find(text) != std::string::npos;
    }

    TempHome home_;
    fs::path content_;
};

TEST_F(SettingsProcess, AFrameLimitThatIsNotAPositiveNumberIsRefused)
{
    for (const char* frames : {"0", "-1", "abc", "", "1e20", "99999999999"})
    {
        SCOPED_TRACE(frames);
        const ProcessResult r = RunGame(frames);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_TRUE(Has(r, std::string("Halvane: HALVANE_FRAMES=\"") + frames + "\" is not a whole number of frames"))
            << r.output;
        EXPECT_FALSE(Has(r, "start-up")) << r.output;
    }
}

TEST_F(SettingsProcess, TheLogSaysWhyTheUserConfigurationWasNotRead)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<input>";
    struct Case
    {
        const char* what;
        std::string text; // "folder": a folder in the file's place
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "not a valid configuration"},
        {"damaged", "<graphic><resolution width=", "not a valid configuration"},
        {"nested 200,000 deep", deep, "not a valid configuration"},
        {"folder", "folder", "not readable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteConfig(c.text == "folder" ? std::string() : c.text);
        if (c.text == "folder")
        {
            fs::remove(content_ / "savedata/UserCFG.txt");
            fs::create_directory(content_ / "savedata/UserCFG.txt");
        }
        const ProcessResult r = RunGame();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(
            Has(r, std::string("start-up step 10: no user configuration: \"savedata/UserCFG.txt\" ") + c.reason))
            << r.output;
        EXPECT_TRUE(Has(r, "Critical Error!: Configuration file not found, please run the configuration tool."))
            << "the message box keeps its text: " << r.output;
        EXPECT_TRUE(Has(r, "Halvane: exit status 0, 0 windows left")) << r.output;
        fs::remove_all(content_ / "savedata/UserCFG.txt");
    }
}

TEST_F(SettingsProcess, ASizeTheDisplayLacksStartsAtTheDefaultSize)
{
    const std::string good = ReadConfig();
    const std::size_t at = good.find("width=\"");
    ASSERT_NE(at, std::string::npos) << good;
    for (const char* size : {"-5", "2000000000"})
    {
        SCOPED_TRACE(size);
        std::string text = good;
        const std::size_t end = text.find('"', at + 7);
        text.replace(at + 7, end - at - 7, size);
        WriteConfig(text);
        const ProcessResult r = RunGame();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(Has(r, "start-up step 10: user configuration 640x480")) << r.output;
        EXPECT_TRUE(Has(r, "start-up: done")) << r.output;
    }
}

TEST_F(SettingsProcess, ACleanExitLeavesNoSharedObjectsBehind)
{
    const ProcessResult r = RunGame();
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(Has(r, "start-up: done")) << r.output;
    EXPECT_EQ(HostProcess_RemoveNames(), 0) << "names of this user folder left in /dev/shm";
}

TEST_F(SettingsProcess, TheDemoBuilderParsesItsOptions)
{
    const std::string work = home_.Path();
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: halvane-demo OUTDIR"},
        {{"out", "--dao-input", "x"}, 2, "--dao-input \"x\" is not a whole number"},
        {{"out", "--dao-input", "1e3"}, 2, "is not a whole number"},
        {{"out", "--locale", "abc"}, 2, "--locale \"abc\" is not a number"},
        {{"out", "--frobnicate", "1"}, 2, "unknown option --frobnicate"},
        {{"out", "--dao-input"}, 2, "--dao-input needs a value"},
        {{}, 2, "usage: halvane-demo OUTDIR"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> argv = {HALVANE_DEMO};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunProcess(argv, {{"HALVANE_HOME", home_.Path()}}, work);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_TRUE(Has(r, c.output)) << r.output;
    }
    EXPECT_FALSE(fs::exists(fs::path(work) / "--help"));
    EXPECT_FALSE(fs::exists(fs::path(work) / "out"));

    // A folder where the user configuration belongs: the builder says it could not write it.
    fs::remove(content_ / "savedata/UserCFG.txt");
    fs::create_directory(content_ / "savedata/UserCFG.txt");
    const ProcessResult r = RunProcess({HALVANE_DEMO, content_.string()}, {{"HALVANE_HOME", home_.Path()}});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r, "halvane-demo: cannot write " + (content_ / "savedata/UserCFG.txt").string())) << r.output;
    EXPECT_TRUE(fs::is_directory(content_ / "savedata/UserCFG.txt"));
}

} // namespace
