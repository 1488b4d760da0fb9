// The common frame of the project's command-line tools: what a library throws ends the tool with
// one line on standard error and exit code 1, never with an abort.
//
//   int Run(int argc, char** argv);                  // the tool's body
//   int main(int argc, char** argv) { return ToolMain_Run("halvane-par", Run, argc, argv); }
//
// Exit codes of every tool: 0 done, 1 failed (the line says which file and why), 2 wrong usage.
// Thread contract: main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

inline int ToolMain_Run(const char* tool, int (*body)(int, char**), int argc, char** argv)
{
    try
    {
        return body(argc, argv);
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        // The library's text repeats the paths; name them once, with the reason.
        const std::string path = e.path1().empty() ? std::string() : "\"" + e.path1().string() + "\": ";
        std::fprintf(stderr, "%s: %s%s\n", tool, path.c_str(), e.code().message().c_str());
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(stderr, "%s: out of memory\n", tool);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
    }
    return 1;
}

// True when argument `i` asks for the usage text.
inline bool ToolMain_IsHelp(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// The whole file at `path` into *out; false when it cannot be opened or read.
inline bool ToolMain_ReadFile(const char* path, std::vector<std::uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// `bytes` as the whole file at `path`; false when it cannot be written.
inline bool ToolMain_WriteFile(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The "[--big-endian] [--version V]" options of the image writers' build commands, from argv[first] on.
// Returns 0 when they read, 1 for a version that is not a 32-bit number (*error says which) and 2 for
// anything else, matching the tools' exit codes.
inline int ToolMain_ReadImageOptions(int argc, char** argv, int first, bool* bigEndian, std::uint32_t* version,
                                     std::string* error)
{
    for (int i = first; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--big-endian") == 0)
            *bigEndian = true;
        else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            const unsigned long v = std::strtoul(argv[++i], &end, 0);
            if (*end != '\0' || v > 0xFFFFFFFFul)
            {
                *error = std::string("not a version: ") + argv[i];
                return 1;
            }
            *version = static_cast<std::uint32_t>(v);
        }
        else
            return 2;
    }
    return 0;
}

// A writer's "build OUT IN.obj [--big-endian] [--version V]" command: the options and the text of IN.
// Returns 0 when both read, 1 for a bad version or an unreadable input (*error says which) and 2 for a
// command line that is not of this form.
inline int ToolMain_ReadBuildCommand(int argc, char** argv, bool* bigEndian, std::uint32_t* version, std::string* text,
                                     std::string* error)
{
    if (argc < 4)
        return 2;
    const int read = ToolMain_ReadImageOptions(argc, argv, 4, bigEndian, version, error);
    if (read != 0)
        return read;
    std::vector<std::uint8_t> bytes;
    if (!ToolMain_ReadFile(argv[3], &bytes))
    {
        *error = std::string("cannot read ") + argv[3];
        return 1;
    }
    text->assign(bytes.begin(), bytes.end());
    return 0;
}
