#include "resource/bin_header.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

HRESULT Bin_CheckHeader(const void* block, std::uint32_t size, std::uint32_t magic)
{
    if (block == nullptr || size < sizeof(BinHeader))
        return E_FAIL;
    const auto* header = static_cast<const BinHeader*>(block);
    if (header->magic != magic)
        return E_FAIL;
    return header->fixedUp == kBinFixedUpMarker ? S_FALSE : S_OK;
}

bool Bin_IsBigEndian(const void* block)
{
    return static_cast<const BinHeader*>(block)->bigEndian != 0;
}

std::uint32_t Bin_ByteSwap32(std::uint32_t value)
{
    return __builtin_bswap32(value);
}

std::uint16_t Bin_ByteSwap16(std::uint16_t value)
{
    return __builtin_bswap16(value);
}

// Whole vectors of elements are swapped with byte shuffles: AVX2 or SSSE3 where the processor has
// them (chosen once), else SSE2 (part of every x86-64 processor: 16-bit lanes by a shift pair, wider
// lanes by first exchanging their halves). The tail goes element by element through memcpy, so
// elements aligned only as the format guarantees are fine.
namespace
{

// pshufb masks reversing each 2-, 4- or 8-byte lane of a 16-byte group.
alignas(16) constexpr std::uint8_t kReverse16[16] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
alignas(16) constexpr std::uint8_t kReverse32[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
alignas(16) constexpr std::uint8_t kReverse64[16] = {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};

#if defined(__x86_64__) || defined(__i386__)
#define HALVANE_SWAP_SIMD 1

__attribute__((target("avx2"))) std::size_t SwapAvx2(unsigned char* bytes, std::size_t total, const std::uint8_t* mask)
{
    const __m256i shuffle = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
    std::size_t at = 0;
    for (; at + 128 <= total; at += 128)
    {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 64));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at), _mm256_shuffle_epi8(a, shuffle));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + 32), _mm256_shuffle_epi8(b, shuffle));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + 64), _mm256_shuffle_epi8(c, shuffle));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + 96), _mm256_shuffle_epi8(d, shuffle));
    }
    for (; at + 32 <= total; at += 32)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at), _mm256_shuffle_epi8(v, shuffle));
    }
    return at;
}

__attribute__((target("ssse3"))) std::size_t SwapSsse3(unsigned char* bytes, std::size_t total,
                                                       const std::uint8_t* mask)
{
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
    std::size_t at = 0;
    for (; at + 16 <= total; at += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), _mm_shuffle_epi8(v, shuffle));
    }
    return at;
}

std::size_t SwapSse2(unsigned char* bytes, std::size_t total, const std::uint8_t* mask)
{
    std::size_t at = 0;
    for (; at + 16 <= total; at += 16)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        if (mask == kReverse64)
            v = _mm_shuffle_epi32(v, 0xB1);
        if (mask != kReverse16)
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), v);
    }
    return at;
}

using SwapGroupsFn = std::size_t (*)(unsigned char*, std::size_t, const std::uint8_t*);

SwapGroupsFn ChooseSwap()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return &SwapAvx2;
    if (__builtin_cpu_supports("ssse3"))
        return &SwapSsse3;
    return &SwapSse2;
}

const SwapGroupsFn g_swapGroups = ChooseSwap();
#endif

template <typename T>
T ByteSwap(T value)
{
    if constexpr (sizeof(T) == 2)
        return __builtin_bswap16(value);
    else if constexpr (sizeof(T) == 4)
        return __builtin_bswap32(value);
    else
        return __builtin_bswap64(value);
}

template <typename T>
void SwapTail(unsigned char* bytes, std::size_t from, std::size_t total)
{
    for (std::size_t at = from; at + sizeof(T) <= total; at += sizeof(T))
    {
        T v;
        std::memcpy(&v, bytes + at, sizeof v);
        v = ByteSwap(v);
        std::memcpy(bytes + at, &v, sizeof v);
    }
}

} // namespace

namespace
{

template <typename T>
void SwapArray(void* array, std::uint32_t count, [[maybe_unused]] const std::uint8_t* mask)
{
    auto* bytes = static_cast<unsigned char*>(array);
    const std::size_t total = std::size_t{count} * sizeof(T);
    std::size_t done = 0;
#if defined(HALVANE_SWAP_SIMD)
    done = g_swapGroups(bytes, total, mask);
#endif
    SwapTail<T>(bytes, done, total);
}

} // namespace

void Bin_Swap32(void* array, std::uint32_t count)
{
    SwapArray<std::uint32_t>(array, count, kReverse32);
}

void Bin_Swap16(void* array, std::uint32_t count)
{
    SwapArray<std::uint16_t>(array, count, kReverse16);
}

void Bin_Swap64(void* array, std::uint32_t count)
{
    SwapArray<std::uint64_t>(array, count, kReverse64);
}

void Bin_MarkFixed(void* block, bool clearAuxiliary)
{
    auto* header = static_cast<BinHeader*>(block);
    header->bigEndian = 0;
    if (clearAuxiliary)
        header->auxiliary = 0;
    header->fixedUp = kBinFixedUpMarker;
}
