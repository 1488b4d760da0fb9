// Sound definitions in their three layouts, and the reaction, voice word and conversation tables.
#include "block_test_support.h"
#include "block_writer.h"
#include "resource/sound_data_files.h"
#include "sound_data_writer.h"

#include <gtest/gtest.h>
#include <string>

using btest::AlignedImage;

namespace
{

std::vector<SoundDefSpec> Sounds()
{
    return {{10, 5, "se_step", {{1, 0xFFFF, 3, 4}, {5, 6, 7, 8}}, 0x1234},
            {20, 6, "se_fire", {}, 0xFFFF},
            {35, 7, "se_reload", {{9, 0xFFFF, 0xFFFF, 0xFFFF}}, 2}};
}

TEST(SoundDefinitions, EveryLayoutGivesEntriesByIdWithItsDefaults)
{
    struct Case
    {
        std::uint32_t version;
        bool values;
        bool subRecords;
    };
    for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}, Case{0, true, true}})
    {
        AlignedImage image(SoundDefWriter_Build(c.version, Sounds()));
        SoundDefRequest request("sound/sounddef.bin");
        ASSERT_EQ(request.Parse(image.data(), image.size()), S_OK) << c.version;
        EXPECT_EQ(request.count, 3u);
        for (const SoundDefSpec& written : Sounds())
        {
            const SoundDefEntry* e = SoundDef_Find(&request, written.id);
            ASSERT_NE(e, nullptr) << c.version << " " << written.id;
            EXPECT_STREQ(e->name.Get(), written.name.c_str());
            EXPECT_EQ(e->value, c.values ? written.value : 0u);
            if (!c.subRecords)
            {
                EXPECT_EQ(e->subRecordCount, 0);
                EXPECT_EQ(e->subRecords.Get(), nullptr);
                EXPECT_EQ(e->last, 0xFFFF);
                continue;
            }
            EXPECT_EQ(e->last, written.last);
            ASSERT_EQ(e->subRecordCount, written.subRecords.size());
            for (std::size_t s = 0; s < written.subRecords.size(); ++s)
            {
                EXPECT_EQ(e->subRecords[s].values[0], written.subRecords[s][0]);
                // The second value reads 0 where the file has 0xFFFF; the others stay.
                EXPECT_EQ(e->subRecords[s].values[1],
                          written.subRecords[s][1] == 0xFFFF ? 0 : written.subRecords[s][1]);
                EXPECT_EQ(e->subRecords[s].values[3], written.subRecords[s][3]);
            }
        }
        EXPECT_EQ(SoundDef_Find(&request, 11), nullptr);
        request.buffer = nullptr;
        request.Destroy(0);
    }
}

TEST(SoundDefinitions, CountsAndNamesOutsideTheFileFailTheParse)
{
    struct Case
    {
        const char* name;
        std::uint32_t version;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"v1 count", 1, 16, 0x10000000}, {"v2 count", 2, 16, 1000},      {"v3 count", 3, 16, 0x0CCCCCCD},
        {"v1 name", 1, 24, 0xFFFF0000u}, {"v3 name", 3, 28, 0x7FFFFFFF}, {"v3 sub-records", 3, 32, 0xFFFFFFF0u},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = SoundDefWriter_Build(c.version, Sounds());
        btest::PutU32(bytes, c.at, c.value, true);
        AlignedImage image(bytes);
        SoundDefRequest request("sound/sounddef.bin");
        EXPECT_EQ(request.Parse(image.data(), image.size()), E_FAIL) << c.name;
        request.buffer = nullptr;
        request.Destroy(0);
    }
    SoundDefRequest tiny("sound/sounddef.bin");
    std::uint8_t few[12] = {};
    EXPECT_EQ(tiny.Parse(few, sizeof few), E_FAIL);
    EXPECT_EQ(SoundDef_Find(&tiny, 10), nullptr);
    tiny.Destroy(0);
}

// A hostile current-layout file: every entry names the same area of 65,535 sub-records, and every
// other entry only its second half. Each sub-record is swapped once (not once per entry, which is
// both quadratic and swaps a shared record back), so the parse is linear in the file.
TEST(SoundDefinitions, EntriesSharingOneSubRecordAreaSwapEachRecordOnce)
{
    constexpr std::uint32_t kEntries = 2000;
    constexpr std::uint32_t kSubRecords = 65535;
    BlockWriter w(true);
    w.Header("SDEF", 3);
    w.U32(kEntries);
    const std::size_t entries = w.Zeros(20u * kEntries);
    const std::size_t subRecords = w.Size();
    for (std::uint32_t i = 0; i < kSubRecords; ++i)
    {
        w.U16(static_cast<std::uint16_t>(i));
        w.U16(0xFFFF);
        w.U16(0x1234);
        w.U16(0xABCD);
    }
    const std::size_t name = w.Text("se_shared");
    for (std::uint32_t i = 0; i < kEntries; ++i)
    {
        const std::size_t e = entries + 20u * i;
        const std::uint32_t skip = i % 2 == 0 ? 0 : kSubRecords / 2;
        w.PatchU32(e, i);
        w.PatchU32(e + 8, static_cast<std::uint32_t>(name));
        w.PatchU32(e + 12, static_cast<std::uint32_t>(subRecords + 8u * skip));
        w.PatchU16(e + 16, static_cast<std::uint16_t>(kSubRecords - skip));
    }
    AlignedImage image(w.Take());
    SoundDefRequest request("sound/sounddef.bin");
    ASSERT_EQ(request.Parse(image.data(), image.size()), S_OK);
    EXPECT_EQ(request.subRecordsSwapped, kSubRecords);
    const SoundDefEntry* first = SoundDef_Find(&request, 0);
    const SoundDefEntry* second = SoundDef_Find(&request, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->subRecords.Get(), first->subRecords.Get() + kSubRecords / 2);
    for (std::uint32_t i = 0; i < kSubRecords; ++i)
    {
        const SoundSubRecord& sub = first->subRecords.Get()[i];
        ASSERT_EQ(sub.values[0], static_cast<std::uint16_t>(i)) << i;
        ASSERT_EQ(sub.values[1], 0) << i;
        ASSERT_EQ(sub.values[3], 0xABCD) << i;
    }
    request.buffer = nullptr;
    request.Destroy(0);
}

std::vector<DaoRecordSpec> Conversations()
{
    std::vector<DaoRecordSpec> records(3);
    records[0].key = 210;
    records[1].key = 307;
    records[1].wordB = 0xB;
    records[1].record = {1, 2, 3, 4};
    records[1].wordC = 0xC;
    records[1].byteA = 0xA;
    records[1].quad = {5, 6, 7, 8};
    records[1].byteB = 0xBB;
    records[1].lists[0] = {{1, 2}, {3, 4}};
    records[1].lists[4] = {{5, 6}};
    records[2].key = 400;
    for (std::uint8_t i = 0; i < 17; ++i)
        records[2].lists[1].push_back({i, static_cast<std::uint8_t>(i + 100)});
    records[2].lists[2] = {{77, 78}};
    return records;
}

TEST(ConversationData, RecordsAreFoundByGroupAndIndexInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        AlignedImage image(DaoDataWriter_Build(Conversations(), bigEndian));
        DaoDataRequest request("voice_command/voice_command/daodata_en.bin");
        DaoRecord record;
        EXPECT_EQ(DaoData_Find(&request, 3, 7, &record), 0); // not loaded yet
        ASSERT_EQ(request.Parse(image.data(), image.size()), S_OK);
        ASSERT_EQ(DaoData_Find(&request, 3, 7, &record), 1);
        EXPECT_EQ(record.group, 3);
        EXPECT_EQ(record.index, 7);
        EXPECT_EQ(record.wordB, 0xBu);
        EXPECT_EQ(record.record[3], 4u);
        EXPECT_EQ(record.wordC, 0xCu);
        EXPECT_EQ(record.byteA, 0xA);
        EXPECT_EQ(record.byteB, 0xBBu);
        EXPECT_EQ(record.quad[2], 7);
        // Pair counts (2, 0, 0, 0, 1): two pairs in list 0, the third in list 4.
        EXPECT_EQ(std::vector<std::uint8_t>(record.pairs[0], record.pairs[0] + 6),
                  (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
        EXPECT_EQ(record.pairs[4][0], 5);
        EXPECT_EQ(record.pairs[4][1], 6);
        EXPECT_EQ(record.pairs[1][0], 0);
        ASSERT_EQ(DaoData_Find(&request, 3, 100, &record), 1); // key 400
        EXPECT_EQ(record.group, 4);
        EXPECT_EQ(DaoData_Find(&request, 3, 8, &record), 0);
        EXPECT_EQ(DaoData_Get(&request, 3, &record), 0);
        request.buffer = nullptr;
        request.Destroy(0);
    }
}

TEST(ConversationData, ListsKeepFifteenPairsAndPairsOutsideTheFileAreRefused)
{
    std::vector<std::uint8_t> bytes = DaoDataWriter_Build(Conversations(), false);
    AlignedImage image(bytes);
    DaoDataRequest request("daodata.bin");
    ASSERT_EQ(request.Parse(image.data(), image.size()), S_OK);
    DaoRecord record;
    ASSERT_EQ(DaoData_Get(&request, 2, &record), 1);
    EXPECT_EQ(record.pairs[1][28], 14); // the fifteenth pair
    EXPECT_EQ(record.pairs[1][29], 114);
    EXPECT_EQ(record.pairs[2][0], 77); // after all seventeen of list 1
    request.buffer = nullptr;
    request.Destroy(0);

    // The last record's pairs run past the file.
    bytes.resize(bytes.size() - 2);
    AlignedImage cut(bytes);
    DaoDataRequest shortened("daodata.bin");
    ASSERT_EQ(shortened.Parse(cut.data(), cut.size()), S_OK);
    EXPECT_EQ(DaoData_Get(&shortened, 2, &record), 0);
    EXPECT_EQ(DaoData_Get(&shortened, 0, &record), 1);
    shortened.Destroy(0);

    std::vector<std::uint8_t> huge = DaoDataWriter_Build(Conversations(), true);
    btest::PutU32(huge, 16, 0x02000000, true);
    AlignedImage h(huge);
    DaoDataRequest refused("daodata.bin");
    EXPECT_EQ(refused.Parse(h.data(), h.size()), E_FAIL);
    EXPECT_FALSE(refused.loaded);
    refused.Destroy(0);
}

TEST(SoundTables, ReactionAndVoiceWordTablesReadTheSameInBothByteOrders)
{
    std::array<std::uint32_t, 16> header{};
    for (std::uint32_t i = 0; i < 16; ++i)
        header[i] = 0x1000 + i;
    const std::vector<ReactionEntrySpec> entries = {{0xAABBCCDD, 0x1122, 1, 2}, {7, 8, 9, 10}};
    const std::vector<std::array<std::uint32_t, 3>> words = {{1, 2, 3}, {4, 5, 6}};
    for (bool bigEndian : {false, true})
    {
        AlignedImage reactionImage(ReactionWriter_Build(header, entries, {'r', 0}, bigEndian));
        ReactionTableRequest reaction("reaction/reaction.bin");
        ASSERT_EQ(reaction.Parse(reactionImage.data(), reactionImage.size()), S_OK);
        EXPECT_TRUE(reaction.loaded);
        EXPECT_EQ(reaction.count, 2u);
        EXPECT_EQ(reaction.header[15], 0x100Fu);
        EXPECT_EQ(reaction.words[0], 0xAABBCCDDu);
        EXPECT_EQ(reaction.halves[0], 0x1122);
        EXPECT_EQ(reaction.bytesA[1], 9);
        EXPECT_EQ(reaction.bytesB[1], 10);
        EXPECT_EQ(reaction.rest[0], 'r');
        reaction.Destroy(0);

        AlignedImage wordImage(VoiceWordWriter_Build(words, {'w', 0}, bigEndian));
        VoiceWordRequest voice("voice_command/voice_command/voice_command_word_en.bin");
        ASSERT_EQ(voice.Parse(wordImage.data(), wordImage.size()), S_OK);
        EXPECT_EQ(voice.count, 2u);
        EXPECT_EQ(voice.arrays[0][1], 4u);
        EXPECT_EQ(voice.arrays[2][0], 3u);
        EXPECT_EQ(voice.rest[0], 'w');
        voice.Destroy(0);
    }
    std::vector<std::uint8_t> bad = ReactionWriter_Build(header, entries, {}, false);
    btest::PutU32(bad, 16, 1000, false);
    AlignedImage badImage(bad);
    ReactionTableRequest refused("reaction/reaction.bin");
    EXPECT_EQ(refused.Parse(badImage.data(), badImage.size()), E_FAIL);
    EXPECT_FALSE(refused.loaded);
    refused.Destroy(0);
}

} // namespace
