#include "platform/input/button_map.h"

#include "platform/input/input_manager.h"
#include "platform/input/input_user.h"

namespace
{

constexpr std::uint32_t kLayoutCodes[kControlLayoutCount][kLogicalButtonCount] = {
    {0x80, 0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x1, 0x1, 0x1, 0x1, 0x2, 0x2, 0x4, 0x8, 0x20, 0x20, 0x10},
    {0x80, 0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x1, 0x1, 0x1, 0x400, 0x2, 0x2, 0x800, 0x8, 0x4, 0x20, 0x10},
    {0x80, 0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x1, 0x1, 0x1, 0x1, 0x2, 0x2, 0x4, 0x8, 0x20, 0x20, 0x10},
    {0x80, 0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x1, 0x1, 0x1, 0x1, 0x2, 0x2, 0x4, 0x8, 0x20, 0x20, 0x10},
};

std::uint32_t g_shoulders[4] = {0x10, 0x20, 0x40, 0x80};

} // namespace

void ButtonMap_SetShoulderTable(const std::uint32_t table[4])
{
    for (int i = 0; i < 4; ++i)
        g_shoulders[i] = table[i];
}

std::uint32_t ButtonMap_LayoutCode(std::int32_t layout, std::int32_t logical)
{
    if (logical < 0 || logical >= kLogicalButtonCount)
        return 0;
    if (layout < 0 || layout >= kControlLayoutCount)
        layout = 0;
    return kLayoutCodes[layout][logical];
}

std::uint32_t ButtonMap_Resolve(const InputPadBlock* block, std::int32_t logical)
{
    std::int32_t layout = 0;
    if (block != nullptr && block->manager != nullptr && block->manager->options.controlLayout < kControlLayoutCount)
        layout = static_cast<std::int32_t>(block->manager->options.controlLayout);
    std::uint32_t code = ButtonMap_LayoutCode(layout, logical);
    switch (code)
    {
    case 0x10:
        return g_shoulders[0];
    case 0x20:
        return g_shoulders[1];
    case 0x40:
        return g_shoulders[2];
    case 0x80:
        return g_shoulders[3];
    default:
        return code;
    }
}
