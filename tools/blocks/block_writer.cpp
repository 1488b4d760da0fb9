#include "block_writer.h"

#include <cstring>

namespace
{

template <typename T>
T Ordered(T value, bool bigEndian)
{
    if (!bigEndian)
        return value;
    if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(value));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(__builtin_bswap32(value));
    else
        return static_cast<T>(__builtin_bswap64(value));
}

} // namespace

std::size_t BlockWriter::Raw(const void* data, std::size_t size)
{
    const std::size_t at = bytes_.size();
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return at;
}

std::size_t BlockWriter::U8(std::uint8_t value)
{
    return Raw(&value, 1);
}

std::size_t BlockWriter::U16(std::uint16_t value)
{
    value = Ordered(value, bigEndian_);
    return Raw(&value, sizeof value);
}

std::size_t BlockWriter::U32(std::uint32_t value)
{
    value = Ordered(value, bigEndian_);
    return Raw(&value, sizeof value);
}

std::size_t BlockWriter::U64(std::uint64_t value)
{
    value = Ordered(value, bigEndian_);
    return Raw(&value, sizeof value);
}

std::size_t BlockWriter::F32(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

std::size_t BlockWriter::Text(const std::string& text)
{
    return Raw(text.c_str(), text.size() + 1);
}

std::size_t BlockWriter::Zeros(std::size_t count)
{
    const std::size_t at = bytes_.size();
    bytes_.resize(at + count, 0);
    return at;
}

std::size_t BlockWriter::Align(std::size_t alignment)
{
    while (alignment > 1 && bytes_.size() % alignment != 0)
        bytes_.push_back(0);
    return bytes_.size();
}

void BlockWriter::PatchU16(std::size_t at, std::uint16_t value)
{
    value = Ordered(value, bigEndian_);
    std::memcpy(bytes_.data() + at, &value, sizeof value);
}

void BlockWriter::PatchU32(std::size_t at, std::uint32_t value)
{
    value = Ordered(value, bigEndian_);
    std::memcpy(bytes_.data() + at, &value, sizeof value);
}

void BlockWriter::PatchU64(std::size_t at, std::uint64_t value)
{
    value = Ordered(value, bigEndian_);
    std::memcpy(bytes_.data() + at, &value, sizeof value);
}

void BlockWriter::PatchByte(std::size_t at, std::uint8_t value)
{
    bytes_[at] = value;
}

std::size_t BlockWriter::Header(const char magic[4], std::uint32_t version)
{
    const std::size_t at = Raw(magic, 4);
    U8(0);
    U8(bigEndian_ ? 1 : 0);
    U8(0);
    U8(0);
    U32(version);
    U32(0);
    return at;
}

void BlockWriter::FinishSize(std::size_t headerAt)
{
    PatchU32(headerAt + 12, static_cast<std::uint32_t>(bytes_.size() - headerAt));
}
