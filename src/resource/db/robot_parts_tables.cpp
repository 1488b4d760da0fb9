#include "resource/db/robot_parts_tables.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/db/packed_table.h"

#include <cstddef>
#include <cstring>

template <typename List, typename Element>
template <typename Row, const auto& Fields, typename Fill>
HRESULT RobotVariationListDb<List, Element>::ParseGroups(void* imageBytes, std::uint32_t size, const char* what,
                                                         Fill fill)
{
    std::uint32_t groups = 0;
    bool sorted = true;
    std::uint8_t previous = 0;
    // Through locals: a store into an element cannot then change where the arrays are.
    Element* elementArray = nullptr;
    List* listArray = nullptr;
    ComponentMapNode* nodes = nullptr;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        // One block, written whole below: an element per row, a list and a node per group.
        if (!ParamBlock_New(&arrays, ParamBlock_Part(elements, texts.count), ParamBlock_Part(lists, texts.count),
                            ParamBlock_Part(mapNodes, texts.count)))
            return E_OUTOFMEMORY;
        elementArray = elements;
        listArray = lists;
        nodes = mapNodes;
        return S_OK;
    };
    const auto perRow = [&](const Row& row, std::uint32_t i, const PackedTable& texts)
    {
        fill(row, &elementArray[i], texts);
        if (i == 0 || row.variation != previous)
        {
            listArray[groups] = List{&elementArray[i], 0};
            nodes[groups].key = row.variation;
            nodes[groups].value = &listArray[groups];
            sorted = sorted && (groups == 0 || nodes[groups - 1].key <= nodes[groups].key);
            ++groups;
        }
        previous = row.variation;
        listArray[groups - 1].count += 1;
    };
    const auto finish = [&]
    {
        if (sorted)
            ParamMap_LinkSorted(
                &map, [nodes](std::uint32_t g) { return &nodes[g].links; }, groups);
        else
            for (std::uint32_t g = 0; g < groups; ++g)
                ParamMap_InsertEqualInOrder(&nodes[g], &map, ComponentMap_InsertEqual);
    };
    return ParsePackedEach<Row, Fields>(imageBytes, size, kHeapGlobal, what, begin, perRow, finish);
}

HRESULT RobotVariationTexDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseGroups<VariationTexRow, packed_table::kVariationTex>(
        imageBytes, size, "db/robot_variation_tex.bin",
        [](const VariationTexRow& row, RobotTextureSwap* out, const PackedTable& texts)
        {
            PackedTable_Key(texts, row.fromName, &out->fromName);
            PackedTable_Key(texts, row.toName, &out->toName);
        });
}

HRESULT RobotVariationMinusDb::Parse(void* imageBytes, std::uint32_t size)
{
    return ParseGroups<VariationMinusRow, packed_table::kVariationMinus>(
        imageBytes, size, "db/robot_variation_minus.bin",
        [](const VariationMinusRow& row, RobotVariationValue* out, const PackedTable&)
        {
            out->value = row.value;
            out->a = row.a;
            out->b = row.b;
        });
}

RobotVariationMasterDb::RobotVariationMasterDb(const char* path, std::int32_t heap) : ParamTableRequest(path, heap)
{
    RBTree_Init(&map);
}

void RobotVariationMasterDb::ReleaseTable()
{
    ParamMap_Reset(&map);
    Mem_DeleteArray(arrays);
    arrays = nullptr;
    mapNodes = nullptr;
    values = nullptr;
}

HRESULT RobotVariationMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    bool sorted = true;
    std::uint8_t previous = 0;
    std::uint32_t rowCount = 0;
    // Through locals: a store into a node cannot then change where the arrays are.
    ComponentMapNode* nodes = nullptr;
    std::uint8_t(*pairs)[2] = nullptr;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        // One block of a value pair and a node per row, written whole below.
        std::uint16_t* pairBlock = nullptr;
        if (!ParamBlock_New(&arrays, ParamBlock_Part(mapNodes, texts.count), ParamBlock_Part(pairBlock, texts.count)))
            return E_OUTOFMEMORY;
        values = reinterpret_cast<std::uint8_t(*)[2]>(pairBlock);
        nodes = mapNodes;
        pairs = values;
        rowCount = texts.count;
        return S_OK;
    };
    const auto perRow = [&](const FormRow& row, std::uint32_t i, const PackedTable&)
    {
        // The row is {name, variation, b}.
        pairs[i][0] = row.a;
        pairs[i][1] = row.b;
        nodes[i].key = row.a;
        nodes[i].value = pairs[i];
        sorted = sorted && (i == 0 || previous <= row.a);
        previous = row.a;
    };
    const auto finish = [&]
    {
        // Rows in variation order (the usual case) make the map at once; others are inserted.
        if (sorted)
            ParamMap_LinkSorted(
                &map, [nodes](std::uint32_t i) { return &nodes[i].links; }, rowCount);
        else
            for (std::uint32_t i = 0; i < rowCount; ++i)
                ParamMap_InsertEqualInOrder(&nodes[i], &map, ComponentMap_InsertEqual);
    };
    return ParsePackedEach<FormRow, packed_table::kForms>(imageBytes, size, kHeapGlobal, "db: form table", begin,
                                                          perRow, finish);
}

void RobotFormMasterDb::ReleaseTable()
{
    Mem_DeleteArray(forms);
    forms = nullptr;
    formCount = 0;
}

HRESULT RobotFormMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        const auto* row = static_cast<const FormRow*>(rows.records);
        std::uint32_t n = rows.count;
        for (std::uint32_t i = 0; i < rows.count; ++i)
            if (row[i].b == 0xFF)
            {
                n = i + 1;
                break;
            }
        if (n > 255)
        {
            Diag_Print("db/robot_form_master.bin: %u forms, only the first 255 are kept\n", n);
            n = 255;
        }
        HRESULT result = S_OK;
        forms = ParamArray_NewZeroed<std::uint8_t>(n);
        if (n != 0 && forms == nullptr)
            result = E_OUTOFMEMORY;
        else
        {
            for (std::uint32_t i = 0; i < n; ++i)
                forms[i] = row[i].b;
            formCount = static_cast<std::uint8_t>(n);
        }
        return result;
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodeForms, build);
}

void RobotPartsMasterDb::ReleaseTable()
{
    Mem_DeleteArray(arrays);
    arrays = nullptr;
    groups = nullptr;
    parts = nullptr;
    groupCount = 0;
}

HRESULT RobotPartsMasterDb::Parse(void* imageBytes, std::uint32_t size)
{
    const char* what = "db/robot_parts_master.bin";
    const auto build = [&](const PackedTable& rows) -> HRESULT
    {
        const auto* row = static_cast<const PartsMasterRow*>(rows.records);
        // A name starting "NUM", read byte by byte: each byte is inside the string while the one
        // before it is not its NUL.
        auto declares = [](const PartsMasterRow& r)
        { return r.group != 0xFF && r.name != nullptr && r.name[0] == 'N' && r.name[1] == 'U' && r.name[2] == 'M'; };
        // "NUM" rows declare a group and its part count; the largest declared group sizes the table.
        std::int32_t largest = -1;
        std::uint32_t declaredParts = 0;
        for (std::uint32_t i = 0; i < rows.count; ++i)
            if (declares(row[i]))
            {
                largest = row[i].group > largest ? row[i].group : largest;
                declaredParts += row[i].index;
            }
        HRESULT result = S_OK;
        if (largest >= 0)
        {
            const std::uint32_t groupTotal = static_cast<std::uint32_t>(largest) + 1;
            if (ParamBlock_New(&arrays, ParamBlock_Part(groups, groupTotal), ParamBlock_Part(parts, declaredParts)))
            {
                std::memset(static_cast<void*>(groups), 0, groupTotal * sizeof(RobotPartGroup));
                if (declaredParts != 0)
                    std::memset(static_cast<void*>(parts), 0, std::size_t{declaredParts} * sizeof(RobotPartRecord));
            }
            else
                result = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(result) && largest >= 0)
        {
            const std::uint8_t groupTotal = static_cast<std::uint8_t>(largest + 1);
            groupCount = groupTotal;
            // Through locals: the byte stores below could otherwise be stores into the table's own
            // members, and every pointer would be read again after each of them.
            RobotPartGroup* const groupArray = groups;
            RobotPartRecord* const partArray = parts;
            std::uint32_t cursor = 0;
            for (std::uint32_t i = 0; i < rows.count; ++i)
            {
                if (!declares(row[i]))
                    continue;
                RobotPartGroup& group = groupArray[row[i].group];
                group.parts = row[i].index != 0 ? &partArray[cursor] : nullptr;
                group.count = row[i].index;
                for (std::uint32_t p = 0; p < row[i].index; ++p)
                {
                    partArray[cursor + p].c = 0xFF;
                    partArray[cursor + p].d = 0xFF;
                    partArray[cursor + p].e = 0xFF;
                }
                cursor += row[i].index;
            }
            for (std::uint32_t i = 0; i < rows.count; ++i)
            {
                const PartsMasterRow& r = row[i];
                if (r.group == 0xFF || declares(r))
                    continue;
                if (r.group >= groupTotal || r.index >= groupArray[r.group].count)
                {
                    Diag_Print("%s: row %u names part %u of group %u, which was not declared; skipped\n", what, i,
                               r.index, r.group);
                    continue;
                }
                RobotPartRecord& part = groupArray[r.group].parts[r.index];
                PackedTable_Key(rows, r.name, &part.name);
                part.c = r.c;
                part.d = r.d;
                part.e = r.e;
            }
        }
        return result;
    };
    return ParsePacked(imageBytes, size, kHeapGlobal, &PackedTable_DecodePartsMaster, build);
}

void RobotPartsStatusDb::ReleaseTable()
{
    Mem_DeleteArray(parts);
    parts = nullptr;
    partCount = 0;
    std::memset(static_cast<void*>(kinds), 0, sizeof kinds);
}

namespace robot_parts_tables
{

inline constexpr std::size_t kRobotPartLeadingWords = 2 * kRobotPartValueCount + 2 + 4;
static_assert(offsetof(RobotPartStatus, pair) == offsetof(RobotPartStatus, values) + sizeof(RobotPartStatus::values) &&
                  offsetof(RobotPartStatus, four) == offsetof(RobotPartStatus, pair) + sizeof(RobotPartValue) &&
                  offsetof(RobotPartStatus, flags) ==
                      offsetof(RobotPartStatus, values) + kRobotPartLeadingWords * sizeof(float) &&
                  kRobotPartLeadingWords + 1 == kPartsStatusWords,
              "the leading words of a part status row land in one copy");

// Where the fixed fields of a part status record lie after its names (the order of kPartsStatus).
struct TailField
{
    static constexpr std::size_t kKind = 0;
    static constexpr std::size_t kU = 1;
    static constexpr std::size_t kF1 = 2;
    static constexpr std::size_t kF2 = 3;
    static constexpr std::size_t kV = 4;
    static constexpr std::size_t kWords = 5;
    static constexpr std::size_t kLastWord = kWords + kRobotPartLeadingWords * 4;
    static constexpr std::size_t kH1 = kWords + kPartsStatusWords * 4;
    static constexpr std::size_t kH2 = kH1 + 2;
    static constexpr std::size_t kH3 = kH2 + 2;
    static constexpr std::size_t kW = kH3 + 2;
    static constexpr std::size_t kR = kW + 1;
};
static_assert(TailField::kR + 4 == kPartsStatusTail, "the fixed fields fill the tail the decoder skips");

inline float TailFloat(const std::uint8_t* at, bool swap)
{
    std::uint32_t bits = ParamLoad32(at);
    if (swap)
        bits = __builtin_bswap32(bits);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline std::uint16_t TailHalf(const std::uint8_t* at, bool swap)
{
    const std::uint16_t value = ParamLoad16(at);
    return swap ? __builtin_bswap16(value) : value;
}

} // namespace robot_parts_tables

HRESULT RobotPartsStatusDb::Parse(void* imageBytes, std::uint32_t size)
{
    const char* what = "db/robot_parts_status.bin";
    RobotPartStatus* out = nullptr;
    std::uint8_t previousKind = 0;
    const auto begin = [&](const PackedTable& texts) -> HRESULT
    {
        // Every member of every part is written below, kind in range or not.
        parts = ParamArray_New<RobotPartStatus>(texts.count);
        if (texts.count != 0 && parts == nullptr)
            return E_OUTOFMEMORY;
        partCount = texts.count;
        // Through a local: a store into a part cannot then change where the parts are.
        out = parts;
        return S_OK;
    };
    // The names are decoded; the fixed fields after them (their room checked by the decoder) are read
    // here straight from the image into the part, the words swapped on the way when big-endian,
    // rather than through a row on the stack.
    const auto perRow =
        [&](const PartsStatusNames& r, std::uint32_t i, const PackedTable& texts, const std::uint8_t* recordEnd)
    {
        using robot_parts_tables::TailField;
        const std::uint8_t* const tail = recordEnd - kPartsStatusTail;
        const bool swap = texts.bigEndian;
        RobotPartStatus& part = out[i];
        PackedTable_Key(texts, r.partName, &part.partName);
        // Words 0 to 33 are the value pairs, the pair and the four, back to back.
        if (swap)
            param_unpack::SwapWords<robot_parts_tables::kRobotPartLeadingWords * sizeof(float)>(
                tail + TailField::kWords, reinterpret_cast<std::uint8_t*>(part.values));
        else
            std::memcpy(static_cast<void*>(part.values), tail + TailField::kWords,
                        robot_parts_tables::kRobotPartLeadingWords * sizeof(float));
        const std::uint8_t rowKind = tail[TailField::kKind];
        part.flags =
            (tail[TailField::kF1] != 0 ? kRobotPartFlag1 : 0u) | (tail[TailField::kF2] != 0 ? kRobotPartFlag2 : 0u);
        part.s = robot_parts_tables::TailFloat(tail + TailField::kLastWord, swap);
        const float r0 = robot_parts_tables::TailFloat(tail + TailField::kR, swap);
        const float radius = r0 != 0.0f ? r0 : 2.0f;
        part.t = 1.0f / (radius * 0.5f);
        part.h1 = robot_parts_tables::TailHalf(tail + TailField::kH1, swap);
        part.h2 = robot_parts_tables::TailHalf(tail + TailField::kH2, swap);
        part.h3 = robot_parts_tables::TailHalf(tail + TailField::kH3, swap);
        part.u = tail[TailField::kU];
        part.v = tail[TailField::kV];
        part.w = tail[TailField::kW];
        const std::uint8_t before = previousKind;
        previousKind = rowKind;
        if (rowKind >= kRobotKindCount)
        {
            Diag_Print("%s: row %u has robot kind %u, above 39; it belongs to no kind\n", what, i, rowKind);
            return;
        }
        RobotPartsKindEntry& kind = kinds[rowKind];
        if (kind.partCount == 0)
            PackedTable_Key(texts, r.kindName, &kind.kindName);
        if (kind.first != nullptr && i != 0 && before != rowKind)
            Diag_Print("%s: the rows of robot kind %u are not consecutive\n", what, rowKind);
        kind.partCount += 1;
        if (kind.first == nullptr)
            kind.first = &part;
    };
    return ParsePackedEach<PartsStatusNames, packed_table::kPartsStatusNames>(imageBytes, size, kHeapGlobal, what,
                                                                              begin, perRow, [] {});
}

RobotVariationTexDb* RobotVariationTexDb_Register()
{
    return ParamTable_Register<RobotVariationTexDb>("db/robot_variation_tex.bin", kHeapGlobal);
}
RobotVariationMinusDb* RobotVariationMinusDb_Register()
{
    return ParamTable_Register<RobotVariationMinusDb>("db/robot_variation_minus.bin", kHeapGlobal);
}
RobotVariationMasterDb* RobotVariationMasterDb_Register()
{
    return ParamTable_Register<RobotVariationMasterDb>("db/robot_variation_master.bin", kHeapGlobal);
}
RobotFormMasterDb* RobotFormMasterDb_Register()
{
    return ParamTable_Register<RobotFormMasterDb>("db/robot_form_master.bin", kHeapGlobal);
}
RobotPartsMasterDb* RobotPartsMasterDb_Register()
{
    return ParamTable_Register<RobotPartsMasterDb>("db/robot_parts_master.bin", kHeapGlobal);
}
RobotPartsStatusDb* RobotPartsStatusDb_Register()
{
    return ParamTable_Register<RobotPartsStatusDb>("db/robot_parts_status.bin", kHeapGlobal);
}

const RobotTextureSwapList* RobotVariationTex_Find(const RobotVariationTexDb* table, std::int32_t variation)
{
    return table != nullptr ? static_cast<const RobotTextureSwapList*>(ComponentMap_Find(&table->map, variation))
                            : nullptr;
}

const RobotVariationValueList* RobotVariationMinus_Find(const RobotVariationMinusDb* table, std::int32_t variation)
{
    return table != nullptr ? static_cast<const RobotVariationValueList*>(ComponentMap_Find(&table->map, variation))
                            : nullptr;
}

std::int32_t RobotVariationMaster_Check(const RobotVariationMasterDb* table, std::uint8_t b, std::int32_t variation)
{
    if (variation == 0)
        return 1;
    if (table == nullptr)
        return 0;
    const auto* value = static_cast<const std::uint8_t*>(ComponentMap_Find(&table->map, variation));
    return value != nullptr && value[1] == b ? 1 : 0;
}

const RobotPartRecord* RobotPartsMaster_Part(const RobotPartsMasterDb* table, std::uint32_t group, std::uint32_t index)
{
    if (table == nullptr || group >= table->groupCount || index >= table->groups[group].count)
        return nullptr;
    return &table->groups[group].parts[index];
}
