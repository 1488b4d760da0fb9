#include "app/command_line.h"

#include "core/diagnostics.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr char kMultiInstance[] = "-multi_instance";
constexpr char kPlayerId[] = "-player_id";
constexpr char kConnectLobby[] = "+connect_lobby";
constexpr std::size_t kLobbyTextBytes = 500; // the id text is looked at through a 500-byte buffer

// Decimal digits after leading blanks, up to the first other character. False when there are no
// digits or the value does not fit 64 bits.
bool ParseLobbyId(const char* text, std::uint64_t* id)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    std::uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        auto digit = static_cast<std::uint64_t>(*p - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *id = value;
    return true;
}

} // namespace

CommandLineOptions CommandLine_Parse(const char* commandLine)
{
    CommandLineOptions options;
    if (commandLine == nullptr)
        return options;
    options.multiInstance = std::strstr(commandLine, kMultiInstance) != nullptr;

    if (const char* option = std::strstr(commandLine, kPlayerId))
    {
        // The character after the option is inside the text: at worst its terminating zero.
        int digit = static_cast<unsigned char>(option[sizeof kPlayerId - 1]) - '0';
        options.hasPlayerIndex = true;
        options.playerIndex = std::clamp(digit, 0, 7);
    }

    if (const char* option = std::strstr(commandLine, kConnectLobby))
    {
        const char* after = option + (sizeof kConnectLobby - 1);
        if (*after == '\0')
        {
            Diag_Print("command line: \"+connect_lobby\" has no lobby id; no lobby is joined\n");
            return options;
        }
        char text[kLobbyTextBytes] = {};
        std::strncpy(text, after + 1, kLobbyTextBytes - 1);
        std::uint64_t id = 0;
        if (!ParseLobbyId(text, &id) || id == 0)
        {
            Diag_Print("command line: \"+connect_lobby\" is not followed by a lobby id; no lobby is joined\n");
            return options;
        }
        options.connectLobby = true;
        options.lobbyId = id;
    }
    return options;
}

std::string CommandLine_Join(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
    {
        if (!line.empty())
            line += ' ';
        std::string arg = argv[i];
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}
