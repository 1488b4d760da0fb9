// Writer of binary blocks in either byte order: the writer side of resource/bin_header.h, used by
// halvane-block, tests and fuzz seeds.
//
//   BlockWriter w(/*bigEndian=*/true);
//   w.Header("STRB", 0x10004);            // magic, aux 0, flag, 0, marker 0, version, size (patched)
//   std::size_t countAt = w.U32(0);       // returns the offset written at
//   std::size_t table = w.Align(4);
//   w.U32(7); w.U32(9);
//   w.PatchU32(countAt, 2);
//   w.FinishSize();                       // the size field at +12 becomes the block's size
//   std::vector<std::uint8_t> bytes = w.Take();
//
// Multi-byte values go out in the writer's byte order; bytes and text never change. Offsets are plain
// u32 values: patch them with PatchU32 once the target's place is known.
// Thread contract: one writer per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BlockWriter
{
public:
    explicit BlockWriter(bool bigEndian) : bigEndian_(bigEndian) {}

    bool BigEndian() const { return bigEndian_; }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Data() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

    // Each returns the offset it wrote at.
    std::size_t U8(std::uint8_t value);
    std::size_t U16(std::uint16_t value);
    std::size_t U32(std::uint32_t value);
    std::size_t U64(std::uint64_t value);
    std::size_t F32(float value);
    std::size_t Raw(const void* data, std::size_t size);
    std::size_t Text(const std::string& text); // with its terminating zero
    std::size_t Zeros(std::size_t count);
    // Pads with zeros to a multiple of `alignment`; returns the new end.
    std::size_t Align(std::size_t alignment);

    void PatchU16(std::size_t at, std::uint16_t value);
    void PatchU32(std::size_t at, std::uint32_t value);
    void PatchU64(std::size_t at, std::uint64_t value);
    void PatchByte(std::size_t at, std::uint8_t value);

    // The common 16-byte header; the byte-order flag follows the writer. Returns its offset.
    std::size_t Header(const char magic[4], std::uint32_t version);
    // Writes the block's size into the header's size field.
    void FinishSize(std::size_t headerAt = 0);

private:
    bool bigEndian_;
    std::vector<std::uint8_t> bytes_;
};
