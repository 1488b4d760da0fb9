// The keyboard layout of the thread (United States English): virtual-key and scan-code mapping,
// translation of a key to characters, key names, and the thread's keyboard state, which follows
// the keys held on the input machine (host/input/input_machine.h) and its toggle keys.
//
//   std::uint8_t state[256];
//   if (GetKeyboardState(state)) {
//       std::uint32_t scan = MapVirtualKeyExW(65, MAPVK_VK_TO_VSC_EX, GetKeyboardLayout(0));
//       std::uint16_t chars[2];
//       int n = ToAsciiEx(65, scan, state, chars, 0, GetKeyboardLayout(0));   // 1, 'a'
//   }
//
// Thread contract: any thread.
#pragma once

#include <cstdint>

using HKL = std::uintptr_t;

inline constexpr std::uint32_t MAPVK_VK_TO_VSC = 0;
inline constexpr std::uint32_t MAPVK_VSC_TO_VK = 1;
inline constexpr std::uint32_t MAPVK_VK_TO_CHAR = 2;
inline constexpr std::uint32_t MAPVK_VSC_TO_VK_EX = 3;
inline constexpr std::uint32_t MAPVK_VK_TO_VSC_EX = 4;

// The layout of a thread (0: the calling one). Always the United States layout here.
HKL GetKeyboardLayout(std::uint32_t threadId);

// Fills 256 bytes, one per virtual-key code: bit 7 held, bit 0 toggled. False when the state
// cannot be read (scripted: HostInput_Script().failKeyboardState).
bool GetKeyboardState(std::uint8_t* state);

// Scan codes of extended keys carry 0xE0 in the high byte with MAPVK_VK_TO_VSC_EX. 0 when the
// code has no mapping.
std::uint32_t MapVirtualKeyExW(std::uint32_t code, std::uint32_t mapType, HKL layout);

// Translates a key under the key state into at most one character (the layout has no dead keys):
// returns 1 with the character in out[0], or 0 when the key produces no character.
int ToAsciiEx(std::uint32_t vk, std::uint32_t scan, const std::uint8_t* keyState, std::uint16_t* out,
              std::uint32_t flags, HKL layout);

// The key's name from a key word: scan code in bits 16..23, extended flag in bit 24. Writes at most
// size - 1 characters and a terminator; returns the number of characters (0 for no name).
int GetKeyNameTextA(std::int32_t keyWord, char* out, int size);
