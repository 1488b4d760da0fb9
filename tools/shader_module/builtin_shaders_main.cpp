// halvane-builtin-shaders: writes the source file of the program's built-in shaders.
//
//   halvane-builtin-shaders src/render/builtin_shader_data.cpp
//
// The output is committed; rerun this after changing the catalogue (shader_catalogue.cpp).
#include "builtin_shader_pack.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: halvane-builtin-shaders <output.cpp>\n");
        return 2;
    }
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
