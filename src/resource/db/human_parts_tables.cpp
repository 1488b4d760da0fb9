#include "resource/db/human_parts_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/db/packed_table.h"
#include "resource/resource_services.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace human_parts_tables
{

// NameKey_Equal of two keys in a row's loop, as four word compares.
inline bool SameKey(const NameKey& a, const NameKey& b)
{
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

// Groups the rows by human number (file order within a number, numbers above 236 dropped): the
// elements, one range per number that has rows and a map node onto it.
template <typename Row, typename Element, typename Fill>
HRESULT BuildAssignments(const PackedTable& rows, HumanPartsAssignBase* table, const char* what, Fill fill)
{
    const auto* row = static_cast<const Row*>(rows.records);
    std::uint32_t perHuman[kHumanNumberCount];
    std::uint32_t kept = 0;
    // Only the numbers from the lowest to the highest in use are counted, laid out and walked.
    std::uint32_t lowest = kHumanNumberCount;
    std::uint32_t highest = 0;
    std::uint32_t humans = 0;
    for (std::uint32_t i = 0; i < rows.count; ++i)
    {
        const std::uint32_t h = row[i].human;
        if (h >= kHumanNumberCount)
        {
            Diag_Print("%s: row %u has human number %u, above 236; dropped\n", what, i, h);
            continue;
        }
        if (h < lowest || h > highest)
        {
            // Counters between the old bounds and the new one start at zero.
            const std::uint32_t from = kept == 0 ? h : (h < lowest ? h : highest + 1);
            const std::uint32_t to = kept == 0 ? h + 1 : (h < lowest ? lowest : h + 1);
            std::memset(perHuman + from, 0, (to - from) * sizeof perHuman[0]);
            lowest = h < lowest ? h : lowest;
            highest = h > highest ? h : highest;
        }
        humans += perHuman[h] == 0 ? 1u : 0u;
        perHuman[h] += 1;
        ++kept;
    }
    // One block, all three written whole below: an element per kept row, a range and a node per number.
    Element* elements = nullptr;
    HumanPartsRange* ranges = nullptr;
    UIntMapNode* nodes = nullptr;
    void* arrays = nullptr;
    if (!ParamBlock_New(&arrays, ParamBlock_Part(elements, kept), ParamBlock_Part(ranges, humans),
                        ParamBlock_Part(nodes, humans)))
        return E_OUTOFMEMORY;
    std::uint32_t start[kHumanNumberCount];
    std::uint32_t cursor = 0;
    std::uint32_t range = 0;
    for (std::uint32_t h = lowest; kept != 0 && h <= highest; ++h)
    {
        start[h] = cursor;
        if (perHuman[h] == 0)
            continue;
        ranges[range] = {&elements[cursor], perHuman[h]};
        nodes[range].key = h;
        nodes[range].value = &ranges[range];
        ++range;
        cursor += perHuman[h];
    }
    // One node per number, made in rising number order: the map is laid out at once.
    ParamMap_LinkSorted(
        &table->map, [nodes](std::uint32_t r) { return &nodes[r].links; }, range);
    for (std::uint32_t i = 0; i < rows.count; ++i)
        if (row[i].human < kHumanNumberCount)
            fill(row[i], &elements[start[row[i].human]++], rows);
    table->elements = elements;
    table->ranges = ranges;
    table->mapNodes = nodes;
    table->arrays = arrays;
    return S_OK;
}

} // namespace human_parts_tables

void HumanPartsMasterDb::ReleaseTable()
{
    Mem_DeleteArray(names);
    names = nullptr;
}

HRESULT HumanPartsMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    NameKey* out = nullptr;
    std::uint32_t rowCount = 0;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        names = ParamArray_NewZeroed<NameKey>(texts.count);
        if (texts.count != 0 && names == nullptr)
            return E_OUTOFMEMORY;
        out = names;
        rowCount = texts.count;
        return S_OK;
    };
    const auto perRow = [&](const PairRow& row, std::uint32_t i, const PackedTable& texts)
    {
        if (row.value >= rowCount)
        {
            Diag_Print("db/human_parts_master_data.bin: row %u has part number %u, past the %u records\n", i, row.value,
                       rowCount);
            return;
        }
        PackedTable_Key(texts, row.name, &out[row.value]);
    };
    return ParsePackedEach<PairRow, packed_table::kPairs>(imageBytes, size, kHeapGlobal, "db: name and byte table",
                                                          begin, perRow, [] {});
}

HumanPartsAssignBase::HumanPartsAssignBase(const char* path, std::int32_t heap) : ParamTableRequest(path, heap)
{
    RBTree_Init(&map);
}

void HumanPartsAssignBase::ReleaseTable()
{
    ParamMap_Reset(&map);
    Mem_DeleteArray(arrays);
    arrays = nullptr;
    mapNodes = nullptr;
    ranges = nullptr;
    elements = nullptr;
}

HRESULT HumanPartsAssignDb::Parse(void* imageBytes, std::uint32_t size)
{
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        return human_parts_tables::BuildAssignments<PartsAssignRow, HumanPartsPair>(
            rows, this, "db/human_parts_assign.bin",
            [](const PartsAssignRow& row, HumanPartsPair* out, const PackedTable&)
            {
                out->a = row.a;
                out->b = row.b;
            });
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodePartsAssign, build);
}

HRESULT HumanPartsAssignTexDb::Parse(void* imageBytes, std::uint32_t size)
{
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        return human_parts_tables::BuildAssignments<PartsAssignTexRow, HumanTextureSwap>(
            rows, this, "db/human_parts_assign_tex.bin",
            [](const PartsAssignTexRow& row, HumanTextureSwap* out, const PackedTable& texts)
            {
                PackedTable_Key(texts, row.fromName, &out->fromName);
                PackedTable_Key(texts, row.toName, &out->toName);
            });
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodePartsAssignTex, build);
}

PersonMasterDb::PersonMasterDb(const char* path, std::int32_t heap) : ParamTableRequest(path, heap)
{
    RBTree_Init(&map);
}

void PersonMasterDb::ReleaseTable()
{
    ParamMap_Reset(&map);
    personCount = 0;
}

HRESULT PersonMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    // Only the first kPersonRecordLimit rows are kept, but every row is decoded (a row past the image
    // fails the table): rows are built as they are decoded, with no array of all rows between.
    const auto perRow = [&](const PersonRow& r, std::uint32_t, const PackedTable& texts)
    {
        if (personCount >= kPersonRecordLimit)
            return;
        PersonRecord& p = persons[personCount];
        PackedTable_Key(texts, r.name, &p.name);
        p.e0 = r.e[0];
        for (int w = 0; w < 4; ++w)
        {
            p.w[w] = r.w[w];
            std::memcpy(&p.f[w], &r.w[4 + w], 4);
        }
        p.h2 = r.h2;
        p.h3 = r.h3;
        p.h1 = r.h1;
        p.e1 = r.e[1];
        p.e2 = r.e[2];
        p.e3 = r.e[3];
        personNodes[personCount] = UIntMapNode{};
        personNodes[personCount].key = r.key;
        personNodes[personCount].value = &p;
        ParamMap_InsertEqualInOrder(&personNodes[personCount], &map, UIntMap_InsertEqual);
        ++personCount;
    };
    return ParsePackedEach<PersonRow, packed_table::kPersons>(
        imageBytes, size, kHeapGlobal, "db/person_master.bin", [](const PackedTable&) { return S_OK; }, perRow, [] {});
}

void MeshReactorNodeDb::ReleaseTable()
{
    Mem_DeleteArray(names);
    names = nullptr;
}

HRESULT MeshReactorNodeDb::Parse(void* imageBytes, std::uint32_t size)
{
    ScopedHeap scope(kHeapGlobal);
    ReleaseTable();
    const char* what = "db/mesh_reactor_pos_node_data.bin";
    ParamImage header;
    if (FAILED(ParamImage_OpenRecords(imageBytes, size, what, &header)))
        return E_FAIL;
    // A row is only its name: each is decoded straight into the names, with no array of rows between.
    // Without the names' memory the rows are still decoded, so a table that does not fit fails as such.
    const char** out = ParamArray_New<const char*>(header.count);
    if (!param_unpack::UnpackEach<MeshNodeRow, packed_table::kMeshNodes>(
            header, what,
            [out](const MeshNodeRow& row, std::uint32_t i, const std::uint8_t*)
            {
                if (out != nullptr)
                    out[i] = row.name;
            }))
    {
        Mem_DeleteArray(out);
        return E_FAIL;
    }
    names = out;
    image = imageBytes;
    count = header.count;
    return header.count != 0 && out == nullptr ? E_OUTOFMEMORY : S_OK;
}

void EffectMasterDb::ReleaseTable()
{
    Mem_DeleteArray(effects);
    effects = nullptr;
    effectCount = 0;
}

HRESULT EffectMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    // Through locals: a store into an effect cannot then change the array or the count.
    EffectMasterRecord* out = nullptr;
    std::uint32_t n = 0;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        // Written whole up to effectCount, which is all that is read.
        effects = ParamArray_New<EffectMasterRecord>(texts.count);
        if (texts.count != 0 && effects == nullptr)
            return E_OUTOFMEMORY;
        out = effects;
        n = effectCount;
        return S_OK;
    };
    const auto perRow = [&](const PairRow& row, std::uint32_t, const PackedTable& texts)
    {
        if (row.value == 0xFF)
            return;
        PackedTable_Key(texts, row.name, &out[n].name);
        out[n].number = row.value;
        ++n;
    };
    return ParsePackedEach<PairRow, packed_table::kPairs>(imageBytes, size, kHeapGlobal, "db: name and byte table",
                                                          begin, perRow, [&] { effectCount = n; });
}

CharaEfcCategoryDb::CharaEfcCategoryDb(const char* path, std::int32_t heap) : ParamTableRequest(path, heap)
{
    RBTree_Init(&map);
}

void CharaEfcCategoryDb::ReleaseTable()
{
    ParamMap_Reset(&map);
    Mem_DeleteArray(arrays);
    arrays = nullptr;
    categories = nullptr;
    mapNodes = nullptr;
}

HRESULT CharaEfcCategoryDb::Parse(void* imageBytes, std::uint32_t size)
{
    // Names in rising order (a repeat of the last one skipped) are gathered and laid out at once;
    // the first name out of order, or one past what the gathering holds, links what was gathered
    // and from there each name is inserted.
    NameKeyMapNode* gathered[256];
    std::uint32_t gatheredCount = 0;
    bool linked = false;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        // One block: every node and category is written below; only the first row of a name is linked.
        if (!ParamBlock_New(&arrays, ParamBlock_Part(mapNodes, texts.count), ParamBlock_Part(categories, texts.count)))
            return E_OUTOFMEMORY;
        return S_OK;
    };
    const auto perRow = [&](const PairRow& row, std::uint32_t i, const PackedTable& texts)
    {
        NameKeyMapNode& node = mapNodes[i];
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        categories[i] = 0;
        if (row.value >= kEffectCategoryCount)
        {
            Diag_Print("db/chara_efc_category.bin: row %u has category %u, above 45; skipped\n", i, row.value);
            return;
        }
        categories[i] = row.value;
        PackedTable_Key(texts, row.name, &node.key);
        node.value = &categories[i];
        if (!linked)
        {
            const NameKeyMapNode* last = gatheredCount != 0 ? gathered[gatheredCount - 1] : nullptr;
            if (last != nullptr && human_parts_tables::SameKey(last->key, node.key))
                return;
            if (gatheredCount < std::size(gathered) && (last == nullptr || NameKey_Less(last->key, node.key)))
            {
                gathered[gatheredCount++] = &node;
                return;
            }
            ParamMap_LinkSorted(
                &map, [&gathered](std::uint32_t g) { return &gathered[g]->links; }, gatheredCount);
            linked = true;
        }
        // Unique by name: the first row of a name wins. Names in order (or repeating the largest) need
        // no descent.
        RBTreeLinks* last = map.links.right;
        if (last != &map.links)
        {
            const NameKey& largest = reinterpret_cast<const NameKeyMapNode*>(last)->key;
            if (human_parts_tables::SameKey(largest, node.key))
                return;
            if (NameKey_Less(largest, node.key))
            {
                RBTree_LinkAt(&map, last, false, &node.links);
                return;
            }
        }
        RBTreeSlot slot = RBTree_FindSlot(
            &map, &node, [](const NameKeyMapNode& a, const NameKeyMapNode& b) { return NameKey_Less(a.key, b.key); });
        if (slot.predecessor != nullptr &&
            human_parts_tables::SameKey(reinterpret_cast<NameKeyMapNode*>(slot.predecessor)->key, node.key))
            return;
        RBTree_LinkAt(&map, slot.parent, slot.asLeftChild, &node.links);
    };
    const auto finish = [&]
    {
        if (!linked)
            ParamMap_LinkSorted(
                &map, [&gathered](std::uint32_t g) { return &gathered[g]->links; }, gatheredCount);
    };
    return ParsePackedEach<PairRow, packed_table::kPairs>(imageBytes, size, kHeapGlobal, "db: name and byte table",
                                                          begin, perRow, finish);
}

void CharaEfcAssignDb::ReleaseTable()
{
    Mem_DeleteArray(assignments);
    assignments = nullptr;
    entryOf = nullptr;
    entries = nullptr;
    assignmentCount = 0;
}

static_assert(alignof(CharaEfcAssign) % alignof(CharaEfcIndexEntry) == 0 &&
                  sizeof(CharaEfcIndexEntry) % alignof(std::uint16_t) == 0,
              "the entries and their map follow the assignments in one block");

HRESULT CharaEfcAssignDb::Parse(void* imageBytes, std::uint32_t size)
{
    const char* what = "db/chara_efc_assign_data.bin";
    std::uint32_t entryCount = 0;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        if (texts.count > 0xFFFF)
        {
            // The index keeps 16-bit record numbers.
            Diag_Print("%s: %u records, more than the index can number\n", what, texts.count);
            return E_FAIL;
        }
        if (texts.count != 0)
        {
            // Few characters have records: entries are made for those that do, and only the 301-entry
            // map onto them starts zeroed.
            const std::uint32_t entryCapacity =
                texts.count < kEffectCharacterCount ? texts.count : kEffectCharacterCount;
            const std::size_t entriesAt = std::size_t{texts.count} * sizeof(CharaEfcAssign);
            const std::size_t entryOfAt = entriesAt + std::size_t{entryCapacity} * sizeof(CharaEfcIndexEntry);
            const std::size_t bytes = entryOfAt + std::size_t{kEffectCharacterCount} * sizeof(std::uint16_t);
            auto* block = static_cast<std::uint8_t*>(Mem_NewArray(static_cast<std::uint32_t>(bytes)));
            if (block == nullptr)
                return E_OUTOFMEMORY;
            assignments = reinterpret_cast<CharaEfcAssign*>(block);
            entries = reinterpret_cast<CharaEfcIndexEntry*>(block + entriesAt);
            entryOf = reinterpret_cast<std::uint16_t*>(block + entryOfAt);
            std::memset(entryOf, 0, std::size_t{kEffectCharacterCount} * sizeof(std::uint16_t));
        }
        assignmentCount = texts.count;
        return S_OK;
    };
    const auto perRow = [&](const CharaEfcAssignRow& r, std::uint32_t i, const PackedTable& texts)
    {
        CharaEfcAssign& a = assignments[i];
        std::memset(static_cast<void*>(&a), 0, sizeof a);
        PackedTable_Key(texts, r.effectName, &a.effectName);
        PackedTable_Key(texts, r.secondName, &a.secondName);
        a.character = static_cast<std::uint16_t>(r.character);
        a.category = r.category;
        a.b = r.b;
        a.flag = r.flag != 0 ? 1 : 0;
        if (r.character >= kEffectCharacterCount || r.category >= kEffectCategoryCount)
        {
            Diag_Print("%s: record %u (character %u, category %u) is outside the index\n", what, i, r.character,
                       r.category);
            return;
        }
        if (entryOf[r.character] == 0)
        {
            std::memset(static_cast<void*>(&entries[entryCount]), 0, sizeof(CharaEfcIndexEntry));
            entryOf[r.character] = static_cast<std::uint16_t>(++entryCount);
        }
        CharaEfcIndexEntry& entry = entries[entryOf[r.character] - 1];
        for (CharaEfcRange* range : {&entry.all, &entry.categories[r.category]})
        {
            if (range->count == 0)
                range->first = static_cast<std::uint16_t>(i);
            range->count = static_cast<std::uint16_t>(range->count + 1);
        }
    };
    return ParsePackedEach<CharaEfcAssignRow, packed_table::kCharaEfcAssign>(imageBytes, size, kHeapGlobal, what, begin,
                                                                             perRow, [] {});
}

void FontKigouTagDb::ReleaseTable()
{
    Mem_DeleteArray(tags);
    tags = nullptr;
    tagCount = 0;
}

HRESULT FontKigouTagDb::Parse(void* imageBytes, std::uint32_t size)
{
    bool second = false;
    FontKigouTag* out = nullptr;
    std::uint32_t rowCount = 0;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        const auto language = ResourceServices_Get().languageFlag;
        second = language != nullptr && language() == 1;
        // Every tag is written whole below.
        tags = ParamArray_New<FontKigouTag>(texts.count);
        if (texts.count != 0 && tags == nullptr)
            return E_OUTOFMEMORY;
        // Through a local: a store into a tag cannot then change where the tags are.
        out = tags;
        rowCount = texts.count;
        return S_OK;
    };
    const auto perRow = [&](const KigouRow& row, std::uint32_t i, const PackedTable& texts)
    {
        PackedTable_Key(texts, row.tag, &out[i].tag);
        out[i].symbol = second ? row.b : row.a;
        out[i].c = row.c;
        out[i].d = row.d;
    };
    return ParsePackedEach<KigouRow, packed_table::kKigou>(imageBytes, size, kHeap2D, "db/font_kigou_tag_data.bin",
                                                           begin, perRow, [&] { tagCount = rowCount; });
}

HumanPartsMasterDb* HumanPartsMasterDb_Register()
{
    return ParamTable_Register<HumanPartsMasterDb>("db/human_parts_master_data.bin", kHeapGlobal);
}
HumanPartsAssignDb* HumanPartsAssignDb_Register()
{
    return ParamTable_Register<HumanPartsAssignDb>("db/human_parts_assign.bin", kHeapGlobal);
}
HumanPartsAssignTexDb* HumanPartsAssignTexDb_Register()
{
    return ParamTable_Register<HumanPartsAssignTexDb>("db/human_parts_assign_tex.bin", kHeapGlobal);
}
PersonMasterDb* PersonMasterDb_Register()
{
    return ParamTable_Register<PersonMasterDb>("db/person_master.bin", kHeapGlobal);
}
MeshReactorNodeDb* MeshReactorNodeDb_Register()
{
    return ParamTable_Register<MeshReactorNodeDb>("db/mesh_reactor_pos_node_data.bin", kHeapGlobal);
}
EffectMasterDb* EffectMasterDb_Register()
{
    return ParamTable_Register<EffectMasterDb>("db/effect_master.bin", kHeapGlobal);
}
CharaEfcCategoryDb* CharaEfcCategoryDb_Register()
{
    return ParamTable_Register<CharaEfcCategoryDb>("db/chara_efc_category.bin", kHeapGlobal);
}
CharaEfcAssignDb* CharaEfcAssignDb_Register()
{
    return ParamTable_Register<CharaEfcAssignDb>("db/chara_efc_assign_data.bin", kHeapGlobal);
}
FontKigouTagDb* FontKigouTagDb_Register()
{
    return ParamTable_Register<FontKigouTagDb>("db/font_kigou_tag_data.bin", kHeap2D);
}

const HumanPartsRange* HumanPartsAssign_Find(const HumanPartsAssignBase* table, std::uint32_t humanNumber)
{
    return table != nullptr ? static_cast<const HumanPartsRange*>(UIntMap_Find(&table->map, humanNumber)) : nullptr;
}

const PersonRecord* PersonMaster_Find(const PersonMasterDb* table, std::uint8_t personKey)
{
    return table != nullptr ? static_cast<const PersonRecord*>(UIntMap_Find(&table->map, personKey)) : nullptr;
}

std::int32_t CharaEfcCategory_Find(const CharaEfcCategoryDb* table, const NameKey& name)
{
    if (table == nullptr || table->map.links.parent == nullptr)
        return -1;
    RBTreeLinks* at = RBTree_LowerBound<NameKeyMapNode>(
        &table->map, name, [](const NameKeyMapNode& n, const NameKey& k) { return NameKey_Less(n.key, k); });
    if (at == &table->map.links)
        return -1;
    const auto* node = reinterpret_cast<const NameKeyMapNode*>(at);
    return NameKey_Equal(node->key, name) ? *static_cast<const std::uint8_t*>(node->value) : -1;
}

namespace human_parts_tables
{

const CharaEfcIndexEntry* EntryOf(const CharaEfcAssignDb* table, std::uint32_t character)
{
    if (table == nullptr || table->entryOf == nullptr)
        return nullptr;
    if (const auto remap = ResourceServices_Get().characterRemapId)
        character = remap(character);
    if (character >= kEffectCharacterCount || table->entryOf[character] == 0)
        return nullptr;
    return &table->entries[table->entryOf[character] - 1];
}

std::uint32_t Answer(const CharaEfcAssignDb* table, const CharaEfcRange* range, const CharaEfcAssign** records,
                     std::uint32_t* count)
{
    const bool any = range != nullptr && range->count != 0;
    if (records != nullptr)
        *records = any ? &table->assignments[range->first] : nullptr;
    if (count != nullptr)
        *count = any ? range->count : 0;
    return any ? range->count : 0;
}

} // namespace human_parts_tables

std::uint32_t CharaEfcAssign_GetAll(const CharaEfcAssignDb* table, std::uint32_t character,
                                    const CharaEfcAssign** records, std::uint32_t* count)
{
    const CharaEfcIndexEntry* entry = human_parts_tables::EntryOf(table, character);
    return human_parts_tables::Answer(table, entry != nullptr ? &entry->all : nullptr, records, count);
}

std::uint32_t CharaEfcAssign_Get(const CharaEfcAssignDb* table, std::uint32_t character, const CharaEfcAssign** records,
                                 std::uint32_t* count, std::uint32_t category)
{
    const CharaEfcIndexEntry* entry = human_parts_tables::EntryOf(table, character);
    const CharaEfcRange* range =
        entry != nullptr && category < kEffectCategoryCount ? &entry->categories[category] : nullptr;
    return human_parts_tables::Answer(table, range, records, count);
}

const CharaEfcAssign* CharaEfcAssign_First(const CharaEfcAssignDb* table, std::uint32_t character,
                                           std::uint32_t category)
{
    const CharaEfcAssign* first = nullptr;
    CharaEfcAssign_Get(table, character, &first, nullptr, category);
    return first;
}

namespace human_parts_tables
{

const FontKigouTag* FindTag(const FontKigouTagDb* table, const NameKey& key)
{
    for (std::uint32_t i = 0; i < table->tagCount; ++i)
        if (NameKey_Equal(table->tags[i].tag, key))
            return &table->tags[i];
    return nullptr;
}

struct ButtonKeys
{
    NameKey decide, cancel, maru, batsu;
    ButtonKeys()
    {
        NameKey_FromString("BTN_DECIDE", &decide);
        NameKey_FromString("BTN_CANCEL", &cancel);
        NameKey_FromString("BTN_PS3_MARU", &maru);
        NameKey_FromString("BTN_PS3_BATSU", &batsu);
    }
};

} // namespace human_parts_tables

const FontKigouTag* FontKigouTag_Find(const FontKigouTagDb* table, const NameKey& key)
{
    if (table == nullptr)
        return nullptr;
    static const human_parts_tables::ButtonKeys keys;
    const FontKigouTag* found = human_parts_tables::FindTag(table, key);
    if (found == nullptr)
        return nullptr;
    const auto layout = ResourceServices_Get().buttonLayoutWord;
    const bool layout2 = layout != nullptr && layout() == 2;
    if (NameKey_Equal(found->tag, keys.decide))
        return human_parts_tables::FindTag(table, layout2 ? keys.maru : keys.batsu);
    if (NameKey_Equal(found->tag, keys.cancel))
        return human_parts_tables::FindTag(table, layout2 ? keys.batsu : keys.maru);
    return found;
}
