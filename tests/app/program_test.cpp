// Runs the real program as a process, the way a player or run.sh starts it: on the demo content, for a
// bounded run, and on an installation without a user configuration.
#include "support/process.h"
#include "support/temp_home.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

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

    ProcessResult Run(const char* frames)
    {
        return RunProcess({HALVANE_PROGRAM}, {{"HALVANE_HOME", home_.Path()}, {"HALVANE_FRAMES", frames}},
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

// The first services exist before the first frame, in their boot-step order: the render-phase
// callbacks, the model resource manager, then the resource loader, whose compaction registers with
// the callbacks and whose finished requests go into the manager's index. Every frame runs the
// loader's phase-0 update and its phase-38 compaction (the one frame of the first scene and the four
// that shutdown lets settle), and shutdown releases the loader before the device and the workers go.
TEST_F(Program, MakesTheFirstServicesAndRunsTheLoaderEveryFrame)
{
    BuildContent();
    ProcessResult r = Run("30");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;

    const std::size_t step20 = Find(r, "start-up step 20:");
    const std::size_t callbacks = Find(r, "boot step 1: render-phase callbacks (8 phase-38 slots)", step20);
    const std::size_t registry = Find(r, "boot step 3: model resource manager", callbacks);
    const std::size_t loader =
        Find(r,
             "boot step 4: resource loader (compaction in the render phase, request index of the "
             "model resource manager",
             registry);
    const std::size_t done = Find(r, "start-up: done", loader);
    ASSERT_NE(step20, std::string::npos) << r.output;
    ASSERT_NE(callbacks, std::string::npos) << r.output;
    ASSERT_NE(registry, std::string::npos) << r.output;
    ASSERT_NE(loader, std::string::npos) << r.output;
    ASSERT_NE(done, std::string::npos) << r.output;

    const std::size_t released = Find(r, "shutdown: resource loader released after ", done);
    ASSERT_NE(released, std::string::npos) << r.output;
    unsigned updates = 0;
    unsigned compactions = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + released,
                          "shutdown: resource loader released after %u frame updates and %u compaction passes",
                          &updates, &compactions),
              2)
        << r.output;
    EXPECT_GE(updates, 5u) << r.output;
    EXPECT_GE(compactions, 5u) << r.output;

    // The physics world made in start-up steps every frame until shutdown releases it.
    const std::size_t physics =
        Find(r, "shutdown: physics world released after ", Find(r, "start-up: physics world ready"));
    ASSERT_NE(physics, std::string::npos) << r.output;
    unsigned physicsFrames = 0;
    ASSERT_EQ(
        std::sscanf(r.output.c_str() + physics, "shutdown: physics world released after %u frames", &physicsFrames), 1)
        << r.output;
    EXPECT_GE(physicsFrames, 5u) << r.output;
    EXPECT_LT(released, Find(r, "shutdown: frame renderer, workers and graphics device released")) << r.output;
    EXPECT_NE(Find(r, "Halvane: exit status 0, 0 windows left", released), std::string::npos) << r.output;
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
