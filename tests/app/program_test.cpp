// Runs the real program as a process, the way a player or run.sh starts it: on the demo content, for a
// bounded run, and on an installation without a user configuration.
#include "support/process.h"
#include "support/temp_home.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class Program : public testing::Test
{
protected:
    void SetUp() override
    {
        content_ = fs::path(home_.Path()) / "game";
        fs::create_directories(content_);
    }

    void BuildContent()
    {
        ProcessResult built = RunProcess({HALVANE_DEMO, content_.string()}, {{"HALVANE_HOME", home_.Path()}});
        ASSERT_EQ(built.status, 0) << built.output;
    }

    ProcessResult Run(const char* frames, std::vector<std::string> args = {})
    {
        std::vector<std::string> argv = {HALVANE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, {{"HALVANE_HOME", home_.Path()}, {"HALVANE_FRAMES", frames}, {"HALVANE_UNPACED", "1"}},
                          content_.string());
    }

    // Where `text` starts at or after `from`; npos when it does not.
    static std::size_t Find(const ProcessResult& r, const std::string& text, std::size_t from = 0)
    {
        return r.output.find(text, from);
    }

    TempHome home_;
    fs::path content_;
};

// The demo boots as the game does: "boot_1st" makes the first five services in its one frame, "boot"
// plays the splash (the logo movie, then the two pictures) while it loads the particle shaders, mounts
// "db.par", makes the other 44 services and mounts "chara.par"; once everything is ready and the
// splash has ended it starts "sequence" in the menu mode (argument 2). Every frame runs the loader's
// update and its compaction, and shutdown releases the loader before the device and the workers go.
TEST_F(Program, BootsTheDemoThroughAllFortyNineStepsToTheSequenceScene)
{
    BuildContent();
    ProcessResult r = Run("900");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;

    std::size_t at = Find(r, "start-up: done");
    ASSERT_NE(at, std::string::npos) << r.output;
    const char* const firstScene[] = {
        "boot step 1: render-phase callbacks (8 phase-38 slots)",
        "boot step 2: double-buffered object pools (slot 1)",
        "boot step 3: model resource manager",
        "boot step 4: resource loader (compaction in the render phase, request index of the model resource manager",
        "boot step 5: sound manager (slot 4)",
        "scene: switch to 1 \"boot_1st\" (argument 0)",
        "scene: switch to 3 \"boot\" (argument 0)",
        "splash: movie \"",
        "hd_orvo_logo_us1012.sfd\" opened (64x36, 48 frames)",
        "splash: movie \"",
        "boot step 6: particle manager (slot 5)",
        "boot: particle shader archive \"shader/sh_ptc_all_w32.par\" requested",
        "boot: particle shaders built; \"db.par\" mount requested",
    };
    for (const char* line : firstScene)
    {
        at = Find(r, line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << r.output;
    }
    for (int step = 7; step <= 49; ++step)
    {
        at = Find(r, "boot step " + std::to_string(step) + ": ", at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << r.output;
    }
    EXPECT_EQ(Find(r, "failed"), std::string::npos) << r.output;
    const std::size_t steps = at;
    EXPECT_NE(Find(r, "boot: \"chara.par\" mount requested", steps), std::string::npos) << r.output;
    const std::size_t db = Find(r, "boot: \"db.par\" mounted", steps);
    const std::size_t chara = Find(r, "boot: \"chara.par\" mounted", steps);
    const std::size_t picture1 = Find(r, "splash: image 25 done after", steps);
    const std::size_t picture2 = Find(r, "splash: image 27 done after", picture1);
    const std::size_t sequence =
        Find(r, "boot: 49 services ready, loader idle; scene \"sequence\" requested (argument 2)", steps);
    ASSERT_NE(db, std::string::npos) << r.output;
    ASSERT_NE(chara, std::string::npos) << r.output;
    ASSERT_NE(picture1, std::string::npos) << r.output;
    ASSERT_NE(picture2, std::string::npos) << r.output;
    ASSERT_NE(sequence, std::string::npos) << r.output;
    EXPECT_LT(picture2, sequence) << "the splash always plays to its end";
    EXPECT_LT(chara, sequence);
    EXPECT_NE(Find(r, "scene: switch to 5 \"sequence\" (argument 2)", sequence), std::string::npos) << r.output;

    const std::size_t released = Find(r, "shutdown: resource loader released after ", sequence);
    ASSERT_NE(released, std::string::npos) << r.output;
    unsigned updates = 0;
    unsigned compactions = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + released,
                          "shutdown: resource loader released after %u frame updates and %u compaction passes",
                          &updates, &compactions),
              2)
        << r.output;
    EXPECT_GE(updates, 300u) << r.output;
    EXPECT_GE(compactions, 300u) << r.output;

    // The physics world made by step 27 steps every frame until shutdown releases it.
    const std::size_t physics = Find(r, "shutdown: physics world released after ", sequence);
    ASSERT_NE(physics, std::string::npos) << r.output;
    unsigned physicsFrames = 0;
    ASSERT_EQ(
        std::sscanf(r.output.c_str() + physics, "shutdown: physics world released after %u frames", &physicsFrames), 1)
        << r.output;
    EXPECT_GE(physicsFrames, 100u) << r.output;
    EXPECT_LT(released, Find(r, "shutdown: frame renderer, workers and graphics device released")) << r.output;
    EXPECT_NE(Find(r, "Halvane: exit status 0, 0 windows left", released), std::string::npos) << r.output;
}

// A boot that can never finish says once why and keeps the window running until the player closes
// it: a missing character archive never mounts, a damaged database archive fails its mount.
TEST_F(Program, ABootThatCannotFinishSaysOnceWhyAndStaysResponsive)
{
    struct Case
    {
        const char* file;
        bool remove; // else overwritten with bytes that are no archive
        const char* why;
    } cases[] = {
        {"chara.par", true, "boot: \"chara.par\" could not be mounted; the boot cannot finish"},
        {"db.par", false, "boot: \"db.par\" could not be mounted; the boot cannot finish"},
    };
    for (const Case& c : cases)
    {
        BuildContent();
        if (c.remove)
            fs::remove(content_ / c.file);
        else
        {
            std::FILE* damaged = std::fopen((content_ / c.file).c_str(), "wb");
            ASSERT_NE(damaged, nullptr);
            std::fputs("not an archive at all", damaged);
            std::fclose(damaged);
        }
        ProcessResult r = Run("400");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        const std::size_t first = Find(r, c.why);
        ASSERT_NE(first, std::string::npos) << c.file << "\n" << r.output;
        EXPECT_EQ(Find(r, c.why, first + 1), std::string::npos) << "said once";
        EXPECT_EQ(Find(r, "scene \"sequence\" requested"), std::string::npos) << r.output;
        EXPECT_NE(Find(r, "Halvane: exit status 0, 0 windows left", first), std::string::npos) << r.output;
    }
}

// An invitation that arrives before the game runs makes the boot start "sequence" in the invitation
// mode (argument 12) instead of the menu mode.
TEST_F(Program, AnInvitationDuringTheBootStartsTheSequenceInTheInvitationMode)
{
    BuildContent();
    ProcessResult r = Run("900", {"+connect_lobby", "109775241234567890"});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_NE(Find(r, "scene \"sequence\" requested (argument 12)"), std::string::npos) << r.output;
}

// A player who starts the game before running the configuration tool gets the message that says so,
// and the program goes no further than the configuration and ends cleanly.
TEST_F(Program, WithoutAUserConfigurationSaysSoAndStopsBeforeTheDevice)
{
    ProcessResult r = Run("3");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_NE(Find(r, "Critical Error!: Configuration file not found, please run the configuration tool."),
              std::string::npos)
        << r.output;
    EXPECT_EQ(Find(r, "start-up step 11:"), std::string::npos) << r.output;
    EXPECT_EQ(Find(r, "boot step"), std::string::npos) << r.output;
    EXPECT_NE(Find(r, "shutdown: done"), std::string::npos) << r.output;
    EXPECT_NE(Find(r, "Halvane: exit status 0, 0 windows left"), std::string::npos) << r.output;
}

} // namespace
