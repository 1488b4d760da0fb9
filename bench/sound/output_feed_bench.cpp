// The backend's interleave of one 512-frame block of six channels (12,288 bytes) against memcpy of
// the same bytes, the physical limit. The interleave is compared once with a plain loop.
#include "sound/audio_backend.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{

struct Fixture
{
    Fixture()
    {
        for (int c = 0; c < kAudioOutputChannels; ++c)
            for (int i = 0; i < kAudioBlockFrames; ++i)
                channels[c][i] = static_cast<float>(c * 1000 + i);
    }
    alignas(64) float channels[kAudioOutputChannels][kAudioBlockFrames];
    alignas(64) float out[kAudioOutputChannels * kAudioBlockFrames];
    alignas(64) float copy[kAudioOutputChannels * kAudioBlockFrames];
};

Fixture& Shared()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    for (auto _ : s)
    {
        AudioBackend_Interleave(f.channels, kAudioBlockFrames, f.out);
        benchmark::DoNotOptimize(f.out);
        benchmark::ClobberMemory();
    }
}

void RefCopy(benchmark::State& s)
{
    Fixture& f = Shared();
    for (auto _ : s)
    {
        std::memcpy(f.copy, f.channels, sizeof f.copy);
        benchmark::DoNotOptimize(f.copy);
        benchmark::ClobberMemory();
    }
}

void Check(benchmark::State& s)
{
    Fixture& f = Shared();
    AudioBackend_Interleave(f.channels, kAudioBlockFrames, f.out);
    const int order[kAudioOutputChannels] = {0, 1, 4, 5, 2, 3};
    for (int i = 0; i < kAudioBlockFrames; ++i)
        for (int k = 0; k < kAudioOutputChannels; ++k)
            if (f.out[i * kAudioOutputChannels + k] != f.channels[order[k]][i])
            {
                s.SkipWithError("the interleave is wrong");
                i = kAudioBlockFrames;
                break;
            }
    for (auto _ : s)
    {
    }
}

} // namespace

BENCHMARK(Check)->Iterations(1);
BENCHMARK(Ours)->Name("output_feed/ours");
BENCHMARK(RefCopy)->Name("output_feed/ref_copy");
