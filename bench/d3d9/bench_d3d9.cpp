// The graphics-device stand-in's hot path.
//   dxt5_decode: decoding a 2048 x 2048 DXT5 texture (4 MB of blocks) into 32-bit rows, our block
//                decoder (A8R8G8B8) against libsquish's DecompressImage (R8G8B8A8) on the same
//                blocks; both produce the same texels (checked once before timing). libsquish
//                spreads an image over OpenMP threads; it is held to one thread here, as ours runs on
//                one, so the ratio compares the decoders and not the thread counts.
#include "host/d3d9/dxt.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <omp.h>
#include <squish.h>
#include <vector>

namespace
{

constexpr std::uint32_t kSide = 2048;
constexpr std::uint32_t kBlockPitch = kSide / 4 * 16;

// Deterministic blocks: a pseudo-random stream, with every fourth block using a0 <= a1 so both
// alpha modes are decoded.
const std::vector<std::uint8_t>& Blocks()
{
    static const std::vector<std::uint8_t> blocks = []
    {
        std::vector<std::uint8_t> b(std::size_t{kSide / 4} * (kSide / 4) * 16);
        std::uint32_t x = 0x2545F491u;
        for (std::uint8_t& v : b)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = static_cast<std::uint8_t>(x);
        }
        for (std::size_t i = 0; i < b.size(); i += 64)
            if (b[i] > b[i + 1])
                std::swap(b[i], b[i + 1]);
        return b;
    }();
    return blocks;
}

// One texel of our A8R8G8B8 rows (little-endian words) against one of libsquish's R, G, B, A bytes.
bool SameTexel(const std::uint8_t* argb, const std::uint8_t* rgba)
{
    return argb[0] == rgba[2] && argb[1] == rgba[1] && argb[2] == rgba[0] && argb[3] == rgba[3];
}

// Empty when both decoders give the same texels for the whole texture (checked once, before any
// timing: a faster decoder that decodes differently proves nothing).
const char* Disagreement()
{
    static const char* const verdict = []() -> const char*
    {
        omp_set_num_threads(1);
        std::vector<std::uint8_t> ours(std::size_t{kSide} * kSide * 4), reference(ours.size());
        D3D9Dxt_DecodeImage(D3DFMT_DXT5, Blocks().data(), kBlockPitch, kSide, kSide, ours.data(), kSide * 4);
        squish::DecompressImage(reference.data(), kSide, kSide, kSide * 4, Blocks().data(), squish::kDxt5);
        for (std::size_t i = 0; i < ours.size(); i += 4)
            if (!SameTexel(&ours[i], &reference[i]))
                return "our texels differ from libsquish's";
        return "";
    }();
    return verdict;
}

void Dxt5DecodeOurs(benchmark::State& state)
{
    if (*Disagreement() != '\0')
    {
        state.SkipWithError(Disagreement());
        return;
    }
    std::vector<std::uint8_t> out(std::size_t{kSide} * kSide * 4);
    for (auto _ : state)
    {
        D3D9Dxt_DecodeImage(D3DFMT_DXT5, Blocks().data(), kBlockPitch, kSide, kSide, out.data(), kSide * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Blocks().size()));
}

void Dxt5DecodeRef(benchmark::State& state)
{
    if (*Disagreement() != '\0')
    {
        state.SkipWithError(Disagreement());
        return;
    }
    std::vector<std::uint8_t> out(std::size_t{kSide} * kSide * 4);
    for (auto _ : state)
    {
        squish::DecompressImage(out.data(), kSide, kSide, kSide * 4, Blocks().data(), squish::kDxt5);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Blocks().size()));
}

} // namespace

BENCHMARK(Dxt5DecodeOurs)->Name("dxt5_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Dxt5DecodeRef)->Name("dxt5_decode/ref")->Unit(benchmark::kMillisecond);
