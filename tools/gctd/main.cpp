// halvane-gctd: the project's tool for ".gct" collision images.
//
//   halvane-gctd build OUT.gct IN.obj [--big-endian] [--version V]   OBJ groups become parts
//   halvane-gctd dump IN.gct                                         header, parts, nodes, primitives
//
// The dump reads through the game's own fix-up and primitive builder, so what it prints is what the
// game sees. A malformed input makes it print an error and exit with 1; wrong usage exits with 2.
#include "../tool_main.h"
#include "core/diagnostics.h"
#include "gctd_writer.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/gctd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: halvane-gctd build OUT.gct IN.obj [--big-endian] [--version V]\n"
                         "       halvane-gctd dump IN.gct\n");
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "halvane-gctd: %s\n", message.c_str());
    return 1;
}

int Build(int argc, char** argv)
{
    GctdWriteOptions options;
    std::string text;
    std::string error;
    const int read = ToolMain_ReadBuildCommand(argc, argv, &options.bigEndian, &options.version, &text, &error);
    if (read == 2)
        return Usage();
    if (read != 0)
        return Fail(error);
    GctdMesh mesh;
    if (!GctdMesh_FromObj(text, &mesh, &error))
        return Fail(std::string(argv[3]) + ": " + error);
    const std::vector<std::uint8_t> image = GctdWriter_Build(mesh, options, &error);
    if (image.empty())
        return Fail(error);
    if (!ToolMain_WriteFile(argv[2], image))
        return Fail(std::string("cannot write ") + argv[2]);
    std::printf("%s: %zu primitives, %zu parts, %zu bytes\n", argv[2], mesh.primitives.size(), mesh.partNames.size(),
                image.size());
    return 0;
}

void PrintVec(const char* label, Vec4 v)
{
    std::printf(" %s (%g, %g, %g)", label, v.x, v.y, v.z);
}

int Dump(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    std::vector<std::uint8_t> file;
    if (!ToolMain_ReadFile(argv[2], &file))
        return Fail(std::string("cannot read ") + argv[2]);
    if (file.size() > 0x7FFFFFFF)
        return Fail("file too large");
    // The image lives 16-byte aligned, as the loader keeps it.
    std::unique_ptr<std::uint8_t[]> storage(new (std::nothrow) std::uint8_t[file.size() + 16]);
    if (!storage)
        return Fail("no memory");
    auto* image =
        reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(storage.get()) + 15) & ~std::uintptr_t{15});
    std::memcpy(image, file.data(), file.size());
    const auto size = static_cast<std::uint32_t>(file.size());
    const char* reason = nullptr;
    if (FAILED(Gctd_Check(image, size, &reason)))
        return Fail(std::string(argv[2]) + ": " + reason);
    const bool wasBig = image[5] != 0;
    if (FAILED(Gctd_Fixup(image, size)))
        return Fail(std::string(argv[2]) + ": the fix-up failed");
    const auto* h = reinterpret_cast<const GctdHeader*>(image);
    std::printf("GCTD version 0x%X, %u bytes, %s-endian file\n", h->version, h->size, wasBig ? "big" : "little");
    std::printf("mesh \"%.30s\", type mask 0x%08X, stack size %u\n", h->meshName.name, h->typeMask, h->stackSize);
    std::printf("bounds centre (%g, %g, %g) radius %g, half extents (%g, %g, %g)\n", h->centre[0], h->centre[1],
                h->centre[2], h->centre[3], h->halfExtents[0], h->halfExtents[1], h->halfExtents[2]);
    std::printf("%u parts\n", h->partCount);
    for (std::uint32_t p = 0; p < h->partCount; ++p)
        std::printf("  part %u \"%.30s\" root node %u\n", p, h->partNames[p].name, h->partRoots[p]);
    std::printf("%u nodes\n", h->nodeCount);
    for (std::uint32_t i = 0; i < h->nodeCount; ++i)
    {
        const GctdNode& n = h->nodes[i];
        std::printf("  node %u: primitives %u..+%u, children %u %u, mask 0x%08X\n", i, n.firstPrimitive,
                    n.primitiveCount, n.childA, n.childB, GctdBounds_TypeMask(h->nodeBounds[i]));
    }
    static const char* const kKinds[] = {"none", "triangle", "quad", "box", "oriented box"};
    std::printf("%u primitives\n", h->primitiveCount);
    for (std::uint32_t i = 0; i < h->primitiveCount; ++i)
    {
        alignas(16) CollisionPrimitive prim;
        if (CollisionPrimitive_FromGctd(&h->primitives[i], &prim, h) == nullptr)
            return Fail("primitive " + std::to_string(i) + " cannot be built");
        std::printf("  %u: %s part %u attribute 0x%X mask 0x%08X", i, kKinds[prim.Kind()], prim.Part(), prim.attribute,
                    prim.typeMask);
        switch (prim.Kind())
        {
        case kPrimitiveTriangle:
        case kPrimitiveQuad:
            PrintVec("normal", prim.geometry[0]);
            for (std::uint32_t c = 0; c < (prim.Kind() == kPrimitiveTriangle ? 3u : 4u); ++c)
                PrintVec("", prim.geometry[1 + c]);
            break;
        case kPrimitiveBox:
            PrintVec("centre", prim.box.centre);
            PrintVec("half", prim.box.halfExtents);
            break;
        default:
            PrintVec("centre", prim.orientedBox.centre);
            PrintVec("half", prim.orientedBox.halfExtents);
            std::printf(" rotation (%g, %g, %g, %g)", prim.orientedBox.rotation.x, prim.orientedBox.rotation.y,
                        prim.orientedBox.rotation.z, prim.orientedBox.rotation.w);
            break;
        }
        std::printf("\n");
    }
    return 0;
}

void Quiet(const char*) {}

} // namespace

int main(int argc, char** argv)
{
    Diag_SetSink(&Quiet);
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "build") == 0)
        return Build(argc, argv);
    if (std::strcmp(argv[1], "dump") == 0)
        return Dump(argc, argv);
    return Usage();
}
