// Offsets inside loaded images, read through one checked accessor.
//
// Images whose format stores offsets (block fix-ups, collision images, motion files, layouts,
// models) are fixed up once after loading: every offset field is checked against the image and
// rewritten in place as a 32-bit offset from the field itself. Readers then follow the field with
// RelPtr<T> instead of casting offsets by hand, and the image may be moved as a whole (the
// relocatable heap does) without another fix-up. Field sizes stay 32 bits, as the formats define.
//
//   struct TrackHeader            // laid over the image; never copied
//   {
//       uint32_t count;
//       RelPtr<Track> tracks;      // in the file: offset from the image start
//   };
//
//   FixUpImage image{bytes, size};
//   auto* header = Image_At<TrackHeader>(image, 0);          // null when it does not fit
//   if (header == nullptr || FAILED(RelPtr_FixUp(image, header->tracks, header->count)))
//       return E_FAIL;                                        // a clear error, nothing read
//   for (uint32_t i = 0; i < header->count; ++i) Use(header->tracks[i]);
//
// The fix-up checks that the field lies in the image, that origin + offset + count * sizeof(T)
// stays inside it and that the target is aligned for T; a stored value the format uses for "none"
// (0 by default, or all ones) becomes a null RelPtr. The format's own "fixed up" marker stays with
// the loader, which must not fix an image up twice.
//
// Thread contract: fix-ups run on the loading thread before the image is published; reads are
// plain loads, safe from any thread afterwards.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

// A loaded image being fixed up: at most 2 GiB, so every self-relative offset fits 32 bits.
struct FixUpImage
{
    std::byte* base;
    std::uint32_t size;
};

inline constexpr std::uint32_t kFixUpImageMaxSize = 0x7FFFFFFFu;

template <typename T>
class RelPtr
{
public:
    RelPtr() = default;
    // The offset counts from this very field: a copy elsewhere would point somewhere else.
    RelPtr(const RelPtr&) = delete;
    RelPtr& operator=(const RelPtr&) = delete;

    // The target, or null.
    T* Get() const
    {
        if (offset_ == 0)
            return nullptr;
        auto* self = const_cast<char*>(reinterpret_cast<const char*>(this));
        return reinterpret_cast<T*>(self + offset_);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    // Element i of the array the fix-up checked (i below the count it was given).
    T& operator[](std::size_t i) const { return Get()[i]; }
    explicit operator bool() const { return offset_ != 0; }

    // Points the field at target (or null) in memory we build ourselves. False, leaving the field
    // unchanged, when the distance does not fit 32 bits or target is this field.
    bool Set(T* target)
    {
        if (target == nullptr)
        {
            offset_ = 0;
            return true;
        }
        std::intptr_t d = reinterpret_cast<std::intptr_t>(target) - reinterpret_cast<std::intptr_t>(this);
        if (d == 0 || d < INT32_MIN || d > INT32_MAX)
            return false;
        offset_ = static_cast<std::int32_t>(d);
        return true;
    }

    std::int32_t RawOffset() const { return offset_; }

private:
    std::int32_t offset_;
};
static_assert(sizeof(RelPtr<double>) == 4 && alignof(RelPtr<double>) == 4, "offset fields are 32 bits");

// What a stored offset means: where it counts from and which stored value says "none".
enum class RelPtrNull : std::uint8_t
{
    Zero,    // 0 means none
    AllOnes, // 0xFFFFFFFF means none
    Never,   // every value is an offset (0 designates the origin itself)
};

struct RelPtrRule
{
    std::uint32_t origin = 0; // image offset the stored value counts from
    RelPtrNull null = RelPtrNull::Zero;
};

// True when [offset, offset + count * elementSize) lies inside the image (computed without overflow).
bool Image_RangeValid(const FixUpImage& image, std::uint64_t offset, std::uint64_t count, std::uint64_t elementSize);

// The record of type T at an image offset, or null when it does not fit or is misaligned.
template <typename T>
T* Image_At(const FixUpImage& image, std::uint64_t offset, std::uint64_t count = 1)
{
    if (!Image_RangeValid(image, offset, count, sizeof(T)) ||
        reinterpret_cast<std::uintptr_t>(image.base + offset) % alignof(T) != 0)
        return nullptr;
    return reinterpret_cast<T*>(image.base + offset);
}

// Checks and rewrites one 32-bit offset field (which must lie inside the image, 4-byte aligned) as
// a self-relative offset. E_INVALIDARG for a field outside the image; E_FAIL, with a diagnostic and
// the field left as it was, for a target outside the image, a misaligned target or a target that
// is the field itself.
HRESULT RelPtr_FixUpField(const FixUpImage& image, void* field, std::uint32_t count, std::uint32_t elementSize,
                          std::uint32_t elementAlign, const RelPtrRule& rule);

template <typename T>
HRESULT RelPtr_FixUp(const FixUpImage& image, RelPtr<T>& field, std::uint32_t count, const RelPtrRule& rule = {})
{
    return RelPtr_FixUpField(image, &field, count, sizeof(T), alignof(T), rule);
}
