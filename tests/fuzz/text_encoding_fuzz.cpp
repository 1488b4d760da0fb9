// Fuzz target: the text encodings and name keys over arbitrary bytes. The input is taken as a
// Shift-JIS / Windows-1252 text and as UTF-16 units, converted into exact-size buffers at several
// bounds, so any write past a bound or read past a terminator is caught by the sanitizer.
#include "core/name_key.h"
#include "platform/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::vector<char16_t> units(size / 2 + 1, 0);
    if (size >= 2)
        std::memcpy(units.data(), data, (size / 2) * 2);

    for (int bound : {0, 1, 2, 3, 15, 64})
    {
        std::vector<char> narrow(static_cast<std::size_t>(bound) + 1);
        std::vector<char16_t> wide(static_cast<std::size_t>(bound) + 1);
        // Only `bound` units may be written; the extra element must stay untouched.
        narrow.back() = 'Z';
        wide.back() = u'Z';
        Check(SjisText_CopyBounded(text.data(), narrow.data(), bound) <= bound);
        Check(SjisText_ToUtf16(text.data(), wide.data(), bound) <= bound);
        Check(Cp1252Text_ToUtf16(wide.data(), text.data(), bound) <= bound);
        Check(Utf16Text_ToSjis(narrow.data(), units.data(), bound) <= bound);
        Check(Utf16Text_ToCp1252(narrow.data(), units.data(), bound) <= bound);
        Check(narrow.back() == 'Z' && wide.back() == u'Z');
    }
    Utf16Text_IsCp1252(units.data());

    std::vector<char> full(kSjisFullWidthCapacity);
    Sjis_ToFullWidth(full.data(), text.data());
    Check(std::strlen(full.data()) < kSjisFullWidthCapacity);

    NameKey key;
    NameKey_FromString(text.data(), &key);
    NameKey again;
    NameKey_FromString(text.data(), &again);
    Check(NameKey_Equal(key, again) && !NameKey_Less(key, again));
    return 0;
}
