// Runs the real program as a process, the way a player or run.sh starts it.
#include "support/process.h"

#include <gtest/gtest.h>

TEST(Program, StartsAndEndsCleanlyInABoundedRun)
{
    ProcessResult result = RunProcess({HALVANE_PROGRAM}, {{"HALVANE_FRAMES", "3"}});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Halvane"), std::string::npos) << result.output;
}
