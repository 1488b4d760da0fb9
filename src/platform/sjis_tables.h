// Conversion tables of the text encodings (text_encoding.h), generated from the system's CP932 and
// CP1252 converters by tools/sjis_tables and committed as sjis_tables_encode.cpp and
// sjis_tables_decode.cpp. Regenerate with the `regenerate_sjis_tables` build target.
//
// Unicode to Shift-JIS: 256 rows by the high byte of the UTF-16 unit; 98 rows filled, 7,389
// entries: code page 932 without ASCII and without the user-defined (private-use) area. Codes
// below 0x100 are one-byte characters (the half-width katakana).
// Shift-JIS to Unicode: 256 rows by the lead byte, row 0 for the one-byte half-width katakana; 46
// rows filled, 7,787 entries, the NEC and IBM duplicate codes included.
// Entries of a row are sorted by key and binary searched; an empty row has count 0.
//
// Thread contract: constant data.
#pragma once

#include <cstdint>

struct SjisTableEntry
{
    std::uint16_t key;
    std::uint16_t value;
};
static_assert(sizeof(SjisTableEntry) == 4);

struct SjisTableRow
{
    std::uint16_t count;
    const SjisTableEntry* entries;
};

inline constexpr int kUnicodeToSjisEntryCount = 7389;
inline constexpr int kUnicodeToSjisRowCount = 98;
inline constexpr int kSjisToUnicodeEntryCount = 7787;
inline constexpr int kSjisToUnicodeRowCount = 46;

extern const SjisTableRow kUnicodeToSjisRows[256];
extern const SjisTableRow kSjisToUnicodeRows[256];

// Windows-1252: bytes 0x80..0x9F to UTF-16 (key the byte, value 0 for the five unassigned bytes),
// and the 27 assigned ones back (key the UTF-16 unit, value the byte), sorted by key.
extern const SjisTableEntry kCp1252Forward[32];
extern const SjisTableEntry kCp1252Reverse[27];

// Full-width forms as two-byte Shift-JIS codes: printable ASCII 0x20..0x7E, and the half-width
// katakana 0xA1..0xDF.
extern const std::uint16_t kFullWidthAscii[95];
extern const std::uint16_t kFullWidthKana[63];
