#include "strb_writer.h"

#include "block_writer.h"

#include <algorithm>

std::uint32_t StrbWriter_Bucket(std::uint32_t id)
{
    return (id + (id >> 9) + (id >> 5)) & 0xFFu;
}

std::vector<std::uint8_t> StrbWriter_Build(const std::vector<StrbMessageSpec>& input, const StrbOptions& options)
{
    std::vector<StrbMessageSpec> messages = input;
    std::stable_sort(messages.begin(), messages.end(),
                     [](const StrbMessageSpec& a, const StrbMessageSpec& b)
                     {
                         const std::uint32_t ba = StrbWriter_Bucket(a.id);
                         const std::uint32_t bb = StrbWriter_Bucket(b.id);
                         return ba != bb ? ba < bb : a.id < b.id;
                     });
    const auto n = static_cast<std::uint32_t>(messages.size());

    std::vector<std::uint32_t> voices = {0};
    std::vector<std::uint16_t> extra = {0};
    std::string text;
    std::vector<std::uint64_t> entries;
    for (const StrbMessageSpec& m : messages)
    {
        std::uint64_t e = 0;
        e |= (m.flag4 ? 1ull : 0ull) << 4;
        e |= (m.flag5 ? 1ull : 0ull) << 5;
        e |= std::uint64_t{m.sizeCode & 0x3Fu} << 6;
        e |= std::uint64_t{static_cast<std::uint32_t>(text.size()) & 0xFFFFFu} << 12;
        text += m.text;
        text.push_back('\0');
        if (!m.extra.empty())
        {
            e |= std::uint64_t{static_cast<std::uint32_t>(extra.size()) & 0xFFFFu} << 32;
            extra.insert(extra.end(), m.extra.begin(), m.extra.end());
        }
        if (m.hasVoice)
        {
            e |= std::uint64_t{static_cast<std::uint32_t>(voices.size()) & 0xFFFFu} << 48;
            voices.push_back(m.voice);
        }
        entries.push_back(e);
    }

    BlockWriter w(options.bigEndian);
    w.Header("STRB", options.version);
    w.U32(0);                               // +16
    const std::size_t bucketsAt = w.U32(0); // +20
    const std::size_t idsAt = w.U32(0);     // +24
    w.U32(n);                               // +28
    const std::size_t entriesAt = w.U32(0); // +32
    w.U32(0);                               // +36
    const std::size_t voicesAt = w.U32(0);  // +40
    w.U32(static_cast<std::uint32_t>(voices.size()));
    const std::size_t textAt = w.U32(0);  // +48
    w.U32(0);                             // +52
    const std::size_t extraAt = w.U32(0); // +56
    w.U32(static_cast<std::uint32_t>(extra.size() * 2));

    std::uint16_t first[256] = {};
    std::uint16_t count[256] = {};
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint32_t b = StrbWriter_Bucket(messages[i].id);
        if (count[b]++ == 0)
            first[b] = static_cast<std::uint16_t>(i);
    }
    w.PatchU32(bucketsAt, static_cast<std::uint32_t>(w.Size()));
    for (int b = 0; b < 256; ++b)
    {
        w.U16(first[b]);
        w.U16(count[b]);
    }
    w.PatchU32(idsAt, static_cast<std::uint32_t>(w.Size()));
    for (const StrbMessageSpec& m : messages)
        w.U32(m.id);
    w.PatchU32(entriesAt, static_cast<std::uint32_t>(w.Align(8)));
    for (std::uint64_t e : entries)
        w.U64(e);
    w.PatchU32(voicesAt, static_cast<std::uint32_t>(w.Size()));
    for (std::uint32_t v : voices)
        w.U32(v);
    w.PatchU32(extraAt, static_cast<std::uint32_t>(w.Size()));
    for (std::uint16_t v : extra)
        w.U16(v);
    w.PatchU32(textAt, static_cast<std::uint32_t>(w.Size()));
    w.Raw(text.data(), text.size());
    w.Align(4);
    w.FinishSize();
    return w.Take();
}
