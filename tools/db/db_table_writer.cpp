#include "db_table_writer.h"

#include "block_writer.h"

#include <cstring>
#include <utility>

DbValue DbByte(std::uint32_t value)
{
    return DbValue{DbValue::Kind::Byte, value & 0xFFu, 0.0f, {}, {}};
}
DbValue DbHalf(std::uint32_t value)
{
    return DbValue{DbValue::Kind::Half, value & 0xFFFFu, 0.0f, {}, {}};
}
DbValue DbWord(std::uint32_t value)
{
    return DbValue{DbValue::Kind::Word, value, 0.0f, {}, {}};
}
DbValue DbFloat(float value)
{
    return DbValue{DbValue::Kind::Float, 0, value, {}, {}};
}
DbValue DbText(const std::string& text)
{
    return DbValue{DbValue::Kind::Text, 0, 0.0f, text, {}};
}
DbValue DbBytes(std::vector<std::uint8_t> bytes)
{
    return DbValue{DbValue::Kind::Bytes, 0, 0.0f, {}, std::move(bytes)};
}
void DbRepeat(DbRow* row, const DbValue& value, int n)
{
    for (int i = 0; i < n; ++i)
        row->push_back(value);
}

std::vector<std::uint8_t> DbTable_Write(const std::vector<DbRow>& rows, const DbTableOptions& options)
{
    BlockWriter w(options.bigEndian);
    w.Zeros(5);
    w.U8(options.bigEndian ? 1 : 0);
    w.Zeros(2);
    w.U32(options.version);
    const std::size_t sizeAt = w.U32(0);
    w.U32(options.overrideCount ? options.count : static_cast<std::uint32_t>(rows.size()));
    for (const DbRow& row : rows)
        for (const DbValue& v : row)
            switch (v.kind)
            {
            case DbValue::Kind::Byte:
                w.U8(static_cast<std::uint8_t>(v.word));
                break;
            case DbValue::Kind::Half:
                w.U16(static_cast<std::uint16_t>(v.word));
                break;
            case DbValue::Kind::Word:
                w.U32(v.word);
                break;
            case DbValue::Kind::Float:
                w.F32(v.real);
                break;
            case DbValue::Kind::Text:
                w.Text(v.text);
                break;
            case DbValue::Kind::Bytes:
                w.Raw(v.bytes.data(), v.bytes.size());
                break;
            }
    w.PatchU32(sizeAt, static_cast<std::uint32_t>(w.Size()));
    return w.Take();
}

std::vector<std::uint8_t> DbTable_Write(const std::vector<DbRow>& rows, bool bigEndian)
{
    DbTableOptions options;
    options.bigEndian = bigEndian;
    return DbTable_Write(rows, options);
}
