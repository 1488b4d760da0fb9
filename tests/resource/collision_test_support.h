// The collision image the collision loading tests write: one 2 x 2 floor quad at height 0 (material 3,
// attribute 0x400), built by the project's GCTD writer.
#pragma once

#include "gctd_writer.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> CollisionTest_FloorImage()
{
    GctdMesh m;
    m.primitives.push_back(GctdMesh_Quad({-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, 3, 0x400));
    return GctdWriter_Build(m, GctdWriteOptions{});
}
