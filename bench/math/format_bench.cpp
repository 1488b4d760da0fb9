// Str_Format against snprintf on the same mixed formats: paths, numbers in fields, hexadecimal
// and fixed-point values (precision given, since the two grammars' defaults differ).
#include "platform/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

template <typename Format>
void RunMixed(benchmark::State& state, Format format)
{
    char buffer[256];
    int i = 0;
    for (auto _ : state)
    {
        ++i;
        int n = 0;
        n += format(buffer, "stage/n%02d_network_%02d%s", i & 63, (i >> 3) & 15, ".par");
        n += format(buffer, "%s %d %u %x", "entity", -i, static_cast<unsigned>(i) * 2654435761u, i);
        n += format(buffer, "pos %.3f %.3f %.3f", i * 0.25, -i * 1.5, 1000.0 / (i | 1));
        n += format(buffer, "[%-12s|%08X|%6d]", "robot_core", static_cast<unsigned>(i) * 40503u, i % 100000);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

void Ours(benchmark::State& state)
{
    RunMixed(state, [](char* b, const char* f, auto... a) { return Str_Format(b, f, a...); });
}

void Reference(benchmark::State& state)
{
    RunMixed(state, [](char* b, const char* f, auto... a) { return std::snprintf(b, 256, f, a...); });
}

}  // namespace

BENCHMARK(Ours)->Name("format/ours");
BENCHMARK(Reference)->Name("format/ref");
