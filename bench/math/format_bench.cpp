// The bounded formatter (Format_BoundedArgs into a 256-byte buffer) against snprintf into the same
// buffer, on the same mixed formats: paths, numbers in fields, hexadecimal and fixed-point values
// (precision given, since the two grammars' defaults differ). The texts of both are compared once,
// over a range of arguments, before timing.
#include "platform/format.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace
{

constexpr std::size_t kBufferSize = 256;

// Writes the four texts of step i through `format` into four buffers of kBufferSize.
template <typename Format>
int FormatMixed(char (*buffers)[kBufferSize], int i, Format format)
{
    int n = 0;
    n += format(buffers[0], "stage/n%02d_network_%02d%s", i & 63, (i >> 3) & 15, ".par");
    n += format(buffers[1], "%s %d %u %x", "entity", -i, static_cast<unsigned>(i) * 2654435761u, i);
    n += format(buffers[2], "pos %.3f %.3f %.3f", i * 0.25, -i * 1.5, 1000.0 / (i | 1));
    n += format(buffers[3], "[%-12s|%08X|%6d]", "robot_core", static_cast<unsigned>(i) * 40503u, i % 100000);
    return n;
}

const auto kOurs = [](char* b, const char* f, auto... a) { return Format_BoundedArgs(b, kBufferSize, f, a...); };
const auto kSnprintf = [](char* b, const char* f, auto... a) { return std::snprintf(b, kBufferSize, f, a...); };

bool SameTexts()
{
    static const bool same = []
    {
        char ours[4][kBufferSize];
        char reference[4][kBufferSize];
        for (int i = 0; i < 5000; i += 7)
        {
            if (FormatMixed(ours, i, kOurs) != FormatMixed(reference, i, kSnprintf))
                return false;
            for (int k = 0; k < 4; ++k)
                if (std::strcmp(ours[k], reference[k]) != 0)
                    return false;
        }
        return true;
    }();
    return same;
}

template <typename Format>
void RunMixed(benchmark::State& state, Format format)
{
    if (!SameTexts())
    {
        state.SkipWithError("the formatted texts differ from snprintf's");
        return;
    }
    char buffers[4][kBufferSize];
    int i = 0;
    for (auto _ : state)
    {
        ++i;
        benchmark::DoNotOptimize(FormatMixed(buffers, i, format));
        benchmark::DoNotOptimize(buffers);
    }
}

void Ours(benchmark::State& state)
{
    RunMixed(state, kOurs);
}

void Reference(benchmark::State& state)
{
    RunMixed(state, kSnprintf);
}

} // namespace

BENCHMARK(Ours)->Name("format/ours");
BENCHMARK(Reference)->Name("format/ref");
