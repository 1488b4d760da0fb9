// The program's command-line options.
//
//   CommandLineOptions options = CommandLine_Parse("-multi_instance -player_id3 +connect_lobby 1099...");
//   if (options.hasPlayerIndex) ... options.playerIndex     // 0..7
//   if (options.connectLobby)   ... options.lobbyId          // a valid, non-zero lobby id
//
// Options are found anywhere in the text (the first occurrence counts):
// - "-multi_instance": several instances share this machine, each in its own instance slot.
// - "-player_id": the character right after the option is read as a digit and clamped to 0..7, so
//   '9' gives 7 and any character below '0' (a blank, or the end of the line) gives 0.
// - "+connect_lobby": the lobby id starts after the option and one separator character: leading
//   blanks are skipped and decimal digits read up to the first other character (at most 499
//   characters are looked at). An id that is missing, has no digits, overflows 64 bits or is 0 joins
//   nothing and is reported through Diag_Print.
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>

struct CommandLineOptions
{
    bool multiInstance = false;
    bool hasPlayerIndex = false;
    std::int32_t playerIndex = 0;
    bool connectLobby = false;
    std::uint64_t lobbyId = 0;
};

CommandLineOptions CommandLine_Parse(const char* commandLine);

// The command line of a program started with argv: the arguments after the program name, separated
// by one blank; an argument that is empty or holds blanks is quoted.
std::string CommandLine_Join(int argc, const char* const* argv);
