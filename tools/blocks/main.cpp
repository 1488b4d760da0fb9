// halvane-block: writes a string table block or the global flag table from a text file.
//
//   halvane-block strb messages.txt string_tbl_en.stb [--big-endian]
//   halvane-block gflb flags.txt global_flags.gfl [--big-endian] [--version 0x10001]
//
// A string table line is "<id><TAB><text>"; the text is stored as it stands (its encoding is the
// UI's). A flag line is "<name><TAB><id>" (the id in C notation, 0x01000003); the file's order is
// the flags' list order, and a line "-" is an unused list position. Empty lines and lines starting
// with '#' are skipped.
#include "../tool_main.h"
#include "gflb_writer.h"
#include "strb_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

int Usage(std::FILE* out = stderr, int code = 2)
{
    std::fprintf(out, "usage: halvane-block strb <messages.txt> <out.stb> [--big-endian]\n"
                      "       halvane-block gflb <flags.txt> <out.gfl> [--big-endian] [--version <n>]\n");
    return code;
}

bool WriteBlock(const char* path, const std::vector<std::uint8_t>& block)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out)
    {
        std::fprintf(stderr, "halvane-block: cannot write %s\n", path);
        return false;
    }
    return true;
}

// The lines of a text spec that carry entries, each with its line number: carriage returns are
// dropped, empty lines and lines starting with '#' skipped. False (and a message) when the file cannot
// be read.
bool BlockTool_ReadSpecLines(const char* path, std::vector<std::pair<int, std::string>>* lines)
{
    // A folder opens as a stream that reads nothing: it would make an empty block without a word.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
    {
        std::fprintf(stderr, "halvane-block: \"%s\": %s\n", path,
                     std::filesystem::exists(path, ec) ? "is not a regular file" : "no such file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "halvane-block: cannot read %s\n", path);
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        lines->emplace_back(number, line);
    }
    return true;
}

int GflbTool_Run(int argc, char** argv)
{
    bool bigEndian = false;
    unsigned long version = 0x10001;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--big-endian") == 0)
            bigEndian = true;
        else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            version = std::strtoul(argv[++i], &end, 0);
            if (*end != '\0' || version > 0xFFFFFFFFul)
                return Usage();
        }
        else
            return Usage();
    }
    std::vector<std::pair<int, std::string>> lines;
    if (!BlockTool_ReadSpecLines(argv[2], &lines))
        return 1;
    GflbSpec spec;
    for (const auto& [number, line] : lines)
    {
        if (line == "-")
        {
            spec.listOrder.emplace_back();
            continue;
        }
        const std::size_t tab = line.find('\t');
        char* end = nullptr;
        const unsigned long id = tab != std::string::npos ? std::strtoul(line.c_str() + tab + 1, &end, 0) : 0;
        if (tab == 0 || tab == std::string::npos || end == line.c_str() + tab + 1 || *end != '\0' || id > 0xFFFFFFFFul)
        {
            std::fprintf(stderr, "halvane-block: %s:%d: expected <name><TAB><id>\n", argv[2], number);
            return 1;
        }
        spec.flags.push_back({line.substr(0, tab), static_cast<std::uint32_t>(id)});
        spec.listOrder.push_back(line.substr(0, tab));
    }
    if (spec.flags.size() > 0xFFFE)
    {
        std::fprintf(stderr, "halvane-block: at most 65534 flags fit the 16-bit name indices\n");
        return 1;
    }
    const std::vector<std::uint8_t> block = GflbWriter_Build(spec, bigEndian, static_cast<std::uint32_t>(version));
    if (!WriteBlock(argv[3], block))
        return 1;
    std::printf("%s: %zu flags, %zu bytes\n", argv[3], spec.flags.size(), block.size());
    return 0;
}

} // namespace

int BlockTool_Run(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (ToolMain_IsHelp(argv[i]))
            return Usage(stdout, 0);
    if (argc >= 4 && std::strcmp(argv[1], "gflb") == 0)
        return GflbTool_Run(argc, argv);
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
    std::vector<std::pair<int, std::string>> lines;
    if (!BlockTool_ReadSpecLines(argv[2], &lines))
        return 1;
    std::vector<StrbMessageSpec> messages;
    for (const auto& [number, line] : lines)
    {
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
    if (!WriteBlock(argv[3], block))
        return 1;
    std::printf("%s: %zu messages, %zu bytes\n", argv[3], messages.size(), block.size());
    return 0;
}

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-block", BlockTool_Run, argc, argv);
}
