// Writer of parameter tables: the writer side of resource/db/param_table.h.
//
//   std::vector<DbRow> rows = {{DbWord(7), DbText("pl_a"), DbText(""), DbHalf(40), DbByte(1)}};
//   std::vector<std::uint8_t> le = DbTable_Write(rows, false);
//   std::vector<std::uint8_t> be = DbTable_Write(rows, true);   // parses to the same records
//
// Header: 20 bytes, the byte-order flag at +5, a version word at +8, the table's size at +12 and the
// record count at +16; records follow back to back. Words and halves go out in the table's byte
// order; bytes and texts never change (a text is its characters and a NUL; "" is the absent text).
// A row is whatever sequence of fields its table's format gives, so fixed records used in place,
// records that are unpacked and packed records with inline texts are all written the same way.
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DbValue
{
    enum class Kind : std::uint8_t
    {
        Byte,
        Half,
        Word,
        Float,
        Text,
        Bytes,
    };
    Kind kind;
    std::uint32_t word = 0;
    float real = 0.0f;
    std::string text;
    std::vector<std::uint8_t> bytes;
};
using DbRow = std::vector<DbValue>;

DbValue DbByte(std::uint32_t value);
DbValue DbHalf(std::uint32_t value);
DbValue DbWord(std::uint32_t value);
DbValue DbFloat(float value);
DbValue DbText(const std::string& text);
DbValue DbBytes(std::vector<std::uint8_t> bytes);
// n copies of one field.
void DbRepeat(DbRow* row, const DbValue& value, int n);

struct DbTableOptions
{
    bool bigEndian = false;
    std::uint32_t version = 1;
    // Writes this count instead of the number of rows (for tests of lying headers).
    bool overrideCount = false;
    std::uint32_t count = 0;
};

std::vector<std::uint8_t> DbTable_Write(const std::vector<DbRow>& rows, const DbTableOptions& options);
std::vector<std::uint8_t> DbTable_Write(const std::vector<DbRow>& rows, bool bigEndian);
