// Command-line options of the program entry.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

struct OptionCase
{
    std::string text;
    bool multiInstance;
    bool hasPlayerIndex;
    int playerIndex;
    bool connectLobby;
    std::uint64_t lobbyId;
};

class CommandLineOptionsTest : public testing::TestWithParam<OptionCase>
{
};

TEST_P(CommandLineOptionsTest, FollowTheEntryRules)
{
    const OptionCase& c = GetParam();
    CommandLineOptions o = CommandLine_Parse(c.text.c_str());
    EXPECT_EQ(o.multiInstance, c.multiInstance);
    EXPECT_EQ(o.hasPlayerIndex, c.hasPlayerIndex);
    EXPECT_EQ(o.playerIndex, c.playerIndex);
    EXPECT_EQ(o.connectLobby, c.connectLobby);
    EXPECT_EQ(o.lobbyId, c.lobbyId);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CommandLineOptionsTest,
    testing::Values(OptionCase{"", false, false, 0, false, 0}, OptionCase{"-multi_instance", true, false, 0, false, 0},
                    OptionCase{"-player_id3", false, true, 3, false, 0},
                    OptionCase{"-player_id9", false, true, 7, false, 0},
                    OptionCase{"-player_id/", false, true, 0, false, 0},
                    OptionCase{"-player_id 3", false, true, 0, false, 0}, // the blank is the character read
                    OptionCase{"-player_id", false, true, 0, false, 0},   // end of the line
                    OptionCase{"-player_idz", false, true, 7, false, 0},
                    OptionCase{"+connect_lobby 109775240919810000", false, false, 0, true, 109775240919810000ull},
                    OptionCase{"+connect_lobby=77 -rest", false, false, 0, true, 77},
                    OptionCase{"+connect_lobby    42x", false, false, 0, true, 42},
                    OptionCase{"+connect_lobby", false, false, 0, false, 0},
                    OptionCase{"+connect_lobby ", false, false, 0, false, 0},
                    OptionCase{"+connect_lobby abc", false, false, 0, false, 0},
                    OptionCase{"+connect_lobby -5", false, false, 0, false, 0},
                    OptionCase{"+connect_lobby 0", false, false, 0, false, 0},
                    OptionCase{"+connect_lobby 18446744073709551615", false, false, 0, true, 18446744073709551615ull},
                    OptionCase{"+connect_lobby 18446744073709551616", false, false, 0, false, 0},
                    OptionCase{"-multi_instance -player_id2 +connect_lobby 5", true, true, 2, true, 5}));

TEST(CommandLine, LobbyIdIsLookedForInTheFirst499Characters)
{
    std::string reachable = "+connect_lobby " + std::string(498, ' ') + "7";
    EXPECT_EQ(CommandLine_Parse(reachable.c_str()).lobbyId, 7u);
    std::string cut = "+connect_lobby " + std::string(499, ' ') + "7";
    EXPECT_FALSE(CommandLine_Parse(cut.c_str()).connectLobby);
    std::string digits = "+connect_lobby " + std::string(600, '9');
    EXPECT_FALSE(CommandLine_Parse(digits.c_str()).connectLobby);
    EXPECT_FALSE(CommandLine_Parse(nullptr).multiInstance);
}

TEST(CommandLine, JoinsArgumentsAfterTheProgramName)
{
    const char* argv[] = {"Halvane", "-player_id3", "+connect_lobby", "123", "two words", ""};
    EXPECT_EQ(CommandLine_Join(6, argv), "-player_id3 +connect_lobby 123 \"two words\" \"\"");
    EXPECT_EQ(CommandLine_Join(1, argv), "");
    EXPECT_EQ(CommandLine_Parse(CommandLine_Join(4, argv).c_str()).lobbyId, 123u);
}

} // namespace
