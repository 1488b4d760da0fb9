// A fixed ring of 65 slots of 8-byte records, followed by {first index, end index, count}.
//
//   Ring65<Event> ring{};
//   Ring65_PushBack(&ring, event);                 // false when all 65 slots are used
//   auto it = Ring65_Begin(&ring);
//   for (uint32_t i = 0; i < ring.count; ++i, it = Ring65_Next(it)) Use(*it.slot);
//   Ring65Iterator<Event> next = Ring65_EraseRange(&ring, first, last);
//
// Iterators are {slot pointer, slot index 0..64}: stepping forward from index 64 wraps to slot 0,
// stepping back from 0 goes to slot 64. A full ring has first == end and count 65.
//
// Thread contract: no lock; the owner serialises access.
#pragma once

#include <cstdint>
#include <type_traits>

inline constexpr std::uint32_t kRing65Slots = 65;

template <typename T>
struct Ring65
{
    static_assert(sizeof(T) == 8 && std::is_trivially_copyable_v<T>, "the ring holds 8-byte records");
    T slots[kRing65Slots];
    std::uint32_t first;
    std::uint32_t end;
    std::uint32_t count;
};

template <typename T>
struct Ring65Iterator
{
    T* slot;
    std::uint32_t index;

    bool operator==(const Ring65Iterator& other) const { return index == other.index; }
};

template <typename T>
Ring65Iterator<T> Ring65_At(Ring65<T>* ring, std::uint32_t index)
{
    return {&ring->slots[index], index};
}

template <typename T>
Ring65Iterator<T> Ring65_Begin(Ring65<T>* ring)
{
    return Ring65_At(ring, ring->first);
}

template <typename T>
Ring65Iterator<T> Ring65_End(Ring65<T>* ring)
{
    return Ring65_At(ring, ring->end);
}

template <typename T>
Ring65Iterator<T> Ring65_Next(Ring65Iterator<T> it)
{
    if (it.index == kRing65Slots - 1)
        return {it.slot - (kRing65Slots - 1), 0};
    return {it.slot + 1, it.index + 1};
}

template <typename T>
Ring65Iterator<T> Ring65_Prev(Ring65Iterator<T> it)
{
    if (it.index == 0)
        return {it.slot + (kRing65Slots - 1), kRing65Slots - 1};
    return {it.slot - 1, it.index - 1};
}

// Slots from a forward to b (wrapping).
inline std::uint32_t Ring65_Distance(std::uint32_t a, std::uint32_t b)
{
    return (b + kRing65Slots - a) % kRing65Slots;
}

// Copies n elements forward from `from` to `to`, advancing both; returns the advanced `to`.
template <typename T>
Ring65Iterator<T> Ring65_Copy(std::uint32_t n, Ring65Iterator<T> from, Ring65Iterator<T> to)
{
    for (std::uint32_t i = 0; i < n; ++i)
    {
        *to.slot = *from.slot;
        from = Ring65_Next(from);
        to = Ring65_Next(to);
    }
    return to;
}

// Copies the n elements ending before `fromEnd` so that they end before `toEnd`, last first (safe
// when the destination lies after the source); returns the destination's first position.
template <typename T>
Ring65Iterator<T> Ring65_CopyBackward(std::uint32_t n, Ring65Iterator<T> fromEnd, Ring65Iterator<T> toEnd)
{
    for (std::uint32_t i = 0; i < n; ++i)
    {
        fromEnd = Ring65_Prev(fromEnd);
        toEnd = Ring65_Prev(toEnd);
        *toEnd.slot = *fromEnd.slot;
    }
    return toEnd;
}

template <typename T>
bool Ring65_PushBack(Ring65<T>* ring, const std::type_identity_t<T>& value)
{
    if (ring->count == kRing65Slots)
        return false;
    ring->slots[ring->end] = value;
    ring->end = (ring->end + 1) % kRing65Slots;
    ++ring->count;
    return true;
}

// Erases [first, last) and returns the position of the element that followed the range. The shorter
// side moves: when the elements after the range are not more than those before it, they move down
// onto first and the end index moves back; otherwise the elements before it move up to end at last
// and the first index moves forward.
template <typename T>
Ring65Iterator<T> Ring65_EraseRange(Ring65<T>* ring, Ring65Iterator<T> first, Ring65Iterator<T> last)
{
    // Offsets from the ring's first element; a range that does not lie inside the ring's elements
    // changes nothing. (On a full ring, first == end by index, so its whole range reads as empty.)
    std::uint32_t firstOffset = Ring65_Distance(ring->first, first.index);
    std::uint32_t lastOffset = Ring65_Distance(ring->first, last.index);
    if (lastOffset < firstOffset && last.index == ring->end)
        lastOffset = ring->count;
    if (firstOffset > lastOffset || lastOffset > ring->count)
        return Ring65_End(ring);
    std::uint32_t n = lastOffset - firstOffset;
    if (n == 0)
        return Ring65_End(ring);
    if (n == ring->count)
    {
        ring->first = 0;
        ring->end = 0;
        ring->count = 0;
        return Ring65_End(ring);
    }
    ring->count -= n;
    if (first.index == ring->first)
    {
        ring->first = last.index;
        return last;
    }
    if (last.index == ring->end)
    {
        ring->end = first.index;
        return first;
    }
    std::uint32_t before = Ring65_Distance(ring->first, first.index);
    std::uint32_t after = Ring65_Distance(last.index, ring->end);
    if (after <= before)
    {
        Ring65_Copy(after, last, first);
        ring->end = (ring->end + kRing65Slots - n) % kRing65Slots;
        return first;
    }
    Ring65_CopyBackward(before, first, last);
    ring->first = (ring->first + n) % kRing65Slots;
    return last;
}
