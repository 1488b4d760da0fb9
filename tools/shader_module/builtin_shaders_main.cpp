// halvane-builtin-shaders: writes the source file of the program's built-in shaders.
//
//   halvane-builtin-shaders src/render/builtin_shader_data.cpp
//
// The output is committed; rerun this after changing the catalogue (shader_catalogue.cpp).
#include "../tool_main.h"
#include "builtin_shader_pack.h"

#include <cstdio>
#include <fstream>

// Prints the usage line; `code` is the exit code to return.
inline int BuiltinShadersToolUsage(std::FILE* out, int code)
{
    std::fputs("usage: halvane-builtin-shaders <output.cpp>\n", out);
    return code;
}

int BuiltinShadersTool_Run(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (ToolMain_IsHelp(argv[i]))
            return BuiltinShadersToolUsage(stdout, 0);
    if (argc != 2)
        return BuiltinShadersToolUsage(stderr, 2);
    const std::string source = BuiltinShaderPack_Source();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "halvane-builtin-shaders: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-builtin-shaders", BuiltinShadersTool_Run, argc, argv);
}
