// The real program started as a process on content the demo builder writes: the start-up steps in
// their order, the fatal start-up failures with their localised messages, the second instance, the
// language of the messages, the pending lobby invitation, and the clean shutdown after each.
#include "host/process/process.h"
#include "host/registry/registry.h"
#include "support/process.h"
#include "support/temp_home.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

class StartupProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        content_ = fs::path(home_.Path()) / "game";
        fs::create_directories(content_);
    }

    // The demo content, with the builder's options.
    void BuildContent(std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {HALVANE_DEMO, content_.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        ProcessResult built = RunProcess(argv, {{"HALVANE_HOME", home_.Path()}});
        ASSERT_EQ(built.status, 0) << built.output;
    }

    ProcessResult RunGame(std::vector<std::string> args = {}, Env env = {})
    {
        std::vector<std::string> argv = {HALVANE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back({"HALVANE_HOME", home_.Path()});
        env.push_back({"HALVANE_FRAMES", "30"});
        return RunProcess(argv, env, content_.string());
    }

    static void SetLocale(const char16_t* lcid)
    {
        ASSERT_TRUE(HostRegistry_SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", u"locale", lcid));
    }

    // A clean end whatever happened before: the last line of the program and no window left.
    static void ExpectCleanEnd(const ProcessResult& r)
    {
        EXPECT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("shutdown: done"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Halvane: exit status 0, 0 windows left"), std::string::npos) << r.output;
    }

    static bool Has(const ProcessResult& r, const std::string& text)
    {
        return r.output.find(text) != std::string::npos;
    }

    TempHome home_;
    fs::path content_;
};

TEST_F(StartupProcess, StartsInOrderAndHandsOverToTheBootScenes)
{
    BuildContent();
    ProcessResult r = RunGame();
    ExpectCleanEnd(r);
    std::size_t at = 0;
    for (int step : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20})
    {
        const std::size_t found = r.output.find("start-up step " + std::to_string(step) + ":", at);
        ASSERT_NE(found, std::string::npos) << "step " << step << "\n" << r.output;
        at = found;
    }
    EXPECT_TRUE(Has(r, "start-up step 12: shader module \"module/w32/kelmar_shader_w32.dll\" loaded")) << r.output;
    EXPECT_TRUE(Has(r, "start-up: done")) << r.output;
    // "boot_1st" lives for one frame and hands over to "boot", which runs until the frames are up.
    const std::size_t first = r.output.find("scene: switch to 1 \"boot_1st\" (argument 0)\n", at);
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scene: switch to 3 \"boot\" (argument 0)\n", first), std::string::npos) << r.output;
    EXPECT_FALSE(Has(r, "Critical Error!")) << r.output;
    EXPECT_FALSE(Has(r, "failed")) << r.output;
}

// Each fatal failure of start-up: its message (none for the shader module) and the step that
// stopped, then the shutdown of what exists.
TEST_F(StartupProcess, FatalFailuresShowTheirMessageAndShutDownCleanly)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> demoOptions;
        const char* removeFile;
        Env env;
        const char* message; // null: no message at all
        const char* failedStep;
    } cases[] = {
        {"no user configuration",
         {},
         "savedata/UserCFG.txt",
         {},
         "Critical Error!: Configuration file not found, please run the configuration tool.",
         "start-up step 10: user configuration failed"},
        {"online service refused",
         {},
         nullptr,
         {{"HALVANE_ONLINE", "off"}},
         "Critical Error!: The Steam client is not running. Please run the Steam client and try again. This "
         "application will now close.",
         "start-up step 7: online service failed"},
        {"adapter not present",
         {"--adapter-description", "Absent Adapter 9000"},
         nullptr,
         {},
         "Critical Error!: Graphics device is invalid, please run the configuration tool.",
         "start-up step 11: graphics device failed"},
        {"shader module missing",
         {},
         "module/w32/kelmar_shader_w32.dll",
         {},
         nullptr,
         "start-up step 15: shader module failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(content_);
        fs::create_directories(content_);
        BuildContent(c.demoOptions);
        if (c.removeFile != nullptr)
        {
            ASSERT_TRUE(fs::remove(content_ / c.removeFile));
        }
        ProcessResult r = RunGame({}, c.env);
        ExpectCleanEnd(r);
        if (c.message != nullptr)
            EXPECT_TRUE(Has(r, c.message)) << r.output;
        else
            EXPECT_FALSE(Has(r, "Critical Error!")) << r.output;
        EXPECT_TRUE(Has(r, c.failedStep)) << r.output;
        EXPECT_FALSE(Has(r, "start-up: done")) << r.output;
        EXPECT_FALSE(Has(r, "scene: switch")) << r.output;
    }
}

// This test process holds the single-instance mutex as a first instance would: the program, with or
// without "-multi_instance", ends with message 5003 and leaves no window.
TEST_F(StartupProcess, SecondInstanceEndsWithItsMessageAndNoWindow)
{
    BuildContent();
    HANDLE mutex = CreateMutexA(nullptr, false, "Halvane");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), kWaitObject0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-multi_instance"}})
    {
        ProcessResult r = RunGame(args);
        ExpectCleanEnd(r);
        EXPECT_TRUE(Has(r, "Critical Error!: Multiple instances of this game has been found, this application will "
                           "now close."))
            << r.output;
        EXPECT_TRUE(Has(r, "start-up step 6: single-instance check failed")) << r.output;
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    ProcessResult alone = RunGame();
    ExpectCleanEnd(alone);
    EXPECT_TRUE(Has(alone, "start-up: done")) << alone.output;
}

// The registry's locale picks the language of the messages (and of the text); an id outside the list
// keeps English. German text speaks English when no German voice archive is installed.
TEST_F(StartupProcess, LocaleDecidesTheLanguageOfTheMessages)
{
    struct Case
    {
        const char16_t* locale;
        bool germanVoices;
        const char* message;
        const char* languages;
    } cases[] = {
        {u"1031", false,
         "Kritischer Fehler!: Konfigurationsdatei nicht gefunden. Bitte f\xC3\xBChre das Konfigurationstool aus.",
         "locale 1031, text language 2, voice language 1,"},
        {u"1031", true, "Kritischer Fehler!: Konfigurationsdatei nicht gefunden.",
         "locale 1031, text language 2, voice language 2,"},
        {u"1041", false, "Critical Error!: Configuration file not found, please run the configuration tool.",
         "locale 1033, text language 1, voice language 1,"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.languages);
        fs::remove_all(content_);
        fs::create_directories(content_);
        BuildContent();
        ASSERT_TRUE(fs::remove(content_ / "savedata/UserCFG.txt"));
        if (c.germanVoices)
        {
            fs::create_directories(content_ / "sound");
            std::ofstream(content_ / "sound/stream_GE.cpk") << "voices";
        }
        SetLocale(c.locale);
        ProcessResult r = RunGame();
        ExpectCleanEnd(r);
        EXPECT_TRUE(Has(r, c.message)) << r.output;
        EXPECT_TRUE(Has(r, c.languages)) << r.output;
    }
}

TEST_F(StartupProcess, ProfileDaoInputReachesTheOptions)
{
    BuildContent({"--dao-input", "1"});
    ProcessResult r = RunGame();
    ExpectCleanEnd(r);
    EXPECT_TRUE(Has(r, "DaoInput 1")) << r.output;
    ASSERT_TRUE(fs::remove(content_ / "profile.ini"));
    r = RunGame();
    ExpectCleanEnd(r);
    EXPECT_TRUE(Has(r, "DaoInput 0")) << r.output;
}

// "-player_id" picks the player of the input manager's first user (a digit above 7 gives 7).
TEST_F(StartupProcess, PlayerIdReachesTheInputManager)
{
    BuildContent();
    ProcessResult r = RunGame({"-player_id9"});
    ExpectCleanEnd(r);
    EXPECT_TRUE(Has(r, "input manager for player 7")) << r.output;
}

// "+connect_lobby" hands the lobby to the online holder before start-up; the first frame takes it as an
// invitation. Without the scene "sequence" it stays pending (the boot scene would read it). An id that
// is missing or not a number joins nothing.
TEST_F(StartupProcess, ConnectLobbyBecomesAPendingInvitation)
{
    BuildContent();
    struct Case
    {
        std::vector<std::string> args;
        const char* expected; // null: no invitation
    } cases[] = {
        {{"+connect_lobby", "109775241234567890"}, "invitation: lobby 109775241234567890 pending"},
        {{"+connect_lobby", "x12"}, nullptr},
        {{"+connect_lobby"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        ProcessResult r = RunGame(c.args);
        ExpectCleanEnd(r);
        if (c.expected != nullptr)
            EXPECT_TRUE(Has(r, c.expected)) << r.output;
        else
            EXPECT_FALSE(Has(r, "invitation:")) << r.output;
        EXPECT_EQ(Has(r, "no lobby is joined"), !c.args.empty() && c.expected == nullptr) << r.output;
    }
}

} // namespace
