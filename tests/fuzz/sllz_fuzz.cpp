// Fuzz target: the SLLZ decoders. The input is decoded as a whole block, then wrapped in a header of
// its own and decoded whole and in small chunks; both decoders must agree whenever both finish.
#include "core/diagnostics.h"
#include "platform/sllz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out(1u << 16);
    Sllz_DecodeBlock(data, size, out.data(), out.size());

    // The input as a stream of a raw size chosen from its length.
    const std::uint32_t raw = static_cast<std::uint32_t>((size * 3) % 60000 + 1);
    std::vector<std::uint8_t> block(16);
    std::memcpy(block.data(), "SLLZ", 4);
    const std::uint16_t headerSize = 16;
    std::memcpy(block.data() + 6, &headerSize, 2);
    std::memcpy(block.data() + 8, &raw, 4);
    const std::uint32_t blockSize = static_cast<std::uint32_t>(16 + size);
    std::memcpy(block.data() + 12, &blockSize, 4);
    block.insert(block.end(), data, data + size);

    std::vector<std::uint8_t> whole(raw);
    const std::int32_t wholeResult = Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size());

    std::vector<std::uint8_t> chunked(raw);
    SllzStream stream;
    const std::size_t first = block.size() < 17 ? block.size() : 17;
    HRESULT r = Sllz_BeginStream(&stream, block.data(), first, chunked.data(), chunked.size());
    std::size_t at = first;
    for (std::size_t step = 1; r == 1 && at < block.size(); step = step % 7 + 1)
    {
        const std::size_t n = block.size() - at < step ? block.size() - at : step;
        std::vector<std::uint8_t> piece(block.begin() + static_cast<std::ptrdiff_t>(at),
                                        block.begin() + static_cast<std::ptrdiff_t>(at + n));
        r = Sllz_DecodeChunk(&stream, piece.data(), piece.size());
        at += n;
    }
    if (r == 0 && wholeResult >= 0 && whole != chunked)
        __builtin_trap();
    return 0;
}
