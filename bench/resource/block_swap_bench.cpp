// block_swap: the byte-swap loops of the block fix-ups (16-, 32- and 64-bit elements, in place)
// against the compiler's byte-swap builtin in a plain in-place loop over the same buffer, left to
// the optimiser (block_swap_vs_bswap, goal at most 1.0). Both sides swap the same bytes; the results
// are compared once before timing.
#include "resource/bin_header.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr std::size_t kBytes = 1 << 20;

std::vector<std::uint8_t> Bytes()
{
    std::vector<std::uint8_t> data(kBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return data;
}

void SwapOurs(std::uint8_t* data, std::uint32_t width)
{
    const auto count = static_cast<std::uint32_t>(kBytes / (width / 8));
    if (width == 16)
        Bin_Swap16(data, count);
    else if (width == 32)
        Bin_Swap32(data, count);
    else
        Bin_Swap64(data, count);
}

template <typename T>
void BuiltinLoop(std::uint8_t* data)
{
    for (std::size_t at = 0; at + sizeof(T) <= kBytes; at += sizeof(T))
    {
        T v;
        std::memcpy(&v, data + at, sizeof v);
        if constexpr (sizeof(T) == 2)
            v = __builtin_bswap16(v);
        else if constexpr (sizeof(T) == 4)
            v = __builtin_bswap32(v);
        else
            v = __builtin_bswap64(v);
        std::memcpy(data + at, &v, sizeof v);
    }
}

void SwapBuiltin(std::uint8_t* data, std::uint32_t width)
{
    if (width == 16)
        BuiltinLoop<std::uint16_t>(data);
    else if (width == 32)
        BuiltinLoop<std::uint32_t>(data);
    else
        BuiltinLoop<std::uint64_t>(data);
}

bool SameBytes(std::uint32_t width)
{
    std::vector<std::uint8_t> ours = Bytes();
    std::vector<std::uint8_t> reference = ours;
    SwapOurs(ours.data(), width);
    SwapBuiltin(reference.data(), width);
    return ours == reference;
}

template <void (*Swap)(std::uint8_t*, std::uint32_t)>
void Run(benchmark::State& state)
{
    const auto width = static_cast<std::uint32_t>(state.range(0));
    if (!SameBytes(width))
    {
        state.SkipWithError("the swapped bytes differ");
        return;
    }
    std::vector<std::uint8_t> data = Bytes();
    for (auto _ : state)
    {
        Swap(data.data(), width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}

} // namespace

BENCHMARK(Run<&SwapOurs>)->Name("block_swap/ours")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(Run<&SwapBuiltin>)->Name("block_swap/ref_bswap")->Arg(16)->Arg(32)->Arg(64);
