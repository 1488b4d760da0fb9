// block_swap: the byte-swap loops of the block fix-ups (16-, 32- and 64-bit elements, in place)
// against memcpy of the same number of bytes.
#include "resource/bin_header.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr std::size_t kBytes = 1 << 20;

void Ours(benchmark::State& state)
{
    const auto width = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> data(kBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    const auto count = static_cast<std::uint32_t>(kBytes / (width / 8));
    for (auto _ : state)
    {
        if (width == 16)
            Bin_Swap16(data.data(), count);
        else if (width == 32)
            Bin_Swap32(data.data(), count);
        else
            Bin_Swap64(data.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

void Copy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(kBytes, 1);
    std::vector<std::uint8_t> to(kBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

} // namespace

BENCHMARK(Ours)->Name("block_swap/ours")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(Copy)->Name("block_swap/ref")->Arg(16)->Arg(32)->Arg(64);
