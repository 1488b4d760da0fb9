// surb_fixup_vs_copy: SurbLayout_Check of a big-endian layout of 2,000 nodes (keyed tracks, a grid,
// text styles) against memcpy of the same bytes (goal at most 3.0). Each iteration checks a fresh
// copy made outside the timing; the check's result is compared with the little-endian twin before
// timing.
#include "layout_writer.h"
#include "ui/layout/surb_layout.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace surb_fixup_bench
{

std::vector<std::uint8_t> Layout(bool bigEndian)
{
    LayoutSpec spec;
    spec.rects = {{0.0f, 0.0f, 1.0f, 1.0f}};
    spec.textureCount = 1;
    LayoutElementSpec& element = spec.parts.emplace_back().elements.emplace_back();
    element.patterns = {{1, 60}};
    // Twenty chains of a hundred nodes: every tenth node keyed, every fiftieth a grid.
    for (std::uint32_t chain = 0; chain < 20; ++chain)
    {
        LayoutNodeSpec parent = LayoutNode_Plain(chain * 1000, 64, 64, 1, 0);
        for (std::uint32_t i = 1; i < 100; ++i)
        {
            LayoutNodeSpec node = LayoutNode_Plain(chain * 1000 + i, 32, 16, 1, 0);
            if (i % 10 == 0)
            {
                node.tracks[0][kSurbTrackTranslateX] =
                    LayoutTrack_Keys({LayoutKey_Linear(0, 0.0f, 1.0f), LayoutKey_Cubic(30, 1, 0.1f, 1, 2, 3)}, 60);
                node.tracks[0][kSurbTrackColor] = LayoutTrack_Keys({LayoutKey_Blend(0, 0xFF0000FFu, 0.1f, ~0u)}, 60);
                node.hasTextStyle = true;
            }
            if (i % 50 == 0)
            {
                node.flags = kSurbNodeGrid;
                node.rows = 3;
                node.columns = 3;
                node.hasTextStyle = false;
            }
            parent.children.push_back(node);
        }
        element.roots.push_back(parent);
    }
    return LayoutWriter_Build(spec, bigEndian);
}

bool SameTables()
{
    std::vector<std::uint8_t> big = Layout(true);
    std::vector<std::uint8_t> little = Layout(false);
    if (SurbLayout_Check(big.data(), static_cast<std::uint32_t>(big.size())) != S_OK ||
        SurbLayout_Check(little.data(), static_cast<std::uint32_t>(little.size())) != S_OK)
        return false;
    // Past the header (whose first words keep their file order) the converted images are equal.
    return std::memcmp(big.data() + 0x10, little.data() + 0x10, big.size() - 0x10) == 0;
}

void Ours(benchmark::State& state)
{
    if (!SameTables())
    {
        state.SkipWithError("the two byte orders convert differently");
        return;
    }
    const std::vector<std::uint8_t> file = Layout(true);
    std::vector<std::uint32_t> image((file.size() + 3) / 4);
    for (auto _ : state)
    {
        // A converted image cannot be converted again: each check gets a fresh copy, untimed.
        state.PauseTiming();
        std::memcpy(image.data(), file.data(), file.size());
        state.ResumeTiming();
        if (SurbLayout_Check(image.data(), static_cast<std::uint32_t>(file.size())) != S_OK)
            state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void Reference(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = Layout(true);
    std::vector<std::uint32_t> image((file.size() + 3) / 4);
    for (auto _ : state)
    {
        std::memcpy(image.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

} // namespace surb_fixup_bench

BENCHMARK(surb_fixup_bench::Ours)->Name("surb_fixup_vs_copy/ours");
BENCHMARK(surb_fixup_bench::Reference)->Name("surb_fixup_vs_copy/ref");
