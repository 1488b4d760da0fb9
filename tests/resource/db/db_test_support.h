// Shared set-up of the parameter table tests: a table written by the table writer and parsed by its
// class directly (no loader), kept alive with its image for the test.
#pragma once

#include "db_table_writer.h"
#include "demo_tables.h"
#include "resource/db/param_table.h"
#include "resource/resource_services.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dbtest
{

template <typename T>
class Parsed
{
public:
    Parsed(std::vector<std::uint8_t> bytes, const char* path = "/tmp/db/table.bin", std::int32_t heap = 0)
        : image_(std::move(bytes))
    {
        void* block = Request_AllocateBlock(sizeof(T));
        table_ = new (block) T(path, heap);
        result_ = table_->Parse(image_.data(), static_cast<std::uint32_t>(image_.size()));
    }
    ~Parsed() { table_->Destroy(1); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    T* operator->() const { return table_; }
    T* get() const { return table_; }
    HRESULT result() const { return result_; }
    std::vector<std::uint8_t>& image() { return image_; }

private:
    std::vector<std::uint8_t> image_;
    T* table_ = nullptr;
    HRESULT result_ = S_OK;
};

template <typename T>
std::unique_ptr<Parsed<T>> Parse(const std::vector<DbRow>& rows, bool bigEndian = false)
{
    return std::make_unique<Parsed<T>>(DbTable_Write(rows, bigEndian));
}

inline const DbTableFile& DemoTable(const std::string& path)
{
    static const std::vector<DbTableFile> tables = DbDemo_Tables();
    for (const DbTableFile& t : tables)
        if (t.path == path)
            return t;
    ADD_FAILURE() << "no demo table " << path;
    return tables.front();
}

// Every field kind, with padding between members and fields that run on in the file and the record;
// a constant, so it also gets its own compiled unpacker.
struct KindsRow
{
    std::uint8_t a;     // Byte
    std::uint16_t b;    // Half (after one byte of padding)
    std::uint32_t c[3]; // Word, then Words of 2 right after it
    std::uint8_t d[5];  // Bytes
    const char* name;   // Text
    std::uint8_t e;     // Byte after a Skip of 3 and a SkipText
};

inline constexpr ParamFieldSpec kKinds[] = {
    PARAM_FIELD(Byte, KindsRow, a),         PARAM_FIELD(Half, KindsRow, b),
    PARAM_FIELD(Word, KindsRow, c),         ParamFieldSpec{ParamField::Words, offsetof(KindsRow, c) + 4, 2},
    PARAM_RUN(Bytes, KindsRow, d, 5),       PARAM_FIELD(Text, KindsRow, name),
    ParamFieldSpec{ParamField::Skip, 0, 3}, ParamFieldSpec{ParamField::SkipText, 0, 0},
    PARAM_FIELD(Byte, KindsRow, e),
};

// Installs hooks for one test and restores the empty set afterwards.
class ScopedHooks
{
public:
    explicit ScopedHooks(const ResourceServiceHooks& hooks) { ResourceServices_Set(hooks); }
    ~ScopedHooks() { ResourceServices_Set(ResourceServiceHooks{}); }
};

} // namespace dbtest
