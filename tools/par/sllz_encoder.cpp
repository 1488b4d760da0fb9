#include "sllz_encoder.h"

#include "platform/sllz.h"

#include <cstring>

namespace
{

constexpr std::uint32_t kHashBits = 15;
constexpr std::uint32_t kHashSize = 1u << kHashBits;
constexpr int kMaxChain = 128;
constexpr std::int64_t kNone = -1;

std::uint32_t Hash3(const std::uint8_t* p)
{
    const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

struct Item
{
    std::uint8_t isRef;
    std::uint8_t b0; // literal, or first reference byte
    std::uint8_t b1;
};

void Put32(std::uint8_t* p, std::uint32_t v, bool bigEndian)
{
    if (bigEndian)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

} // namespace

std::vector<std::uint8_t> SllzEncoder_Encode(const void* dataArg, std::size_t size, bool bigEndianHeader)
{
    const auto* data = static_cast<const std::uint8_t*>(dataArg);
    std::vector<Item> items;
    items.reserve(size / 2 + 16);

    std::vector<std::int64_t> head(kHashSize, kNone);
    std::vector<std::int64_t> chain(kSllzWindow, kNone);
    auto insert = [&](std::size_t pos)
    {
        if (pos + 3 > size)
            return;
        const std::uint32_t h = Hash3(data + pos);
        chain[pos % kSllzWindow] = head[h];
        head[h] = static_cast<std::int64_t>(pos);
    };

    std::size_t i = 0;
    while (i < size)
    {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (i + kSllzMinMatch <= size)
        {
            const std::size_t maxLength = size - i < kSllzMaxMatch ? size - i : kSllzMaxMatch;
            std::int64_t candidate = head[Hash3(data + i)];
            for (int steps = 0; candidate != kNone && steps < kMaxChain; ++steps)
            {
                const std::size_t j = static_cast<std::size_t>(candidate);
                if (j >= i || i - j > kSllzWindow)
                    break;
                std::size_t length = 0;
                while (length < maxLength && data[j + length] == data[i + length])
                    ++length;
                if (length > bestLength)
                {
                    bestLength = length;
                    bestDistance = i - j;
                    if (length == maxLength)
                        break;
                }
                const std::int64_t next = chain[j % kSllzWindow];
                if (next >= candidate)
                    break; // the slot was reused by a newer position: the chain ends here
                candidate = next;
            }
        }
        if (bestLength >= kSllzMinMatch)
        {
            const std::uint32_t d = static_cast<std::uint32_t>(bestDistance - 1);
            items.push_back(Item{1, static_cast<std::uint8_t>((d & 15u) << 4 | (bestLength - kSllzMinMatch)),
                                 static_cast<std::uint8_t>(d >> 4)});
            for (std::size_t k = 0; k < bestLength; ++k)
                insert(i + k);
            i += bestLength;
        }
        else
        {
            items.push_back(Item{0, data[i], 0});
            insert(i);
            ++i;
        }
    }

    std::vector<std::uint8_t> out(kSllzHeaderSize, 0);
    out.reserve(kSllzHeaderSize + items.size() * 2 + items.size() / 8 + 2);
    auto flagByte = [&](std::size_t group)
    {
        std::uint8_t flag = 0;
        for (std::size_t k = 0; k < 8; ++k)
        {
            const std::size_t index = group * 8 + k;
            if (index < items.size() && items[index].isRef != 0)
                flag = static_cast<std::uint8_t>(flag | (0x80u >> k));
        }
        return flag;
    };
    if (!items.empty())
        out.push_back(flagByte(0));
    for (std::size_t k = 0; k < items.size(); ++k)
    {
        // The eighth bit of a flag byte is taken before its item's bytes: the next flag byte comes first.
        if (k % 8 == 7)
            out.push_back(flagByte(k / 8 + 1));
        out.push_back(items[k].b0);
        if (items[k].isRef != 0)
            out.push_back(items[k].b1);
    }

    std::memcpy(out.data(), "SLLZ", 4);
    out[4] = bigEndianHeader ? 1 : 0;
    const std::uint16_t headerSize = bigEndianHeader ? 0x1000 : 0x0010;
    std::memcpy(out.data() + 6, &headerSize, 2);
    Put32(out.data() + 8, static_cast<std::uint32_t>(size), bigEndianHeader);
    Put32(out.data() + 12, static_cast<std::uint32_t>(out.size()), bigEndianHeader);
    return out;
}
