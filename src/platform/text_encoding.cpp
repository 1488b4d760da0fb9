#include "platform/text_encoding.h"

#include "platform/sjis_tables.h"

namespace
{

const SjisTableEntry* FindEntry(const SjisTableEntry* entries, int count, std::uint16_t key)
{
    int lo = 0;
    int hi = count;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (entries[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count && entries[lo].key == key ? &entries[lo] : nullptr;
}

const SjisTableEntry* FindInRows(const SjisTableRow* rows, std::uint16_t key, unsigned row)
{
    const SjisTableRow& r = rows[row];
    return r.count == 0 ? nullptr : FindEntry(r.entries, r.count, key);
}

bool IsHalfWidthKana(std::uint8_t byte)
{
    return byte >= 0xA1 && byte <= 0xDF;
}

} // namespace

bool Sjis_IsLeadByte(std::uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

int SjisText_CopyBounded(const char* text, char* buffer, int size)
{
    if (text == nullptr || buffer == nullptr || size < 0)
        return 0;
    int n = 0;
    for (const char* p = text; *p != '\0';)
    {
        if (Sjis_IsLeadByte(static_cast<std::uint8_t>(*p)))
        {
            if (p[1] == '\0' || n + 2 > size)
                break;
            buffer[n++] = p[0];
            buffer[n++] = p[1];
            p += 2;
        }
        else
        {
            if (n + 1 > size)
                break;
            buffer[n++] = *p++;
        }
    }
    if (n < size)
        buffer[n] = '\0';
    return n;
}

int Utf16_ToSjisChar(char16_t code, std::uint8_t* out)
{
    const SjisTableEntry* e = FindInRows(kUnicodeToSjisRows, code, code >> 8);
    if (e == nullptr)
        return -1;
    if (e->value < 0x100)
    {
        out[0] = static_cast<std::uint8_t>(e->value);
        return 1;
    }
    out[0] = static_cast<std::uint8_t>(e->value >> 8);
    out[1] = static_cast<std::uint8_t>(e->value);
    return 2;
}

int Sjis_ToUtf16Char(std::uint8_t first, const char* next, char16_t* out)
{
    if (first == 0)
        return -1;
    if (IsHalfWidthKana(first))
    {
        const SjisTableEntry* e = FindInRows(kSjisToUnicodeRows, first, 0);
        if (e == nullptr)
            return -1;
        *out = e->value;
        return 1;
    }
    auto trail = static_cast<std::uint8_t>(next[0]);
    const SjisTableEntry* e = FindInRows(kSjisToUnicodeRows, static_cast<std::uint16_t>((first << 8) | trail), first);
    if (e == nullptr)
        return -1;
    *out = e->value;
    return 2;
}

int Utf16Text_ToSjis(char* output, const char16_t* text, int size)
{
    if (output == nullptr || text == nullptr || size < 0)
        return 0;
    int n = 0;
    for (const char16_t* p = text; *p != 0; ++p)
    {
        std::uint8_t bytes[2];
        int length;
        if (*p < 0x80)
        {
            bytes[0] = static_cast<std::uint8_t>(*p);
            length = 1;
        }
        else
        {
            length = Utf16_ToSjisChar(*p, bytes);
            if (length < 0)
            {
                bytes[0] = '_';
                length = 1;
            }
        }
        if (n + length > size)
            break;
        for (int i = 0; i < length; ++i)
            output[n++] = static_cast<char>(bytes[i]);
    }
    if (n < size)
        output[n] = '\0';
    return n;
}

int SjisText_ToUtf16(const char* text, char16_t* output, int size)
{
    if (output == nullptr || text == nullptr || size < 0)
        return 0;
    int n = 0;
    const char* p = text;
    while (*p != '\0' && n < size)
    {
        auto byte = static_cast<std::uint8_t>(*p);
        if (byte < 0x80)
        {
            output[n++] = byte;
            ++p;
            continue;
        }
        char16_t unit;
        int consumed = Sjis_ToUtf16Char(byte, p + 1, &unit);
        if (consumed < 0)
        {
            unit = u'_';
            consumed = 1;
        }
        output[n++] = unit;
        p += consumed;
    }
    if (n < size)
        output[n] = 0;
    return n;
}

int Cp1252Text_ToUtf16(char16_t* output, const char* text, int size)
{
    if (output == nullptr || text == nullptr || size < 0)
        return 0;
    int n = 0;
    for (const char* p = text; *p != '\0' && n < size; ++p)
    {
        auto byte = static_cast<std::uint8_t>(*p);
        char16_t unit = byte;
        if (byte >= 0x80 && byte <= 0x9F)
        {
            unit = kCp1252Forward[byte - 0x80].value;
            if (unit == 0)
                continue;
        }
        output[n++] = unit;
    }
    if (n < size)
        output[n] = 0;
    return n;
}

int Utf16Text_ToCp1252(char* output, const char16_t* text, int size)
{
    if (output == nullptr || text == nullptr || size < 0)
        return 0;
    int n = 0;
    for (const char16_t* p = text; *p != 0 && n < size; ++p)
    {
        char byte;
        if (*p <= 0x7F)
            byte = static_cast<char>(*p);
        else if (const SjisTableEntry* e = FindEntry(kCp1252Reverse, 27, *p))
            byte = static_cast<char>(e->value);
        else if (*p < 0x100)
            byte = static_cast<char>(*p);
        else
            byte = '_';
        output[n++] = byte;
    }
    if (n < size)
        output[n] = '\0';
    return n;
}

bool Utf16Text_IsCp1252(const char16_t* text)
{
    if (text == nullptr)
        return true;
    for (const char16_t* p = text; *p != 0; ++p)
    {
        if (*p >= 0x100 && FindEntry(kCp1252Reverse, 27, *p) == nullptr)
            return false;
    }
    return true;
}

int Sjis_ToFullWidth(char* buffer, const char* text)
{
    if (buffer == nullptr || text == nullptr)
        return 0;
    constexpr int kLimit = kSjisFullWidthCapacity - 1;
    int n = 0;
    for (const char* p = text; *p != '\0' && n < kLimit;)
    {
        auto byte = static_cast<std::uint8_t>(*p);
        if (byte >= 0x80 && !IsHalfWidthKana(byte))
        {
            // Two-byte character, copied whole; a missing second byte ends the text.
            if (n > kLimit - 2 || p[1] == '\0')
                break;
            buffer[n++] = p[0];
            buffer[n++] = p[1];
            p += 2;
            continue;
        }
        if ((byte >= 0x20 && byte <= 0x7E) || IsHalfWidthKana(byte))
        {
            if (n > kLimit - 2)
                break;
            std::uint16_t code = byte <= 0x7E ? kFullWidthAscii[byte - 0x20] : kFullWidthKana[byte - 0xA1];
            buffer[n++] = static_cast<char>(code >> 8);
            buffer[n++] = static_cast<char>(code & 0xFF);
            ++p;
            continue;
        }
        buffer[n++] = *p++;
    }
    buffer[n] = '\0';
    return 0;
}
