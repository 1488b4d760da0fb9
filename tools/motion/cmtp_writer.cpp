#include "cmtp_writer.h"

#include <cmath>
#include <cstring>

namespace cmtp_writer_cpp
{

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
}

void PutFloat(std::vector<std::uint8_t>& out, std::size_t at, float f, bool big)
{
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Put32(out, at, v, big);
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v, bool big)
{
    out[at] = static_cast<std::uint8_t>(big ? v >> 8 : v);
    out[at + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
}

} // namespace cmtp_writer_cpp

std::vector<std::uint8_t> CmtpWriter_Build(const std::vector<CmtpTrackSpec>& tracks, bool bigEndian,
                                           std::uint32_t version)
{
    using cmtp_writer_cpp::Put32;
    std::size_t keysAt = 32 + tracks.size() * 16;
    keysAt = (keysAt + 15) & ~std::size_t{15};
    std::size_t total = keysAt;
    for (const CmtpTrackSpec& track : tracks)
        total += track.keys.size() * 32;
    std::vector<std::uint8_t> out(total, 0);
    std::memcpy(out.data(), "CMTP", 4);
    out[5] = bigEndian ? 1 : 0;
    Put32(out, 8, version, bigEndian);
    Put32(out, 12, static_cast<std::uint32_t>(total), bigEndian);
    Put32(out, 16, static_cast<std::uint32_t>(tracks.size()), bigEndian);
    std::size_t at = keysAt;
    for (std::size_t i = 0; i < tracks.size(); ++i)
    {
        const CmtpTrackSpec& track = tracks[i];
        const std::size_t entry = 32 + i * 16;
        cmtp_writer_cpp::PutFloat(out, entry, track.timeScale, bigEndian);
        Put32(out, entry + 4, static_cast<std::uint32_t>(track.keys.size()), bigEndian);
        Put32(out, entry + 8, static_cast<std::uint32_t>(at), bigEndian);
        Put32(out, entry + 12, track.flags, bigEndian);
        const bool packed = (track.flags & 7u) == 1u && version >= 0x20000;
        for (const std::array<float, 8>& key : track.keys)
        {
            if (!packed)
            {
                for (std::size_t w = 0; w < 8; ++w)
                    cmtp_writer_cpp::PutFloat(out, at + 4 * w, key[w], bigEndian);
            }
            else
            {
                // Position, field of view, distance; then the quaternion (x, y, z from the key, w rebuilt).
                for (std::size_t w = 0; w < 5; ++w)
                    cmtp_writer_cpp::PutFloat(out, at + 4 * w, key[w], bigEndian);
                const float q[4] = {
                    key[5], key[6], key[7],
                    std::sqrt(std::fmax(0.0f, 1.0f - key[5] * key[5] - key[6] * key[6] - key[7] * key[7]))};
                for (std::size_t h = 0; h < 4; ++h)
                {
                    const auto value = static_cast<std::int16_t>(std::lround(q[h] * 16384.0f));
                    cmtp_writer_cpp::Put16(out, at + 24 + 2 * h, static_cast<std::uint16_t>(value), bigEndian);
                }
            }
            at += 32;
        }
    }
    return out;
}
