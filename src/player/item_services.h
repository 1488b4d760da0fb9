// The item subsystem's long-lived services as the boot makes them: the inventory data (boot step 29,
// service slot 29), the item ownership tables (step 46, slot 47) and the attack helpers (step 47,
// slot 48). The attack manager of slot 24 is a game-session service, made at game start. Items join
// them with the player subsystem; until then they hold none.
//
//   BootStep_InventoryData();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotInventory = 29;
inline constexpr int kServiceSlotItemOwnership = 47;
inline constexpr int kServiceSlotAttackHelpers = 48;

class InventoryData final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class ItemOwnershipTables final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class AttackHelpers final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_InventoryData();
std::int32_t BootStep_ItemOwnershipTables();
std::int32_t BootStep_AttackHelpers();
