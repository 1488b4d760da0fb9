// The stable merge sort of pointers by a 64-bit key (descending) against std::stable_sort, both
// given the same comparison lambda, on the same shuffled input with many equal keys. Each iteration
// copies the input into the work array and sorts it, on both sides alike; the sorted orders are
// compared once (with each other and with PtrArray_SortByKeyDesc) before timing.
#include "core/merge_sort.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <vector>

namespace
{

struct Input
{
    std::vector<SortKey64> records;
    std::vector<const SortKey64*> pointers;
};

const Input& InputOf(int n)
{
    static std::map<int, Input> made;
    auto found = made.find(n);
    if (found != made.end())
        return found->second;
    Input& input = made[n];
    input.records.resize(static_cast<std::size_t>(n));
    std::mt19937 random(12345);
    for (auto& r : input.records)
        r = {static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random() % 64)};
    for (auto& r : input.records)
        input.pointers.push_back(&r);
    std::shuffle(input.pointers.begin(), input.pointers.end(), random);
    return input;
}

// The comparison both sorts receive, inlined into each.
const auto kBefore = [](const SortKey64* a, const SortKey64* b)
{ return a->high != b->high ? a->high > b->high : a->low > b->low; };

void SortOurs(const Input& input, std::vector<const SortKey64*>& work, std::vector<const SortKey64*>& scratch)
{
    std::copy(input.pointers.begin(), input.pointers.end(), work.begin());
    StableSort(work.data(), static_cast<int>(work.size()), scratch.data(), kBefore);
}

void SortStd(const Input& input, std::vector<const SortKey64*>& work)
{
    std::copy(input.pointers.begin(), input.pointers.end(), work.begin());
    std::stable_sort(work.begin(), work.end(), kBefore);
}

bool SameOrder(const Input& input)
{
    const std::size_t n = input.pointers.size();
    std::vector<const SortKey64*> ours(n), scratch(n), reference(n), entry(input.pointers);
    SortOurs(input, ours, scratch);
    SortStd(input, reference);
    PtrArray_SortByKeyDesc(entry.data(), static_cast<int>(n), scratch.data());
    return ours == reference && entry == reference;
}

void Ours(benchmark::State& state)
{
    const Input& input = InputOf(static_cast<int>(state.range(0)));
    if (!SameOrder(input))
    {
        state.SkipWithError("the sorted orders differ");
        return;
    }
    std::vector<const SortKey64*> work(input.pointers.size());
    std::vector<const SortKey64*> scratch(input.pointers.size());
    for (auto _ : state)
    {
        SortOurs(input, work, scratch);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
}

void Reference(benchmark::State& state)
{
    const Input& input = InputOf(static_cast<int>(state.range(0)));
    if (!SameOrder(input))
    {
        state.SkipWithError("the sorted orders differ");
        return;
    }
    std::vector<const SortKey64*> work(input.pointers.size());
    for (auto _ : state)
    {
        SortStd(input, work);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Ours)->Name("stable_sort/ours")->Arg(4096)->Arg(100000);
BENCHMARK(Reference)->Name("stable_sort/ref")->Arg(4096)->Arg(100000);
