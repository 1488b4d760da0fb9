// The program-wide random generator: x = 85 x + 127 (mod 2^32), starting at 1 at every start and
// never reseeded.
//
//   int pick = SharedRandom_Int(4);                    // (x & 0x7FFF) mod 4
//   float delay = SharedRandom_Range(0.5f, 1.5f);      // min + u * (max - min), u in [0, 1]
//
// Thread contract: any thread, no lock. Draws from several threads at once may repeat or skip
// values; nothing depends on the exact sequence across threads. The state is a relaxed atomic so
// such races are defined behaviour, at the cost of plain loads and stores.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

inline constexpr std::uint32_t kSharedRandomSeed = 1;
// 65537 / 2^32: maps x & 0xFFFF onto [0, 1] with 65535 giving exactly 1.0.
inline constexpr float kSharedRandomFloatScale = std::bit_cast<float>(0x37800080u);
static_assert(static_cast<float>(0xFFFF) * kSharedRandomFloatScale == 1.0f);

extern std::atomic<std::uint32_t> g_sharedRandom;

// One step of the generator (two steps fold into x * 7225 + 10922).
constexpr std::uint32_t SharedRandom_Step(std::uint32_t x)
{
    return x * 85u + 127u;
}
static_assert(SharedRandom_Step(SharedRandom_Step(5)) == 5u * 7225u + 10922u);

// Advances the state and returns the new one.
inline std::uint32_t SharedRandom_Next()
{
    std::uint32_t x = SharedRandom_Step(g_sharedRandom.load(std::memory_order_relaxed));
    g_sharedRandom.store(x, std::memory_order_relaxed);
    return x;
}

// The current state, without advancing it.
inline std::uint32_t SharedRandom_State()
{
    return g_sharedRandom.load(std::memory_order_relaxed);
}

// An integer in [0, n): (x & 0x7FFF) mod n. n <= 0 gives 0 (the state still advances).
inline int SharedRandom_Int(int n)
{
    int bits = static_cast<int>(SharedRandom_Next() & 0x7FFFu);
    return n > 0 ? bits % n : 0;
}

// A float in [0, 1]: (x & 0xFFFF) * 65537 / 2^32.
inline float SharedRandom_Float()
{
    return static_cast<float>(SharedRandom_Next() & 0xFFFFu) * kSharedRandomFloatScale;
}

// min + u * (max - min) with u from SharedRandom_Float.
inline float SharedRandom_Range(float min, float max)
{
    return min + SharedRandom_Float() * (max - min);
}
