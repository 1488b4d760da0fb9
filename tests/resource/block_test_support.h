// Images for the block tests: a copy of a written block at a 128-byte aligned address (as the loader
// allocates them), with the original kept for comparisons.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace btest
{

class AlignedImage
{
public:
    explicit AlignedImage(const std::vector<std::uint8_t>& bytes) : size_(bytes.size())
    {
        data_ = static_cast<std::uint8_t*>(std::aligned_alloc(128, (bytes.size() + 127) / 128 * 128 + 128));
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~AlignedImage() { std::free(data_); }
    AlignedImage(const AlignedImage&) = delete;
    AlignedImage& operator=(const AlignedImage&) = delete;

    std::uint8_t* data() { return data_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }
    std::vector<std::uint8_t> Bytes() const { return std::vector<std::uint8_t>(data_, data_ + size_); }
    template <typename T>
    T* As()
    {
        return reinterpret_cast<T*>(data_);
    }

private:
    std::uint8_t* data_;
    std::size_t size_;
};

inline void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, bool bigEndian)
{
    if (bigEndian)
        value = __builtin_bswap32(value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

} // namespace btest
