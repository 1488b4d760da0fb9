#include "host/com/utf.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace
{

// Converts `inLeft` bytes with iconv; an ill-formed or truncated unit of `unitBytes` bytes becomes
// `replacement`. Returns the bytes written to `out`, which must hold the worst case.
std::size_t Convert(const char* to, const char* from, const char* in, std::size_t inLeft, std::size_t unitBytes,
                    std::string_view replacement, char* out, std::size_t outLeft, bool* wellFormed)
{
    const std::size_t capacity = outLeft;
    bool clean = true;
    const iconv_t none = reinterpret_cast<iconv_t>(-1);
    iconv_t cd = inLeft > 0 ? iconv_open(to, from) : none;
    char* src = const_cast<char*>(in);
    while (inLeft > 0)
    {
        if (cd != none && iconv(cd, &src, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        // An ill-formed unit (EILSEQ), one cut short by the end of the text (EINVAL), or no
        // converter at all: the unit is replaced.
        clean = false;
        if ((cd != none && errno == E2BIG) || outLeft < replacement.size())
            break;
        std::memcpy(out, replacement.data(), replacement.size());
        out += replacement.size();
        outLeft -= replacement.size();
        const std::size_t skip = inLeft < unitBytes ? inLeft : unitBytes;
        src += skip;
        inLeft -= skip;
    }
    if (cd != none)
        iconv_close(cd);
    if (wellFormed != nullptr)
        *wellFormed = clean;
    return capacity - outLeft;
}

} // namespace

std::string HostUtf_16To8(std::u16string_view text, bool* wellFormed)
{
    // A unit becomes at most 3 bytes (a pair of units 4), and so does its replacement.
    std::string out(text.size() * 3, '\0');
    out.resize(Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2, 2,
                       "\xEF\xBF\xBD", out.data(), out.size(), wellFormed));
    return out;
}

std::u16string HostUtf_8To16(std::string_view text, bool* wellFormed)
{
    // A byte becomes at most one unit (four bytes a pair), and so does its replacement.
    std::u16string out(text.size(), u'\0');
    const char16_t replacement = 0xFFFD;
    std::size_t bytes = Convert("UTF-16LE", "UTF-8", text.data(), text.size(), 1,
                                std::string_view(reinterpret_cast<const char*>(&replacement), 2),
                                reinterpret_cast<char*>(out.data()), out.size() * 2, wellFormed);
    out.resize(bytes / 2);
    return out;
}

void HostUtf_CopyBounded(char16_t* dst, std::size_t capacity, std::u16string_view src)
{
    const std::size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
    std::memcpy(dst, src.data(), n * sizeof(char16_t));
    dst[n] = 0;
}
