// What the scalar and rotation decoders share: bounded little-endian reads of a track, the frame
// split and the key search over ascending key frames. Internal to the animation core.
#pragma once

#include "animation/motion_track.h"

#include <cmath>
#include <cstring>

namespace motion_track
{

// A track's bytes with every read checked: a read outside the view yields 0 and marks the reader bad.
class Reader
{
public:
    explicit Reader(MotionTrackView view) : view_(view) {}

    bool Has(std::uint64_t offset, std::uint64_t bytes) const
    {
        return view_.data != nullptr && offset + bytes <= view_.size;
    }
    bool Ok() const { return ok_; }

    std::uint8_t U8(std::uint64_t offset) { return Read<std::uint8_t>(offset); }
    std::int8_t S8(std::uint64_t offset) { return Read<std::int8_t>(offset); }
    std::uint16_t U16(std::uint64_t offset) { return Read<std::uint16_t>(offset); }
    std::int16_t S16(std::uint64_t offset) { return Read<std::int16_t>(offset); }
    std::uint32_t U32(std::uint64_t offset) { return Read<std::uint32_t>(offset); }
    float F32(std::uint64_t offset) { return Read<float>(offset); }
    const std::uint8_t* Data() const { return view_.data; }

private:
    template <typename T>
    T Read(std::uint64_t offset)
    {
        T value{};
        if (!Has(offset, sizeof(T)))
        {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, view_.data + offset, sizeof(T));
        return value;
    }

    MotionTrackView view_;
    bool ok_ = true;
};

// Bytes of an array of n elements of `width` bytes; byte arrays are padded to an even length.
inline std::uint64_t ArrayBytes(std::uint32_t n, int width)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(width);
    return width == 1 ? (bytes + 1) & ~std::uint64_t{1} : bytes;
}

// A key frame or segment array entry: u16 when wide, else a byte.
inline std::uint32_t ArrayEntry(Reader& r, std::uint64_t base, std::uint32_t index, bool wide)
{
    return wide ? r.U16(base + 2ull * index) : r.U8(base + index);
}

// floor(x) as an integer (saturating far outside the frame range, so no cast overflows).
inline std::int64_t FloorFrame(float x)
{
    if (!(x == x))
    {
        return 0;
    }
    if (x >= 1e15f)
    {
        return static_cast<std::int64_t>(1e15);
    }
    if (x <= -1e15f)
    {
        return static_cast<std::int64_t>(-1e15);
    }
    return static_cast<std::int64_t>(std::floor(x));
}

// The fraction of the per-frame encodings: x - trunc(x).
inline float FrameFraction(float x)
{
    if (!(x == x) || std::fabs(x) >= 1e15f)
    {
        return 0.0f;
    }
    return x - std::trunc(x);
}

inline std::int64_t ClampIndex(std::int64_t i, std::uint32_t n)
{
    return i < 0 ? 0 : (i > static_cast<std::int64_t>(n) - 1 ? static_cast<std::int64_t>(n) - 1 : i);
}

// The key search over n ascending key frames with the integer frame compared as an unsigned 32-bit
// number. `found` is set with the pair (lo, lo + 1); otherwise lo = hi: 0 before the first key, n - 1
// at or after the last.
struct KeySearch
{
    std::uint32_t lo;
    bool found;
};

template <typename KeyAt>
KeySearch SearchKeys(std::uint32_t n, std::uint32_t frame, KeyAt keyAt)
{
    std::uint32_t lo = 0;
    std::uint32_t hi = n - 1;
    while (lo < hi)
    {
        const std::uint32_t mid = (lo + hi) >> 1;
        if (frame < keyAt(mid))
        {
            hi = mid;
        }
        else if (frame < keyAt(mid + 1))
        {
            return KeySearch{mid, true};
        }
        else
        {
            lo = mid + 1;
        }
    }
    return KeySearch{lo, false};
}

inline std::uint32_t UnsignedFrame(std::int64_t i)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(i));
}

} // namespace motion_track
