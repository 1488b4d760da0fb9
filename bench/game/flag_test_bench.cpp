// GameFlags_Test outside the parallel phases (the flag lock is then a no-op) against a plain bit test
// of the same 512 words, over the same 4,096 seeded ids (one in eight of a category past the bank or
// no flag at all, which both answer 0). Both sum the answers; the sums are compared once.
#include "core/heap.h"
#include "game/game_flags.h"
#include "game/game_state.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{

constexpr int kIds = 4096;

struct Fixture
{
    Fixture()
    {
        if (Mem_InitHeaps() != S_OK)
            std::abort();
        state = new GameState;
        std::mt19937 random(4096);
        for (int i = 0; i < kIds; ++i)
        {
            const std::uint32_t category = i % 8 == 7 ? 64 + random() % 100 : random() % 64;
            ids.push_back(i % 61 == 0 ? kNoGameFlag : (category << 24) | (random() & 0xFF));
            if (random() % 3 == 0)
                GameFlags_Set(state, ids.back());
        }
    }
    ~Fixture()
    {
        delete state;
        Mem_ShutdownHeaps();
    }
    GameState* state = nullptr;
    std::vector<GameFlagId> ids;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

std::uint64_t g_oursSum = 0;
std::uint64_t g_refSum = 0;

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    for (auto _ : s)
    {
        std::uint64_t sum = 0;
        for (GameFlagId id : f.ids)
            sum += GameFlags_Test(f.state, id) ? id : 0;
        benchmark::DoNotOptimize(sum);
        g_oursSum = sum;
    }
}

void Reference(benchmark::State& s)
{
    Fixture& f = Shared();
    const std::uint32_t* words = f.state->flags;
    for (auto _ : s)
    {
        std::uint64_t sum = 0;
        for (GameFlagId id : f.ids)
        {
            const std::uint32_t category = id >> 24;
            const bool set = category < 64 && (words[category * 8 + (id & 0xFF) / 32] >> (31 - (id & 31)) & 1) != 0;
            sum += set ? id : 0;
        }
        benchmark::DoNotOptimize(sum);
        g_refSum = sum;
    }
    if (g_oursSum != 0 && g_oursSum != g_refSum)
        s.SkipWithError("the flag tests disagree with the plain bit test");
}

} // namespace

BENCHMARK(Ours)->Name("flag_test/ours");
BENCHMARK(Reference)->Name("flag_test/ref");
