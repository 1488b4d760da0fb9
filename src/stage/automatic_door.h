// The occluder quads of automatic doors: each door entity (class id 48) publishes the box face of its
// model for the views it is set up for, four world-space corners, which the main view's occlusion
// buffer rasterises from both sides.
//
//   AutomaticDoor_SetOccluder(door, corners, 1u << 0);      // the door's model is placed (view 0)
//   Vec4 q[4];
//   if (AutomaticDoor_OccluderQuad(door, 0, q)) ... occluder corners in world space ...
//   AutomaticDoor_ClearOccluder(door);                      // the door leaves the stage
//
// At most kAutomaticDoorOccluders doors publish at once; a door past them publishes nothing.
// Thread contract: set and cleared on the main thread outside the culling phase; read by the main
// view's phase-31 job.
#pragma once

#include "core/vec4.h"

#include <cstdint>

class Entity;

inline constexpr std::uint32_t kEntityTypeAutomaticDoor = 48;
inline constexpr int kAutomaticDoorOccluders = 2048;

// False when the table is full.
bool AutomaticDoor_SetOccluder(const Entity* door, const Vec4* corners, std::uint32_t viewMask);
void AutomaticDoor_ClearOccluder(const Entity* door);
void AutomaticDoor_ClearAll();
// Non-zero when the door has an occluder set up for the view; the corners are written then.
int AutomaticDoor_OccluderQuad(const Entity* door, int view, Vec4* corners);
