// halvane-gsgm: the project's tool for ".gmd" models.
//
//   halvane-gsgm build OUT.gmd IN.obj [--big-endian] [--version V]   OBJ objects become meshes
//   halvane-gsgm dump IN.gmd                                         header, sections, streams
//
// The dump reads through the game's own fix-up, so what it prints is what the game sees. A malformed
// input makes it print an error and exit with 1; wrong usage exits with 2.
#include "../tool_main.h"
#include "core/diagnostics.h"
#include "gsgm_writer.h"
#include "render/vertex_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace gsgm_main_cpp
{

int Usage()
{
    std::fprintf(stderr, "usage: halvane-gsgm build OUT.gmd IN.obj [--big-endian] [--version V]\n"
                         "       halvane-gsgm dump IN.gmd\n");
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "halvane-gsgm: %s\n", message.c_str());
    return 1;
}

int Build(int argc, char** argv)
{
    GsgmWriteOptions options;
    std::string text;
    std::string error;
    const int read = ToolMain_ReadBuildCommand(argc, argv, &options.bigEndian, &options.version, &text, &error);
    if (read == 2)
        return Usage();
    if (read != 0)
        return Fail(error);
    GsgmModel model;
    std::string name = argv[3];
    const std::size_t slash = name.find_last_of('/');
    name = name.substr(slash == std::string::npos ? 0 : slash + 1);
    model.name = name.substr(0, name.find('.'));
    if (!GsgmModel_FromObj(text, &model, &error))
        return Fail(std::string(argv[3]) + ": " + error);
    const std::vector<std::uint8_t> image = GsgmWriter_Build(model, options, &error);
    if (image.empty())
        return Fail(error);
    if (!ToolMain_WriteFile(argv[2], image))
        return Fail(std::string("cannot write ") + argv[2]);
    return 0;
}

void PrintDiagnostic(const char* text)
{
    std::fputs(text, stderr);
}

int Dump(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    std::vector<std::uint8_t> bytes;
    if (!ToolMain_ReadFile(argv[2], &bytes))
        return Fail(std::string("cannot read ") + argv[2]);
    if (bytes.size() > kFixUpImageMaxSize)
        return Fail("file too large");
    const auto size = static_cast<std::uint32_t>(bytes.size());
    auto* image = static_cast<std::uint8_t*>(::operator new[](size + 1, std::align_val_t{16}));
    std::memcpy(image, bytes.data(), size);
    Diag_SetSink(&PrintDiagnostic);
    const bool bigEndian = size > 5 && image[5] != 0;
    const HRESULT hr = Gsgm_Fixup(image, size);
    if (FAILED(hr))
    {
        ::operator delete[](image, std::align_val_t{16});
        return Fail(std::string(argv[2]) + ": not a usable GSGM model");
    }
    const auto* m = reinterpret_cast<const GsgmHeader*>(image);
    std::printf("%s: version 0x%X, %s, %u bytes, name \"%.30s\"\n", argv[2], m->version,
                bigEndian ? "big-endian" : "little-endian", m->size, m->name.name);
    std::printf("nodes %u, meshes %u, groups %u, materials %u, colours %u, bones %u, indices %u\n", m->nodeCount,
                m->meshCount, m->groupCount, m->materialCount, m->colourCount, m->boneCount, m->indexCount);
    for (std::uint32_t i = 0; i < m->textureCount; ++i)
        std::printf("texture %u \"%.30s\"\n", i, m->textureNames[i].name);
    for (std::uint32_t i = 0; i < m->effectCount; ++i)
        std::printf("effect %u \"%.30s\"\n", i, m->effectNames[i].name);
    for (std::uint32_t i = 0; i < m->streamCount; ++i)
    {
        const GsgmVertexStream& s = m->streams[i];
        std::printf("stream %u: %u vertices, code 0x%llX, stride %u\n", i, s.vertexCount,
                    static_cast<unsigned long long>(GsgmStream_Code(s)), VertexFormat_Stride(GsgmStream_Code(s)));
    }
    for (std::uint32_t i = 0; i < m->groupCount; ++i)
    {
        const GsgmGroup& g = m->groups[i];
        std::printf("group %u: mesh %u, material %u, list %u at %u, strip %u at %u\n", i, g.mesh, g.material,
                    g.listCount, g.listStart, g.stripCount, g.stripStart);
    }
    ::operator delete[](image, std::align_val_t{16});
    return 0;
}

int Run(int argc, char** argv)
{
    if (argc < 2 || ToolMain_IsHelp(argv[1]))
        return Usage();
    if (std::strcmp(argv[1], "build") == 0)
        return Build(argc, argv);
    if (std::strcmp(argv[1], "dump") == 0)
        return Dump(argc, argv);
    return Usage();
}

} // namespace gsgm_main_cpp

int main(int argc, char** argv)
{
    return ToolMain_Run("halvane-gsgm", gsgm_main_cpp::Run, argc, argv);
}
