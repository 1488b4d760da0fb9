// The demo's motion content: the 39 bank files, the face motion file the motion manager loads at boot
// ("f_man_non.mmo"), a few motion files of the first banks and the walking-cycle table, as the members
// of "motion.par" (mounted as "motion", so member "e_run.mma" is the game's "motion/e_run.mma").
//
//   for (const motionw::DemoFile& f : motionw::DemoMotionFiles()) pack(f.path, f.bytes);
//
// Every bank is a small humanoid skeleton (named bones, one chain, 4 tracks a bone); the motions loop.
#pragma once

#include "motion_writer.h"

#include <string>
#include <vector>

namespace motionw
{

struct DemoFile
{
    std::string path;
    Bytes bytes;
};

// The bone names of the demo skeleton, in bank order (bone 0 the root).
const std::vector<std::string>& DemoBoneNames();
// A bank of the demo skeleton: `bones` bones (at most the names there are), each with x, y, z and
// rotation tracks; parents as the names say.
Bytes DemoBank(const std::string& header, int bones);
// "motion/midmap_walking_cycles.bin": big-endian records for the given motion ids (ascending).
Bytes WalkingCycles(const std::vector<std::int32_t>& ids);
std::vector<DemoFile> DemoMotionFiles();

} // namespace motionw
