// The optional pad library of PlayStation-type pads ("libpad.dll"), loaded at run time. Its absence
// is an ordinary configuration: those pads are then read through DirectInput with profile 6.
//
//   if (PadLibrary_Load()) {                       // once per input lifetime; false when absent
//       PadLibrary_ConfigurePort(port);            // sensors and pressure-sensitive buttons on
//       Pad_ReadPadLibrary(pad, port);             // every frame
//       PadLibrary_SetActDirect(port, 1, 200);     // vibration
//   }
//   PadLibrary_Unload();                           // shutdown: end, then unload
//
// The calls pass these records (the library's own layout): the data record (PadLibraryData in
// pad_state.h: a 32-bit length and 64 words; word 2 bits 0..7 select, L3, R3, start, up, right,
// down, left; word 3 bits 0..7 L2, R2, L1, R1, triangle, circle, cross, square; words 4..7 right X,
// right Y, left X, left Y (0..255, 128 centred); words 8..19 the pressures of right, left, up, down,
// triangle, circle, cross, square, L1, R1, L2, R2; words 20..23 sensors X, Y, Z, G (0..1023, 512
// at rest)), the capability record (32 words; word 0 bit 0x10: the pad can vibrate) and the
// vibration parameter {small motor on/off, large motor 0..255, 6 reserved bytes}.
// Thread contract: main thread only.
#pragma once

#include "platform/input/pad_state.h"

#include <cstdint>

struct PadLibraryCapability
{
    std::uint32_t info[32];
};

struct PadLibraryActParam
{
    std::uint8_t motor[8]; // [0] small motor 0/1, [1] large motor 0..255, the rest 0
};
static_assert(sizeof(PadLibraryActParam) == 8);

inline constexpr std::uint32_t kPadLibraryCapVibration = 0x10;
inline constexpr std::uint32_t kPadLibraryMaxPads = 7;
inline constexpr const char* kPadLibraryFileName = "libpad.dll";

// Loads the library, resolves its entry points and initialises it for 7 pads. Tried once until
// PadLibrary_Unload; returns whether the library is loaded. A library without one of the entry
// points used here, or whose initialisation fails, counts as absent.
bool PadLibrary_Load();
bool PadLibrary_IsLoaded();
// cellPadEnd, then unload; the next PadLibrary_Load tries again.
void PadLibrary_Unload();
// The file to load instead of "libpad.dll" (null restores it). Takes effect at the next load.
void PadLibrary_SetFileName(const char* fileName);

// Sensor mode and press mode on for the port.
void PadLibrary_ConfigurePort(std::int32_t port);
// True when the port reports a pad that can vibrate.
bool PadLibrary_CanVibrate(std::int32_t port);
void PadLibrary_SetActDirect(std::int32_t port, std::uint8_t small, std::uint8_t large);

// Reads the port into the pad: buttons (replaced), pressures, sticks after the dead zone and the
// sensors. A read of length 0 reuses the last record the pad saved. False (the pad untouched) when
// the library is absent, the read fails, or a length-0 read finds nothing saved yet.
bool Pad_ReadPadLibrary(PadState* pad, std::int32_t port);
