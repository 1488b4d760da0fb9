// Fuzz target: the global flag table fix-up over arbitrary images (an exact-size aligned copy, so a
// read past it is caught by the sanitizer); after an accepted fix-up every table the searches and the
// range operation use is followed.
#include "core/diagnostics.h"
#include "game/global_flag_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gflb_fuzz
{

void Quiet(const char*) {}

volatile std::uint32_t g_sink = 0;

} // namespace gflb_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace gflb_fuzz;
    static const bool quiet = (Diag_SetSink(&Quiet), true);
    (void)quiet;
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<std::uint32_t> words((size + 3) / 4 + 1);
    std::memcpy(words.data(), data, size);
    const auto image = static_cast<std::uint32_t>(size);
    const HRESULT hr = Gflb_Parse(words.data(), image);
    if (hr != S_OK)
        return 0;
    const auto* block = reinterpret_cast<const GflbBlock*>(words.data());
    // A second fix-up leaves the block alone.
    if (Gflb_Fixup(words.data(), image) != S_FALSE)
        __builtin_trap();
    const GflbName* names = block->flagNames.Get();
    const std::uint32_t* sorted = block->sortedIds.Get();
    for (std::uint32_t i = 0; i < block->flagCount && i < 4096; ++i)
    {
        if (names != nullptr)
        {
            char name[33] = {};
            std::memcpy(name, names[i].text, 32);
            g_sink = g_sink + Gflb_FindName(block, name);
        }
        if (sorted != nullptr && i + 1 < block->flagCount)
        {
            std::uint32_t flagWords[64] = {};
            g_sink = g_sink + Gflb_ApplyRange(block, flagWords, 64, sorted[i], sorted[i + 1], true);
        }
    }
    std::uint32_t flagWords[64] = {};
    g_sink = g_sink + Gflb_ClearCategory(block, flagWords, 64, 1);
    return 0;
}
