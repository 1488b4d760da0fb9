// Conversions between the program's three text encodings: Shift-JIS (code page 932) for Japanese
// texts and names, Windows-1252 for single-byte Latin texts, UTF-16 for the wide-character
// interfaces and the text renderer.
//
//   char16_t wide[64];
//   SjisText_ToUtf16(name, wide, 63);          // bounded: pass one less than the capacity
//   char latin[16] = {};
//   Utf16Text_ToCp1252(latin, wide, 15);        // to keep a terminator in a zeroed buffer
//
// Bounded converters share one contract: (output, input, size in output units); they convert whole
// characters only, stop before the first character that would make the output exceed size units,
// and write the terminator only when fewer than size units were written. They return the number of
// units written (terminator excluded). UTF-16 texts are zero-terminated 16-bit units; surrogate
// pairs are not combined. A null text or output converts nothing.
//
// Thread contract: pure functions over caller buffers; no allocation, no lock.
#pragma once

#include <cstdint>

// 0x81..0x9F and 0xE0..0xFC start a two-byte character.
bool Sjis_IsLeadByte(std::uint8_t byte);

// Copies a Shift-JIS text; a lead byte followed by the terminator ends the copy (it is not copied).
int SjisText_CopyBounded(const char* text, char* buffer, int size);

// Looks a UTF-16 unit up: writes one byte (half-width katakana) or two (lead byte first) to out and
// returns 1 or 2; -1 when the code page has no mapping, which includes all of ASCII.
int Utf16_ToSjisChar(char16_t code, std::uint8_t* out);

// Decodes the character that starts with `first`; `next` points at the byte after it. 0xA1..0xDF
// is a one-byte character; any other byte is taken as a lead byte with next[0] as its trail.
// Returns the bytes consumed (1 or 2), or -1 when the code page has no mapping (a terminator as the
// first byte included; next is then not read).
int Sjis_ToUtf16Char(std::uint8_t first, const char* next, char16_t* out);

// Units below 0x80 become one byte; others are looked up, and one without mapping becomes '_'.
int Utf16Text_ToSjis(char* output, const char16_t* text, int size);

// Bytes below 0x80 become their code; others are decoded, and a byte that fails becomes '_' with
// only that byte consumed (a following trail byte is then converted by itself).
int SjisText_ToUtf16(const char* text, char16_t* output, int size);

// 0x00..0x7F and 0xA0..0xFF keep their value; 0x80..0x9F go through the code page, and the five
// unassigned bytes produce no unit.
int Cp1252Text_ToUtf16(char16_t* output, const char* text, int size);

// Units up to 0x7F are copied; others are looked up; a unit without entry below 0x100 is copied as
// its low byte, any other becomes '_'.
int Utf16Text_ToCp1252(char* output, const char16_t* text, int size);

// True when every unit is below 0x100 or has a Windows-1252 byte.
bool Utf16Text_IsCp1252(const char16_t* text);

// Writes the full-width form of a Shift-JIS text: printable ASCII and half-width katakana become
// two-byte characters, two-byte characters are copied, control bytes are copied. At most 128
// bytes and a terminator are written, so the buffer must hold 129 bytes. Does nothing when either
// pointer is null; returns 0.
inline constexpr int kSjisFullWidthCapacity = 129;
int Sjis_ToFullWidth(char* buffer, const char* text);
