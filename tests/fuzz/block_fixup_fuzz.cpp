// Fuzz target: the block fix-ups and parses of the simple binary blocks over arbitrary images. The
// first byte picks the format, the rest is the image (an exact-size aligned copy, so a read past it
// is caught by the sanitizer); after an accepted fix-up every table, text and pointer the readers
// hand out is followed.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/font_blocks.h"
#include "resource/scene_files.h"
#include "resource/sound_data_files.h"
#include "resource/string_table_block.h"
#include "resource/texture_list_archive.h"
#include "resource/vibration_block.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

// Keeps the reads the fuzzer must make from being optimised away.
void Sink(std::uint32_t value)
{
    g_sink = g_sink + value;
}

void Touch(const void* p, std::size_t n)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        Sink(static_cast<std::uint32_t>(b[i]));
}

void Strings(std::uint8_t* image, std::uint32_t size)
{
    if (Strb_Fixup(image, size) != S_OK)
        return;
    const auto* block = reinterpret_cast<const StrbBlock*>(image);
    for (std::uint32_t i = 0; block->ids && i < block->messageCount && i < 4096; ++i)
    {
        StrbMessage m;
        if (Strb_Message(block, block->ids[i], &m))
        {
            if (m.text != nullptr)
                Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(std::strlen(m.text))));
            if (m.extra != nullptr)
                Sink(static_cast<std::uint32_t>(m.extra[0]));
        }
    }
    for (std::uint32_t id = 0; id < 64; ++id)
        Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(IdIndex_Find(block, id * 977))));
}

void Vibration(std::uint8_t* image, std::uint32_t size)
{
    VibParamRequest request("vib_param.vp");
    if (request.Parse(image, size) == S_OK && request.block != nullptr)
    {
        const VibpBlock* block = request.block;
        for (std::uint32_t i = 0; i < block->patternCount && i < 256; ++i)
        {
            Touch(&block->names[i], sizeof(NameKey));
            const VibPattern* p = block->patterns[i].Get();
            Touch(p, sizeof *p);
            for (std::uint32_t s = 0; s < p->countA && s < 256; ++s)
                Touch(p->stepsA[s].Get(), sizeof(VibStep));
            for (std::uint32_t s = 0; s < p->countB && s < 256; ++s)
                Touch(p->stepsB[s].Get(), sizeof(VibStep));
        }
    }
    request.Destroy(0);
}

void Fonts(std::uint8_t* image, std::uint32_t size)
{
    FontDescRequest request("font/font.fpf");
    if (request.Parse(image, size) == S_OK)
    {
        NameKey key;
        NameKey_FromString("gothic", &key);
        Sink(static_cast<std::uint32_t>(FontDescRequest_Find(&request, &key) != nullptr));
    }
    request.Destroy(0);
}

void Sounds(std::uint8_t* image, std::uint32_t size)
{
    SoundDefRequest request("sound/sounddef.bin");
    if (request.Parse(image, size) == S_OK && request.entries != nullptr)
    {
        for (std::uint32_t i = 0; i < request.count && i < 4096; ++i)
        {
            const SoundDefEntry& e = request.entries[i];
            Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(std::strlen(e.name.Get()))));
            if (e.subRecords)
                Touch(e.subRecords.Get(), sizeof(SoundSubRecord) * e.subRecordCount);
            Sink(static_cast<std::uint32_t>(SoundDef_Find(&request, e.id) != nullptr));
        }
    }
    request.buffer = nullptr;
    request.Destroy(0);
}

void Conversations(std::uint8_t* image, std::uint32_t size)
{
    DaoDataRequest request("daodata.bin");
    if (request.Parse(image, size) == S_OK)
    {
        DaoRecord record;
        for (std::uint32_t i = 0; i < request.count && i < 4096; ++i)
            Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(DaoData_Get(&request, i, &record))));
        Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(DaoData_Find(&request, 3, 7, &record))));
    }
    request.Destroy(0);
    ReactionTableRequest reaction("reaction.bin");
    if (reaction.Parse(image, size) == S_OK && reaction.count != 0)
        Sink(static_cast<std::uint32_t>(reaction.words[reaction.count - 1] + reaction.halves[reaction.count - 1] +
                                        reaction.bytesB[reaction.count - 1]));
    reaction.Destroy(0);
}

void Nodes(const AuthoredSceneNode* node, int depth, int* budget)
{
    for (const AuthoredSceneNode* n = node; n != nullptr && (*budget)-- > 0; n = n->sibling.Get())
    {
        Touch(n, sizeof *n);
        for (std::uint32_t i = 0; n->records && i < n->recordCount && i < 256; ++i)
            Touch(&n->records[i], sizeof(SceneNodeRecord));
        if (const SceneNodeEntry* e = n->entries.Get())
            for (; e->target; ++e)
                Touch(e->target.Get(), 1);
        if (n->child && depth < kSceneNodeDepthMax)
            Nodes(n->child.Get(), depth + 1, budget);
    }
}

void Scenes(std::uint8_t* image, std::uint32_t size, bool auth)
{
    if (auth)
    {
        if (SceneAuth_Fixup(image, size) != S_OK)
            return;
        const auto* area = reinterpret_cast<const SceneAuthArea*>(image + kSceneAreaOffset);
        int budget = 4096;
        Nodes(area->root.Get(), 0, &budget);
        if (area->tail)
            Touch(area->tail->at20.Get(), 1);
        return;
    }
    if (SceneResource_Fixup(image, size) != S_OK)
        return;
    const auto* area = reinterpret_cast<const SceneResourceArea*>(image + kSceneAreaOffset);
    for (std::uint32_t i = 0; area->records && i < area->recordCount && i < 4096; ++i)
    {
        if (area->records[i].first)
            Touch(area->records[i].first.Get(), 1);
        if (area->records[i].second)
            Touch(area->records[i].second.Get(), 1);
    }
}

void TextureList(const std::uint8_t* text, std::uint32_t size)
{
    auto* request = new (std::nothrow) TextureListArchiveRequest("x.par", 0);
    if (request == nullptr)
        return;
    TextureList_Parse(request, reinterpret_cast<const char*>(text), size);
    for (std::int32_t i = 0; i < request->nameCount; ++i)
        Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(std::strlen(request->nameTable[i]))));
    request->Destroy(0);
    delete request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool heaps = Mem_HeapsReady() || SUCCEEDED(Mem_InitHeaps());
    if (!heaps || size < 1 || size > 0x100000)
        return 0;
    DiagSink previous = Diag_SetSink(&Quiet);
    const std::uint32_t bytes = static_cast<std::uint32_t>(size - 1);
    auto* image = static_cast<std::uint8_t*>(::operator new[](bytes + 1, std::align_val_t{16}));
    std::memcpy(image, data + 1, bytes);
    switch (data[0] % 10)
    {
    case 0:
        Strings(image, bytes);
        break;
    case 1:
        Vibration(image, bytes);
        break;
    case 2:
        Fonts(image, bytes);
        break;
    case 3:
    {
        FontMetricsRequest metrics("x.fpd", nullptr);
        Sink(static_cast<std::uint32_t>(static_cast<std::uint32_t>(metrics.Parse(image, bytes))));
        metrics.Destroy(0);
        break;
    }
    case 4:
        Sounds(image, bytes);
        break;
    case 5:
        Conversations(image, bytes);
        break;
    case 6:
        Scenes(image, bytes, true);
        break;
    case 7:
        Scenes(image, bytes, false);
        break;
    case 8:
        TextureList(image, bytes);
        break;
    default:
    {
        VoiceWordRequest words("words.bin");
        if (words.Parse(image, bytes) == S_OK && words.count != 0)
            Sink(static_cast<std::uint32_t>(words.arrays[2][words.count - 1]));
        words.Destroy(0);
        break;
    }
    }
    ::operator delete[](image, std::align_val_t{16});
    Diag_SetSink(previous);
    return 0;
}
