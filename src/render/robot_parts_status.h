// The robot parts status objects: one per robot kind whose parts status entry has a first record,
// built once after the parameter database has loaded and freed with it.
//
//   RobotPartsStatus_Build(statusTable);           // the database's last link step
//   if (const RobotPartsStatus* s = RobotPartsStatus_Get(kind)) ... s->parts[i].pair
//   RobotPartsStatus_FreeAll();                     // database teardown
//
// Each object keeps the kind's name key and a copy of its part status records, so the robot code
// can change a part's values at run time without touching the table.
// Thread contract: build and free on the main thread (the database's readiness task and teardown);
// the robot code reads the objects afterwards.
#pragma once

#include "resource/db/robot_parts_tables.h"

#include <cstdint>

struct RobotPartsStatus
{
    NameKey kindName;
    std::uint32_t partCount;
    RobotPartStatus* parts; // partCount copies, in the same GLOBAL block
};

// Frees objects of an earlier build, then builds one object per kind 0..39 with a first record.
// Returns the number built; a kind whose object cannot be allocated is reported and left out.
std::uint32_t RobotPartsStatus_Build(const RobotPartsStatusDb* table);
const RobotPartsStatus* RobotPartsStatus_Get(std::uint32_t kind);
void RobotPartsStatus_FreeAll();
