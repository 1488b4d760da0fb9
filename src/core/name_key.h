// NameKey: the fixed 32-byte key that sorted name tables compare instead of strings (skeleton
// nodes, stage areas, effect sets, script files).
//
//   NameKey key;
//   NameKey_FromString("Chara", &key);          // same key as "chara": sum 511
//   if (NameKey_Equal(key, other)) ...
//   std::lower_bound(keys, keys + n, key, NameKey_Less);   // the order every key table uses
//
// The name is lower-cased for A..Z only; a byte of 0x80 or above starts a two-byte character that
// is kept whole (or dropped whole when it does not fit, or when its second byte is missing). At
// most 30 bytes are stored. Thread contract: pure functions.
#pragma once

#include <cstdint>

struct NameKey
{
    std::uint16_t sum; // the 30 name bytes added up, modulo 65536
    char name[30];     // the normalised name, zero-padded
};
static_assert(sizeof(NameKey) == 32, "NameKey is stored in 32-byte table entries");

inline constexpr int kNameKeyLength = 30;

// Stores the name bytes from text[i] on in `key`, whose first i bytes (adding up to `sum`) are already
// in, and then the sum: the byte-by-byte rule of every key, which NameKey_FromString finishes with
// after its faster start.
constexpr void NameKey_StoreRest(const char* text, int i, unsigned sum, NameKey& key)
{
    while (i < kNameKeyLength)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            break;
        if (c >= 0x80)
        {
            // A two-byte character that would start at the last byte, or whose second byte is the
            // terminator, ends the name: it is never split and the text is never read past its end.
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            if (i == kNameKeyLength - 1 || trail == 0)
                break;
            key.name[i] = static_cast<char>(c);
            key.name[i + 1] = static_cast<char>(trail);
            sum += c + trail;
            i += 2;
            continue;
        }
        const unsigned char folded = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
        key.name[i] = static_cast<char>(folded);
        sum += folded;
        ++i;
    }
    key.sum = static_cast<std::uint16_t>(sum);
}

// The key of a literal, usable in constant initialisation: program-wide keys of fixed names are
// built by the compiler, so no reader ever sees them unbuilt and no lookup rebuilds them.
constexpr NameKey NameKey_Make(const char* text)
{
    NameKey key{0, {}};
    NameKey_StoreRest(text, 0, 0, key);
    return key;
}

// NameKey_Make at run time; `text` must not lie inside *out (the key is written in place).
void NameKey_FromString(const char* text, NameKey* out);

// The program-wide key that stands for a missing name: searches probe it in place of the key array
// of a table that has none, and readers compare optional names against it.
inline constexpr NameKey kNameKeyNoName = NameKey_Make("-no name-");

// Smaller sum first; equal sums order by the first differing name byte compared as signed 8-bit
// values (so bytes of two-byte characters order below ASCII). Equal keys are not less.
bool NameKey_Less(const NameKey& a, const NameKey& b);

// All 32 bytes equal.
bool NameKey_Equal(const NameKey& a, const NameKey& b);
