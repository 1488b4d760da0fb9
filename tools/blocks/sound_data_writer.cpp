#include "sound_data_writer.h"

#include "block_writer.h"

namespace
{

// The 16 bytes before the format's words: no magic, the byte-order flag at +5, the version at +8.
void PlainHeader(BlockWriter& w, std::uint32_t version)
{
    w.Zeros(5);
    w.U8(w.BigEndian() ? 1 : 0);
    w.Zeros(2);
    w.U32(version);
    w.U32(0);
}

} // namespace

std::vector<std::uint8_t> SoundDefWriter_Build(std::uint32_t version, const std::vector<SoundDefSpec>& entries)
{
    BlockWriter w(true);
    PlainHeader(w, version);
    w.U32(static_cast<std::uint32_t>(entries.size()));
    std::vector<std::size_t> nameSlots;
    std::vector<std::size_t> subSlots;
    for (const SoundDefSpec& e : entries)
    {
        w.U32(e.id);
        if (version == 1)
        {
            nameSlots.push_back(w.U32(0));
            continue;
        }
        w.U32(e.value);
        nameSlots.push_back(w.U32(0));
        if (version == 2)
            continue;
        subSlots.push_back(w.U32(0));
        w.U16(static_cast<std::uint16_t>(e.subRecords.size()));
        w.U16(e.last);
    }
    if (version != 1 && version != 2)
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            w.PatchU32(subSlots[i], entries[i].subRecords.empty() ? 0u : static_cast<std::uint32_t>(w.Size()));
            for (const auto& sub : entries[i].subRecords)
                for (std::uint16_t v : sub)
                    w.U16(v);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        w.PatchU32(nameSlots[i], static_cast<std::uint32_t>(w.Text(entries[i].name)));
    w.Align(4);
    return w.Take();
}

std::vector<std::uint8_t> DaoDataWriter_Build(const std::vector<DaoRecordSpec>& records, bool bigEndian)
{
    BlockWriter w(bigEndian);
    PlainHeader(w, 1);
    w.U32(static_cast<std::uint32_t>(records.size()));
    for (const DaoRecordSpec& r : records)
        w.U32(r.key);
    for (const DaoRecordSpec& r : records)
        w.U32(r.wordB);
    for (const DaoRecordSpec& r : records)
        for (std::uint32_t v : r.record)
            w.U32(v);
    for (const DaoRecordSpec& r : records)
        w.U32(r.wordC);
    std::uint32_t pairStart = 0;
    for (const DaoRecordSpec& r : records)
    {
        w.U32(pairStart);
        for (const auto& list : r.lists)
            pairStart += static_cast<std::uint32_t>(list.size());
    }
    for (const DaoRecordSpec& r : records)
        w.U8(r.byteA);
    for (const DaoRecordSpec& r : records)
        w.Raw(r.quad.data(), 4);
    for (const DaoRecordSpec& r : records)
        w.U8(r.byteB);
    for (const DaoRecordSpec& r : records)
        for (const auto& list : r.lists)
            w.U8(static_cast<std::uint8_t>(list.size()));
    for (const DaoRecordSpec& r : records)
        for (const auto& list : r.lists)
            for (const auto& pair : list)
            {
                w.U8(pair.first);
                w.U8(pair.second);
            }
    return w.Take();
}

std::vector<std::uint8_t> ReactionWriter_Build(const std::array<std::uint32_t, 16>& header,
                                               const std::vector<ReactionEntrySpec>& entries,
                                               const std::vector<std::uint8_t>& rest, bool bigEndian)
{
    BlockWriter w(bigEndian);
    PlainHeader(w, 1);
    w.U32(static_cast<std::uint32_t>(entries.size()));
    for (std::uint32_t v : header)
        w.U32(v);
    for (const ReactionEntrySpec& e : entries)
        w.U32(e.word);
    for (const ReactionEntrySpec& e : entries)
        w.U16(e.half);
    for (const ReactionEntrySpec& e : entries)
        w.U8(e.a);
    for (const ReactionEntrySpec& e : entries)
        w.U8(e.b);
    w.Raw(rest.data(), rest.size());
    return w.Take();
}

std::vector<std::uint8_t> VoiceWordWriter_Build(const std::vector<std::array<std::uint32_t, 3>>& words,
                                                const std::vector<std::uint8_t>& rest, bool bigEndian)
{
    BlockWriter w(bigEndian);
    PlainHeader(w, 1);
    w.U32(static_cast<std::uint32_t>(words.size()));
    for (int a = 0; a < 3; ++a)
        for (const auto& word : words)
            w.U32(word[static_cast<std::size_t>(a)]);
    w.Raw(rest.data(), rest.size());
    return w.Take();
}
