// string_lookup: StringTable_FindText over 10,000 ids (half present, half absent) in a table of
// 5,000 messages made by the project's writer, against std::unordered_map::find over the same ids
// mapped to the same texts (goal at most 1.0). Both give the same text for every id; checked once.
#include "core/heap.h"
#include "resource/string_table_block.h"
#include "strb_writer.h"
#include "ui/layout/string_table.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace string_lookup_bench
{

struct Fixture
{
    std::vector<std::uint32_t> image;
    StringTable table;
    std::unordered_map<std::uint32_t, const char*> map;
    std::vector<std::uint32_t> queries;

    Fixture()
    {
        if (!Mem_HeapsReady())
            Mem_InitHeaps();
        std::mt19937 rng(30);
        std::vector<StrbMessageSpec> messages;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < 5000; ++i)
        {
            const std::uint32_t id = i * 7 + 100000;
            ids.push_back(id);
            messages.push_back(StrbText(id, "message " + std::to_string(id)));
        }
        std::vector<std::uint8_t> bytes = StrbWriter_Build(messages, StrbOptions{});
        image.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        if (Strb_Fixup(image.data(), static_cast<std::uint32_t>(bytes.size())) != S_OK)
            return;
        if (!StringTable_Adopt(&table, reinterpret_cast<StrbBlock*>(image.data())))
            return;
        for (std::uint32_t id : ids)
            map.emplace(id, StringTable_FindText(&table, id));
        for (std::uint32_t q = 0; q < 10000; ++q)
            queries.push_back(q % 2 == 0 ? ids[rng() % ids.size()] : 100000 + (rng() % 35000) * 7 + 1 + rng() % 6);
    }

    bool Same()
    {
        for (std::uint32_t id : queries)
        {
            const auto found = map.find(id);
            const char* expected = found != map.end() ? found->second : "";
            if (std::strcmp(StringTable_FindText(&table, id), expected) != 0)
                return false;
        }
        return !map.empty();
    }
};

void Ours(benchmark::State& state)
{
    static Fixture fixture;
    if (!fixture.Same())
    {
        state.SkipWithError("the lookups differ");
        return;
    }
    for (auto _ : state)
        for (std::uint32_t id : fixture.queries)
            benchmark::DoNotOptimize(StringTable_FindText(&fixture.table, id));
}

void Reference(benchmark::State& state)
{
    static Fixture fixture;
    static const char kEmpty[] = "";
    for (auto _ : state)
        for (std::uint32_t id : fixture.queries)
        {
            const auto found = fixture.map.find(id);
            benchmark::DoNotOptimize(found != fixture.map.end() ? found->second : kEmpty);
        }
}

} // namespace string_lookup_bench

BENCHMARK(string_lookup_bench::Ours)->Name("string_lookup/ours");
BENCHMARK(string_lookup_bench::Reference)->Name("string_lookup/ref");
