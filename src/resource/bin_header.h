// The common header of binary content blocks and the helpers every fix-up of this convention uses.
//
//   HRESULT hr = Bin_CheckHeader(block, size, Bin_Magic("STRB"));   // E_FAIL, 1 fixed up already, 0 go
//   if (hr != 0) return hr;
//   FixUpImage image{static_cast<std::byte*>(block), size};
//   if (Bin_IsBigEndian(block)) Bin_Swap32(&header->version, 14);
//   if (FAILED(Bin_Relocate(image, header->ids, header->count))) return E_FAIL;   // checked, self-relative
//   Bin_MarkFixed(block, false);
//
// A block starts with 16 bytes: magic (four ASCII letters, compared as the little-endian word of
// these bytes, never swapped), an auxiliary byte, the byte-order flag (non-zero: the block is
// big-endian and still to be swapped), a reserved byte, the fixed-up marker (0xFF once fixed up), the
// version and the block size. The format's own u32 header words follow at +16 (short form) or after a
// 32-byte name key at +48 (long form). A file's offsets count from the block start, 0 meaning none;
// the fix-up checks each against the image and rewrites it as a self-relative RelPtr, so a fixed-up
// block may move as a whole. Fix-ups never allocate; they return 0 fixed up, 1 already fixed up (or
// not this kind, where the format says so), E_FAIL not a valid block (nothing read past the image).
// Thread contract: a fix-up runs on the loading thread on an image no other thread sees yet.
#pragma once

#include "core/rel_ptr.h"
#include "core/result.h"

#include <cstddef>
#include <cstdint>

struct BinHeader
{
    std::uint32_t magic;
    std::uint8_t auxiliary;
    std::uint8_t bigEndian;
    std::uint8_t reserved;
    std::uint8_t fixedUp; // 0xFF once fixed up
    std::uint32_t version;
    std::uint32_t size;
};
static_assert(sizeof(BinHeader) == 16, "the common block header is 16 bytes");

inline constexpr std::uint8_t kBinFixedUpMarker = 0xFF;

constexpr std::uint32_t Bin_Magic(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

// E_FAIL when the image is shorter than the header or the magic differs; 1 when the marker is 0xFF;
// else 0.
HRESULT Bin_CheckHeader(const void* block, std::uint32_t size, std::uint32_t magic);
bool Bin_IsBigEndian(const void* block);

// Reverse `count` elements in place (a count of 0 touches nothing). 64-bit elements are reversed as
// one unit. Elements need only 4-byte (16-bit: 2-byte) alignment.
void Bin_Swap32(void* array, std::uint32_t count);
void Bin_Swap16(void* array, std::uint32_t count);
void Bin_Swap64(void* array, std::uint32_t count);
std::uint32_t Bin_ByteSwap32(std::uint32_t value);
std::uint16_t Bin_ByteSwap16(std::uint16_t value);

// Checks the offset in `field` (an element count `count` of T must fit from it) and turns it into a
// self-relative pointer; 0 stays null unless `null` says otherwise. E_FAIL for an offset outside the
// image.
template <typename T>
HRESULT Bin_Relocate(const FixUpImage& image, RelPtr<T>& field, std::uint32_t count = 1,
                     RelPtrNull null = RelPtrNull::Zero)
{
    RelPtrRule rule;
    rule.null = null;
    return RelPtr_FixUp(image, field, count, rule);
}

// After a fix-up: true when a relocated field (null, or `count` elements of T at its target) still
// lies in the image. A fix-up whose swaps or relocations may overlap the fields it read before (a
// hostile file can lay tables over its own header) re-checks its final tables with this before it
// accepts the block.
template <typename T>
bool Bin_Holds(const FixUpImage& image, const RelPtr<T>& field, std::uint64_t count)
{
    if (!field)
        return true;
    const auto target = reinterpret_cast<std::uintptr_t>(field.Get());
    const auto base = reinterpret_cast<std::uintptr_t>(image.base);
    if (target < base || target % alignof(T) != 0)
        return false;
    return Image_RangeValid(image, target - base, count, sizeof(T));
}

// Byte-order flag 0, auxiliary byte 0 when asked, marker 0xFF.
void Bin_MarkFixed(void* block, bool clearAuxiliary);

// The image of a block as the relocation helpers see it.
inline FixUpImage Bin_Image(void* block, std::uint32_t size)
{
    return FixUpImage{static_cast<std::byte*>(block), size};
}

// Bytes from the image's start to a pointer inside it.
inline std::uint32_t Bin_OffsetOf(const void* block, const void* inside)
{
    return static_cast<std::uint32_t>(static_cast<const std::byte*>(inside) - static_cast<const std::byte*>(block));
}
