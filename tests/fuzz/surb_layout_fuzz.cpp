// Fuzz target: the 2D layout check over arbitrary images (an exact-size aligned copy, so a read past
// it is caught by the sanitizer); after an accepted check every table, node, track and key that the
// runtime reads is followed and sampled.
#include "core/diagnostics.h"
#include "ui/layout/surb_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace surb_layout_fuzz
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

void Walk(const SurbNode* node, std::uint32_t patterns, std::uint32_t& budget, int depth)
{
    if (depth > 200)
        return;
    for (; node != nullptr && budget != 0; node = node->nextSibling.Get(), --budget)
    {
        g_sink = g_sink + node->id + node->flags;
        if (const SurbGridCell* cells = SurbNode_GridCells(node))
            for (std::uint32_t c = 0; c < kSurbGridCells; ++c)
                g_sink = g_sink + cells[c].image + cells[c].corners[3];
        if (const SurbTextStyle* style = SurbNode_TextStyle(node))
            g_sink = g_sink + style->alignment + style->variant;
        for (std::uint32_t p = 0; p < patterns; ++p)
        {
            const SurbTrack* set = SurbNode_TrackSet(node, p);
            for (std::uint32_t t = 0; t < kSurbTracksPerSet; ++t)
                for (float time : {-3.0f, 0.0f, 7.5f, 1e6f})
                {
                    const float f = SurbTrack_SampleFloat(&set[t], time, (t & 1) != 0);
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    g_sink = g_sink + bits + SurbTrack_SampleColor(&set[t], time, false) +
                             SurbTrack_SampleWord(&set[t], time, true);
                }
        }
        Walk(node->firstChild.Get(), patterns, budget, depth + 1);
    }
}

} // namespace surb_layout_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace surb_layout_fuzz;
    static const bool quiet = (Diag_SetSink(&Quiet), true);
    (void)quiet;
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<std::uint32_t> words((size + 3) / 4);
    std::memcpy(words.data(), data, size);
    if (SurbLayout_Check(words.data(), static_cast<std::uint32_t>(size)) != S_OK)
        return 0;
    const auto* header = reinterpret_cast<const SurbHeader*>(words.data());
    for (std::uint32_t r = 0; r < header->rectCount; ++r)
        g_sink = g_sink + static_cast<std::uint32_t>(header->rects[r].right);
    for (std::uint32_t t = 0; t < header->textureCount; ++t)
        g_sink = g_sink + header->textures[t].id;
    for (std::uint32_t g = 0; header->groups && g < header->groupCount; ++g)
        for (const SurbGroupList& list : header->groups[g].lists)
            for (std::uint32_t e = 0; list.entries && e < list.count; ++e)
                g_sink = g_sink + list.entries[e].word;
    std::uint32_t budget = 100000;
    for (std::uint32_t p = 0; p < header->partCount; ++p)
    {
        const SurbPart& part = header->parts[p];
        for (std::uint32_t a = 0; part.anchors && a < part.anchorCount; ++a)
            g_sink = g_sink + part.anchors[a].words[8];
        for (std::uint32_t e = 0; part.elements && e < part.elementCount; ++e)
        {
            const SurbElement& element = part.elements[e];
            Walk(element.root.Get(), element.patternCount, budget, 0);
        }
    }
    return 0;
}
