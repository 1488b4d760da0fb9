// name_hash_find: ResourceNameHash_Find of 1,000 script base names of varied length (their NameKeys
// built once, as every caller keeps them) against std::unordered_map<std::string, void*>::find of
// the same names.
#include "core/resource_name_hash.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

constexpr int kNames = 1000;

struct Input
{
    std::vector<std::string> names;
    std::vector<NameKey> keys;
    std::vector<ResourceNameNode> nodes;
    std::unique_ptr<ResourceNameHash> table = std::make_unique<ResourceNameHash>();
    std::unordered_map<std::string, void*> map;
};

const Input& Data()
{
    static Input* input = []
    {
        auto* made = new Input;
        made->nodes.resize(kNames);
        // Script base names as the game's folders hold them: sequences, acts, conversations and
        // set pieces of varied length.
        const char* stems[] = {"act",      "seq_tgs",  "dao_ch",     "talk",    "s",          "oneshot_",
                               "minigame", "resource", "chapter_ev", "battle_", "cut_scene_", "mission"};
        const char* tails[] = {"", "_a", "_start", "_loop", "_end", "b", "_boss_fight", "_x"};
        for (int i = 0; i < kNames; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "%s%d%s", stems[i % 12], (i * 7919) % 997, tails[(i / 12) % 8]);
            made->names.push_back(name);
            NameKey key;
            NameKey_FromString(name, &key);
            made->keys.push_back(key);
        }
        for (int i = 0; i < kNames; ++i)
        {
            void* value = &made->nodes[i];
            ResourceNameHash_Insert(made->table.get(), &made->nodes[i], made->keys[i], value);
            made->map.emplace(made->names[i], value);
        }
        // Both answer the same for every name.
        if (made->map.size() != static_cast<std::size_t>(kNames))
            std::abort(); // every name differs
        for (int i = 0; i < kNames; ++i)
            if (ResourceNameHash_Find(made->table.get(), made->keys[i]) != made->map.find(made->names[i])->second)
                std::abort();
        return made;
    }();
    return *input;
}

void NameHashFindOurs(benchmark::State& state)
{
    const Input& input = Data();
    for (auto _ : state)
        for (const NameKey& key : input.keys)
            benchmark::DoNotOptimize(ResourceNameHash_Find(input.table.get(), key));
    state.SetItemsProcessed(state.iterations() * kNames);
}

void NameHashFindRef(benchmark::State& state)
{
    const Input& input = Data();
    for (auto _ : state)
        for (const std::string& name : input.names)
            benchmark::DoNotOptimize(input.map.find(name));
    state.SetItemsProcessed(state.iterations() * kNames);
}

} // namespace

BENCHMARK(NameHashFindOurs)->Name("name_hash_find/ours");
BENCHMARK(NameHashFindRef)->Name("name_hash_find/ref");
BENCHMARK_MAIN();
