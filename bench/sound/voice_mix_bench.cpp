// 96 mono PCM voices at the output rate, each at its own pan, mixed by the kit's renderer into six
// 512-frame channels, against the physical limit: the same 16-bit samples times the same channel
// gains summed into six buffers (only the non-zero gains, as the renderer does). The two mixes are
// compared once.
#include "host/media/audio_kit.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr int kVoices = 96;
constexpr int kFrames = 512;
constexpr std::uint32_t kCueFrames = 48000;

std::vector<std::uint8_t> Sheet()
{
    // One cue of kCueFrames samples, built by hand in the kit's layout.
    std::vector<std::uint8_t> image(kKitCueHeaderSize + kKitCueRecordSize + kCueFrames * 2, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(image.data() + at, &v, 2); };
    put32(0, kKitCueSheetMagic);
    put16(4, 1);
    put16(6, 1);
    put32(8, kKitCueHeaderSize);
    put32(12, static_cast<std::uint32_t>(image.size()));
    const std::size_t r = kKitCueHeaderSize;
    put16(r + 2, 1); // loops
    put16(r + 4, 1);
    put32(r + 8, 48000);
    put32(r + 20, kKitCueHeaderSize + kKitCueRecordSize);
    put32(r + 24, kCueFrames * 2);
    for (std::uint32_t i = 0; i < kCueFrames; ++i)
        put16(kKitCueHeaderSize + kKitCueRecordSize + i * 2,
              static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(12000.0 * std::sin(i * 0.05)))));
    return image;
}

struct Fixture
{
    Fixture()
    {
        const std::vector<std::uint8_t> image = Sheet();
        if (!KitCueSheet_Load(sheet, image.data(), image.size(), nullptr))
            std::abort();
        KitPlayerManager_RegisterCueSheet(manager, sheet);
        for (int v = 0; v < kVoices; ++v)
        {
            players[v] = KitPlayer_Create(manager);
            KitPlayer_SetCueById(players[v], sheet, 0);
            KitPlayer_SetPan(players[v], static_cast<float>(v * 37 % 360) - 180.0f, 0.0f);
            KitPlayer_SetVolume(players[v], 0.5f + 0.005f * static_cast<float>(v));
            KitPan_Gains(static_cast<float>(v * 37 % 360) - 180.0f, gains[v]);
            for (float& g : gains[v])
                g *= (0.5f + 0.005f * static_cast<float>(v)) * (1.0f / 32768.0f);
        }
        for (int c = 0; c < kKitChannels; ++c)
        {
            ours[c] = buffers.data() + c * kFrames;
            ref[c] = refBuffers.data() + c * kFrames;
        }
    }
    void Restart()
    {
        for (KitPlayer* p : players)
            KitPlayer_Prepare(p);
    }
    KitRenderer* renderer = KitRenderer_Create(48000.0f, kKitChannels);
    KitPlayerManager* manager = KitPlayerManager_Create(renderer, 128);
    KitCueSheet* sheet = KitCueSheet_Create();
    KitPlayer* players[kVoices] = {};
    float gains[kVoices][kKitChannels] = {};
    std::vector<float> buffers = std::vector<float>(kKitChannels * kFrames);
    std::vector<float> refBuffers = std::vector<float>(kKitChannels * kFrames);
    float* ours[kKitChannels];
    float* ref[kKitChannels];
};

Fixture& Shared()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void RefMix(Fixture& f, std::uint32_t start)
{
    const std::int16_t* samples = reinterpret_cast<const std::int16_t*>(f.sheet->cues[0].pcm) + start;
    for (int v = 0; v < kVoices; ++v)
        for (int c = 0; c < kKitChannels; ++c)
        {
            const float g = f.gains[v][c];
            if (g == 0.0f)
                continue;
            float* out = f.ref[c];
            for (int i = 0; i < kFrames; ++i)
                out[i] += static_cast<float>(samples[i]) * g;
        }
}

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    f.Restart();
    for (auto _ : s)
    {
        std::memset(f.buffers.data(), 0, f.buffers.size() * sizeof(float));
        KitRenderer_Mix(f.renderer, f.ours, kFrames);
        benchmark::DoNotOptimize(f.buffers.data());
    }
}

void RefCopy(benchmark::State& s)
{
    Fixture& f = Shared();
    std::uint32_t start = 0;
    for (auto _ : s)
    {
        std::memset(f.refBuffers.data(), 0, f.refBuffers.size() * sizeof(float));
        RefMix(f, start);
        start = (start + kFrames) % (kCueFrames - kFrames);
        benchmark::DoNotOptimize(f.refBuffers.data());
    }
}

void Check(benchmark::State& s)
{
    Fixture& f = Shared();
    f.Restart();
    std::memset(f.buffers.data(), 0, f.buffers.size() * sizeof(float));
    std::memset(f.refBuffers.data(), 0, f.refBuffers.size() * sizeof(float));
    KitRenderer_Mix(f.renderer, f.ours, kFrames);
    RefMix(f, 0);
    for (std::size_t i = 0; i < f.buffers.size(); ++i)
        if (std::fabs(f.buffers[i] - f.refBuffers[i]) > 1e-3f)
        {
            s.SkipWithError("the mixes differ");
            break;
        }
    for (auto _ : s)
    {
    }
}

} // namespace

BENCHMARK(Check)->Iterations(1);
BENCHMARK(Ours)->Name("voice_mix/ours");
BENCHMARK(RefCopy)->Name("voice_mix/ref_copy");
