#include "vibp_writer.h"

#include "block_writer.h"
#include "core/name_key.h"

std::vector<std::uint8_t> VibpWriter_Build(const std::vector<VibpPatternSpec>& patterns, bool bigEndian,
                                           std::uint32_t version)
{
    const auto n = static_cast<std::uint32_t>(patterns.size());
    BlockWriter w(bigEndian);
    w.Header("VIBP", version);
    w.U32(n);
    const std::size_t namesAt = w.U32(0);
    const std::size_t tableAt = w.U32(0);
    w.U32(0);

    // The reader swaps the sum when the file is big-endian and current, or little-endian and old.
    const bool sumSwapped = bigEndian == (version >= 0x10002);
    w.PatchU32(namesAt, static_cast<std::uint32_t>(w.Size()));
    for (const VibpPatternSpec& p : patterns)
    {
        NameKey key;
        NameKey_FromString(p.name.c_str(), &key);
        const std::uint16_t sum = sumSwapped ? static_cast<std::uint16_t>(__builtin_bswap16(key.sum)) : key.sum;
        w.Raw(&sum, sizeof sum);
        w.Raw(key.name, sizeof key.name);
    }
    w.PatchU32(tableAt, static_cast<std::uint32_t>(w.Size()));
    std::vector<std::size_t> patternSlots;
    for (std::uint32_t i = 0; i < n; ++i)
        patternSlots.push_back(w.U32(0));
    std::vector<std::size_t> recordAt;
    for (const VibpPatternSpec& p : patterns)
    {
        recordAt.push_back(w.Size());
        w.U32(static_cast<std::uint32_t>(p.stepsA.size()));
        w.U32(0);
        w.U32(static_cast<std::uint32_t>(p.stepsB.size()));
        w.U32(0);
        w.U32(p.channelWord);
        for (std::uint32_t m : p.more)
            w.U32(m);
    }
    for (std::uint32_t i = 0; i < n; ++i)
    {
        w.PatchU32(patternSlots[i], static_cast<std::uint32_t>(recordAt[i]));
        const VibpPatternSpec& p = patterns[i];
        const std::vector<std::array<std::uint32_t, 4>>* lists[2] = {&p.stepsA, &p.stepsB};
        for (int t = 0; t < 2; ++t)
        {
            w.PatchU32(recordAt[i] + 4 + 8u * static_cast<std::size_t>(t), static_cast<std::uint32_t>(w.Size()));
            std::vector<std::size_t> slots;
            for (std::size_t s = 0; s < lists[t]->size(); ++s)
                slots.push_back(w.U32(0));
            for (std::size_t s = 0; s < lists[t]->size(); ++s)
            {
                w.PatchU32(slots[s], static_cast<std::uint32_t>(w.Size()));
                for (std::uint32_t v : (*lists[t])[s])
                    w.U32(v);
            }
        }
    }
    w.FinishSize();
    return w.Take();
}
