// The generated unpackers and swap code against the field-list interpreter they replace: the same
// records from every demo table in both byte orders, and the same failures on every cut of an image.
#include "db_test_support.h"
#include "resource/db/character_tables.h"
#include "resource/db/packed_table.h"
#include "resource/db/param_db_slots.h"
#include "resource/db/param_unpack.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace param_unpack_test
{

using dbtest::KindsRow;
using dbtest::kKinds;

// Restores the interpreter switch whatever the test does.
struct InterpretedScope
{
    ~InterpretedScope() { ParamRecords_SetInterpreted(false); }
};

// Rows of a table repeated so both forms of the interpreter (field by field below eight records, its
// compiled plan from eight on) are compared.
std::vector<DbRow> Repeated(const std::vector<DbRow>& rows, int times)
{
    std::vector<DbRow> out;
    for (const DbRow& row : rows)
        for (int k = 0; k < times; ++k)
            out.push_back(row);
    return out;
}

// One parse of a detached request of `slot` over `work` (restored from `image` first), the records
// copied out when they are the table's own array or lie in the image; empty otherwise.
struct Snapshot
{
    HRESULT result = E_FAIL;
    std::uint32_t count = 0;
    std::uint32_t recordSize = 0;
    std::vector<std::uint8_t> bytes;
    bool compared = false;
};

Snapshot ParseSlot(int slot, const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& work)
{
    Snapshot shot;
    std::memcpy(work.data(), image.data(), image.size());
    ParamTableRequest* table = ParamDbSlot_NewDetached(slot);
    if (table == nullptr)
        return shot;
    shot.result = table->Parse(work.data(), static_cast<std::uint32_t>(work.size()));
    shot.count = table->count;
    shot.recordSize = table->recordSize;
    const auto* records = static_cast<const std::uint8_t*>(table->records);
    const bool owned = records != nullptr && records == table->ownedRecords;
    const bool inImage = records >= work.data() && records < work.data() + work.size();
    if (SUCCEEDED(shot.result) && (owned || inImage))
    {
        shot.bytes.assign(records, records + std::size_t{table->count} * table->recordSize);
        shot.compared = true;
    }
    table->Destroy(1);
    return shot;
}

TEST(ParamUnpackCompiled, EveryDemoTableGivesTheInterpretersRecords)
{
    InterpretedScope restore;
    const std::vector<DbTableFile> files = DbDemo_Tables();
    int compared = 0;
    for (int times : {1, 9})
        for (bool bigEndian : {false, true})
            for (int slot = 0; slot <= kParamDbSlotCount; ++slot)
            {
                const DbTableFile& file = files[static_cast<std::size_t>(slot)];
                // Tables laid out by position or in flag groups keep their rows as they are.
                const bool byPosition = file.path == "db/robot_param.bin" || file.path == "db/robot_form_master.bin" ||
                                        file.path == "db/attack_chara_coli.bin" ||
                                        file.path == "db/attack_chara_human_coli.bin";
                DbTableFile table = file;
                if (!byPosition)
                    table.rows = Repeated(file.rows, times);
                const std::vector<std::uint8_t> image = DbDemo_TableBytes(table, bigEndian);
                std::vector<std::uint8_t> work(image.size());
                ParamRecords_SetInterpreted(false);
                const Snapshot compiled = ParseSlot(slot, image, work);
                ParamRecords_SetInterpreted(true);
                const Snapshot interpreted = ParseSlot(slot, image, work);
                ParamRecords_SetInterpreted(false);
                SCOPED_TRACE(file.path + (bigEndian ? " big-endian" : " little-endian") + " x" + std::to_string(times));
                ASSERT_EQ(compiled.result, S_OK);
                EXPECT_EQ(interpreted.result, S_OK);
                EXPECT_EQ(compiled.count, interpreted.count);
                EXPECT_EQ(compiled.recordSize, interpreted.recordSize);
                EXPECT_EQ(compiled.compared, interpreted.compared);
                EXPECT_TRUE(compiled.bytes == interpreted.bytes);
                compared += compiled.compared ? 1 : 0;
            }
    // The in-place and unpacked tables (the packed ones are compared through their decoders below).
    EXPECT_GE(compared, 4 * 24);
}

using Decoder = HRESULT (*)(void*, std::uint32_t, PackedTable*);

struct DecoderCase
{
    Decoder decode;
    const char* path; // a demo table in its format
    std::size_t rowBytes;
};

const DecoderCase kDecoders[] = {
    {&PackedTable_DecodeAttackCharaColi, "db/attack_chara_coli.bin", sizeof(AttackCharaColiRow)},
    {&PackedTable_DecodeAttackHumanColi, "db/attack_chara_human_coli.bin", sizeof(AttackHumanColiRow)},
    {&PackedTable_DecodeAttackLockon, "db/attack_chara_lockon.bin", sizeof(AttackLockonRow)},
    {&PackedTable_DecodeAttackOidashi, "db/attack_chara_oidashi_coli.bin", sizeof(AttackOidashiRow)},
    {&PackedTable_DecodeAttackWeaponColi, "db/attack_weapon_coli.bin", sizeof(AttackWeaponColiRow)},
    {&PackedTable_DecodeCharaEfcAssign, "db/chara_efc_assign_data.bin", sizeof(CharaEfcAssignRow)},
    {&PackedTable_DecodePairs, "db/chara_efc_category.bin", sizeof(PairRow)},
    {&PackedTable_DecodeKigou, "db/font_kigou_tag_data.bin", sizeof(KigouRow)},
    {&PackedTable_DecodePartsAssign, "db/human_parts_assign.bin", sizeof(PartsAssignRow)},
    {&PackedTable_DecodePartsAssignTex, "db/human_parts_assign_tex.bin", sizeof(PartsAssignTexRow)},
    {&PackedTable_DecodeMeshNodes, "db/mesh_reactor_pos_node_data.bin", sizeof(MeshNodeRow)},
    {&PackedTable_DecodePersons, "db/person_master.bin", sizeof(PersonRow)},
    {&PackedTable_DecodePartsMaster, "db/robot_parts_master.bin", sizeof(PartsMasterRow)},
    {&PackedTable_DecodePartsStatus, "db/robot_parts_status.bin", sizeof(PartsStatusRow)},
    {&PackedTable_DecodeForms, "db/robot_form_master.bin", sizeof(FormRow)},
    {&PackedTable_DecodeVariationMinus, "db/robot_variation_minus.bin", sizeof(VariationMinusRow)},
    {&PackedTable_DecodeVariationTex, "db/robot_variation_tex.bin", sizeof(VariationTexRow)},
};

// The rows of one decode over `work` restored from `image`; the result code in `result`.
std::vector<std::uint8_t> Decode(const DecoderCase& c, const std::vector<std::uint8_t>& image,
                                 std::vector<std::uint8_t>& work, HRESULT* result)
{
    std::memcpy(work.data(), image.data(), image.size());
    PackedTable rows;
    *result = c.decode(work.data(), static_cast<std::uint32_t>(work.size()), &rows);
    std::vector<std::uint8_t> bytes;
    if (rows.records != nullptr)
    {
        const auto* at = static_cast<const std::uint8_t*>(rows.records);
        bytes.assign(at, at + rows.count * c.rowBytes);
    }
    PackedTable_Free(&rows);
    return bytes;
}

TEST(ParamUnpackCompiled, EveryDecoderGivesTheInterpretersRowsAndFailsWhereItFails)
{
    InterpretedScope restore;
    for (const DecoderCase& c : kDecoders)
        for (bool bigEndian : {false, true})
            for (int times : {1, 9})
            {
                DbTableFile table = dbtest::DemoTable(c.path);
                table.rows = Repeated(table.rows, times);
                const std::vector<std::uint8_t> whole = DbDemo_TableBytes(table, bigEndian);
                SCOPED_TRACE(std::string(c.path) + (bigEndian ? " big-endian" : " little-endian") + " x" +
                             std::to_string(times));
                // The whole image, then every cut of it (an exact-size copy, so a read past it is seen
                // by the sanitizer): both forms agree on the rows or on the failure.
                for (std::size_t size = whole.size(); size + 1 > kParamTableHeaderSize; --size)
                {
                    const std::vector<std::uint8_t> image(whole.begin(),
                                                          whole.begin() + static_cast<std::ptrdiff_t>(size));
                    std::vector<std::uint8_t> work(size);
                    HRESULT compiledResult = S_OK;
                    HRESULT interpretedResult = S_OK;
                    ParamRecords_SetInterpreted(false);
                    const std::vector<std::uint8_t> compiled = Decode(c, image, work, &compiledResult);
                    ParamRecords_SetInterpreted(true);
                    const std::vector<std::uint8_t> interpreted = Decode(c, image, work, &interpretedResult);
                    ParamRecords_SetInterpreted(false);
                    ASSERT_EQ(compiledResult, interpretedResult) << size;
                    ASSERT_TRUE(compiled == interpreted) << size;
                    if (size == whole.size())
                    {
                        ASSERT_EQ(compiledResult, S_OK);
                    }
                    if (times == 9 && size + 64 < whole.size())
                        break; // the long images: the whole one and its last cuts are enough
                }
            }
}

// Every cut of the image of `rows` in both byte orders, the whole one first, opened as a table and
// handed to `check(table, size, whole, bigEndian)`. Each cut is an exact-size copy, so a read past it
// is seen by the sanitizer; the walk stops at the first fatal failure.
template <typename Check>
void ForEveryCut(const std::vector<DbRow>& rows, const char* name, Check check)
{
    for (bool bigEndian : {false, true})
    {
        const std::vector<std::uint8_t> whole = DbTable_Write(rows, bigEndian);
        for (std::size_t size = whole.size(); size + 1 > kParamTableHeaderSize; --size)
        {
            std::vector<std::uint8_t> image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            ParamImage table;
            ASSERT_EQ(ParamImage_Open(image.data(), static_cast<std::uint32_t>(size), name, &table), S_OK);
            check(table, size, size == whole.size(), bigEndian);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// The compiled and the interpreted layout unpack every cut of the image of `rows` alike: both fail
// on every cut, or both give the same records (their unwritten bytes zeroed, so equal byte for byte),
// which `checkRecords` then looks at.
template <typename Row, typename CheckRecords>
void ExpectUnpackedAsInterpreted(const std::vector<DbRow>& rows, const char* name, const ParamLayout& compiled,
                                 const ParamLayout& interpreted, CheckRecords checkRecords)
{
    ForEveryCut(rows, name,
                [&](const ParamImage& table, std::size_t size, bool whole, bool bigEndian)
                {
                    std::vector<Row> a(rows.size());
                    std::vector<Row> b(rows.size());
                    std::memset(static_cast<void*>(a.data()), 0xCD, a.size() * sizeof(Row));
                    std::memset(static_cast<void*>(b.data()), 0xAB, b.size() * sizeof(Row));
                    const bool okCompiled = ParamRecords_Unpack(table, compiled, a.data(), name);
                    const bool okInterpreted = ParamRecords_Unpack(table, interpreted, b.data(), name);
                    ASSERT_EQ(okCompiled, okInterpreted) << size << (bigEndian ? " big-endian" : "");
                    ASSERT_EQ(okCompiled, whole) << size;
                    if (okCompiled)
                    {
                        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Row)), 0);
                        checkRecords(a);
                    }
                });
}

std::vector<DbRow> KindsRows(int count)
{
    std::vector<DbRow> rows;
    for (int r = 0; r < count; ++r)
        rows.push_back({DbByte(0x10 + r), DbHalf(0x2122 + r), DbWord(0x31323334u + r), DbWord(0x41424344u + r),
                        DbWord(0x51525354u + r), DbBytes({1, 2, 3, 4, static_cast<std::uint8_t>(r)}),
                        DbText(r % 2 == 0 ? "name" + std::to_string(r) : ""), DbBytes({0xEE, 0xEE, 0xEE}),
                        DbText("skipped"), DbByte(0x50 + r)});
    return rows;
}

TEST(ParamUnpackCompiled, EveryFieldKindAndEveryCutAsTheInterpreter)
{
    constexpr ParamLayout compiled = ParamLayout_Compiled<KindsRow, kKinds>();
    const ParamLayout interpreted = ParamLayout_Of(kKinds, sizeof(KindsRow));
    for (int count : {3, 9})
    {
        ExpectUnpackedAsInterpreted<KindsRow>(KindsRows(count), "kinds", compiled, interpreted,
                                              [](const std::vector<KindsRow>& a)
                                              {
                                                  EXPECT_EQ(a[0].c[2], 0x51525354u);
                                                  EXPECT_EQ(a[1].name, nullptr);
                                                  EXPECT_STREQ(a[2].name, "name2");
                                                  EXPECT_EQ(a[2].e, 0x52);
                                              });
        if (HasFatalFailure())
            return;
    }
}

// A string's end is its first NUL wherever it lies against the 16- and 8-byte steps and the image
// end, and null when the image ends first; nothing past the image is read (exact-size buffers).
TEST(ParamUnpack, StringEndsAtItsFirstNulOrNowhere)
{
    for (std::size_t size = 0; size <= 40; ++size)
        for (std::size_t nul = 0; nul <= size; ++nul) // nul == size: none
        {
            std::vector<std::uint8_t> bytes(size, 'x');
            if (nul < size)
                bytes[nul] = 0;
            if (nul + 3 < size)
                bytes[nul + 3] = 0;
            const std::uint8_t* begin = bytes.data();
            const std::uint8_t* found = ParamText_End(begin, begin + size);
            EXPECT_EQ(found, nul < size ? begin + nul : nullptr) << size << " " << nul;
        }
}

// Strings back to back, and one after a fixed field, whose ends fall before, on and past the 64th
// byte of their record, where the mask of a record's NULs stops and the scan takes over.
struct TextRunRow
{
    std::uint32_t id;
    const char* a;
    const char* b;
    std::uint8_t flag;
    const char* c;
};
constexpr ParamFieldSpec kTextRun[] = {
    PARAM_FIELD(Word, TextRunRow, id), PARAM_FIELD(Text, TextRunRow, a),    ParamFieldSpec{ParamField::SkipText, 0, 0},
    PARAM_FIELD(Text, TextRunRow, b),  PARAM_FIELD(Byte, TextRunRow, flag), PARAM_FIELD(Text, TextRunRow, c),
};

TEST(ParamUnpackCompiled, StringsBackToBackEndWhereTheInterpreterEndsThem)
{
    constexpr ParamLayout compiled = ParamLayout_Compiled<TextRunRow, kTextRun>();
    const ParamLayout interpreted = ParamLayout_Of(kTextRun, sizeof(TextRunRow));
    const std::size_t lengths[] = {0, 1, 7, 20, 50, 58, 59, 60, 63, 64, 70};
    std::vector<DbRow> rows;
    for (std::size_t k = 0; k < std::size(lengths) * 3; ++k)
    {
        const auto text = [&](std::size_t shift)
        { return std::string(lengths[(k + shift) % std::size(lengths)], static_cast<char>('a' + shift)); };
        rows.push_back({DbWord(static_cast<std::uint32_t>(k) << 8), DbText(text(0)), DbText(text(k / 3)),
                        DbText(text(k / 2)), DbByte(static_cast<std::uint8_t>(k % 3 == 0 ? 0 : k)), DbText(text(k))});
    }
    ExpectUnpackedAsInterpreted<TextRunRow>(rows, "texts", compiled, interpreted,
                                            [](const std::vector<TextRunRow>& a)
                                            {
                                                EXPECT_EQ(a[0].a, nullptr);
                                                EXPECT_STREQ(a[10].a, std::string(70, 'a').c_str());
                                            });
}

// The generated unpackers read a record without its room checks when the image holds room for it
// and its strings end in the first 64 bytes, and string-free records that all fit without any: the
// same records, rows, record ends and failures as reading every record checked, on every cut of
// images whose strings end before, on and past the 64th byte of their record.
struct OneTextRow
{
    std::uint32_t id;
    const char* name;
    std::uint32_t value;
    std::uint16_t half;
};
constexpr ParamFieldSpec kOneText[] = {
    PARAM_FIELD(Word, OneTextRow, id),
    PARAM_FIELD(Text, OneTextRow, name),
    PARAM_FIELD(Word, OneTextRow, value),
    PARAM_FIELD(Half, OneTextRow, half),
};
struct FixedRow
{
    std::uint32_t id;
    std::uint16_t half;
    std::uint8_t byte;
};
constexpr ParamFieldSpec kFixedOnly[] = {
    PARAM_FIELD(Word, FixedRow, id),
    PARAM_FIELD(Half, FixedRow, half),
    ParamFieldSpec{ParamField::Skip, 0, 3},
    PARAM_FIELD(Byte, FixedRow, byte),
};
static_assert(param_unpack::Unpacker<TextRunRow, kTextRun, false>::kTextsUnchecked);
static_assert(param_unpack::Unpacker<OneTextRow, kOneText, true>::kTextsUnchecked);
static_assert(param_unpack::Unpacker<FixedRow, kFixedOnly, true>::kFixedUnchecked<true>);

// The bytes of a row that its fields write (its padding left zero), for rows handed on by Each.
template <typename Row, const auto& Fields>
std::vector<std::uint8_t> WrittenBytes(const Row& row)
{
    std::vector<std::uint8_t> bytes(sizeof(Row), 0);
    const auto* from = reinterpret_cast<const std::uint8_t*>(&row);
    for (const ParamFieldSpec& field : Fields)
    {
        std::size_t size = 0;
        switch (field.kind)
        {
        case ParamField::Byte:
            size = 1;
            break;
        case ParamField::Half:
            size = 2;
            break;
        case ParamField::Word:
            size = 4;
            break;
        case ParamField::Words:
            size = 4 * std::size_t{field.length};
            break;
        case ParamField::Bytes:
            size = field.length;
            break;
        case ParamField::Text:
            size = sizeof(const char*);
            break;
        case ParamField::Skip:
        case ParamField::SkipText:
            break;
        }
        std::memcpy(bytes.data() + field.offset, from + field.offset, size);
    }
    return bytes;
}

// Every record of the table read by Run and by Each, unchecked where it may be and checked.
struct Reads
{
    bool runOk = false;
    std::vector<std::uint8_t> records;
    bool eachOk = false;
    std::vector<std::vector<std::uint8_t>> rows; // written bytes, then the record number and end
};

template <typename Row, const auto& Fields, bool Swap, bool Unchecked>
Reads ReadAll(const ParamImage& table, std::size_t rowCount)
{
    using Unpacker = param_unpack::Unpacker<Row, Fields, Swap>;
    Reads reads;
    reads.records.assign(rowCount * sizeof(Row), 0xCD);
    reads.runOk = Unpacker::template Run<Unchecked>(table, reads.records.data(), "reads");
    auto perRow = [&](const Row& row, std::uint32_t i, const std::uint8_t* recordEnd)
    {
        std::vector<std::uint8_t> seen = WrittenBytes<Row, Fields>(row);
        const auto endOffset = static_cast<std::uint32_t>(recordEnd - table.bytes);
        for (std::uint32_t value : {i, endOffset})
            for (int b = 0; b < 4; ++b)
                seen.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        reads.rows.push_back(std::move(seen));
    };
    reads.eachOk = Unpacker::template Each<Unchecked>(table, "reads", perRow);
    return reads;
}

template <typename Row, const auto& Fields>
void ExpectUncheckedReadsAsChecked(const std::vector<DbRow>& rows)
{
    ForEveryCut(rows, "reads",
                [&](const ParamImage& table, std::size_t size, bool whole, bool bigEndian)
                {
                    const Reads fast = bigEndian ? ReadAll<Row, Fields, true, true>(table, rows.size())
                                                 : ReadAll<Row, Fields, false, true>(table, rows.size());
                    const Reads plain = bigEndian ? ReadAll<Row, Fields, true, false>(table, rows.size())
                                                  : ReadAll<Row, Fields, false, false>(table, rows.size());
                    SCOPED_TRACE(std::to_string(size) + (bigEndian ? " big-endian" : " little-endian"));
                    ASSERT_EQ(fast.runOk, plain.runOk);
                    ASSERT_EQ(fast.runOk, whole);
                    ASSERT_EQ(fast.eachOk, plain.eachOk);
                    ASSERT_TRUE(fast.records == plain.records);
                    ASSERT_TRUE(fast.rows == plain.rows);
                });
}

TEST(ParamUnpackCompiled, UncheckedRecordsReadAsCheckedOnEveryCut)
{
    const std::size_t lengths[] = {0, 1, 7, 20, 50, 58, 59, 60, 63, 64, 70, 100};
    const auto text = [&](std::size_t k, std::size_t shift)
    { return std::string(lengths[(k + shift) % std::size(lengths)], static_cast<char>('a' + shift)); };
    std::vector<DbRow> textRun;
    std::vector<DbRow> oneText;
    std::vector<DbRow> fixed;
    for (std::size_t k = 0; k < std::size(lengths) * 3; ++k)
    {
        const auto n = static_cast<std::uint32_t>(k);
        textRun.push_back({DbWord(n << 8), DbText(text(k, 0)), DbText(text(k, k / 3)), DbText(text(k, k / 2)),
                           DbByte(static_cast<std::uint8_t>(k % 3 == 0 ? 0 : k)), DbText(text(k, 1))});
        oneText.push_back({DbWord(n * 7 + 1), DbText(text(k, k % 5)), DbWord(0x01020304u * n),
                           DbHalf(static_cast<std::uint16_t>(0x0A0B + n))});
        fixed.push_back({DbWord(0x11223344u + n), DbHalf(static_cast<std::uint16_t>(n * 3)), DbBytes({9, 8, 7}),
                         DbByte(static_cast<std::uint8_t>(n))});
    }
    {
        SCOPED_TRACE("strings back to back and after a fixed field");
        ExpectUncheckedReadsAsChecked<TextRunRow, kTextRun>(textRun);
    }
    {
        SCOPED_TRACE("one string between fixed fields");
        ExpectUncheckedReadsAsChecked<OneTextRow, kOneText>(oneText);
    }
    {
        SCOPED_TRACE("no strings");
        ExpectUncheckedReadsAsChecked<FixedRow, kFixedOnly>(fixed);
    }
}

// A parsed word-indexed table as numbers that do not depend on where its arrays lie: the records'
// bytes, and each node's key, record number, links (as node numbers: -1 for none, -2 for the header)
// and colour, with the header's links and count.
struct IndexedSnapshot
{
    HRESULT result = E_FAIL;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> records;
    std::vector<std::int64_t> nodes;
};

template <typename Table>
IndexedSnapshot SnapshotOf(const Table* table, HRESULT result)
{
    IndexedSnapshot shot;
    shot.result = result;
    shot.count = table->count;
    const auto* records = static_cast<const std::uint8_t*>(table->records);
    if (records != nullptr)
        shot.records.assign(records, records + std::size_t{table->count} * table->recordSize);
    const auto* nodes = static_cast<const UIntMapNode*>(table->nodes);
    const auto number = [&](const RBTreeLinks* links) -> std::int64_t
    {
        if (links == nullptr)
            return -1;
        if (links == &table->index.links)
            return -2;
        return reinterpret_cast<const UIntMapNode*>(links) - nodes;
    };
    shot.nodes = {table->index.count, number(table->index.links.parent), number(table->index.links.left),
                  number(table->index.links.right)};
    for (std::int32_t i = 0; nodes != nullptr && i < table->index.count; ++i)
    {
        const UIntMapNode& n = nodes[i];
        shot.nodes.insert(shot.nodes.end(),
                          {n.key, (static_cast<const std::uint8_t*>(n.value) - records) / table->recordSize,
                           number(n.links.parent), number(n.links.left), number(n.links.right), n.links.colour});
    }
    return shot;
}

bool operator==(const IndexedSnapshot& a, const IndexedSnapshot& b)
{
    return a.result == b.result && a.count == b.count && a.records == b.records && a.nodes == b.nodes;
}

// Parses `image` on a request that first parsed `first` (so a failed parse shows what it left of the
// table before it), both over `work`, which outlives the snapshot's texts.
template <typename Table>
IndexedSnapshot ParseAfter(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& image,
                           std::vector<std::uint8_t>& firstWork, std::vector<std::uint8_t>& work)
{
    firstWork = first;
    work = image;
    auto* table = new (Request_AllocateBlock(sizeof(Table))) Table("/tmp/db/table.bin", 0);
    EXPECT_EQ(table->Parse(firstWork.data(), static_cast<std::uint32_t>(firstWork.size())), S_OK);
    const HRESULT result = table->Parse(work.data(), static_cast<std::uint32_t>(work.size()));
    IndexedSnapshot shot = SnapshotOf(table, result);
    table->Destroy(1);
    return shot;
}

// Ids in order with runs, shuffled, and in order but for the last one (found out of order only at the
// end); every count around the sort's threshold and the compiled plan's.
std::vector<std::uint32_t> Keys(int shape, std::uint32_t count)
{
    std::vector<std::uint32_t> keys(count);
    for (std::uint32_t i = 0; i < count; ++i)
        keys[i] = shape == 1 ? (i * 7919u) % 13u * 0x10001u : i / 3;
    if (shape == 2 && count > 1)
        keys[count - 1] = 0;
    return keys;
}

// The character and human tables fill their index nodes as the records are unpacked: the same records,
// the same index node for node (key, record, links, colour) and the same failures (what a failed
// parse leaves of the table before it included) as the unpack and then the index build of the
// field-list interpreter, in both byte orders, for tables in and out of order and every cut of them.
TEST(ParamUnpackCompiled, IndexedTablesGiveTheUnpackThenIndexOfTheInterpreter)
{
    InterpretedScope restore;
    const std::vector<std::uint8_t> earlier = DbTable_Write(
        {{DbWord(5), DbText("old"), DbText("m"), DbText(""), DbWord(1), DbWord(2), DbHalf(3), DbByte(4)}}, false);
    const std::vector<std::uint8_t> earlierHumans =
        DbTable_Write({{DbWord(5), DbWord(1), DbWord(2), DbText("a"), DbText(""), DbText("c"), DbHalf(7), DbByte(1),
                        DbByte(2), DbByte(3)}},
                      true);
    int compared = 0;
    for (int shape : {0, 1, 2})
        for (std::uint32_t count : {0u, 1u, 2u, 7u, 8u, 9u, 63u, 64u, 65u, 200u})
            for (bool bigEndian : {false, true})
            {
                const std::vector<std::uint32_t> keys = Keys(shape, count);
                std::vector<DbRow> characters;
                std::vector<DbRow> humans;
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    const std::string name(i % 23, static_cast<char>('a' + i % 26));
                    characters.push_back({DbWord(keys[i]), DbText(name), DbText("m" + std::to_string(i)),
                                          DbText(i % 3 == 0 ? "" : "t"), DbWord(i), DbWord(~i),
                                          DbHalf(static_cast<std::uint16_t>(i)), DbByte(static_cast<std::uint8_t>(i))});
                    humans.push_back({DbWord(i), DbWord(2 * i), DbWord(3), DbText(name), DbText(""), DbText("h"),
                                      DbHalf(static_cast<std::uint16_t>(keys[i])), DbByte(1), DbByte(255), DbByte(2)});
                }
                for (bool human : {false, true})
                {
                    const std::vector<std::uint8_t> whole = DbTable_Write(human ? humans : characters, bigEndian);
                    const std::vector<std::uint8_t>& first = human ? earlierHumans : earlier;
                    SCOPED_TRACE(testing::Message() << (human ? "humans" : "characters") << " shape " << shape
                                                    << " count " << count << (bigEndian ? " big" : " little"));
                    for (std::size_t size = whole.size(); size + 1 > kParamTableHeaderSize; --size)
                    {
                        const std::vector<std::uint8_t> image(whole.begin(),
                                                              whole.begin() + static_cast<std::ptrdiff_t>(size));
                        std::vector<std::uint8_t> firstWork;
                        std::vector<std::uint8_t> work;
                        ParamRecords_SetInterpreted(false);
                        const IndexedSnapshot fused = human
                                                          ? ParseAfter<HumanParamDb>(first, image, firstWork, work)
                                                          : ParseAfter<CharacterParamDb>(first, image, firstWork, work);
                        ParamRecords_SetInterpreted(true);
                        const IndexedSnapshot plain = human
                                                          ? ParseAfter<HumanParamDb>(first, image, firstWork, work)
                                                          : ParseAfter<CharacterParamDb>(first, image, firstWork, work);
                        ParamRecords_SetInterpreted(false);
                        ASSERT_TRUE(fused == plain) << "size " << size << " of " << whole.size();
                        if (size == whole.size())
                        {
                            ASSERT_EQ(fused.result, S_OK);
                            ASSERT_EQ(fused.count, count);
                            compared += 1;
                        }
                        if (count > 9 && size + 48 < whole.size())
                            break; // the long images: the whole one and its last cuts are enough
                    }
                }
            }
    EXPECT_EQ(compared, 3 * 10 * 2 * 2);
}

} // namespace param_unpack_test
