#include "core/heap.h"
#include "db_test_support.h"
#include "resource/db/character_tables.h"
#include "resource/db/effect_assign_tables.h"
#include "resource/db/param_db_slots.h"
#include "resource/db/shop_tables.h"
#include "resource/db/weapon_tables.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using dbtest::Parse;
using dbtest::Parsed;

namespace param_table_test
{

DbRow Character(std::uint32_t id, const char* model, std::uint32_t menace = 10)
{
    return {DbWord(id),     DbText("first"), DbText(model),  DbText(""),
            DbWord(id * 2), DbWord(id * 3),  DbHalf(menace), DbByte(4)};
}

// A table's arrays in one block: each on a 16-byte boundary after the one before, none overlapping
// (every byte written through its own array survives), an empty one null, and a total past 32 bits
// refused with every array null and nothing allocated.
TEST(ParamTable, ArraysOfOneBlockAreSeparateAndAligned)
{
    void* block = nullptr;
    std::uint8_t* bytes = nullptr;
    NameKey* keys = nullptr;
    std::uint64_t* words = nullptr;
    float* none = reinterpret_cast<float*>(&block);
    ASSERT_TRUE(ParamBlock_New(&block, ParamBlock_Part(bytes, 3), ParamBlock_Part(none, 0), ParamBlock_Part(keys, 5),
                               ParamBlock_Part(words, 7)));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<void*>(bytes), block);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(keys), bytes + 16);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(words), bytes + 16 + 160);
    std::memset(bytes, 0x11, 3);
    std::memset(static_cast<void*>(keys), 0x22, 5 * sizeof(NameKey));
    std::memset(words, 0x33, 7 * sizeof(std::uint64_t));
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(keys[4].name[29], 0x22);
    EXPECT_EQ(words[6], 0x3333333333333333u);
    Mem_DeleteArray(block);

    ASSERT_TRUE(ParamBlock_New(&block, ParamBlock_Part(bytes, 0), ParamBlock_Part(keys, 0)));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(keys, nullptr);

    EXPECT_FALSE(ParamBlock_New(&block, ParamBlock_Part(bytes, 16), ParamBlock_Part(keys, 0x8000000u)));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(keys, nullptr);
}

TEST(ParamTable, HeaderCountAndRecordsFollowIt)
{
    auto t = Parse<CharacterParamDb>({Character(12, "pl_a"), Character(13, "")});
    ASSERT_EQ(t->result(), S_OK);
    ASSERT_EQ(t->get()->count, 2u);
    const auto* first = t->get()->Record<CharacterParam>(0);
    EXPECT_EQ(first->id, 12u);
    EXPECT_STREQ(first->modelName, "pl_a");
    EXPECT_EQ(first->thirdName, nullptr) << "an empty string reads as null";
    EXPECT_EQ(t->get()->Record<CharacterParam>(1)->modelName, nullptr);
    // Texts point into the image, not into copies.
    const auto* base = t->image().data();
    EXPECT_GE(reinterpret_cast<const std::uint8_t*>(first->modelName), base + kParamTableHeaderSize);
    EXPECT_LT(reinterpret_cast<const std::uint8_t*>(first->modelName), base + t->image().size());
}

TEST(ParamTable, BigEndianSwapsHeaderKeepsFlagAndParsesLikeLittleEndian)
{
    const std::vector<DbRow> rows = {Character(7, "pl_a", 300), Character(9, "pl_b", 0xABCD)};
    auto le = Parse<CharacterParamDb>(rows, false);
    auto be = Parse<CharacterParamDb>(rows, true);
    ASSERT_EQ(be->result(), S_OK);
    const std::uint8_t* image = be->image().data();
    EXPECT_NE(image[kParamTableFlagOffset], 0) << "the flag stays set";
    EXPECT_EQ(ParamLoad32(image + 16), 2u);
    EXPECT_EQ(ParamLoad32(image + 12), be->image().size());
    EXPECT_EQ(ParamLoad32(image + 8), 1u);
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        const auto* a = le->get()->Record<CharacterParam>(i);
        const auto* b = be->get()->Record<CharacterParam>(i);
        EXPECT_EQ(a->id, b->id);
        EXPECT_STREQ(a->modelName, b->modelName);
        EXPECT_EQ(a->valueA, b->valueA);
        EXPECT_EQ(a->valueB, b->valueB);
        EXPECT_EQ(a->menace, b->menace);
        EXPECT_EQ(a->valueD, b->valueD);
    }
}

// Every fixed-size table of the demo set parses to the same bytes from either byte order.
class InPlaceTwins : public ::testing::TestWithParam<int>
{
};

TEST_P(InPlaceTwins, BigEndianRecordsEqualLittleEndianRecords)
{
    const int slot = GetParam();
    const char* path = slot < kParamDbSlotCount ? kParamDbSlots[slot].path : kWeaponParamSlot.path;
    const DbTableFile& file = dbtest::DemoTable(path);
    std::vector<std::uint8_t> le = DbTable_Write(file.rows, false);
    std::vector<std::uint8_t> be = DbTable_Write(file.rows, true);
    ParamTableRequest* a = ParamDbSlot_NewDetached(slot);
    ParamTableRequest* b = ParamDbSlot_NewDetached(slot);
    ASSERT_EQ(a->Parse(le.data(), static_cast<std::uint32_t>(le.size())), S_OK);
    ASSERT_EQ(b->Parse(be.data(), static_cast<std::uint32_t>(be.size())), S_OK);
    ASSERT_EQ(a->count, b->count);
    ASSERT_GT(a->count, 0u);
    EXPECT_EQ(a->records, le.data() + kParamTableHeaderSize) << "an in-place table is not copied";
    EXPECT_EQ(a->ownedRecords, nullptr);
    EXPECT_EQ(std::memcmp(a->records, b->records, std::size_t{a->count} * a->recordSize), 0) << path;
    a->Destroy(1);
    b->Destroy(1);
}

// Slots of the fixed-size tables (46 is the weapon table).
INSTANTIATE_TEST_SUITE_P(Demo, InPlaceTwins,
                         ::testing::Values(17, 18, 29, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46));

TEST(ParamTable, EmptyTableHasNoRecordsAndAnEmptyIndex)
{
    auto t = Parse<CharacterParamDb>({});
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->count, 0u);
    EXPECT_EQ(t->get()->index.count, 0);
    EXPECT_EQ(t->get()->nodes, nullptr);
    EXPECT_EQ(CharacterParamDb_Find(t->get(), 0), nullptr);
    auto levels = Parse<NetgameLevelDb>({});
    ASSERT_EQ(levels->result(), S_OK);
    EXPECT_EQ(ByteMap_Find(&levels->get()->index, 1), nullptr);
}

TEST(ParamTable, WordIndexKeepsEveryRecordAndFindsTheFirstOfAKey)
{
    auto t = Parse<CharacterParamDb>({Character(5, "a"), Character(3, "b"), Character(5, "c"), Character(1, "d")});
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->index.count, 4) << "equal keys are all indexed";
    const CharacterParam* five = CharacterParamDb_Find(t->get(), 5);
    ASSERT_NE(five, nullptr);
    EXPECT_STREQ(five->modelName, "a") << "the first record of the key in file order";
    EXPECT_EQ(CharacterParamDb_Find(t->get(), 4), nullptr);
    EXPECT_EQ(CharacterParamDb_Find(t->get(), 6), nullptr);
    EXPECT_NE(t->get()->ownedRecords, nullptr) << "an unpacked table makes one record array";
    EXPECT_NE(t->get()->nodes, nullptr) << "and one node array";
}

// Black nodes on every path below `node` (-1 when a red-black rule or a parent link is broken).
int BlackHeight(const RBTreeLinks* node, const RBTreeLinks* parent)
{
    if (node == nullptr)
        return 1;
    if (node->parent != parent)
        return -1;
    if (node->colour == kRBRed && ((node->left != nullptr && node->left->colour == kRBRed) ||
                                   (node->right != nullptr && node->right->colour == kRBRed)))
        return -1;
    const int left = BlackHeight(node->left, node);
    const int right = BlackHeight(node->right, node);
    if (left < 0 || left != right)
        return -1;
    return left + (node->colour == kRBBlack ? 1 : 0);
}

// Sorted tables (laid out at once, as their nodes are filled), unsorted ones (inserted) and sorted
// ones whose last key breaks the order (found out of order only at the end) of every size up to 70,
// with runs of equal keys: a valid red-black tree holding every record in key and then file order,
// a lookup finding the first record of its key, and the byte index holding the first of each key.
TEST(ParamTable, IndexesAreValidTreesInKeyThenFileOrder)
{
    for (int shape : {0, 1, 2})
        for (std::uint32_t count = 1; count <= 70; ++count)
        {
            const bool shuffled = shape == 1;
            std::vector<std::uint32_t> keys(count);
            for (std::uint32_t i = 0; i < count; ++i)
                keys[i] = shuffled ? (i * 7919u) % 13u : i / 3;
            if (shape == 2 && count > 3)
                keys[count - 1] = 1;
            for (bool byteKeys : {false, true})
            {
                RBTreeHeader index;
                RBTree_Init(&index);
                void* nodes = nullptr;
                if (byteKeys)
                    ASSERT_EQ(ParamIndex_BuildByte(&index, &nodes, keys.data(), count, 4, 0), S_OK);
                else
                    ASSERT_EQ(ParamIndex_BuildWord(&index, &nodes, keys.data(), count, 4, 0, 4), S_OK);
                SCOPED_TRACE(testing::Message()
                             << "count " << count << " shape " << shape << (byteKeys ? " byte" : " word"));
                ASSERT_NE(index.links.parent, nullptr);
                EXPECT_EQ(index.links.parent->colour, kRBBlack);
                EXPECT_GT(BlackHeight(index.links.parent, &index.links), 0);
                std::vector<const std::uint32_t*> order;
                for (RBTreeLinks* n = RBTree_First(&index); n != RBTree_End(&index); n = RBTree_Successor(n))
                    order.push_back(static_cast<const std::uint32_t*>(byteKeys
                                                                          ? reinterpret_cast<ByteMapNode*>(n)->value
                                                                          : reinterpret_cast<UIntMapNode*>(n)->value));
                ASSERT_EQ(order.size(), static_cast<std::size_t>(index.count));
                for (std::size_t i = 1; i < order.size(); ++i)
                {
                    ASSERT_LE(*order[i - 1], *order[i]);
                    if (byteKeys)
                    {
                        EXPECT_LT(*order[i - 1], *order[i]) << "one node per byte key";
                    }
                    else if (*order[i - 1] == *order[i])
                    {
                        EXPECT_LT(order[i - 1], order[i]) << "equal keys in file order";
                    }
                }
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    const void* found = byteKeys ? ByteMap_Find(&index, static_cast<std::uint8_t>(keys[i]))
                                                 : UIntMap_Find(&index, keys[i]);
                    EXPECT_EQ(found, &*std::find(keys.begin(), keys.end(), keys[i])) << "the first record of the key";
                }
                EXPECT_EQ(byteKeys ? ByteMap_Find(&index, 200) : UIntMap_Find(&index, 1000), nullptr);
                ParamIndex_Free(&index, &nodes);
                EXPECT_EQ(nodes, nullptr);
                if (testing::Test::HasFailure())
                    return;
            }
        }
}

// Longer word indexes out of key order (sorted a key byte at a time before they are laid out), with
// keys that differ in every byte or only in some: the tree holds every record in key and then file
// order, and a lookup finds the first record of its key.
TEST(ParamTable, LongWordIndexesOutOfOrderAreInKeyThenFileOrder)
{
    const std::uint32_t spreads[] = {0x01000193u, 0x00010000u, 0x00000100u, 0x01000000u};
    for (std::uint32_t count : {64u, 65u, 300u, 4096u})
        for (std::uint32_t spread : spreads)
        {
            std::vector<std::uint32_t> keys(count);
            std::uint32_t x = 12345;
            for (std::uint32_t& key : keys)
            {
                x = x * 1664525u + 1013904223u;
                key = ((x >> 8) % (count / 3 + 2)) * spread;
            }
            RBTreeHeader index;
            RBTree_Init(&index);
            void* nodes = nullptr;
            ASSERT_EQ(ParamIndex_BuildWord(&index, &nodes, keys.data(), count, 4, 0, 4), S_OK);
            SCOPED_TRACE(testing::Message() << "count " << count << " spread " << spread);
            EXPECT_EQ(index.links.parent->colour, kRBBlack);
            EXPECT_GT(BlackHeight(index.links.parent, &index.links), 0);
            std::vector<const std::uint32_t*> expected;
            for (const std::uint32_t& key : keys)
                expected.push_back(&key);
            std::stable_sort(expected.begin(), expected.end(),
                             [](const std::uint32_t* a, const std::uint32_t* b) { return *a < *b; });
            std::vector<const std::uint32_t*> order;
            for (RBTreeLinks* n = RBTree_First(&index); n != RBTree_End(&index); n = RBTree_Successor(n))
                order.push_back(static_cast<const std::uint32_t*>(reinterpret_cast<UIntMapNode*>(n)->value));
            EXPECT_TRUE(order == expected) << "every record, in key and then file order";
            EXPECT_EQ(index.count, static_cast<std::int32_t>(count));
            for (std::uint32_t i = 0; i < count; i += 7)
                ASSERT_EQ(UIntMap_Find(&index, keys[i]), &*std::find(keys.begin(), keys.end(), keys[i]));
            ParamIndex_Free(&index, &nodes);
        }
}

// A row's key made 32 bytes at a time equals the byte-by-byte key: every length around the 30-byte
// limit, upper case, every byte value at the front, middle and end of a name (two-byte characters
// included), at every distance from the image end (where too few bytes remain, the slow path).
TEST(ParamTable, RowKeysEqualTheByteByByteKey)
{
    std::vector<std::string> names = {"", "a", "Chara", "BTN_DECIDE", "robot_parts_KIND_01", "@[`{AZaz"};
    for (std::size_t length = 1; length <= 40; ++length)
        names.push_back(std::string(length, static_cast<char>('A' + length % 26)));
    for (int value = 1; value < 256; ++value)
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{15}, std::size_t{16}, std::size_t{28},
                               std::size_t{29}, std::size_t{30}})
        {
            std::string name(31, 'Q');
            name[at] = static_cast<char>(value);
            names.push_back(name);
            names.push_back(name.substr(0, at + 1));
            names.push_back(name.substr(0, at + 2));
        }
    for (const std::string& name : names)
        for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{40}})
        {
            // The image ends `room` bytes after the name's NUL.
            std::vector<char> image(name.size() + 1 + room, 'x');
            std::memcpy(image.data(), name.c_str(), name.size() + 1);
            NameKey fast;
            NameKey slow;
            std::memset(&fast, 0xAB, sizeof fast);
            ParamText_Key(image.data(), &fast, image.data() + image.size());
            NameKey_FromString(name.c_str(), &slow);
            ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0)
                << "name of " << name.size() << " bytes, first " << static_cast<int>(name.empty() ? 0 : name[0] & 0xFF)
                << ", room " << room;
        }
    NameKey none;
    std::memset(&none, 0xAB, sizeof none);
    ParamText_Key(nullptr, &none, nullptr);
    const NameKey empty{0, {}};
    EXPECT_EQ(std::memcmp(&none, &empty, sizeof none), 0) << "a null text keys as \"\"";
}

// Where the index key of each indexed demo table lies in its records, and how wide it is.
struct IndexKey
{
    std::uint32_t offset;
    std::uint32_t bytes; // 1: byte index
};

IndexKey IndexKeyOf(const std::string& path)
{
    if (path == "db/robot_param.bin")
        return {offsetof(RobotParam, kind), 1};
    if (path == "db/human_param.bin")
        return {offsetof(HumanParam, number), 2};
    if (path == "db/weapon_point_netgame.bin")
        return {offsetof(WeaponPointNetgame, weaponKind), 1};
    if (path == "db/netgame_level.bin")
        return {offsetof(NetgameLevel, level), 1};
    if (path == "db/WeaponParam.bin")
        return {offsetof(WeaponParam, weaponId), 4};
    return {0, 4};
}

// Every indexed demo table, as shipped and with each row written nine times, in both byte orders:
// the lookup of every record's key finds the first record of that key in file order, the byte
// index holds one node per key and the word index every record, and both orders give the same
// positions.
TEST(ParamTable, EveryDemoIndexFindsTheFirstRecordOfEachKeyInBothOrders)
{
    const std::vector<DbTableFile> files = DbDemo_Tables();
    int indexed = 0;
    for (int times : {1, 9})
        for (int slot = 0; slot <= kParamDbSlotCount; ++slot)
        {
            DbTableFile file = files[static_cast<std::size_t>(slot)];
            const bool byPosition = file.path == "db/robot_param.bin" || file.path == "db/robot_form_master.bin" ||
                                    file.path == "db/attack_chara_coli.bin" ||
                                    file.path == "db/attack_chara_human_coli.bin";
            if (!byPosition)
            {
                std::vector<DbRow> rows;
                for (const DbRow& row : file.rows)
                    rows.insert(rows.end(), static_cast<std::size_t>(times), row);
                file.rows = rows;
            }
            SCOPED_TRACE(file.path + " x" + std::to_string(times));
            std::vector<std::uint32_t> found[2];
            for (bool bigEndian : {false, true})
            {
                std::vector<std::uint8_t> image = DbDemo_TableBytes(file, bigEndian);
                ParamTableRequest* table = ParamDbSlot_NewDetached(slot);
                ASSERT_NE(table, nullptr);
                ASSERT_EQ(table->Parse(image.data(), static_cast<std::uint32_t>(image.size())), S_OK);
                if (table->index.count != 0)
                {
                    const IndexKey key = IndexKeyOf(file.path);
                    const auto* records = static_cast<const std::uint8_t*>(table->records);
                    auto keyAt = [&](std::uint32_t i)
                    {
                        const std::uint8_t* at = records + std::size_t{i} * table->recordSize + key.offset;
                        return key.bytes == 1 ? *at : key.bytes == 2 ? ParamLoad16(at) : ParamLoad32(at);
                    };
                    std::uint32_t distinct = 0;
                    for (std::uint32_t i = 0; i < table->count; ++i)
                    {
                        std::uint32_t first = 0;
                        while (keyAt(first) != keyAt(i))
                            ++first;
                        distinct += first == i ? 1 : 0;
                        const void* hit = key.bytes == 1
                                              ? ByteMap_Find(&table->index, static_cast<std::uint8_t>(keyAt(i)))
                                              : UIntMap_Find(&table->index, keyAt(i));
                        ASSERT_EQ(hit, records + std::size_t{first} * table->recordSize) << "record " << i;
                        found[bigEndian ? 1 : 0].push_back(first);
                    }
                    EXPECT_EQ(static_cast<std::uint32_t>(table->index.count), key.bytes == 1 ? distinct : table->count);
                    indexed += 1;
                }
                table->Destroy(1);
            }
            EXPECT_EQ(found[0], found[1]) << "both byte orders find the same records";
        }
    EXPECT_GE(indexed, 2 * 2 * 8) << "the indexed tables of the demo set";
}

TEST(ParamTable, ByteIndexHoldsOnlyTheFirstRecordOfAKey)
{
    auto t = Parse<WeaponPointNetgameDb>({
        {DbByte(4), DbByte(0), DbByte(0), DbByte(0), DbWord(10), DbWord(0)},
        {DbByte(4), DbByte(0), DbByte(0), DbByte(0), DbWord(20), DbWord(0)},
        {DbByte(200), DbByte(0), DbByte(0), DbByte(0), DbWord(30), DbWord(7)},
    });
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(t->get()->index.count, 2);
    EXPECT_EQ(WeaponPointNetgame_Points(t->get(), 4), 10u);
    EXPECT_EQ(WeaponPointNetgame_Points(t->get(), 200), 30u);
    EXPECT_EQ(WeaponPointNetgame_Points(t->get(), 5), 0u);
    EXPECT_EQ(WeaponPointNetgame_Value(t->get(), 4), -1) << "value 0 reads as -1";
    EXPECT_EQ(WeaponPointNetgame_Value(t->get(), 200), 7);
}

struct BadTable
{
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> WithCount(const std::vector<DbRow>& rows, std::uint32_t count)
{
    DbTableOptions options;
    options.overrideCount = true;
    options.count = count;
    return DbTable_Write(rows, options);
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

class BadCharacterTables : public ::testing::TestWithParam<BadTable>
{
};

TEST_P(BadCharacterTables, FailWithoutReadingPastTheImage)
{
    Parsed<CharacterParamDb> t(GetParam().bytes);
    EXPECT_EQ(t.result(), E_FAIL);
    EXPECT_EQ(t->count, 0u);
    EXPECT_EQ(t->records, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Images, BadCharacterTables,
                         ::testing::Values(BadTable{"shorter than the header", std::vector<std::uint8_t>(19, 0)},
                                           BadTable{"count past the image", WithCount({Character(1, "a")}, 2)},
                                           BadTable{"huge count", WithCount({Character(1, "a")}, 0xFFFFFFFFu)},
                                           BadTable{"unterminated string",
                                                    Truncated(DbTable_Write({{DbWord(1), DbText("model")}}, false), 1)},
                                           BadTable{"record cut short",
                                                    Truncated(DbTable_Write({Character(1, "a")}, false), 2)}),
                         [](const ::testing::TestParamInfo<BadTable>& info)
                         {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(ParamTable, InPlaceCountTimesSizeMustFit)
{
    // 0x15555556 records of 12 bytes overflow 32 bits; 2 records of 12 do not fit 12 bytes.
    for (std::uint32_t count : {0x15555556u, 2u, 0xFFFFFFFFu})
    {
        Parsed<ShopPrizeDb> t(WithCount({{DbWord(1), DbWord(2), DbWord(3)}}, count));
        EXPECT_EQ(t.result(), E_FAIL) << count;
    }
    EXPECT_EQ(ParamArray_Bytes(0x15555556u, 12), 0xFFFFFFFFu);
    EXPECT_EQ(ParamArray_Bytes(3, 12), 36u);
}

TEST(ParamTable, RegisterBuildsTheLowerCasePathUnderTheCurrentFolder)
{
    // Without a loader the request ends failed at once, which is enough to read its path.
    FileRequest* r = ShopPrizeDb_Register();
    ASSERT_NE(r, nullptr);
    const std::string path = r->path;
    EXPECT_NE(path.find("/db/shop_prize_probability.bin"), std::string::npos);
    FileRequest* weapons = WeaponParamDb_Register();
    ASSERT_NE(weapons, nullptr);
    EXPECT_NE(std::string(weapons->path).find("/db/weaponparam.bin"), std::string::npos);
    EXPECT_EQ(weapons->heapId, kHeapEntity);
    EXPECT_EQ(Request_ReleaseAndClear(&r), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(Request_ReleaseAndClear(&r), 0) << "nothing to release";
    Request_ReleaseAndClear(&weapons);
}

} // namespace param_table_test

namespace param_table_unpack_test
{

using dbtest::KindsRow;
using dbtest::kKinds;

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - i : i))));
}

std::vector<std::uint8_t> KindsImage(bool bigEndian, std::uint32_t rows)
{
    std::vector<std::uint8_t> image(kParamTableHeaderSize, 0);
    image[kParamTableFlagOffset] = bigEndian ? 1 : 0;
    image[16] = static_cast<std::uint8_t>(rows); // count, swapped by ParamImage_Open when big-endian
    if (bigEndian)
        std::reverse(image.begin() + 16, image.begin() + 20);
    for (std::uint32_t r = 0; r < rows; ++r)
    {
        Put(image, 0x10 + r, 1, bigEndian);
        Put(image, 0x2122 + r, 2, bigEndian);
        for (std::uint32_t w = 0; w < 3; ++w)
            Put(image, 0x31323334u + 16 * w + r, 4, bigEndian);
        for (std::uint32_t k = 0; k < 5; ++k)
            image.push_back(static_cast<std::uint8_t>(0x40 + k + r));
        const std::string name = r % 2 == 0 ? "name" + std::to_string(r) : "";
        image.insert(image.end(), name.begin(), name.end());
        image.push_back(0);
        image.insert(image.end(), {0xEE, 0xEE, 0xEE, 'x', 'y', 0});
        Put(image, 0x50 + r, 1, bigEndian);
    }
    return image;
}

TEST(ParamUnpack, EveryFieldKindInBothOrdersAndTheRestZeroed)
{
    const ParamLayout layout = ParamLayout_Of(kKinds, sizeof(KindsRow));
    // Below and at the record count from which the layout is compiled first.
    for (std::uint32_t count : {3u, kParamUnpackPlanRecords + 1})
        for (bool bigEndian : {false, true})
        {
            std::vector<std::uint8_t> image = KindsImage(bigEndian, count);
            ParamImage table;
            ASSERT_EQ(ParamImage_Open(image.data(), static_cast<std::uint32_t>(image.size()), "kinds", &table), S_OK);
            ASSERT_EQ(table.count, count);
            std::vector<KindsRow> rows(count);
            std::memset(static_cast<void*>(rows.data()), 0xCD, rows.size() * sizeof(KindsRow));
            ASSERT_TRUE(ParamRecords_Unpack(table, layout, rows.data(), "kinds"));
            for (std::uint32_t r = 0; r < count; ++r)
            {
                KindsRow expected;
                std::memset(static_cast<void*>(&expected), 0, sizeof expected);
                expected.a = static_cast<std::uint8_t>(0x10 + r);
                expected.b = static_cast<std::uint16_t>(0x2122 + r);
                for (std::uint32_t w = 0; w < 3; ++w)
                    expected.c[w] = 0x31323334u + 16 * w + r;
                for (std::uint32_t k = 0; k < 5; ++k)
                    expected.d[k] = static_cast<std::uint8_t>(0x40 + k + r);
                expected.name = rows[r].name;
                expected.e = static_cast<std::uint8_t>(0x50 + r);
                EXPECT_EQ(std::memcmp(&rows[r], &expected, sizeof expected), 0) << "row " << r << " big " << bigEndian;
                if (r % 2 == 0)
                    EXPECT_EQ(std::string(rows[r].name), "name" + std::to_string(r));
                else
                    EXPECT_EQ(rows[r].name, nullptr);
            }
        }
}

TEST(ParamUnpack, EveryCutOfTheImageFailsInsideIt)
{
    const ParamLayout layout = ParamLayout_Of(kKinds, sizeof(KindsRow));
    for (std::uint32_t count : {2u, kParamUnpackPlanRecords})
        for (bool bigEndian : {false, true})
        {
            const std::vector<std::uint8_t> whole = KindsImage(bigEndian, count);
            for (std::size_t size = kParamTableHeaderSize; size < whole.size(); ++size)
            {
                // A copy of exactly `size` bytes, so a read past it is an error the sanitizer sees.
                std::vector<std::uint8_t> image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
                ParamImage table;
                ASSERT_EQ(ParamImage_Open(image.data(), static_cast<std::uint32_t>(size), "cut", &table), S_OK);
                std::vector<KindsRow> rows(count);
                EXPECT_FALSE(ParamRecords_Unpack(table, layout, rows.data(), "cut")) << size;
            }
        }
}

// A layout of more fields than a compiled plan holds is read field by field, with the same result.
TEST(ParamUnpack, LongLayoutsGiveTheSameRecords)
{
    struct Wide
    {
        std::uint8_t bytes[70];
        std::uint16_t pad;
        std::uint32_t last;
    };
    std::vector<ParamFieldSpec> fields;
    for (std::uint16_t i = 0; i < 70; ++i)
        fields.push_back(ParamFieldSpec{ParamField::Byte, i, 0});
    fields.push_back(ParamFieldSpec{ParamField::Word, offsetof(Wide, last), 0});
    const ParamLayout layout{fields.data(), static_cast<std::uint32_t>(fields.size()), sizeof(Wide)};
    const std::uint32_t count = kParamUnpackPlanRecords;
    std::vector<std::uint8_t> image(kParamTableHeaderSize, 0);
    image[16] = static_cast<std::uint8_t>(count);
    for (std::uint32_t r = 0; r < count; ++r)
    {
        for (int i = 0; i < 70; ++i)
            image.push_back(static_cast<std::uint8_t>(i + 1));
        Put(image, 0xA1B2C3D4u, 4, false);
    }
    ParamImage table;
    ASSERT_EQ(ParamImage_Open(image.data(), static_cast<std::uint32_t>(image.size()), "wide", &table), S_OK);
    std::vector<Wide> rows(count);
    std::memset(static_cast<void*>(rows.data()), 0xCD, rows.size() * sizeof(Wide));
    ASSERT_TRUE(ParamRecords_Unpack(table, layout, rows.data(), "wide"));
    for (const Wide& row : rows)
    {
        for (int i = 0; i < 70; ++i)
            EXPECT_EQ(row.bytes[i], i + 1);
        EXPECT_EQ(row.pad, 0) << "unwritten bytes are zeroed";
        EXPECT_EQ(row.last, 0xA1B2C3D4u);
    }
}

} // namespace param_table_unpack_test
