// Linear sound levels in the media kit's volume units (tenths of a decibel scaled by 332.2 per
// decade), as the movie player, the authored scenes and the boot hand them to the kit.
//
//   std::int32_t units = Volume_ToKitUnits(0.5f);        // about -100
//   float level = Volume_FromKitUnits(units);
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>

// -960 at 0.002 and below; else trunc(log10(v) x 332.2) clamped to -960..0.
std::int32_t Volume_ToKitUnits(float volume);
// The linear level of kit units (0 gives 1.0).
float Volume_FromKitUnits(std::int32_t units);
