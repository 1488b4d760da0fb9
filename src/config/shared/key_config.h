// Keyboard and controller mappings of the game's 22 actions, kept in one process-wide object that
// the user configuration file fills and is written from (config/shared/user_config.h). The same
// source is compiled into the configuration library and the game; each has its own object.
//
//   KeyConfig* keys = KeyConfig_Get();            // first use: every sensitivity 4, the rest 0
//   keys->keyboard.keyId[kActionA] = 57;          // DirectInput key code of Space
//   keys->controllers.pads[0].actions[kActionA] = {5, 0};   // button 0 of pad 0
//
// The records cross the library boundary by value and by pointer: their layouts are fixed.
// Thread contract: one thread (the launcher's, or the game's start-up).
#pragma once

#include "host/com/guid.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kActionCount = 22;
inline constexpr int kMaxPads = 32;
inline constexpr int kNoKey = 255;
inline constexpr std::int32_t kDefaultSensitivity = 4;

// Action names in table order; the index is the action's position in every mapping array.
extern const char* const kActionNames[kActionCount];

struct KeyboardMapping
{
    std::int32_t keyId[kActionCount];   // DirectInput key code per action; 255 = no key
    std::int32_t mouseId[kActionCount]; // mouse button per action
    std::int32_t mouseSensitivity;
};
static_assert(sizeof(KeyboardMapping) == 180);

struct PadActionInput
{
    std::int32_t typeId;  // input kind of a pad press record: 1 axis, 2 rotation axis, 4 hat, 5 button
    std::int32_t indexId; // its index
};

struct PadMapping
{
    std::uint8_t opaque[260]; // the launcher's own area: kept and handed back, never in the file
    GUID productGuid;
    std::int32_t sensitivity;
    PadActionInput actions[kActionCount];
};
static_assert(sizeof(PadMapping) == 456);
static_assert(offsetof(PadMapping, productGuid) == 260);
static_assert(offsetof(PadMapping, actions) == 280);

struct ControllerMapping
{
    PadMapping pads[kMaxPads];
    std::int32_t padCount;          // blocks in use; may hold more than 32 as a caller wrote it
    std::int32_t sharedSensitivity; // "xbox_sensitivity" in the file
};
static_assert(sizeof(ControllerMapping) == 14600);
static_assert(offsetof(ControllerMapping, padCount) == 14592);

struct KeyConfig
{
    KeyboardMapping keyboard;
    ControllerMapping controllers;
};
static_assert(sizeof(KeyConfig) == 180 + 14600);

// The process's mappings, built on first use: all 32 pad sensitivities and the shared sensitivity
// 4, every other word 0.
KeyConfig* KeyConfig_Get();

// Frees the mappings; the next KeyConfig_Get builds them again (unload of the library).
void KeyConfig_Free();

// The number of pad blocks that may be read or written: the pad count clamped to 0..32.
int KeyConfig_UsablePadCount(const ControllerMapping& mapping);
