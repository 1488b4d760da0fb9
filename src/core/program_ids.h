// The program-wide id counter: unique non-zero 32-bit ids for the physics engine and world, the
// character physics, the movement framework and the robot cores, which tag their objects with them.
//
//   ProgramId_Reset();                    // the very start of start-up: the next id is 0x10000000
//   std::uint32_t id = ProgramId_Take();  // any thread, never 0
//
// A take is one atomic fetch-and-add; when the value fetched is 0 (the counter wrapped) a second
// fetch-and-add gives the id, so 0 never comes out. Thread contract: any thread; Reset on the main
// thread before anything takes ids.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kProgramIdStart = 0x10000000u;

// The next id to hand out (tests choose another to reach the wrap).
void ProgramId_Reset(std::uint32_t next = kProgramIdStart);
std::uint32_t ProgramId_Take();
