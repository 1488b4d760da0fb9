// name_hash_find: finding 1,000 resource names in the resource name table (NameKey buckets by the
// key's sum, 32-byte compares) against std::unordered_map<std::string, void*>::find of the same
// names. Names are seeded, 6 to 24 characters of a texture-name alphabet with shared prefixes, as
// resource names are; every name is looked up once per pass, in a shuffled order. Goal at most 1.0.
#include "core/resource_name_hash.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int kNames = 1000;

struct Corpus
{
    std::vector<std::string> names;
    std::vector<NameKey> keys;
    std::vector<int> order;
    std::unique_ptr<ResourceNameHash> table = std::make_unique<ResourceNameHash>();
    std::vector<ResourceNameNode> nodes = std::vector<ResourceNameNode>(kNames);
    std::unordered_map<std::string, void*> map;
    std::vector<int> values = std::vector<int>(kNames);

    Corpus()
    {
        static const char* const kPrefixes[] = {"tex_", "chara_", "st01_", "ef_", "ui_", ""};
        const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789_";
        std::mt19937 rng(20261217);
        while (static_cast<int>(names.size()) < kNames)
        {
            std::string name = kPrefixes[rng() % 6];
            const int length = 6 + static_cast<int>(rng() % 19);
            while (static_cast<int>(name.size()) < length)
                name.push_back(alphabet[rng() % alphabet.size()]);
            if (map.count(name) != 0)
                continue;
            const int i = static_cast<int>(names.size());
            names.push_back(name);
            map.emplace(name, &values[static_cast<std::size_t>(i)]);
            NameKey key;
            NameKey_FromString(name.c_str(), &key);
            keys.push_back(key);
            ResourceNameHash_Insert(table.get(), &nodes[static_cast<std::size_t>(i)], key,
                                    &values[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < kNames; ++i)
            order.push_back(i);
        std::shuffle(order.begin(), order.end(), rng);
    }
};

Corpus& Get()
{
    static Corpus corpus;
    return corpus;
}

void Ours(benchmark::State& state)
{
    Corpus& c = Get();
    // Once: both find exactly the values they were given.
    for (int i = 0; i < kNames; ++i)
        if (ResourceNameHash_Find(c.table.get(), c.keys[static_cast<std::size_t>(i)]) !=
            c.map.at(c.names[static_cast<std::size_t>(i)]))
        {
            state.SkipWithError("the table and the map disagree");
            return;
        }
    for (auto _ : state)
        for (int i : c.order)
            benchmark::DoNotOptimize(ResourceNameHash_Find(c.table.get(), c.keys[static_cast<std::size_t>(i)]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNames);
}

void Reference(benchmark::State& state)
{
    Corpus& c = Get();
    for (auto _ : state)
        for (int i : c.order)
            benchmark::DoNotOptimize(c.map.find(c.names[static_cast<std::size_t>(i)]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNames);
}

} // namespace

BENCHMARK(Ours)->Name("name_hash_find/ours");
BENCHMARK(Reference)->Name("name_hash_find/ref");
