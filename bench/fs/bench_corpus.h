// Deterministic inputs of the file-system benchmarks: text, structured binary and data that is
// already compressed, each one 256 KB block.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

namespace fsbench
{

inline constexpr std::size_t kBlockSize = 256 * 1024;

inline std::vector<std::uint8_t> Text(std::size_t size, std::uint32_t seed)
{
    static const char* words[] = {"the ",     "squad ",   "moves ",    "through ", "rain ",
                                  "under ",   "fire, ",   "covering ", "each ",    "other.\n",
                                  "Halvane ", "station ", "sector ",   "seven ",   "north "};
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < size)
    {
        const char* w = words[rng() % 15];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

// Mesh-like records: floats that change slowly, indexes, padding.
inline std::vector<std::uint8_t> Binary(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    float x = 0.0f;
    std::uint16_t index = 0;
    while (out.size() < size)
    {
        x += static_cast<float>(rng() % 100) * 0.01f;
        const float v[3] = {x, x * 0.5f, 1.0f};
        const std::uint16_t i[2] = {index, static_cast<std::uint16_t>(index + 1)};
        index = static_cast<std::uint16_t>(index + (rng() % 3));
        const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(v);
        out.insert(out.end(), p, p + sizeof v);
        p = reinterpret_cast<const std::uint8_t*>(i);
        out.insert(out.end(), p, p + sizeof i);
        out.insert(out.end(), 4, 0);
    }
    out.resize(size);
    return out;
}

// Deflated text: what a texture or movie already packed by its own codec looks like.
inline std::vector<std::uint8_t> Compressed(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> out;
    std::uint32_t s = seed;
    while (out.size() < size)
    {
        const std::vector<std::uint8_t> text = Text(size, s++);
        uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
        std::vector<std::uint8_t> packed(packedSize);
        compress2(packed.data(), &packedSize, text.data(), static_cast<uLong>(text.size()), 9);
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    }
    out.resize(size);
    return out;
}

} // namespace fsbench
