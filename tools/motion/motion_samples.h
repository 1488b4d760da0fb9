// Sample motion content built with the writer: the fuzz seeds, the demo's motion data, the tests'
// golden sweep and the benchmarks' inputs come from here, so all of them exercise the same bytes.
//
//   motionw::Bytes mma = motionw::SampleBank(12);
//   motionw::Bytes mmo = motionw::SampleMotionFile({100, 101});   // every track type in motion 100
//   std::vector<motionw::NamedTrack> all = motionw::EveryTrackType();
#pragma once

#include "track_encoders.h"

#include <string>
#include <vector>

namespace motionw
{

struct NamedTrack
{
    std::string name;
    Bytes bytes;
    bool rotation; // decoded by the rotation table
};

// One track of every stored type (each scalar and rotation encoding, the segmented layouts with
// bytes and u16 arrays, half-rate tracks, the header-only 'g'), from smooth deterministic curves.
std::vector<NamedTrack> EveryTrackType();

// A bank of `bones` bones in one chain with names, mirror map, rest offsets and a constraint.
Bytes SampleBank(int bones);
// A motion file of the given ids: the first carries every track type, the rest a 4-track bone each;
// a name, root offset and rotation on each.
Bytes SampleMotionFile(const std::vector<std::uint16_t>& ids);
// A motion of `bones` bones, 4 tracks each: keyed translations (')') and keyed packed rotations
// ('e') over `frames` frames with a key every `keyStep` frames.
MotionSpec PoseMotion(std::uint16_t id, int bones, int frames, int keyStep);
// A raw motion with "PRG1", "EXT0"-free, time value 0.5.
Bytes SampleRawMotion();
// A raw motion with node-track and named-track tables, some of their track indices past the motion's.
Bytes SampleAddedMotion();
// A bank whose track slots and first tracks point past its tables and past the sample motions' tracks.
Bytes SampleBankWithBadTracks();
// A pattern file of every scalar track type, named.
Bytes SamplePattern();

} // namespace motionw
