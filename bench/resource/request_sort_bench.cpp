// ResourceRequest_SortForReading of 10,000 requests (random stage keys and disk locators, with many
// ties) against std::stable_sort with the same order; both copy the same unsorted array first and
// both produce the same order (checked once).
#include "resource/loader_helpers.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{

class BenchRequest : public FileRequest
{
};

constexpr int kRequests = 10000;

struct Fixture
{
    std::vector<BenchRequest> requests = std::vector<BenchRequest>(kRequests);
    std::vector<FileRequest*> unsorted;
    Fixture()
    {
        std::mt19937 random(4242);
        for (BenchRequest& r : requests)
        {
            r.sortKey = 0x8000 + static_cast<std::uint32_t>(random() % 16);
            r.locator = static_cast<std::uint32_t>(random() % 4096);
            unsorted.push_back(&r);
        }
    }
};

bool ReadsBefore(const FileRequest* a, const FileRequest* b)
{
    return a->sortKey < b->sortKey || (a->sortKey == b->sortKey && a->locator < b->locator);
}

void Ours(benchmark::State& state)
{
    Fixture f;
    std::vector<FileRequest*> array(kRequests);
    std::vector<FileRequest*> work(kRequests);
    for (auto _ : state)
    {
        std::copy(f.unsorted.begin(), f.unsorted.end(), array.begin());
        ResourceRequest_SortForReading(array.data(), kRequests, work.data());
        benchmark::DoNotOptimize(array.data());
    }
    std::vector<FileRequest*> expected = f.unsorted;
    std::stable_sort(expected.begin(), expected.end(), ReadsBefore);
    if (expected != array)
        std::abort();
}

void Reference(benchmark::State& state)
{
    Fixture f;
    std::vector<FileRequest*> array(kRequests);
    for (auto _ : state)
    {
        std::copy(f.unsorted.begin(), f.unsorted.end(), array.begin());
        std::stable_sort(array.begin(), array.end(), ReadsBefore);
        benchmark::DoNotOptimize(array.data());
    }
}

} // namespace

BENCHMARK(Ours)->Name("request_sort/ours");
BENCHMARK(Reference)->Name("request_sort/ref");
