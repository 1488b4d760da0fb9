#include "gflb_writer.h"

#include "block_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace gflb_writer
{

std::string StoredName(const std::string& name)
{
    return name.substr(0, name.size() < 31 ? name.size() : 31);
}

bool ByteOrderLess(const std::string& a, const std::string& b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = std::memcmp(a.data(), b.data(), n);
    return c != 0 ? c < 0 : a.size() < b.size();
}

} // namespace gflb_writer

std::vector<std::uint8_t> GflbWriter_Build(const GflbSpec& spec, bool bigEndian, std::uint32_t version)
{
    using gflb_writer::StoredName;
    std::vector<GflbFlagSpec> byName = spec.flags;
    for (GflbFlagSpec& f : byName)
        f.name = StoredName(f.name);
    std::stable_sort(byName.begin(), byName.end(),
                     [](const GflbFlagSpec& a, const GflbFlagSpec& b)
                     { return gflb_writer::ByteOrderLess(a.name, b.name); });
    const auto n = static_cast<std::uint32_t>(byName.size());
    std::map<std::string, std::uint16_t> nameIndex;
    for (std::uint32_t i = 0; i < n; ++i)
        nameIndex.emplace(byName[i].name, static_cast<std::uint16_t>(i));

    std::vector<std::uint32_t> sortedPositions(n);
    for (std::uint32_t i = 0; i < n; ++i)
        sortedPositions[i] = i;
    std::stable_sort(sortedPositions.begin(), sortedPositions.end(),
                     [&](std::uint32_t a, std::uint32_t b)
                     { return static_cast<std::int32_t>(byName[a].id) < static_cast<std::int32_t>(byName[b].id); });

    const bool orderTables = version >= 0x10001;
    std::vector<std::uint16_t> listOrder;
    std::vector<std::uint16_t> listPosition(n, 0xFFFF);
    if (orderTables)
    {
        for (const std::string& name : spec.listOrder)
        {
            auto it = nameIndex.find(StoredName(name));
            const std::uint16_t index = (name.empty() || it == nameIndex.end()) ? 0xFFFF : it->second;
            if (index != 0xFFFF)
                listPosition[index] = static_cast<std::uint16_t>(listOrder.size());
            listOrder.push_back(index);
        }
        // The format stores N entries: positions past the authored list are unused.
        listOrder.resize(n, 0xFFFF);
    }

    BlockWriter w(bigEndian);
    w.Header("GFLB", version);
    const std::size_t words = w.Size();
    for (int i = 0; i < 12; ++i)
        w.U32(0);
    w.PatchU32(words + 0, n);
    w.PatchU32(words + 16, spec.tableDCount);
    auto table32 = [&](std::size_t field, const std::vector<std::uint32_t>& values)
    {
        w.PatchU32(field, static_cast<std::uint32_t>(w.Align(4)));
        for (std::uint32_t v : values)
            w.U32(v);
    };
    auto table16 = [&](std::size_t field, const std::vector<std::uint16_t>& values)
    {
        w.PatchU32(field, static_cast<std::uint32_t>(w.Align(4)));
        for (std::uint16_t v : values)
            w.U16(v);
    };
    std::vector<std::uint32_t> ids(n);
    std::vector<std::uint32_t> sortedIds(n);
    std::vector<std::uint16_t> sortedToName(n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        ids[i] = byName[i].id;
        sortedIds[i] = byName[sortedPositions[i]].id;
        sortedToName[i] = static_cast<std::uint16_t>(sortedPositions[i]);
    }
    table32(words + 4, ids);                                              // 20 FlagIds
    table32(words + 8, std::vector<std::uint32_t>(n, 0));                 // 24 table B
    table32(words + 12, sortedIds);                                       // 28 SortedIds
    table32(words + 20, std::vector<std::uint32_t>(spec.tableDCount, 0)); // 36 table D
    table16(words + 24, sortedToName);                                    // 40 SortedToName
    w.PatchU32(words + 28, static_cast<std::uint32_t>(w.Align(4)));       // 44 FlagNames
    for (const GflbFlagSpec& f : byName)
    {
        char record[32] = {};
        std::memcpy(record, f.name.data(), f.name.size());
        w.Raw(record, sizeof record);
    }
    w.PatchU32(words + 32, static_cast<std::uint32_t>(w.Align(4))); // 48 table G
    w.Zeros(4);
    if (orderTables)
    {
        table16(words + 36, listOrder);    // 52 ListOrder
        table16(words + 40, listPosition); // 56 ListPosition
    }
    w.Align(4);
    w.FinishSize();
    return w.Take();
}
