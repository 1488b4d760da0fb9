// halvane-builtin-textures: writes the source file of the program's built-in textures.
//
//   halvane-builtin-textures src/platform/draw/builtin_texture_data.cpp
//
// The output is committed; rerun this after changing the art (builtin_texture_art.cpp).
#include "../tool_main.h"
#include "builtin_texture_art.h"
#include "builtin_texture_pack.h"

#include <cstdio>
#include <fstream>

// Prints the usage line; `code` is the exit code to return.
inline int BuiltinTexturesToolUsage(std::FILE* out, int code)
{
    std::fputs("usage: halvane-builtin-textures <output.cpp>\n", out);
    return code;
}

int BuiltinTexturesTool_Run(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (ToolMain_IsHelp(argv[i]))
            return BuiltinTexturesToolUsage(stdout, 0);
    if (argc != 2)
        return BuiltinTexturesToolUsage(stderr, 2);
    const std::string source = BuiltinTexturePack_Source(BuiltinTexturePack_Build(BuiltinTextureArt_BuildAll()));
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "halvane-builtin-textures: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-builtin-textures", BuiltinTexturesTool_Run, argc, argv);
}
