// Fuzz target: the system block applied from arbitrary bytes (the file as read, cut or padded to the
// block size). A block that passes its check applies with its clamps; nothing reads outside it.
#include "core/heap.h"
#include "game/save_data_thread.h"
#include "game/system_save_block.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool heaps = Mem_InitHeaps() == S_OK;
    (void)heaps;
    std::uint8_t* block = SaveData_Control().systemBlock;
    std::memset(block, 0, kSystemSaveBlockSize);
    if (size > 0)
        std::memcpy(block, data, size < kSystemSaveBlockSize ? size : kSystemSaveBlockSize);
    // Half the inputs get a valid check word so the applier itself is exercised.
    if (size > 0 && (data[0] & 1) != 0)
    {
        const std::uint32_t head[2] = {kSystemBlockMagic, kSystemSaveBlockSize};
        std::memcpy(block, head, sizeof head);
        const std::uint32_t version = kSystemBlockVersion;
        std::memcpy(block + 12, &version, sizeof version);
        SystemBlock_Seal(block);
    }
    SaveData_ApplySystemBlock();
    return 0;
}
