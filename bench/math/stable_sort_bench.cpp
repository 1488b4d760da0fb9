// The stable merge sort of pointers by a 64-bit key (descending) against std::stable_sort with the
// same comparison, on the same shuffled input with many equal keys.
#include "core/merge_sort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Input
{
    std::vector<SortKey64> records;
    std::vector<const SortKey64*> pointers;
};

Input MakeInput(int n)
{
    Input input;
    input.records.resize(n);
    std::mt19937 random(12345);
    for (auto& r : input.records)
        r = {static_cast<uint32_t>(random()), static_cast<uint32_t>(random() % 64)};
    for (auto& r : input.records)
        input.pointers.push_back(&r);
    std::shuffle(input.pointers.begin(), input.pointers.end(), random);
    return input;
}

bool Before(const SortKey64* a, const SortKey64* b)
{
    return a->high != b->high ? a->high > b->high : a->low > b->low;
}

void Ours(benchmark::State& state)
{
    Input input = MakeInput(static_cast<int>(state.range(0)));
    std::vector<const SortKey64*> work(input.pointers.size());
    std::vector<const SortKey64*> scratch(input.pointers.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = input.pointers;
        state.ResumeTiming();
        PtrArray_SortByKeyDesc(work.data(), static_cast<int>(work.size()), scratch.data());
        benchmark::DoNotOptimize(work.data());
    }
}

void Reference(benchmark::State& state)
{
    Input input = MakeInput(static_cast<int>(state.range(0)));
    std::vector<const SortKey64*> work(input.pointers.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        work = input.pointers;
        state.ResumeTiming();
        std::stable_sort(work.begin(), work.end(), Before);
        benchmark::DoNotOptimize(work.data());
    }
}

}  // namespace

BENCHMARK(Ours)->Name("stable_sort/ours")->Arg(4096)->Arg(100000);
BENCHMARK(Reference)->Name("stable_sort/ref")->Arg(4096)->Arg(100000);
