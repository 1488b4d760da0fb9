// halvane-block: writes a string table block from a text file.
//
//   halvane-block strb messages.txt string_tbl_en.stb [--big-endian]
//
// Each line of the text file is "<id><TAB><text>"; empty lines and lines starting with '#' are
// skipped. The text is stored as it stands (its encoding is the UI's).
#include "../tool_main.h"
#include "strb_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

int Usage(std::FILE* out = stderr, int code = 2)
{
    std::fprintf(out, "usage: halvane-block strb <messages.txt> <out.stb> [--big-endian]\n");
    return code;
}

} // namespace

int BlockTool_Run(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (ToolMain_IsHelp(argv[i]))
            return Usage(stdout, 0);
    if (argc < 4 || std::strcmp(argv[1], "strb") != 0)
        return Usage();
    StrbOptions options;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--big-endian") == 0)
            options.bigEndian = true;
        else
            return Usage();
    }
    // A folder opens as a stream that reads nothing: it would make an empty table without a word.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(argv[2], ec))
    {
        std::fprintf(stderr, "halvane-block: \"%s\": %s\n", argv[2],
                     std::filesystem::exists(argv[2], ec) ? "is not a regular file" : "no such file");
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "halvane-block: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<StrbMessageSpec> messages;
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
        if (tab == std::string::npos || end != line.c_str() + tab || id > 0xFFFFFFFFul)
        {
            std::fprintf(stderr, "halvane-block: %s:%d: expected <id><TAB><text>\n", argv[2], number);
            return 1;
        }
        StrbMessageSpec m;
        m.id = static_cast<std::uint32_t>(id);
        m.text = line.substr(tab + 1);
        messages.push_back(m);
    }
    const std::vector<std::uint8_t> block = StrbWriter_Build(messages, options);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-block: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %zu messages, %zu bytes\n", argv[3], messages.size(), block.size());
    return 0;
}

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-block", BlockTool_Run, argc, argv);
}
