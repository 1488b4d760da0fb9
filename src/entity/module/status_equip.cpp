#include "entity/module/status_equip.h"

#include <atomic>
#include <bit>

namespace status_equip_cpp
{

std::atomic<StatusStartHook> g_statusHook{nullptr};
std::atomic<WeaponEquipStartHook> g_equipHook{nullptr};

} // namespace status_equip_cpp

void WeaponEquip::Start()
{
    if (const WeaponEquipStartHook hook = status_equip_cpp::g_equipHook.load(std::memory_order_acquire))
        hook(this);
}

void Status::Start()
{
    if (const StatusStartHook hook = status_equip_cpp::g_statusHook.load(std::memory_order_acquire))
        hook(this);
}

void Status_WriteStateWords(const Status* status, const WeaponEquip* equip, std::uint32_t* words)
{
    for (int i = 0; i < 6; ++i)
        words[i] = std::bit_cast<std::uint32_t>(status->floats[i]);
    words[6] = status->wordA;
    words[7] = status->wordB;
    words[8] = status->byteA;
    words[9] = status->byteB;
    words[10] = status->half;
    words[11] = equip != nullptr ? equip->count : 0;
}

void Status_ReadStateWords(Status* status, const std::uint32_t* words, std::uint32_t count)
{
    const std::uint32_t floats = count < 6 ? count : 6;
    for (std::uint32_t i = 0; i < floats; ++i)
        status->floats[i] = std::bit_cast<float>(words[i]);
    if (count > 6)
        status->wordA = words[6];
    if (count > 7)
        status->wordB = words[7];
    if (count > 8)
        status->byteA = static_cast<std::uint8_t>(words[8]);
    if (count > 9)
        status->byteB = static_cast<std::uint8_t>(words[9]);
    if (count > 10)
        status->half = static_cast<std::uint16_t>(words[10]);
}

void Status_SetStartHook(StatusStartHook hook)
{
    status_equip_cpp::g_statusHook.store(hook, std::memory_order_release);
}

void WeaponEquip_SetStartHook(WeaponEquipStartHook hook)
{
    status_equip_cpp::g_equipHook.store(hook, std::memory_order_release);
}
