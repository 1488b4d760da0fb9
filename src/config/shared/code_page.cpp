#include "config/shared/code_page.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace
{

constexpr const char* kSystemCodePage = "WINDOWS-1252";

// Converts `in` (byte string) from one encoding to another, replacing what cannot be converted by
// `replacement` (already in the target encoding) one input unit of `unit` bytes at a time.
std::string Convert(const char* to, const char* from, const std::string& in, std::size_t unit,
                    const std::string& replacement)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[256];
    while (srcLeft > 0)
    {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: one unit cannot be converted; replace it and go on.
        std::size_t skip = unit < srcLeft ? unit : srcLeft;
        if (unit == 2 && srcLeft >= 4)
        {
            // A surrogate pair counts as one character.
            unsigned hi = static_cast<unsigned char>(src[0]) | static_cast<unsigned char>(src[1]) << 8;
            if (hi >= 0xD800 && hi <= 0xDBFF)
                skip = 4;
        }
        src += skip;
        srcLeft -= skip;
        out += replacement;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::size_t CodePage_WideToNarrow(const char16_t* text, char* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    out[0] = '\0';
    if (text == nullptr)
        return 0;
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    std::string in(reinterpret_cast<const char*>(text), length * 2);
    std::string narrow = Convert(kSystemCodePage, "UTF-16LE", in, 2, "?");
    std::size_t n = narrow.size() < capacity - 1 ? narrow.size() : capacity - 1;
    std::memcpy(out, narrow.data(), n);
    out[n] = '\0';
    return n;
}

std::size_t CodePage_NarrowToWide(const char* text, char16_t* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    out[0] = 0;
    if (text == nullptr)
        return 0;
    std::string wide = Convert("UTF-16LE", kSystemCodePage, std::string(text), 1, std::string("?\0", 2));
    std::size_t units = wide.size() / 2;
    std::size_t n = units < capacity - 1 ? units : capacity - 1;
    std::memcpy(out, wide.data(), n * 2);
    out[n] = 0;
    return n;
}

std::size_t CodePage_CopyWide(const char16_t* text, char16_t* out, std::size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    std::size_t n = 0;
    while (text != nullptr && n < capacity - 1 && text[n] != 0)
    {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}
