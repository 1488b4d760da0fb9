// The program entry as a real process beside this one: instance slots shared between processes and
// the bounded run.
#include "app/instance_slots.h"
#include "shell_test_support.h"
#include "support/process.h"
#include "support/temp_home.h"

#include <atomic>
#include <gtest/gtest.h>

namespace
{

class ShellProcess : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(counters_, nullptr); }

    ProcessResult Probe(std::vector<std::string> args)
    {
        args.insert(args.begin(), HALVANE_SHELL_PROBE);
        return RunProcess(args, {{"HALVANE_HOME", home_.Path()}, {"HALVANE_FRAMES", "3"}});
    }

    std::int32_t Counter(int i) { return std::atomic_ref<std::int32_t>(counters_[i]).load(); }

    TempHome home_;
    SlotObserver observer_;
    std::int32_t* counters_ = observer_.Counters();
};

TEST_F(ShellProcess, BoundedRunClosesAfterItsFramesAndEndsCleanly)
{
    ProcessResult r = Probe({});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("initialize index=0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frames=3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("result=0 windows=0"), std::string::npos) << r.output;
}

TEST_F(ShellProcess, InstanceTakesTheSlotLeftFreeByOthersAndGivesItBack)
{
    for (int i = 0; i < 7; ++i)
        counters_[i] = 1;
    ProcessResult r = Probe({"-multi_instance"});
    EXPECT_NE(r.output.find("initialize index=7"), std::string::npos) << r.output;
    EXPECT_EQ(Counter(7), 0);
    EXPECT_EQ(Counter(6), 1);
}

TEST_F(ShellProcess, EveryInstanceSlotTakenEndsWithoutAWindow)
{
    for (int i = 0; i < kInstanceSlotCount; ++i)
        counters_[i] = 1;
    ProcessResult r = Probe({"-multi_instance", "-player_id3"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("initialize"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("result=0 windows=0"), std::string::npos) << r.output;
}

} // namespace
