// The common frame of the project's command-line tools: what a library throws ends the tool with
// one line on standard error and exit code 1, never with an abort.
//
//   int Run(int argc, char** argv);                  // the tool's body
//   int main(int argc, char** argv) { return ToolMain_Run("halvane-par", Run, argc, argv); }
//
// Exit codes of every tool: 0 done, 1 failed (the line says which file and why), 2 wrong usage.
// Thread contract: main thread.
#pragma once

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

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
