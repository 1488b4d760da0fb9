// The string table: every text of the current language, found by a 32-bit message id in the loaded
// "string_tbl/string_tbl_<language>.stb" (a fixed-up "STRB" block, resource/string_table_block.h).
//
//   StringTable* table = StringTable_Get();
//   const char* text = StringTable_FindText(table, 1200);   // never null: "" when absent
//   StringTableText full;
//   StringTable_GetText(table, 1200, &full);                // text, value, parameters, font, flags
//   std::int32_t params[kStringTableParameterWords];
//   if (SUCCEEDED(StringTable_GetParameters(table, 1200, params))) ...
//
// A missing table, a missing id or a message without text give the empty string, never null.
// Thread contract: loading and language changes on the main thread between frames; lookups read the
// immutable block from any thread (the block and its index are picked up from the finished request
// once and published with one atomic exchange).
#pragma once

#include "core/result.h"
#include "core/service_base.h"

#include <cstddef>
#include <cstdint>

class StringTableRequest;
struct StrbBlock;
struct StringIndex;

inline constexpr int kServiceSlotStringTable = 7;
inline constexpr std::int32_t kStringTableNoLanguage = 0x7FFFFFFF;
inline constexpr int kStringTableParameterWords = 28;
inline constexpr std::uint32_t kStringTableWideStripMax = 511;

class StringTable final : public ServiceBase
{
public:
    ~StringTable() override;
    // Ready once the request has finished either way: a missing table leaves the texts empty, it
    // does not hold the boot (StringTable_State tells the outcome).
    std::int32_t GetLoadState() override;

    std::int32_t language = kStringTableNoLanguage;
    StringTableRequest* request = nullptr;
    StringIndex* loaded = nullptr; // the block of the finished request and its id index
    std::uint32_t emptyString = 0;
};

struct StringTableText
{
    const char* text;                // the empty string when absent
    std::uint32_t value;             // the entry's u32 value
    const std::uint16_t* parameters; // null when none
    std::uint32_t font;              // code + 9, or 0 (the caller's default)
    std::uint32_t flagA;
    std::uint32_t flagB;
};

std::int32_t BootStep_StringTable();
StringTable* StringTable_Get();

// The language's file name part: "jp", "en", "ge", "fr", "sp", "it" ("en" outside 0..5).
const char* StringTable_LanguageName(std::int32_t language);
// Requests the language's table unless it is the loaded one; the earlier table is given back first.
void StringTable_Load(StringTable* table, std::int32_t language);
void StringTable_LoadCurrent(StringTable* table);
// 0 the table is present, 2 its request failed, 1 loading.
std::int32_t StringTable_State(StringTable* table);
// The loaded block, or null while loading or after a failure.
const StrbBlock* StringTable_Block(StringTable* table);
// Takes a fixed-up block as the table's texts (the finished request's, or a test's) and builds the
// id index the lookups use: an open-addressed hash of every id the buckets list. False when a block
// is there already (a racing pick-up keeps the first).
bool StringTable_Adopt(StringTable* table, const StrbBlock* block);

void StringTable_GetText(StringTable* table, std::uint32_t id, StringTableText* out);
const char* StringTable_FindText(StringTable* table, std::uint32_t id);
bool StringTable_HasText(StringTable* table, std::uint32_t id);
std::uint32_t StringTable_GetValue(StringTable* table, std::uint32_t id);
// The message's parameter record decoded into 28 words (zeroed first); E_FAIL for a missing message,
// no record, or a record that runs past the block.
HRESULT StringTable_GetParameters(StringTable* table, std::uint32_t id, std::int32_t* out);
// Copies a table text into a buffer of `size` bytes, NUL-terminated. Japanese never splits a
// double-byte character. Language kStringTableNoLanguage means the table's.
char* StringTable_CopyText(std::int32_t language, std::size_t size, char* buffer, StringTable* table, const char* text);
// A table text to UTF-16 (at most size - 1 units and a NUL): Shift-JIS for Japanese, else Latin.
char16_t* StringTable_CopyWide(std::int32_t language, std::size_t size, char16_t* buffer, StringTable* table,
                               const char* text);
// A UTF-16 text back into the table's character set, at most 15 characters (buffer of 16 bytes).
char* StringTable_CopyNarrow(StringTable* table, char* buffer, const char16_t* text);
// Copies a UTF-16 text without its "[[" ... "]]" markup (an unclosed "[[" drops the rest), at most
// 511 characters and a NUL; `output` may be `text`. Returns `output`.
char16_t* Text_StripMarkupWide(const char16_t* text, char16_t* output);
