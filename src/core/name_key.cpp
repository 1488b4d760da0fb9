#include "core/name_key.h"

#include <cstring>

void NameKey_FromString(const char* text, NameKey* out)
{
    const auto* src = reinterpret_cast<const unsigned char*>(text);
    unsigned sum = 0;
    int i = 0;
    while (i < kNameKeyLength)
    {
        unsigned char c = src[i];
        if (c == 0)
            break;
        if (c >= 0x80)
        {
            // A two-byte character that would start at the last byte, or whose second byte is the
            // terminator, ends the name: it is never split and the text is never read past its end.
            unsigned char trail = src[i + 1];
            if (i == kNameKeyLength - 1 || trail == 0)
                break;
            out->name[i] = static_cast<char>(c);
            out->name[i + 1] = static_cast<char>(trail);
            sum += c + trail;
            i += 2;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        out->name[i] = static_cast<char>(c);
        sum += c;
        ++i;
    }
    std::memset(out->name + i, 0, kNameKeyLength - i);
    out->sum = static_cast<std::uint16_t>(sum);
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
