// Writes camera motion files (".cmt", magic "CMTP") in either byte order: tracks of 32-byte keys
// given as eight floats each, stored as they are; a packed-form key (flags 1, version 2) is given as
// position, field of view, distance and quaternion x, y, z, and stored with the quaternion as four
// 16-bit values times 2^14 (w rebuilt).
//
//   CmtpTrackSpec track{1.0f, kCmtpFormLookAt, {{0, 1, -2, 0.7f, 0, 0, 0, 0}}};
//   std::vector<std::uint8_t> file = CmtpWriter_Build({track}, true, 0x20000);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct CmtpTrackSpec
{
    float timeScale = 1.0f;
    std::uint32_t flags = 0; // bit 2 look-at, bit 1 distance and rotation, bit 0 packed
    std::vector<std::array<float, 8>> keys;
};

std::vector<std::uint8_t> CmtpWriter_Build(const std::vector<CmtpTrackSpec>& tracks, bool bigEndian,
                                           std::uint32_t version);
