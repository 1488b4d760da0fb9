// halvane-builtin-textures: writes the source file of the program's built-in textures.
//
//   halvane-builtin-textures src/platform/draw/builtin_texture_data.cpp
//
// The output is committed; rerun this after changing the art (builtin_texture_art.cpp).
#include "builtin_texture_art.h"
#include "builtin_texture_pack.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: halvane-builtin-textures <output.cpp>\n");
        return 2;
    }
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
