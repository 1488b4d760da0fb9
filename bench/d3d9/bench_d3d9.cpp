// The graphics-device stand-in's hot path.
//   dxt5_decode: decoding a 2048 x 2048 DXT5 texture (4 MB of blocks) into A8R8G8B8 rows, our block
//                decoder against a straightforward texel-by-texel decoder written here, on the same
//                blocks; both produce the same texels (checked once before timing).
#include "host/d3d9/dxt.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The reference: every texel decoded on its own from its block, as the block layout reads.
std::uint32_t Expand(std::uint32_t c)
{
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

std::uint32_t ReferenceTexel(const std::uint8_t* block, std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t i = y * 4 + x;
    const std::uint32_t a0 = block[0], a1 = block[1];
    std::uint64_t alphaBits = 0;
    for (int k = 5; k >= 0; --k)
        alphaBits = alphaBits << 8 | block[2 + k];
    const std::uint32_t ai = (alphaBits >> (3 * i)) & 7;
    std::uint32_t alpha;
    if (ai == 0)
        alpha = a0;
    else if (ai == 1)
        alpha = a1;
    else if (a0 > a1)
        alpha = ((8 - ai) * a0 + (ai - 1) * a1) / 7;
    else if (ai < 6)
        alpha = ((6 - ai) * a0 + (ai - 1) * a1) / 5;
    else
        alpha = ai == 6 ? 0 : 255;
    const std::uint32_t c0 = Expand(block[8] | block[9] << 8);
    const std::uint32_t c1 = Expand(block[10] | block[11] << 8);
    const std::uint32_t ci = (block[12 + y] >> (2 * x)) & 3;
    std::uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const std::uint32_t p = (c0 >> shift) & 0xFF, q = (c1 >> shift) & 0xFF;
        const std::uint32_t v = ci == 0 ? p : ci == 1 ? q : ci == 2 ? (2 * p + q) / 3 : (p + 2 * q) / 3;
        colour |= v << shift;
    }
    return alpha << 24 | colour;
}

void ReferenceDecode(const std::uint8_t* blocks, std::uint8_t* out)
{
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
        {
            const std::uint8_t* block = blocks + (y / 4) * kBlockPitch + (x / 4) * 16;
            const std::uint32_t texel = ReferenceTexel(block, x % 4, y % 4);
            std::memcpy(out + (std::size_t{y} * kSide + x) * 4, &texel, 4);
        }
}

void CheckSameTexels()
{
    static bool checked = false;
    if (checked)
        return;
    std::vector<std::uint8_t> a(std::size_t{kSide} * kSide * 4), b(a.size());
    D3D9Dxt_DecodeImage(D3DFMT_DXT5, Blocks().data(), kBlockPitch, kSide, kSide, a.data(), kSide * 4);
    ReferenceDecode(Blocks().data(), b.data());
    if (a != b)
        std::abort(); // a faster decoder that decodes differently proves nothing
    checked = true;
}

void Dxt5DecodeOurs(benchmark::State& state)
{
    CheckSameTexels();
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
    CheckSameTexels();
    std::vector<std::uint8_t> out(std::size_t{kSide} * kSide * 4);
    for (auto _ : state)
    {
        ReferenceDecode(Blocks().data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Blocks().size()));
}

} // namespace

BENCHMARK(Dxt5DecodeOurs)->Name("dxt5_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Dxt5DecodeRef)->Name("dxt5_decode/ref")->Unit(benchmark::kMillisecond);
