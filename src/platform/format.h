// The platform layer's own printf-style formatter. Every text the program builds (paths, resource
// names, messages, INI values, error texts) goes through here instead of the C library.
//
//   char path[260];
//   Str_Format(path, "stage/n%02d_network_%02d%s", stage, area, ".par");   // caller sizes the buffer
//   if (Format_BoundedArgs(line, sizeof line, "%s=%d", key, value) < 0) { ... the line was cut ... }
//
// Grammar: '%' [-] [0] [width digits and '*'] [.precision] [hh|h|l|ll] conversion
//   d i         signed decimal; hh and h sign-extend from 8 and 16 bits, ll is 64-bit
//   u x X p     unsigned decimal / lower hex / upper hex; hh and h mask to 8 and 16 bits, ll is 64-bit
//   s           text (a null pointer prints "(null)"); precision ignored
//   c           the low byte of an int; width ignored
//   f           double with `precision` decimals, 3 by default; "inf" / "nan" with their sign
//   %           a '%'
// There are no '+', ' ' or '#' flags and no precision for integers or texts. Any other conversion
// character prints nothing (it and its flags, width and precision are dropped); a '%' ending the format ends the
// output. Width '*' takes an int argument; a negative one left-aligns.
//
// 64-bit host: 'l' reads a long and keeps its low 32 bits (long was 32-bit where these formats were
// written), and 'p' reads a pointer and prints all of it. Callers pass what printf would expect for
// the same format, so the compiler checks every call.
//
// Thread contract: pure functions over the caller's buffers; any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Writes at most size - 1 characters and a terminator (nothing at all when size is 0). Returns the
// number of characters written, or -1 when anything was cut.
int Format_Bounded(char* buffer, std::size_t size, const char* format, va_list args);
int Format_BoundedArgs(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Writes the whole output and its terminator; the caller's buffer must hold them. Returns the number
// of characters written (terminator excluded).
int Format_Unbounded(char* buffer, const char* format, va_list args);
int Str_Format(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Digit converters: write the digits least significant first into scratch (at most 20 digits and a
// sign) and return their count. The signed decimal forms append '-' after the digits of a negative
// value, so reading the scratch backwards gives the text.
int Digits_Hex64Upper(std::uint64_t value, char* scratch);
int Digits_Hex64Lower(std::uint64_t value, char* scratch);
int Digits_Hex32Upper(std::uint32_t value, char* scratch);
int Digits_Hex32Lower(std::uint32_t value, char* scratch);
int Digits_Dec64Unsigned(std::uint64_t value, char* scratch);
int Digits_Dec64Signed(std::int64_t value, char* scratch);
int Digits_Dec32Unsigned(std::uint32_t value, char* scratch);
int Digits_Dec32Signed(std::int32_t value, char* scratch);

inline constexpr int kDigitsScratchSize = 24;
