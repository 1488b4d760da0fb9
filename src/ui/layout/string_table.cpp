#include "ui/layout/string_table.h"

#include "core/heap.h"
#include "core/service_table.h"
#include "game/game_options.h"
#include "platform/dialog_service.h"
#include "platform/path_key.h"
#include "platform/text_encoding.h"
#include "resource/resource_loader.h"
#include "resource/string_table_block.h"

#include <cstring>

// Eight bytes a slot, so the index of a full table stays in the second-level cache.
struct StringIndexSlot
{
    std::uint32_t id;
    std::uint32_t text; // the text's offset in the block, checked once at adoption; 0 none
};
// The text word of a slot that holds no id: the probe stops there.
constexpr std::uint32_t kStringIndexEmpty = 0xFFFFFFFFu;

struct StringIndex
{
    const StrbBlock* block;
    bool textsEndInBlock; // the block's last byte is 0, so every text ends inside it
    std::uint32_t shift;  // 32 - log2(slot count)
    std::uint32_t mask;
    std::int32_t* entries; // entry index of each slot, -1 empty (after the slots)
    StringIndexSlot slots[1];
};

namespace string_table_cpp
{

// The lookup helpers are inline: a global function of a position-independent library is
// otherwise never inlined, and lookups are hot.
inline std::uint32_t Hash(std::uint32_t id, std::uint32_t shift)
{
    return (id * 2654435761u) >> shift;
}

// The slot number of an id, or of the empty slot where its probe ends (entry -1).
inline std::uint32_t Find(const StringIndex* index, std::uint32_t id)
{
    for (std::uint32_t h = Hash(id, index->shift);; h = (h + 1) & index->mask)
    {
        const StringIndexSlot& slot = index->slots[h];
        if (slot.text == kStringIndexEmpty || slot.id == id)
            return h;
    }
}

inline const char* TextAt(const StringIndex* index, std::uint32_t offset)
{
    return offset != 0 ? reinterpret_cast<const char*>(index->block) + offset : nullptr;
}

constexpr const char* kLanguageNames[] = {"jp", "en", "ge", "fr", "sp", "it"};

ServiceBase* NewStringTable()
{
    return new StringTable;
}

// The "load" finish: the table of the current text language (its result does not decide the step).
HRESULT LoadCurrentLanguage(ServiceBase* service)
{
    StringTable_LoadCurrent(static_cast<StringTable*>(service));
    return S_OK;
}

inline std::uint64_t EntryValue(const StrbEntry& entry)
{
    return std::uint64_t{entry.words[0]} | std::uint64_t{entry.words[1]} << 32;
}

inline const char* Empty(StringTable* table)
{
    static const std::uint32_t kNoTable = 0;
    return table != nullptr ? reinterpret_cast<const char*>(&table->emptyString)
                            : reinterpret_cast<const char*>(&kNoTable);
}

// The entry's text, or null when it lies outside the block.
const char* TextOf(const StringIndex* index, const StrbBlock* block, std::uint64_t entry)
{
    if (!block->text)
        return nullptr;
    const std::uint64_t offset = Bin_OffsetOf(block, block->text.Get()) + ((entry >> 12) & 0xFFFFFu);
    if (offset >= block->header.size)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(block) + offset;
    // A block whose last byte is 0 ends every text inside it; otherwise each text is searched.
    if (index->textsEndInBlock || std::memchr(text, 0, block->header.size - offset) != nullptr)
        return text;
    return nullptr;
}

inline const StringIndex* Loaded(StringTable* table)
{
    if (table == nullptr)
        return nullptr;
    const StringIndex* index = __atomic_load_n(&table->loaded, __ATOMIC_ACQUIRE);
    if (index != nullptr || table->request == nullptr || !table->request->Succeeded())
        return index;
    StringTable_Adopt(table, static_cast<const StrbBlock*>(table->request->buffer));
    return __atomic_load_n(&table->loaded, __ATOMIC_ACQUIRE);
}

bool Entry(StringTable* table, std::uint32_t id, const StringIndex** index, std::uint64_t* entry,
           const char** text = nullptr)
{
    *index = Loaded(table);
    if (*index == nullptr)
        return false;
    const std::uint32_t slot = Find(*index, id);
    const std::int32_t position = (*index)->entries[slot];
    if (position < 0)
        return false;
    *entry = EntryValue((*index)->block->entries[static_cast<std::uint32_t>(position)]);
    if (text != nullptr)
        *text = TextAt(*index, (*index)->slots[slot].text);
    return true;
}

// Decodes one entry word into three result words.
void DecodeEntry(std::uint16_t word, std::int32_t* out)
{
    out[0] = word >> 10 & 0x3F;
    out[1] = word >> 9 & 1;
    out[2] = word & 0x1FF;
}

} // namespace string_table_cpp

StringTable::~StringTable()
{
    Mem_Free(loaded);
    if (request != nullptr)
        ResourceLoader_Release(request);
}

std::int32_t StringTable::GetLoadState()
{
    return request != nullptr && !request->IsDone() ? 1 : 0;
}

std::int32_t BootStep_StringTable()
{
    return Services_RunBootStep(kServiceSlotStringTable, &string_table_cpp::NewStringTable,
                                &string_table_cpp::LoadCurrentLanguage);
}

StringTable* StringTable_Get()
{
    return static_cast<StringTable*>(ServiceSlots_Get(kServiceSlotStringTable));
}

const char* StringTable_LanguageName(std::int32_t language)
{
    return language >= 0 && language < 6 ? string_table_cpp::kLanguageNames[language] : "en";
}

void StringTable_Load(StringTable* table, std::int32_t language)
{
    if (table == nullptr || language == table->language)
        return;
    if (table->request != nullptr)
        ResourceLoader_Release(table->request);
    table->request = nullptr;
    Mem_Free(__atomic_exchange_n(&table->loaded, nullptr, __ATOMIC_ACQ_REL));
    table->language = language;
    char path[260];
    if (Path_BuildFromCurrentDir(path, "string_tbl/string_tbl_%s.stb", StringTable_LanguageName(language)) > 0)
        table->request = StringTableRequest_Create(path);
}

void StringTable_LoadCurrent(StringTable* table)
{
    StringTable_Load(table, GameOptions_Get().textLanguage);
}

std::int32_t StringTable_State(StringTable* table)
{
    if (StringTable_Block(table) != nullptr)
        return 0;
    return table != nullptr && table->request != nullptr && (table->request->Flags() & kRequestFailed) != 0 ? 2 : 1;
}

const StrbBlock* StringTable_Block(StringTable* table)
{
    const StringIndex* index = string_table_cpp::Loaded(table);
    return index != nullptr ? index->block : nullptr;
}

bool StringTable_Adopt(StringTable* table, const StrbBlock* block)
{
    if (table == nullptr || block == nullptr || block->header.size == 0 || !block->buckets || !block->ids ||
        !block->entries)
        return false;
    std::uint32_t bits = 4;
    while ((1u << bits) < block->messageCount * 4u && bits < 24)
        ++bits;
    const std::uint32_t count = 1u << bits;
    auto* index = static_cast<StringIndex*>(
        Mem_Alloc(sizeof(StringIndex) + (sizeof(StringIndexSlot) + sizeof(std::int32_t)) * count));
    if (index == nullptr)
        return false;
    index->entries = reinterpret_cast<std::int32_t*>(index->slots + count);
    index->block = block;
    index->textsEndInBlock = reinterpret_cast<const char*>(block)[block->header.size - 1] == '\0';
    index->shift = 32 - bits;
    index->mask = count - 1;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        index->slots[i] = StringIndexSlot{0, kStringIndexEmpty};
        index->entries[i] = -1;
    }
    // Exactly the ids the bucket search would find: each bucket's run, ids of that bucket only,
    // the first of equal ids kept.
    for (std::uint32_t b = 0; b < kStrbBuckets; ++b)
    {
        const StrbBucket& bucket = block->buckets[b];
        for (std::uint32_t i = bucket.first; i < std::uint32_t{bucket.first} + bucket.count; ++i)
        {
            const std::uint32_t id = block->ids[i];
            if (Strb_Bucket(id) != b || IdIndex_Find(block, id) != static_cast<std::int32_t>(i))
                continue;
            std::uint32_t h = string_table_cpp::Hash(id, index->shift);
            while (index->slots[h].text != kStringIndexEmpty)
                h = (h + 1) & index->mask;
            const char* text = string_table_cpp::TextOf(index, block, string_table_cpp::EntryValue(block->entries[i]));
            index->slots[h] = StringIndexSlot{id, text != nullptr ? Bin_OffsetOf(block, text) : 0};
            index->entries[h] = static_cast<std::int32_t>(i);
        }
    }
    StringIndex* expected = nullptr;
    if (!__atomic_compare_exchange_n(&table->loaded, &expected, index, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        Mem_Free(index);
        return false;
    }
    return true;
}

void StringTable_GetText(StringTable* table, std::uint32_t id, StringTableText* out)
{
    *out = StringTableText{string_table_cpp::Empty(table), 0, nullptr, 0, 0, 0};
    const StringIndex* index = nullptr;
    std::uint64_t entry = 0;
    const char* text = nullptr;
    if (!string_table_cpp::Entry(table, id, &index, &entry, &text))
        return;
    const StrbBlock* block = index->block;
    if (text != nullptr)
        out->text = text;
    const auto valueIndex = static_cast<std::uint32_t>(entry >> 48);
    if (block->voices && valueIndex < block->voiceCount)
        out->value = block->voices[valueIndex];
    const auto parameters = static_cast<std::uint32_t>(entry >> 32 & 0xFFFFu);
    if (parameters != 0 && block->extra && (std::uint64_t{parameters} + 1) * 2 <= block->extraSize)
        out->parameters = block->extra.Get() + parameters;
    const auto code = static_cast<std::uint32_t>(entry >> 6 & 0x3Fu);
    out->font = code != 0 ? code + 9 : 0;
    out->flagA = static_cast<std::uint32_t>(entry >> 5 & 1u);
    out->flagB = static_cast<std::uint32_t>(entry >> 4 & 1u);
}

const char* StringTable_FindText(StringTable* table, std::uint32_t id)
{
    const StringIndex* index = string_table_cpp::Loaded(table);
    if (index == nullptr)
        return string_table_cpp::Empty(table);
    const StringIndexSlot& slot = index->slots[string_table_cpp::Find(index, id)];
    return slot.text != 0 && slot.text != kStringIndexEmpty ? string_table_cpp::TextAt(index, slot.text)
                                                            : string_table_cpp::Empty(table);
}

bool StringTable_HasText(StringTable* table, std::uint32_t id)
{
    const StringIndex* index = nullptr;
    std::uint64_t entry = 0;
    const char* text = nullptr;
    return string_table_cpp::Entry(table, id, &index, &entry, &text) && text != nullptr;
}

std::uint32_t StringTable_GetValue(StringTable* table, std::uint32_t id)
{
    StringTableText text;
    StringTable_GetText(table, id, &text);
    return text.value;
}

HRESULT StringTable_GetParameters(StringTable* table, std::uint32_t id, std::int32_t* out)
{
    std::memset(out, 0, sizeof(std::int32_t) * kStringTableParameterWords);
    const StringIndex* loaded = nullptr;
    std::uint64_t entry = 0;
    if (!string_table_cpp::Entry(table, id, &loaded, &entry) || !loaded->block->extra)
        return E_FAIL;
    const StrbBlock* block = loaded->block;
    const auto index = static_cast<std::uint32_t>(entry >> 32 & 0xFFFFu);
    const std::uint64_t available = block->extraSize / 2;
    // The two head words must be there before the record's own counts can be read.
    if (index == 0 || index + 2ull > available)
        return E_FAIL;
    const std::uint16_t* record = block->extra.Get() + index;
    const bool extended = (record[0] & 1u) != 0;
    const std::uint32_t entries = record[1] >> 12 & 3u;
    const std::uint32_t first = extended ? 3 : 2;
    std::uint32_t needed = first + entries;
    const std::uint32_t more = extended ? (record[1] >> 2 & 0x1Fu) : 0;
    if (extended)
        needed += 1 + (more != 0 ? 1 : 0);
    if (index + std::uint64_t{needed} > available)
        return E_FAIL;
    out[0] = record[0] >> 6 & 0x3FF;
    out[1] = static_cast<std::int32_t>(entries);
    out[2] = record[0] >> 1 & 0x1F;
    out[3] = record[1] >> 14 & 1;
    out[4] = record[1] >> 15 & 1;
    for (std::uint32_t i = 0; i < entries; ++i)
        string_table_cpp::DecodeEntry(record[first + i], out + 5 + 3 * i);
    if (extended)
    {
        out[14] = record[1] >> 7 & 0x1F;
        out[15] = record[2] >> 11 & 0x1F;
        out[16] = record[2] >> 9 & 1;
        out[17] = record[2] >> 10 & 1;
        string_table_cpp::DecodeEntry(record[first + entries], out + 18);
        out[21] = static_cast<std::int32_t>(more);
        if (more != 0)
        {
            out[22] = record[2] >> 4 & 0x1F;
            out[23] = record[2] >> 2 & 1;
            out[24] = record[2] >> 3 & 1;
            string_table_cpp::DecodeEntry(record[first + entries + 1], out + 25);
        }
    }
    return S_OK;
}

char* StringTable_CopyText(std::int32_t language, std::size_t size, char* buffer, StringTable* table, const char* text)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    if (language == kStringTableNoLanguage)
        language = table != nullptr ? table->language : 1;
    if (text == nullptr)
        text = "";
    if (language == 0)
    {
        const int copied = SjisText_CopyBounded(text, buffer, static_cast<int>(size - 1));
        buffer[copied] = '\0';
        return buffer;
    }
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
    return buffer;
}

char16_t* StringTable_CopyWide(std::int32_t language, std::size_t size, char16_t* buffer, StringTable* table,
                               const char* text)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    buffer[0] = u'\0';
    if (language == kStringTableNoLanguage)
        language = table != nullptr ? table->language : 1;
    if (text == nullptr)
        return buffer;
    const int units = static_cast<int>(size - 1);
    const int written = language == 0 ? SjisText_ToUtf16(text, buffer, units) : Cp1252Text_ToUtf16(buffer, text, units);
    buffer[written >= 0 && written <= units ? written : units] = u'\0';
    return buffer;
}

char* StringTable_CopyNarrow(StringTable* table, char* buffer, const char16_t* text)
{
    constexpr int kNarrowMax = 15;
    if (buffer == nullptr)
        return buffer;
    std::memset(buffer, 0, kNarrowMax + 1);
    if (text == nullptr)
        return buffer;
    if (table != nullptr && table->language == 0)
        Utf16Text_ToSjis(buffer, text, kNarrowMax);
    else
        Utf16Text_ToCp1252(buffer, text, kNarrowMax);
    buffer[kNarrowMax] = '\0';
    return buffer;
}

char16_t* Text_StripMarkupWide(const char16_t* text, char16_t* output)
{
    return Text_StripMarkupInto(text, output, kStringTableWideStripMax);
}
