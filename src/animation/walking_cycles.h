// What the motion manager hands to the walker controllers: the walking-cycle table read from
// "motion/midmap_walking_cycles.bin", and the walker motion look-up indexes built when it starts.
//
//   WalkerMotionTables_Build();                     // manager construction
//   WalkerCycles_Load(data, size);                  // once the file has loaded
//   const WalkingCycleRecord* r = WalkerCycles_Find(motionId);
//   std::uint32_t id = WalkerMotionTable_Lookup(74, 8);   // a variant of base motion 74
//   WalkerMotionTables_Free();                      // manager destruction (frees both)
//
// The file is big-endian: a u32 record count, then per record eight words (motion id, phase origin,
// first window start and end, second window start and end, cycle length, reserved), records by
// ascending motion id. A file whose count does not fit its size is refused (reported), the table empty.
// Thread contract: built and loaded by the motion manager (main thread or its poll); read-only after.
#pragma once

#include <cstdint>

struct WalkingCycleRecord
{
    std::int32_t motionId; // 0xFFFF by default
    float cycleLength;     // frames; 1.0 by default
    float phaseOrigin;
    float firstWindowStart;
    float firstWindowEnd;
    float secondWindowStart;
    float secondWindowEnd;
    std::int32_t reserved;
};

// False (reported, the table left empty) for a null image or a count past the image.
bool WalkerCycles_Load(const std::uint8_t* data, std::uint32_t size);
std::uint32_t WalkerCycles_Count();
// Binary search by motion id; null when absent.
const WalkingCycleRecord* WalkerCycles_Find(std::int32_t motionId);

void WalkerMotionTables_Build();
// Frees the look-up indexes and the walking-cycle table.
void WalkerMotionTables_Free();
bool WalkerMotionTables_Built();
// The cell (column 0..20) of the row whose base is `base`, else 0xFFFF.
std::uint32_t WalkerMotionTable_Lookup(std::uint32_t base, std::uint32_t column);
// The base id of a variant id, else the id itself.
std::uint32_t WalkerMotionTable_BaseOf(std::uint32_t id);
