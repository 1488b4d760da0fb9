#include "platform/sllz.h"

#include "platform/file_image.h"

#include <cstring>

namespace
{

std::uint16_t Swap16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

std::uint32_t Swap32(std::uint32_t v)
{
    return __builtin_bswap32(v);
}

// The largest raw size the int32 results can report.
constexpr std::uint32_t kMaxRawSize = 0x7FFFFFFFu;

enum class Run
{
    Done,      // the raw size has been produced
    NeedInput, // the input ended before the raw size was reached
    Bad,       // a back reference points before the start of the output
};

// The decoder's registers; the resumable decoder keeps them in its SllzStream between chunks.
struct Registers
{
    std::uint32_t flag;
    std::uint32_t bits;
    std::uint32_t b0;
    std::uint32_t phase;
};

// Copies a back reference whose whole 24-byte reach lies inside the output.
inline void CopyMatchFast(std::uint8_t* out, std::uint32_t distance, std::uint32_t length)
{
    const std::uint8_t* src = out - distance;
    if (distance >= 8)
    {
        // Eight bytes at a time: with distance >= 8 every source word was written before it is read.
        std::memcpy(out, src, 8);
        std::memcpy(out + 8, src + 8, 8);
        if (length > 16)
            std::memcpy(out + 16, src + 16, 8);
        return;
    }
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = src[i];
}

// One engine for the whole-block and the chunked decoder. Resumes at regs.phase, consumes input
// from in up to inEnd and writes output from out up to outEnd (the raw size).
Run DecodeRun(Registers& regs, const std::uint8_t*& inRef, const std::uint8_t* inEnd, std::uint8_t* outStart,
              std::uint8_t*& outRef, std::uint8_t* outEnd)
{
    const std::uint8_t* in = inRef;
    std::uint8_t* out = outRef;
    std::uint32_t flag = regs.flag;
    std::uint32_t bits = regs.bits;
    std::uint32_t b0 = regs.b0;
    std::uint32_t b1 = 0;
    std::uint32_t bit = 0;
    std::uint32_t distance = 0;
    std::uint32_t length = 0;
    Run result = Run::Done;

    switch (regs.phase)
    {
    case kSllzFresh:
        if (out >= outEnd)
            goto done;
        if (in == inEnd)
        {
            regs.phase = kSllzFresh;
            goto needInput;
        }
        flag = *in++;
        bits = 8;
        goto nextItem;
    case kSllzFlagThenRef:
        goto needFlagThenRef;
    case kSllzRefB0:
        goto needB0;
    case kSllzRefB1:
        goto needB1;
    case kSllzFlagThenLiteral:
        goto needFlagThenLiteral;
    case kSllzLiteral:
        goto needLiteral;
    default:
        goto done;
    }

nextItem:
    // Whole flag groups: at the start of a flag byte's eight items, with room for all of them (at
    // most 17 input bytes and 8 x 18 output bytes plus copy slack), no byte needs its own test. The
    // eighth item's bytes follow the next flag byte, so a group always ends with a fresh flag.
    while (bits == 8 && inEnd - in >= 17 && outEnd - out >= 160)
    {
        if (flag == 0)
        {
            // Eight literals (incompressible data): seven, the next flag byte, the eighth.
            std::memcpy(out, in, 8);
            flag = in[7];
            out[7] = in[8];
            in += 9;
            out += 8;
            continue;
        }
        for (int k = 0; k < 8; ++k)
        {
            bit = flag & 0x80u;
            flag = (flag << 1) & 0xFFu;
            if (k == 7)
                flag = *in++;
            if (bit != 0)
            {
                b0 = in[0];
                b1 = in[1];
                in += 2;
                distance = ((b0 >> 4) | (b1 << 4)) + 1;
                length = (b0 & 15u) + 3;
                if (distance > static_cast<std::uint32_t>(out - outStart))
                    goto bad;
                CopyMatchFast(out, distance, length);
                out += length;
            }
            else
            {
                *out++ = *in++;
            }
        }
    }

    // Single items: every item takes at most 3 input bytes and writes at most 24 (18 plus the slack
    // of the 8-byte copies), so while both margins hold no byte needs its own bounds test.
    while (inEnd - in >= 3 && outEnd - out >= 32)
    {
        bit = flag & 0x80u;
        flag = (flag << 1) & 0xFFu;
        if (--bits == 0)
        {
            flag = *in++;
            bits = 8;
        }
        if (bit != 0)
        {
            b0 = in[0];
            b1 = in[1];
            in += 2;
            distance = ((b0 >> 4) | (b1 << 4)) + 1;
            length = (b0 & 15u) + 3;
            if (distance > static_cast<std::uint32_t>(out - outStart))
                goto bad;
            CopyMatchFast(out, distance, length);
            out += length;
        }
        else
        {
            *out++ = *in++;
        }
    }

    // Careful path near the ends of the input or output: one item with every byte tested.
    if (out >= outEnd)
        goto done;
    bit = flag & 0x80u;
    flag = (flag << 1) & 0xFFu;
    if (--bits == 0)
    {
        if (bit != 0)
            goto needFlagThenRef;
        goto needFlagThenLiteral;
    }
    if (bit != 0)
        goto needB0;
    goto needLiteral;

needFlagThenRef:
    if (in == inEnd)
    {
        regs.phase = kSllzFlagThenRef;
        goto needInput;
    }
    flag = *in++;
    bits = 8;
needB0:
    if (in == inEnd)
    {
        regs.phase = kSllzRefB0;
        goto needInput;
    }
    b0 = *in++;
needB1:
    if (in == inEnd)
    {
        regs.phase = kSllzRefB1;
        goto needInput;
    }
    b1 = *in++;
    distance = ((b0 >> 4) | (b1 << 4)) + 1;
    length = (b0 & 15u) + 3;
    if (distance > static_cast<std::uint32_t>(out - outStart))
        goto bad;
    // A damaged stream may ask for more than the raw size: the copy stops there.
    if (length > static_cast<std::uint32_t>(outEnd - out))
        length = static_cast<std::uint32_t>(outEnd - out);
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = *(out + i - distance);
    out += length;
    goto nextItem;

needFlagThenLiteral:
    if (in == inEnd)
    {
        regs.phase = kSllzFlagThenLiteral;
        goto needInput;
    }
    flag = *in++;
    bits = 8;
needLiteral:
    if (in == inEnd)
    {
        regs.phase = kSllzLiteral;
        goto needInput;
    }
    *out++ = *in++;
    goto nextItem;

done:
    regs.phase = kSllzFinished;
    result = Run::Done;
    goto leave;
needInput:
    result = Run::NeedInput;
    goto leave;
bad:
    result = Run::Bad;
leave:
    regs.flag = flag;
    regs.bits = bits;
    regs.b0 = b0;
    inRef = in;
    outRef = out;
    return result;
}

} // namespace

HRESULT Sllz_ReadHeader(const void* block, std::size_t blockBytes, SllzHeader* out)
{
    if (block == nullptr || blockBytes < kSllzHeaderSize)
        return E_FAIL;
    SllzHeader header;
    std::memcpy(&header, block, sizeof header);
    if (std::memcmp(header.magic, "SLLZ", 4) != 0)
        return E_FAIL;
    if (header.bigEndian != 0)
    {
        header.headerSize = Swap16(header.headerSize);
        header.rawSize = Swap32(header.rawSize);
        header.blockSize = Swap32(header.blockSize);
    }
    if (header.headerSize != kSllzHeaderSize)
        return E_FAIL;
    if (out != nullptr)
        *out = header;
    return S_OK;
}

int Sllz_IsBlock(const void* block, std::size_t blockBytes)
{
    return SUCCEEDED(Sllz_ReadHeader(block, blockBytes, nullptr)) ? 1 : 0;
}

std::int32_t Sllz_Decode(const SllzHeader* header, const void* stream, std::size_t streamBytes, void* output,
                         std::size_t capacity)
{
    if (header == nullptr || header->rawSize > capacity || header->rawSize > kMaxRawSize)
        return E_FAIL;
    if (header->rawSize == 0)
        return 0;
    if (stream == nullptr || output == nullptr)
        return E_FAIL;
    Registers regs{0, 0, 0, kSllzFresh};
    const auto* in = static_cast<const std::uint8_t*>(stream);
    auto* outStart = static_cast<std::uint8_t*>(output);
    std::uint8_t* out = outStart;
    if (DecodeRun(regs, in, in + streamBytes, outStart, out, outStart + header->rawSize) != Run::Done)
        return E_FAIL;
    return static_cast<std::int32_t>(header->rawSize);
}

std::int32_t Sllz_DecodeBlock(const void* block, std::size_t blockBytes, void* output, std::size_t capacity)
{
    SllzHeader header;
    if (FAILED(Sllz_ReadHeader(block, blockBytes, &header)))
        return E_FAIL;
    return Sllz_Decode(&header, static_cast<const std::uint8_t*>(block) + kSllzHeaderSize, blockBytes - kSllzHeaderSize,
                       output, capacity);
}

HRESULT Sllz_BeginStream(SllzStream* state, const void* firstChunk, std::size_t chunkBytes, void* output,
                         std::size_t capacity)
{
    if (state == nullptr)
        return E_FAIL;
    state->phase = kSllzFinished;
    SllzHeader header;
    if (chunkBytes <= kSllzHeaderSize || FAILED(Sllz_ReadHeader(firstChunk, chunkBytes, &header)))
        return E_FAIL;
    if (header.rawSize > capacity || header.rawSize > kMaxRawSize || output == nullptr)
        return E_FAIL;
    state->rawSize = header.rawSize;
    if (header.blockSize <= chunkBytes)
    {
        // The whole block is already here.
        const std::int32_t n = Sllz_DecodeBlock(firstChunk, chunkBytes, output, capacity);
        if (n < 0)
            return E_FAIL;
        state->outputBase = static_cast<std::uint8_t*>(output);
        state->outputPosition = static_cast<std::uint32_t>(n);
        return 0;
    }
    state->outputBase = static_cast<std::uint8_t*>(output);
    state->outputPosition = 0;
    state->flag = 0;
    state->bitsLeft = 0;
    state->itemByte = 0;
    state->b1 = 0;
    state->phase = kSllzFresh;
    return Sllz_DecodeChunk(state, static_cast<const std::uint8_t*>(firstChunk) + kSllzHeaderSize,
                            chunkBytes - kSllzHeaderSize);
}

HRESULT Sllz_DecodeChunk(SllzStream* state, const void* chunk, std::size_t chunkBytes)
{
    if (state == nullptr)
        return E_FAIL;
    state->consumed = 0;
    state->chunk = static_cast<const std::uint8_t*>(chunk);
    state->chunkSize = static_cast<std::uint32_t>(chunkBytes);
    if (state->phase == kSllzFinished)
        return 0;
    if (chunk == nullptr)
        chunkBytes = 0;
    Registers regs{state->flag, state->bitsLeft, state->itemByte, state->phase};
    const auto* in = static_cast<const std::uint8_t*>(chunk);
    const std::uint8_t* inStart = in;
    std::uint8_t* out = state->outputBase + state->outputPosition;
    const Run run = DecodeRun(regs, in, in + chunkBytes, state->outputBase, out, state->outputBase + state->rawSize);
    state->consumed = static_cast<std::uint32_t>(in - inStart);
    state->outputPosition = static_cast<std::uint32_t>(out - state->outputBase);
    state->flag = static_cast<std::uint8_t>(regs.flag);
    state->bitsLeft = static_cast<std::uint8_t>(regs.bits);
    state->itemByte = static_cast<std::uint8_t>(regs.b0);
    if (run == Run::Bad)
    {
        state->phase = kSllzFinished;
        return E_FAIL;
    }
    state->phase = static_cast<std::uint8_t>(regs.phase);
    return run == Run::Done ? 0 : 1;
}

FileImage* Sllz_DecodeAlloc(const void* block, std::size_t blockBytes)
{
    SllzHeader header;
    if (FAILED(Sllz_ReadHeader(block, blockBytes, &header)) || header.rawSize > kMaxRawSize)
        return nullptr;
    FileImage* image = FileImage_Alloc(header.rawSize);
    if (image == nullptr)
        return nullptr;
    if (Sllz_DecodeBlock(block, blockBytes, image->data, header.rawSize) < 0)
    {
        FileImage_Release(image);
        return nullptr;
    }
    return image;
}
