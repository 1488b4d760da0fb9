// GameState_ReadPlayBlock of a full 0x40000-byte play block (the fixed part, one layout of 2,000
// object chunks of 40 bytes, then zeros to the end) against zlib's crc32 over the same checked bytes
// plus a memcpy of the block: the least a checked read of a slot must do. The block is built outside
// the timing; the CRC both sides find is compared once.
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "game/game_state.h"
#include "game/layout_state_store.h"
#include "game/play_save_block.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace
{

constexpr std::uint32_t kChunks = 2000;
constexpr std::uint32_t kChunkBytes = 40;

struct Fixture
{
    Fixture()
    {
        if (Mem_InitHeaps() != S_OK)
            std::abort();
        TaskRegistry_Init();
        HandleTable_Init();
        state = new GameState;
        if (state == nullptr || state->stateBuffer == nullptr)
            std::abort();
        LayoutState_ResetAll(state);
        GameState_WritePlayBlock(state, nullptr);
        std::uint8_t* block = state->saveBlockOut;
        std::uint32_t at = kPlayBlockFixedSize;
        std::memcpy(block + at, "bench_obj.iel", 13);
        at += 32;
        for (std::uint32_t i = 0; i < kChunks; ++i)
        {
            const std::uint32_t head[2] = {0x0E000000u + i, kChunkBytes};
            std::memcpy(block + at, head, sizeof head);
            std::memset(block + at + 8, static_cast<int>(i), kChunkBytes);
            at += 8 + kChunkBytes;
        }
        const std::uint32_t end = 0xFFFFFFFFu;
        std::memcpy(block + at, &end, 4);
        const std::uint32_t total = kPlayBlockMaxSize;
        std::memcpy(block + 16, &total, 4);
        PlayBlock_Seal(block);
        std::memcpy(state->saveBlockIn, block, kPlayBlockMaxSize);
        copy.resize(kPlayBlockMaxSize);
    }
    GameState* state = nullptr;
    std::vector<std::uint8_t> copy;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& s)
{
    Fixture& f = Shared();
    for (auto _ : s)
    {
        if (GameState_ReadPlayBlock(f.state, 1) != S_OK)
            s.SkipWithError("the block was refused");
        benchmark::DoNotOptimize(f.state->stateCursor);
    }
    if (f.state->layoutStateRecords.count != 1)
        s.SkipWithError("the layout record was not restored");
}

void Reference(benchmark::State& s)
{
    Fixture& f = Shared();
    const std::uint8_t* block = f.state->saveBlockIn;
    uLong crc = 0;
    for (auto _ : s)
    {
        crc = crc32(crc32(0L, Z_NULL, 0), block + 16, kPlayBlockMaxSize - 16);
        std::memcpy(f.copy.data(), block, kPlayBlockMaxSize);
        benchmark::DoNotOptimize(f.copy.data());
        benchmark::DoNotOptimize(crc);
    }
    std::uint32_t stored;
    std::memcpy(&stored, block + 8, 4);
    if (crc != stored)
        s.SkipWithError("the reference CRC differs from the block's");
}

} // namespace

BENCHMARK(Ours)->Name("play_block_read/ours");
BENCHMARK(Reference)->Name("play_block_read/ref");
