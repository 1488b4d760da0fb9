// Any command line must parse without reading past its end, and the options must keep their ranges.
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size); // a C string ends at its first zero
    CommandLineOptions options = CommandLine_Parse(text.c_str());
    if (options.playerIndex < 0 || options.playerIndex > 7 || (options.connectLobby && options.lobbyId == 0))
        std::abort();
    return 0;
}
