#include "core/name_key.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace name_key_cpp
{

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowOfPairs = 0x00FF00FF00FF00FFull;

// Eight ASCII bytes (none 0x80 or above) with 'A'..'Z' lower-cased: byte + 0x3F reaches the high bit
// from 'A' on, byte + 0x25 from '[' on, and neither carries into the next byte.
inline std::uint64_t FoldAscii(std::uint64_t bytes)
{
    const std::uint64_t upper = (bytes + 0x3F * kEveryByte) & ~(bytes + 0x25 * kEveryByte) & kHighBits;
    return bytes | upper >> 2;
}

// The sum of the eight bytes (at most 2040).
inline unsigned SumBytes(std::uint64_t bytes)
{
    const std::uint64_t pairs = (bytes & kLowOfPairs) + ((bytes >> 8) & kLowOfPairs);
    return static_cast<unsigned>((pairs * 0x0001000100010001ull) >> 48);
}

// The `rest` bytes at `at` (sizeof(Half) to 2 * sizeof(Half)) from two loads of a Half that overlap
// where rest is short of twice its size (the overlap holds the same bytes in both).
template <typename Half>
inline std::uint64_t OverlappingHalves(const char* at, std::size_t rest)
{
    Half low;
    Half high;
    std::memcpy(&low, at, sizeof low);
    std::memcpy(&high, at + rest - sizeof high, sizeof high);
    return std::uint64_t{low} | std::uint64_t{high} << (8 * (rest - sizeof high));
}

// The `rest` bytes (1 to 7) at `at` in the low bytes of a word, the others zero; reads only them.
inline std::uint64_t TailWord(const char* at, std::size_t rest)
{
    if (rest >= 4)
        return OverlappingHalves<std::uint32_t>(at, rest);
    if (rest >= 2)
        return OverlappingHalves<std::uint16_t>(at, rest);
    return static_cast<unsigned char>(at[0]);
}

} // namespace name_key_cpp

// NameKey_Make's result, with the plain ASCII start of the name taken eight bytes at a time: many keys
// are made per table row.
void NameKey_FromString(const char* text, NameKey* out)
{
    // Built in place: a key assembled on the stack byte by byte and then copied whole would be read
    // back before its byte stores have landed.
    *out = NameKey{0, {}};
    NameKey& key = *out;
    const std::size_t length = strnlen(text, kNameKeyLength);
    unsigned sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        std::uint64_t bytes;
        std::memcpy(&bytes, text + i, 8);
        if ((bytes & name_key_cpp::kHighBits) != 0)
            break; // a two-byte character: the rest goes byte by byte
        bytes = name_key_cpp::FoldAscii(bytes);
        std::memcpy(key.name + i, &bytes, 8);
        sum += name_key_cpp::SumBytes(bytes);
    }
    // A plain ASCII tail of one to seven bytes as one word too, read from inside the string only
    // (two loads that may overlap, whose shared bytes are equal). Its bytes above the tail are zero,
    // which is the key's padding, so the whole word is stored while it fits the name.
    const std::size_t rest = length - i;
    if (rest != 0 && rest < 8 && i + 8 <= kNameKeyLength)
    {
        const std::uint64_t bytes = name_key_cpp::TailWord(text + i, rest);
        if ((bytes & name_key_cpp::kHighBits) == 0)
        {
            const std::uint64_t folded = name_key_cpp::FoldAscii(bytes);
            std::memcpy(key.name + i, &folded, 8);
            key.sum = static_cast<std::uint16_t>(sum + name_key_cpp::SumBytes(folded));
            return;
        }
    }
    // The rest exactly as NameKey_Make does it.
    NameKey_StoreRest(text, static_cast<int>(i), sum, key);
}

bool NameKey_Less(const NameKey& a, const NameKey& b)
{
    if (a.sum != b.sum)
        return a.sum < b.sum;
    for (int i = 0; i < kNameKeyLength; ++i)
    {
        auto ca = static_cast<signed char>(a.name[i]);
        auto cb = static_cast<signed char>(b.name[i]);
        if (ca != cb)
            return ca < cb;
    }
    return false;
}

bool NameKey_Equal(const NameKey& a, const NameKey& b)
{
    return std::memcmp(&a, &b, sizeof(NameKey)) == 0;
}
