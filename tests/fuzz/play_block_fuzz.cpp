// Fuzz target: GameState_ReadPlayBlock over arbitrary slot data. The input is the slot file (cut or
// zero-padded to 0x40000 bytes, as the save thread reads it); byte 0's low bit asks for a fixed
// header with a fitting total size and a valid CRC, so the layout records and streams behind the
// checks are exercised too. Nothing may be read past the block's total size or written past the store.
#include "core/handle_table.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "game/game_state.h"
#include "game/layout_state_store.h"
#include "game/play_save_block.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

GameState* State()
{
    static GameState* state = []
    {
        if (Mem_InitHeaps() != S_OK)
            std::abort();
        TaskRegistry_Init();
        HandleTable_Init();
        auto* made = new GameState;
        if (made == nullptr || made->stateBuffer == nullptr)
            std::abort();
        LayoutState_ResetAll(made);
        return made;
    }();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GameState* state = State();
    std::uint8_t* block = state->saveBlockIn;
    std::memset(block, 0, kPlayBlockMaxSize);
    if (size > 0)
        std::memcpy(block, data, size < kPlayBlockMaxSize ? size : kPlayBlockMaxSize);
    if (size > 0 && (data[0] & 1) != 0)
    {
        const std::uint32_t total =
            kPlayBlockFixedSize +
            static_cast<std::uint32_t>(size > kPlayBlockFixedSize ? size - kPlayBlockFixedSize : 0);
        const std::uint32_t head[5] = {kPlayBlockMagic, kPlayBlockFixedSize, 0, 0x10004,
                                       total > kPlayBlockMaxSize ? kPlayBlockMaxSize : total};
        std::memcpy(block, head, sizeof head);
        PlayBlock_Seal(block);
    }
    GameState_ReadPlayBlock(state, 1);
    return 0;
}
