// db: the parameter tables of the demo set (46 tables and the weapon table, both byte orders).
//   db_parse_vs_copy: restoring each image and parsing it (byte order, unpacking, index and the
//                     family structures) against memcpy of the same bytes alone, over the demo set
//                     at the size of a shipped game's tables: every demo row written kRealisticRepeat
//                     times in a row (a few hundred to a few thousand records per table, ids still in
//                     file order), ~3 MB in all. The demo set itself is ~10 KB, where one memcpy is
//                     a fraction of a microsecond and the figure is the fixed cost per table rather
//                     than parsing; it stays as the figure db_parse_demo.
//   db_index_build:   the word and byte indexes of the indexed tables (node array, insertions,
//                     teardown) against std::multimap inserts of the same keys; and the same for
//                     one table of 4096 shuffled keys (db_index_build_4k).
#include "core/heap.h"
#include "demo_tables.h"
#include "resource/db/character_tables.h"
#include "resource/db/param_db_slots.h"
#include "resource/db/shop_tables.h"
#include "resource/db/weapon_tables.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

struct Table
{
    int slot;
    std::vector<std::uint8_t> pristine;
    std::vector<std::uint8_t> work;
    ParamTableRequest* request;
};

// Rows per demo row in the realistic set: the demo tables have 1 to 6 rows, shipped ones hundreds to
// thousands.
constexpr int kRealisticRepeat = 256;

// Tables whose rows are laid out by position (robot kinds, forms) or in header-and-flag groups
// (the attack tables) keep their demo rows: a repeated row would be refused, not parsed.
bool KeepsDemoRows(const std::string& path)
{
    return path == "db/robot_param.bin" || path == "db/robot_form_master.bin" || path == "db/attack_chara_coli.bin" ||
           path == "db/attack_chara_human_coli.bin";
}

// The demo tables with each row repeated `repeat` times in place, so runs of a key stay runs.
std::vector<DbTableFile> RepeatedTables(int repeat)
{
    std::vector<DbTableFile> files = DbDemo_Tables();
    if (repeat == 1)
        return files;
    for (DbTableFile& file : files)
    {
        if (KeepsDemoRows(file.path))
            continue;
        std::vector<DbRow> rows;
        rows.reserve(file.rows.size() * static_cast<std::size_t>(repeat));
        for (const DbRow& row : file.rows)
            for (int k = 0; k < repeat; ++k)
                rows.push_back(row);
        file.rows = std::move(rows);
    }
    return files;
}

struct Corpus
{
    std::vector<Table> tables;
    std::size_t bytes = 0;

    explicit Corpus(int repeat)
    {
        if (!Mem_HeapsReady())
            Mem_InitHeaps();
        // Tables are parsed on the loader's worker threads, which hold memory contexts of their own.
        Mem_BindThread();
        const std::vector<DbTableFile> files = RepeatedTables(repeat);
        for (bool bigEndian : {false, true})
            for (int slot = 0; slot <= kParamDbSlotCount; ++slot)
            {
                Table t{slot, DbDemo_TableBytes(files[static_cast<std::size_t>(slot)], bigEndian), {}, nullptr};
                t.work = t.pristine;
                t.request = ParamDbSlot_NewDetached(slot);
                bytes += t.pristine.size();
                tables.push_back(std::move(t));
            }
    }
};

Corpus& TheCorpus()
{
    static Corpus corpus(1);
    return corpus;
}

Corpus& RealisticCorpus()
{
    static Corpus corpus(kRealisticRepeat);
    return corpus;
}

void ParseOurs(benchmark::State& state, Corpus& corpus)
{
    bool ok = true;
    for (auto _ : state)
    {
        for (Table& t : corpus.tables)
        {
            std::memcpy(t.work.data(), t.pristine.data(), t.pristine.size());
            ok &= t.request->Parse(t.work.data(), static_cast<std::uint32_t>(t.work.size())) >= 0;
        }
        benchmark::ClobberMemory();
    }
    if (!ok)
        state.SkipWithError("a demo table did not parse");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(corpus.bytes));
}

void ParseCopy(benchmark::State& state, Corpus& corpus)
{
    for (auto _ : state)
    {
        for (Table& t : corpus.tables)
            std::memcpy(t.work.data(), t.pristine.data(), t.pristine.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(corpus.bytes));
}

void ParseRealisticOurs(benchmark::State& state)
{
    ParseOurs(state, RealisticCorpus());
}
void ParseRealisticCopy(benchmark::State& state)
{
    ParseCopy(state, RealisticCorpus());
}
void ParseDemoOurs(benchmark::State& state)
{
    ParseOurs(state, TheCorpus());
}

// The indexed tables, parsed once: their records, stride and key.
struct IndexInput
{
    void* records;
    std::uint32_t count;
    std::uint32_t stride;
    std::uint32_t keyOffset;
    std::uint32_t keyBytes; // 1 = byte index
};

std::vector<IndexInput> IndexInputs()
{
    Corpus& corpus = TheCorpus();
    std::vector<IndexInput> inputs;
    for (Table& t : corpus.tables)
    {
        std::memcpy(t.work.data(), t.pristine.data(), t.pristine.size());
        t.request->Parse(t.work.data(), static_cast<std::uint32_t>(t.work.size()));
        if (t.request->index.count == 0)
            continue;
        // The key of each indexed table: the node of the first record tells its offset.
        const auto* first = static_cast<const std::uint8_t*>(t.request->records);
        std::uint32_t keyOffset = 0;
        std::uint32_t keyBytes = 4;
        switch (t.slot)
        {
        case 2: // robots: kind byte
            keyOffset = offsetof(RobotParam, kind), keyBytes = 1;
            break;
        case 3: // humans: number half
            keyOffset = offsetof(HumanParam, number), keyBytes = 2;
            break;
        case 41: // weapon points: kind byte
        case 45: // levels: level byte
            keyOffset = 0, keyBytes = 1;
            break;
        case kParamDbSlotCount: // weapons: id at +4
            keyOffset = offsetof(WeaponParam, weaponId);
            break;
        default:
            break;
        }
        inputs.push_back(
            {const_cast<std::uint8_t*>(first), t.request->count, t.request->recordSize, keyOffset, keyBytes});
    }
    return inputs;
}

std::uint32_t KeyOf(const IndexInput& in, std::uint32_t i)
{
    const auto* record = static_cast<const std::uint8_t*>(in.records) + std::size_t{i} * in.stride + in.keyOffset;
    if (in.keyBytes == 1)
        return *record;
    if (in.keyBytes == 2)
        return ParamLoad16(record);
    return ParamLoad32(record);
}

void IndexOurs(benchmark::State& state)
{
    const std::vector<IndexInput> inputs = IndexInputs();
    RBTreeHeader index;
    RBTree_Init(&index);
    void* nodes = nullptr;
    std::int64_t found = 0;
    for (auto _ : state)
    {
        for (const IndexInput& in : inputs)
        {
            if (in.keyBytes == 1)
                ParamIndex_BuildByte(&index, &nodes, in.records, in.count, in.stride, in.keyOffset);
            else
                ParamIndex_BuildWord(&index, &nodes, in.records, in.count, in.stride, in.keyOffset, in.keyBytes);
            found += index.count;
            ParamIndex_Free(&index, &nodes);
        }
        benchmark::DoNotOptimize(found);
    }
}

void IndexMultimap(benchmark::State& state)
{
    const std::vector<IndexInput> inputs = IndexInputs();
    std::int64_t found = 0;
    for (auto _ : state)
    {
        for (const IndexInput& in : inputs)
        {
            std::multimap<std::uint32_t, void*> map;
            for (std::uint32_t i = 0; i < in.count; ++i)
                map.emplace(KeyOf(in, i), static_cast<std::uint8_t*>(in.records) + std::size_t{i} * in.stride);
            found += static_cast<std::int64_t>(map.size());
        }
        benchmark::DoNotOptimize(found);
    }
}

// A larger table than the demo's: 4096 word keys in shuffled order with repeats, the shape of a
// full character or shop table.
IndexInput LargeInput()
{
    static std::vector<std::uint32_t> keys = []
    {
        std::vector<std::uint32_t> k(4096);
        std::uint32_t x = 12345;
        for (std::uint32_t& key : k)
        {
            x = x * 1664525u + 1013904223u;
            key = (x >> 8) % 3000u;
        }
        return k;
    }();
    return IndexInput{keys.data(), static_cast<std::uint32_t>(keys.size()), 4, 0, 4};
}

void LargeOurs(benchmark::State& state)
{
    TheCorpus();
    const IndexInput in = LargeInput();
    RBTreeHeader index;
    RBTree_Init(&index);
    void* nodes = nullptr;
    for (auto _ : state)
    {
        ParamIndex_BuildWord(&index, &nodes, in.records, in.count, in.stride, 0, 4);
        benchmark::DoNotOptimize(index.count);
        ParamIndex_Free(&index, &nodes);
    }
}

void LargeMultimap(benchmark::State& state)
{
    const IndexInput in = LargeInput();
    for (auto _ : state)
    {
        std::multimap<std::uint32_t, void*> map;
        for (std::uint32_t i = 0; i < in.count; ++i)
            map.emplace(KeyOf(in, i), static_cast<std::uint32_t*>(in.records) + i);
        benchmark::DoNotOptimize(map.size());
    }
}

} // namespace

BENCHMARK(LargeOurs)->Name("db_index_build_4k/ours");
BENCHMARK(LargeMultimap)->Name("db_index_build_4k/ref");
BENCHMARK(ParseRealisticOurs)->Name("db_parse_vs_copy/ours");
BENCHMARK(ParseRealisticCopy)->Name("db_parse_vs_copy/ref");
BENCHMARK(ParseDemoOurs)->Name("db_parse_demo/figure");
BENCHMARK(IndexOurs)->Name("db_index_build/ours");
BENCHMARK(IndexMultimap)->Name("db_index_build/ref");
