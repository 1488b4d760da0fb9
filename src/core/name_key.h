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

void NameKey_FromString(const char* text, NameKey* out);

// Smaller sum first; equal sums order by the first differing name byte compared as signed 8-bit
// values (so bytes of two-byte characters order below ASCII). Equal keys are not less.
bool NameKey_Less(const NameKey& a, const NameKey& b);

// All 32 bytes equal.
bool NameKey_Equal(const NameKey& a, const NameKey& b);
