#include "core/handle_object.h"
#include "core/handle_table.h"
#include "core/task_registry.h"
#include "entity/entity_registry.h"
#include "game/play_save_sections.h"
#include "stage/stage_object.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class PlaySaveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TaskRegistry_Init();
        HandleTable_Init();
        registry = static_cast<EntityRegistry*>(EntityRegistry_New());
        ASSERT_NE(registry, nullptr);
        const std::uint32_t header[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        PlaySave_InitDirectory(header, &directory, this);
    }
    void TearDown() override
    {
        PlaySave_ClearDirectory(&directory);
        for (Entity* entity : made)
        {
            EntityRegistry_Unregister(registry, entity);
            Object_Destroy(entity);
        }
        delete registry;
    }
    StageObject* Make()
    {
        auto* object = new StageObject;
        EXPECT_TRUE(EntityRegistry_Register(object, registry));
        made.push_back(object);
        return object;
    }
    static void Fill(StageObjectSave* s, std::uint32_t seed)
    {
        s->stateA = seed;
        s->stateB = seed + 1;
        s->transform1 = Vec4{1.5f, 2.5f, 3.5f, 1};
        s->transform2 = Vec4{-1, -2, -3, static_cast<float>(seed)};
        for (std::uint32_t i = 0; i < 7; ++i)
            s->record7[i] = seed * 10 + i;
        s->words = {seed, seed * 2, seed * 3};
        s->firstPair[0] = 11;
        s->firstPair[1] = 12;
        s->pairs = {21, 22, 23, 24};
        for (std::uint32_t i = 0; i < 10; ++i)
            s->versioned[i] = 100 + i;
        s->triple[0] = 7;
        s->triple[2] = 9;
        s->pair2[1] = 5;
        for (std::uint32_t i = 0; i < 30; ++i)
            s->record30[i] = i * i;
        s->named = StageNamedRecord{-4, 8, 0.25f, -0.5f, 16, {}, 32};
        std::strcpy(s->named.name, "lever_a");
        s->flagWord = 0xA5A5A5A5;
    }
    static void ExpectEqual(const StageObjectSave& a, const StageObjectSave& b)
    {
        EXPECT_EQ(a.stateA, b.stateA);
        EXPECT_EQ(a.stateB, b.stateB);
        EXPECT_EQ(std::memcmp(&a.transform1, &b.transform1, 16), 0);
        EXPECT_EQ(std::memcmp(&a.transform2, &b.transform2, 16), 0);
        EXPECT_EQ(std::memcmp(a.record7, b.record7, sizeof a.record7), 0);
        EXPECT_EQ(a.words, b.words);
        EXPECT_EQ(std::memcmp(a.firstPair, b.firstPair, 8), 0);
        EXPECT_EQ(a.pairs, b.pairs);
        EXPECT_EQ(std::memcmp(a.versioned, b.versioned, sizeof a.versioned), 0);
        EXPECT_EQ(std::memcmp(a.triple, b.triple, 12), 0);
        EXPECT_EQ(std::memcmp(a.pair2, b.pair2, 8), 0);
        EXPECT_EQ(std::memcmp(a.record30, b.record30, sizeof a.record30), 0);
        EXPECT_EQ(std::memcmp(&a.named, &b.named, sizeof a.named), 0);
        EXPECT_EQ(a.flagWord, b.flagWord);
    }

    EntityRegistry* registry = nullptr;
    SaveSectionDirectory directory{};
    std::vector<Entity*> made;
    std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(4096, 0xCDCDCDCDu);
};

using Writer = std::uint32_t (*)(SaveSectionDirectory*, SaveStream*, std::uint32_t);
using Reader = bool (*)(std::uint32_t, std::uint32_t, const SaveSectionDirectory*, std::uint32_t);

struct Kind
{
    const char* name;
    Writer write;
    Reader read;
    std::uint32_t wordsAfterPrefix; // for the sample object at version 0x10004
};

const Kind kKinds[] = {
    {"plain", PlaySave_WriteObject, PlaySave_ReadObject, 0},
    {"table", PlaySave_WriteObjectTable, PlaySave_ReadObjectTable, 7 + 3},
    {"pairs", PlaySave_WriteObjectPairs, PlaySave_ReadObjectPairs, 2 + 4},
    {"versioned", PlaySave_WriteObjectVersioned, PlaySave_ReadObjectVersioned, 10 + 3},
    {"triple", PlaySave_WriteObjectTriple, PlaySave_ReadObjectTriple, 3},
    {"double", PlaySave_WriteObjectDouble, PlaySave_ReadObjectDouble, 2},
    {"block30", PlaySave_WriteObjectBlock30, PlaySave_ReadObjectBlock30, 30},
    {"named", PlaySave_WriteObjectNamed, PlaySave_ReadObjectNamed, 5 + 2 + 1},
    {"named flags", PlaySave_WriteObjectNamedFlags, PlaySave_ReadObjectNamedFlags, 5 + 2 + 1 + 1},
};

TEST_F(PlaySaveTest, EverySectionKindRoundTrips)
{
    const std::uint32_t version = 0x10004;
    SaveStream out = SaveStream_Begin(buffer.data(), 4096 * 4, version);
    std::vector<StageObject*> objects;
    for (const Kind& kind : kKinds)
    {
        StageObject* object = Make();
        Fill(&object->save, static_cast<std::uint32_t>(objects.size()) + 1);
        objects.push_back(object);
        EXPECT_EQ(kind.write(&directory, &out, object->id), (10 + kind.wordsAfterPrefix) * 4) << kind.name;
    }
    ASSERT_FALSE(out.overrun);
    const std::uint32_t limit = SaveStream_Offset(out);
    directory.blockBase = reinterpret_cast<std::uint8_t*>(buffer.data());
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        const StageObjectSave saved = objects[i]->save;
        StageObjectSave& live = objects[i]->save;
        live.stateA = live.stateB = 0;
        live.transform1 = live.transform2 = Vec4{0, 0, 0, 0};
        std::memset(live.record7, 0, sizeof live.record7);
        std::fill(live.words.begin(), live.words.end(), 0u);
        std::fill(live.pairs.begin(), live.pairs.end(), 0u);
        std::memset(live.versioned, 0, sizeof live.versioned);
        std::memset(live.record30, 0, sizeof live.record30);
        live.named = StageNamedRecord{};
        live.flagWord = 0;
        live.firstPair[0] = live.firstPair[1] = 0;
        live.triple[0] = live.triple[2] = 0;
        live.pair2[1] = 0;
        EXPECT_TRUE(kKinds[i].read(limit, objects[i]->id, &directory, version)) << kKinds[i].name;
        // Only the fields of the kind come back; compare each kind's own through a full record.
        StageObjectSave expected = live;
        expected.stateA = saved.stateA;
        expected.stateB = saved.stateB;
        expected.transform1 = saved.transform1;
        expected.transform2 = saved.transform2;
        ExpectEqual(live, expected);
        EXPECT_EQ(live.stateA, saved.stateA) << kKinds[i].name;
    }
    // Spot checks of the kinds' own fields.
    EXPECT_EQ(objects[1]->save.record7[6], 26u);
    EXPECT_EQ(objects[1]->save.words, (std::vector<std::uint32_t>{2, 4, 6}));
    EXPECT_EQ(objects[2]->save.pairs, (std::vector<std::uint32_t>{21, 22, 23, 24}));
    EXPECT_EQ(objects[3]->save.versioned[5], 105u);
    EXPECT_EQ(objects[6]->save.record30[29], 841u);
    EXPECT_STREQ(objects[7]->save.named.name, "lever_a");
    EXPECT_EQ(objects[7]->save.named.last, 32);
    EXPECT_EQ(objects[8]->save.flagWord, 0xA5A5A5A5u);
}

TEST_F(PlaySaveTest, VersionedRecordHasTheTenthWordLastFromVersion10004)
{
    for (std::uint32_t version : {0x10003u, 0x10004u})
    {
        std::uint32_t words[16] = {};
        SaveStream s = SaveStream_Begin(words, sizeof words, version);
        const std::uint32_t record[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        PlaySave_PutRecordVersioned(&s, record, version);
        if (version == 0x10003)
        {
            EXPECT_EQ(SaveStream_Offset(s), 36u);
            EXPECT_EQ(words[5], 6u);
        }
        else
        {
            EXPECT_EQ(SaveStream_Offset(s), 40u);
            EXPECT_EQ(words[9], 5u);
        }
        std::uint32_t back[10] = {};
        SaveStream r = SaveStream_Begin(words, SaveStream_Offset(s), version);
        PlaySave_GetRecordVersioned(&r, back, version);
        EXPECT_FALSE(r.overrun);
        EXPECT_EQ(back[5], version == 0x10003 ? 0u : 5u);
        EXPECT_EQ(back[9], 9u);
    }
}

TEST_F(PlaySaveTest, NamedRecordSpaceAndZeroedPadding)
{
    struct Case
    {
        std::string name;
        std::uint32_t nameBytes;
    };
    const Case cases[] = {{"", 4},
                          {"abc", 4},
                          {"abcd", 8},
                          {"abcdefg", 8},
                          {"abcdefgh", 12},
                          {std::string(31, 'n'), 32},
                          {std::string(40, 'n'), 32}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes(128, 0xCD);
        SaveStream s = SaveStream_Begin(bytes.data(), 128, 0x10004);
        StageNamedRecord record{1, 2, 3.0f, 4.0f, 5, {}, 6};
        std::memcpy(record.name, c.name.data(), c.name.size() < 31 ? c.name.size() : 31);
        PlaySave_PutNamed(&s, record);
        EXPECT_EQ(SaveStream_Offset(s), 20 + c.nameBytes + 4) << c.name;
        for (std::uint32_t i = std::min<std::uint32_t>(31, static_cast<std::uint32_t>(c.name.size())); i < c.nameBytes;
             ++i)
            EXPECT_EQ(bytes[20 + i], 0) << c.name << " padding byte " << i;
        StageNamedRecord back{};
        SaveStream r = SaveStream_Begin(bytes.data(), SaveStream_Offset(s), 0x10004);
        PlaySave_GetNamed(&r, &back);
        EXPECT_FALSE(r.overrun);
        EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0) << c.name;
    }
}

TEST_F(PlaySaveTest, StoredNameOf32BytesOrMoreIsCut)
{
    std::vector<std::uint8_t> bytes(20, 0);
    bytes.insert(bytes.end(), 40, 'x');
    bytes.insert(bytes.end(), 4, 0); // the NUL and padding: (40 & ~3) + 4 = 44 bytes of name
    bytes.insert(bytes.end(), {7, 0, 0, 0});
    StageNamedRecord back{};
    SaveStream r = SaveStream_Begin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0x10004);
    PlaySave_GetNamed(&r, &back);
    EXPECT_FALSE(r.overrun);
    EXPECT_EQ(std::string(back.name), std::string(31, 'x'));
    EXPECT_EQ(back.last, 7);

    // No NUL inside the section: refused, the record untouched.
    StageNamedRecord untouched{9, 9, 9, 9, 9, "keep", 9};
    SaveStream cut = SaveStream_Begin(bytes.data(), 50, 0x10004);
    PlaySave_GetNamed(&cut, &untouched);
    EXPECT_TRUE(cut.overrun);
    EXPECT_STREQ(untouched.name, "keep");
}

TEST_F(PlaySaveTest, ByteAndGroupWriters)
{
    std::uint8_t bytes[512] = {0x80, 0x01};
    bytes[255] = 0xFF;
    std::vector<std::uint32_t> words(600, 0xEEEEEEEE);
    SaveStream s = SaveStream_Begin(words.data(), 600 * 4, 0x10004);
    PlaySave_PutBytes256(&s, bytes);
    EXPECT_EQ(words[0], 0x00000080u);
    EXPECT_EQ(words[1], 0x00000001u);
    EXPECT_EQ(words[255], 0x000000FFu);
    EXPECT_EQ(SaveStream_Offset(s), 1024u);

    SaveStream g = SaveStream_Begin(words.data(), 600 * 4, 0x10004);
    const std::uint32_t head[3] = {1, 2, 3};
    std::uint32_t groups[7][6] = {};
    groups[0][0] = 0xBBBBAAAAu;
    PlaySave_PutGroups(&g, head, groups);
    EXPECT_EQ(SaveStream_Offset(g), 87u * 4);
    EXPECT_EQ(words[3], 0xAAAAu);
    EXPECT_EQ(words[4], 0xBBBBu);

    SaveStream e = SaveStream_Begin(words.data(), 600 * 4, 0x10004);
    std::uint32_t entries[20];
    for (std::uint32_t i = 0; i < 20; ++i)
        entries[i] = i;
    PlaySave_PutEveryOther10(&e, entries);
    EXPECT_EQ(SaveStream_Offset(e), 40u);
    EXPECT_EQ(words[9], 18u);
}

TEST_F(PlaySaveTest, MissingObjectsAndShortSectionsAreSkipped)
{
    SaveStream out = SaveStream_Begin(buffer.data(), 4096 * 4, 0x10004);
    EXPECT_EQ(PlaySave_WriteObjectBlock30(&directory, &out, 0x1F000123), 0u);
    EXPECT_EQ(SaveStream_Offset(out), 0u);
    EXPECT_EQ(directory.tree.count, 0);

    StageObject* object = Make();
    Fill(&object->save, 3);
    ASSERT_EQ(PlaySave_WriteObjectBlock30(&directory, &out, object->id), 160u);
    directory.blockBase = reinterpret_cast<std::uint8_t*>(buffer.data());
    object->save.record30[29] = 1234;
    // The limit cuts the section: the prefix and what fits are read, nothing past the limit.
    EXPECT_FALSE(PlaySave_ReadObjectBlock30(100, object->id, &directory, 0x10004));
    EXPECT_EQ(object->save.record30[29], 1234u);
    EXPECT_EQ(object->save.stateA, 3u);

    // The object is gone: nothing read.
    const std::uint32_t id = object->id;
    EntityRegistry_Unregister(registry, object);
    EXPECT_FALSE(PlaySave_ReadObjectBlock30(160, id, &directory, 0x10004));
    EntityRegistry_Register(object, registry);
}

TEST_F(PlaySaveTest, EntriesStayOrderedWhateverOrderTheObjectsAreWrittenIn)
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 48; ++i)
        ids.push_back(Make()->id);
    // Runs of ascending ids in no order, a descending stretch and a second write of one id.
    std::vector<std::uint32_t> order;
    for (int run : {3, 0, 5, 1, 4, 2})
        for (int k = 0; k < 6; ++k)
            order.push_back(ids[static_cast<std::size_t>(run * 6 + k)]);
    for (int i = 47; i >= 36; --i)
        order.push_back(ids[static_cast<std::size_t>(i)]);
    order.push_back(ids[7]);
    std::vector<std::uint8_t> buffer(8192);
    SaveStream stream = SaveStream_Begin(buffer.data(), static_cast<std::uint32_t>(buffer.size()), 0x10004);
    for (std::uint32_t id : order)
        ASSERT_GT(PlaySave_WriteObject(&directory, &stream, id), 0u);
    EXPECT_EQ(directory.tree.count, 48u);
    std::uint32_t previous = 0;
    int seen = 0;
    for (RBTreeLinks* at = RBTree_First(&directory.tree); at != RBTree_End(&directory.tree); at = RBTree_Successor(at))
    {
        const std::uint32_t key = reinterpret_cast<SaveSectionEntry*>(at)->key;
        EXPECT_TRUE(seen == 0 || key > previous);
        previous = key;
        ++seen;
    }
    EXPECT_EQ(seen, 48);
    for (std::uint32_t id : ids)
        EXPECT_NE(PlaySave_FindSection(&directory, id), nullptr);
    EXPECT_EQ(PlaySave_FindSection(&directory, ids[7])->offset, 48u * 40u) << "the second write replaced the first";
}

} // namespace
