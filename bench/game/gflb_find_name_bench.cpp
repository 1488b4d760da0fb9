// Gflb_FindName over a block of 10,000 flags (written by the project's GFLB writer and fixed up
// outside the timing) against std::lower_bound with memcmp over the same 32-byte records; both build
// the same 32-byte key from the name and answer the same ids (hits and misses).
#include "game/global_flag_file.h"
#include "gflb_writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kFlags = 10000;

struct Fixture
{
    std::vector<std::uint32_t> words;
    GflbBlock* block = nullptr;
    std::vector<std::string> lookups;
};

Fixture Make()
{
    Fixture f;
    GflbSpec spec;
    std::mt19937 random(10000);
    for (int i = 0; i < kFlags; ++i)
    {
        char name[40];
        std::snprintf(name, sizeof name, "stage%02u_event_flag_%05u", static_cast<unsigned>(random() % 40),
                      static_cast<unsigned>(i));
        spec.flags.push_back({name, static_cast<std::uint32_t>(((i / 256) << 24) | (i % 256))});
        spec.listOrder.push_back(name);
        f.lookups.push_back(name);
        if (i % 4 == 0)
            f.lookups.push_back(std::string(name) + "_miss");
    }
    std::shuffle(f.lookups.begin(), f.lookups.end(), random);
    const std::vector<std::uint8_t> bytes = GflbWriter_Build(spec, true, 0x10001);
    f.words.resize(bytes.size() / 4 + 1);
    std::memcpy(f.words.data(), bytes.data(), bytes.size());
    if (Gflb_Parse(f.words.data(), static_cast<std::uint32_t>(bytes.size())) != S_OK)
        std::abort();
    f.block = reinterpret_cast<GflbBlock*>(f.words.data());
    return f;
}

void Ours(benchmark::State& state)
{
    const Fixture f = Make();
    std::uint64_t found = 0;
    for (auto _ : state)
    {
        std::uint64_t sum = 0;
        for (const std::string& name : f.lookups)
            sum += Gflb_FindName(f.block, name.c_str());
        benchmark::DoNotOptimize(sum);
        found = sum;
    }
    state.counters["sum"] = static_cast<double>(found);
}

void Reference(benchmark::State& state)
{
    const Fixture f = Make();
    const GflbName* names = f.block->flagNames.Get();
    const std::uint32_t* ids = f.block->flagIds.Get();
    const std::uint32_t n = f.block->flagCount;
    std::uint64_t found = 0;
    for (auto _ : state)
    {
        std::uint64_t sum = 0;
        for (const std::string& name : f.lookups)
        {
            GflbName key{};
            std::strncpy(key.text, name.c_str(), 31);
            const GflbName* at = std::lower_bound(names, names + n, key,
                                                  [](const GflbName& a, const GflbName& b)
                                                  { return std::memcmp(a.text, b.text, 32) < 0; });
            const bool hit = at != names + n && std::memcmp(at->text, key.text, 32) == 0;
            sum += hit ? ids[at - names] : kNoGameFlag;
        }
        benchmark::DoNotOptimize(sum);
        found = sum;
    }
    state.counters["sum"] = static_cast<double>(found);
}

} // namespace

BENCHMARK(Ours)->Name("gflb_find_name/ours");
BENCHMARK(Reference)->Name("gflb_find_name/ref");
