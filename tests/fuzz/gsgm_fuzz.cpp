// Fuzz target: GSGM model images. The input is the image (an exact-size 16-byte aligned copy); an
// image the fix-up accepts is walked section by section (every record, name and index reference, every
// vertex stream converted to the upload layout) and built into a render model in layout-only mode.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "render/model/gsgm.h"
#include "render/model/render_model.h"
#include "render/model/vertex_data.h"
#include "render/vertex_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

void Sink(std::uint32_t value)
{
    g_sink = g_sink + value;
}

void Walk(const GsgmHeader* m)
{
    for (std::uint32_t i = 0; i < m->nodeCount; ++i)
        Sink(m->nodes[i].words[0] + m->nodes[i].words[31]);
    for (std::uint32_t i = 0; i < m->meshCount; ++i)
        Sink(m->meshes[i].words[15]);
    for (std::uint32_t i = 0; i < m->groupCount; ++i)
        Sink(m->groups[i].firstIndex + m->groups[i].listCount);
    for (std::uint32_t i = 0; i < m->materialCount; ++i)
        Sink(static_cast<std::uint32_t>(Material_UsesRenderTexture(m, i)) + m->materials[i].textures[23]);
    for (std::uint32_t i = 0; i < m->colourCount; ++i)
        Sink(m->colours[i].colours[2]);
    for (std::uint32_t i = 0; i < m->boneCount; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &m->bones[i].m[15], 4);
        Sink(bits);
    }
    for (std::uint32_t i = 0; i < m->textureCount; ++i)
        Sink(m->textureNames[i].sum);
    for (std::uint32_t i = 0; i < m->effectCount; ++i)
        Sink(static_cast<std::uint32_t>(m->effectNames[i].name[29]));
    for (std::uint32_t i = 0; i < m->nodeNameCount; ++i)
        Sink(m->nodeNames[i].sum);
    for (std::uint32_t i = 0; i < m->indexCount; ++i)
        Sink(m->indices[i]);
    for (std::uint32_t i = 0; i < m->meshNameBytes / 2; ++i)
        Sink(m->meshNameData[i]);
    for (std::uint32_t i = 0; i < m->bonePaletteBytes; ++i)
        Sink(m->bonePalettes[i]);
    if (const GsgmMaterialExtra* g = Gsgm_SectionG(m))
        for (std::uint32_t i = 0; i < m->sectionGCount; ++i)
            Sink(g[i].values[31]);
    if (const GsgmMaterialExtraH* h = Gsgm_SectionH(m))
        for (std::uint32_t i = 0; i < m->sectionGCount; ++i)
            Sink(h[i].word16);
    if (const std::uint16_t* levels = Gsgm_Levels(m))
        for (std::uint32_t i = 0; i < m->levelCount; ++i)
            Sink(levels[i]);
    // The upload converts every stream to a full layout.
    std::uint64_t target = 0;
    VertexFormat_ParseName("GSP4hW4nINTBZFDfSVTX2", &target, 1);
    std::vector<std::uint8_t> scratch;
    for (std::uint32_t i = 0; i < m->streamCount; ++i)
    {
        const GsgmVertexStream& s = m->streams[i];
        if (s.vertexCount == 0)
            continue;
        const std::uint32_t count = s.vertexCount < 4096 ? s.vertexCount : 4096;
        scratch.resize(std::size_t{count} * VertexFormat_Stride(target));
        VertexData_Convert(scratch.data(), target, m->vertexData.Get() + s.dataOffset, GsgmStream_Code(s), count);
        Sink(scratch.empty() ? 0 : scratch.back());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = SUCCEEDED(Mem_InitHeaps());
    if (size > 0x1000000 || !ready)
        return 0;
    DiagSink previous = Diag_SetSink(&Quiet);
    const auto bytes = static_cast<std::uint32_t>(size);
    auto* image = static_cast<std::uint8_t*>(::operator new[](bytes + 1, std::align_val_t{16}));
    if (bytes != 0)
        std::memcpy(image, data, bytes);
    if (Gsgm_Fixup(image, bytes) == 0)
    {
        Walk(reinterpret_cast<const GsgmHeader*>(image));
        // Layout only: every record and the bounds from the vertices, no device.
        RenderModel* model = RenderModel_Create(image, bytes, nullptr, 0x80 | 0x40 | 0x20, -1, 0);
        if (model != nullptr)
        {
            Sink(static_cast<std::uint32_t>(RenderModel_FindNode(model, NameKey_Make("root"))) + model->indexCount);
            RenderResource_ReleaseObject(model);
        }
    }
    ::operator delete[](image, std::align_val_t{16});
    Diag_SetSink(previous);
    return 0;
}
