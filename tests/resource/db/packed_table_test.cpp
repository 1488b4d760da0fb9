#include "db_test_support.h"
#include "resource/db/packed_table.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace packed_table_test
{

DbRow Coli(const std::string& name, std::uint32_t slot)
{
    DbRow row = {DbByte(3),   DbWord(slot), DbByte(9),  DbText(name),      DbFloat(1.5f),
                 DbFloat(-2), DbFloat(3),   DbFloat(4), DbWord(0x01020304)};
    DbRepeat(&row, DbByte(1), 27);
    return row;
}

TEST(PackedTable, AttackRecordsAdvanceByTheTextLengthPlus54)
{
    for (std::size_t length : {0u, 1u, 17u})
    {
        std::vector<std::uint8_t> image = DbTable_Write({Coli(std::string(length, 'n'), 1)}, false);
        EXPECT_EQ(image.size(), kParamTableHeaderSize + length + 54);
        PackedTable rows;
        ASSERT_EQ(PackedTable_DecodeAttackCharaColi(image.data(), static_cast<std::uint32_t>(image.size()), &rows),
                  S_OK);
        const auto* row = static_cast<const AttackCharaColiRow*>(rows.records);
        if (length == 0)
        {
            EXPECT_EQ(row->name, nullptr) << "an empty text decodes to null";
        }
        else
        {
            EXPECT_EQ(std::strlen(row->name), length);
        }
        PackedTable_Free(&rows);
        // One byte less and the record does not fit.
        image.pop_back();
        EXPECT_EQ(PackedTable_DecodeAttackCharaColi(image.data(), static_cast<std::uint32_t>(image.size()), &rows),
                  E_FAIL);
        EXPECT_EQ(rows.records, nullptr);
    }
}

// Rows that fit the room a caller lends are decoded there, others into a block of their own: the
// same rows either way, a failed decode leaves nothing, and freeing never frees the lent room.
TEST(PackedTable, RowsThatFitTheLentRoomAreDecodedThere)
{
    const std::vector<DbRow> rowsIn = {Coli("alpha", 2), Coli("", 0x10000), Coli("gamma", 7)};
    const std::size_t rowBytes = 3 * sizeof(AttackCharaColiRow);
    for (bool bigEndian : {false, true})
    {
        const std::vector<std::uint8_t> pristine = DbTable_Write(rowsIn, bigEndian);
        std::vector<std::uint8_t> reference;
        for (std::size_t room : {std::size_t{0}, rowBytes - 1, rowBytes, rowBytes + 64})
        {
            SCOPED_TRACE(room);
            std::vector<std::uint8_t> image = pristine;
            alignas(16) std::uint8_t scratch[4 * sizeof(AttackCharaColiRow)];
            PackedTable rows;
            if (room != 0)
            {
                rows.scratch = scratch;
                rows.scratchBytes = static_cast<std::uint32_t>(room);
            }
            ASSERT_EQ(PackedTable_DecodeAttackCharaColi(image.data(), static_cast<std::uint32_t>(image.size()), &rows),
                      S_OK);
            EXPECT_EQ(rows.records == scratch, room >= rowBytes);
            const auto* at = static_cast<const std::uint8_t*>(rows.records);
            std::vector<std::uint8_t> decoded(at, at + rowBytes);
            // The name pointers differ between images: compare each row's name as text.
            for (std::uint32_t i = 0; i < rows.count; ++i)
            {
                const char* name = static_cast<const AttackCharaColiRow*>(rows.records)[i].name;
                const char* none = nullptr;
                std::memcpy(decoded.data() + i * sizeof(AttackCharaColiRow) + offsetof(AttackCharaColiRow, name), &none,
                            sizeof none);
                EXPECT_STREQ(name != nullptr ? name : "", i == 0 ? "alpha" : i == 2 ? "gamma" : "");
            }
            if (reference.empty())
                reference = decoded;
            EXPECT_TRUE(decoded == reference);
            PackedTable_Free(&rows);
            // A cut image fails and leaves no rows, with or without the room.
            image.resize(image.size() - 1);
            ASSERT_EQ(PackedTable_DecodeAttackCharaColi(image.data(), static_cast<std::uint32_t>(image.size()), &rows),
                      E_FAIL);
            EXPECT_EQ(rows.records, nullptr);
            PackedTable_Free(&rows);
        }
    }
}

TEST(PackedTable, BigEndianDecodesEqualLittleEndian)
{
    const std::vector<DbRow> rowsIn = {Coli("alpha", 2), Coli("", 0x10000)};
    std::vector<std::uint8_t> le = DbTable_Write(rowsIn, false);
    std::vector<std::uint8_t> be = DbTable_Write(rowsIn, true);
    PackedTable a, b;
    ASSERT_EQ(PackedTable_DecodeAttackCharaColi(le.data(), static_cast<std::uint32_t>(le.size()), &a), S_OK);
    ASSERT_EQ(PackedTable_DecodeAttackCharaColi(be.data(), static_cast<std::uint32_t>(be.size()), &b), S_OK);
    ASSERT_EQ(a.count, 2u);
    ASSERT_EQ(b.count, 2u);
    EXPECT_TRUE(b.bigEndian);
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        const auto& x = static_cast<const AttackCharaColiRow*>(a.records)[i];
        const auto& y = static_cast<const AttackCharaColiRow*>(b.records)[i];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.slot, y.slot);
        EXPECT_EQ(x.classValue, y.classValue);
        EXPECT_EQ(x.name == nullptr, y.name == nullptr);
        if (x.name != nullptr)
        {
            EXPECT_STREQ(x.name, y.name);
        }
        EXPECT_EQ(std::memcmp(x.volume, y.volume, sizeof x.volume), 0);
        EXPECT_EQ(x.bitNumber, y.bitNumber);
        EXPECT_EQ(x.bitNumber, 0x01020304u);
        EXPECT_EQ(std::memcmp(x.flags, y.flags, sizeof x.flags), 0);
    }
    EXPECT_EQ(static_cast<const AttackCharaColiRow*>(b.records)[1].slot, 0x10000u);
    PackedTable_Free(&a);
    PackedTable_Free(&b);
}

TEST(PackedTable, PersonsAndPartsStatusSwapTheirHalvesAndWords)
{
    const DbTableFile& persons = dbtest::DemoTable("db/person_master.bin");
    std::vector<std::uint8_t> le = DbTable_Write(persons.rows, false);
    std::vector<std::uint8_t> be = DbTable_Write(persons.rows, true);
    PackedTable a, b;
    ASSERT_EQ(PackedTable_DecodePersons(le.data(), static_cast<std::uint32_t>(le.size()), &a), S_OK);
    ASSERT_EQ(PackedTable_DecodePersons(be.data(), static_cast<std::uint32_t>(be.size()), &b), S_OK);
    const auto& x = static_cast<const PersonRow*>(a.records)[1];
    const auto& y = static_cast<const PersonRow*>(b.records)[1];
    EXPECT_EQ(x.h1, y.h1);
    EXPECT_EQ(x.h3, y.h3);
    EXPECT_EQ(std::memcmp(x.w, y.w, sizeof x.w), 0);
    EXPECT_EQ(std::memcmp(x.e, y.e, sizeof x.e), 0);
    EXPECT_STREQ(y.name, "medic");
    PackedTable_Free(&a);
    PackedTable_Free(&b);
}

} // namespace packed_table_test
