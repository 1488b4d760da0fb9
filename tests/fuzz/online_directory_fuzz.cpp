// The lobby directory reads request lines from any program on the machine, and instances read its
// answers: any line must be answered or refused without a crash, and the state must stay sound.
// Input: lines; the first byte of each line picks one of three connections.
#include "host/online/online_directory.h"
#include "host/online/online_net.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    hostonline::Directory directory;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        int connection = line.empty() ? 0 : static_cast<unsigned char>(line[0]) % 4;
        if (!line.empty())
            line.erase(0, 1);
        if (connection == 3)
        {
            directory.Disconnect(static_cast<unsigned char>(line.empty() ? 0 : line[0]) % 3);
            continue;
        }
        std::string answer = directory.Handle(connection, line);
        if (answer.compare(0, 2, "OK") != 0 && answer.compare(0, 4, "ERR ") != 0)
            std::abort();
        // What an instance would make of an answer of this shape.
        std::vector<LobbyChatUpdate> changes;
        std::map<std::uint64_t, hostonline::JoinedLobby> joined;
        hostonline::Net_ParseEvents(line, &changes, &joined);
        std::string bytes;
        if (hostonline::HexDecode(line, &bytes) && hostonline::HexEncode(bytes) != (bytes.empty() ? "-" : line) &&
            line.find_first_of("ABCDEF") == std::string::npos)
            std::abort();
    }
    return 0;
}
