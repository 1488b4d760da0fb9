// UTF-16 <-> UTF-8 for the stand-ins' own files and logs (wide texts of the platform interfaces),
// and the bounded copy of a wide text into a fixed field of a platform record.
//
//   std::string name8 = HostUtf_16To8(name16);          // for a file or the log
//   bool ok = false;  HostUtf_16To8(text16, &ok);       // ok: nothing had to be replaced
//   HostUtf_CopyBounded(info->name, 260, name16);       // cut to fit, always terminated
//
// Unpaired surrogates and malformed bytes become U+FFFD; `wellFormed`, when given, tells whether
// any did. Thread contract: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string HostUtf_16To8(std::u16string_view text, bool* wellFormed = nullptr);
std::u16string HostUtf_8To16(std::string_view text, bool* wellFormed = nullptr);

// Copies `src` into `dst[capacity]` (capacity > 0), cut to capacity - 1 units, and terminates it.
void HostUtf_CopyBounded(char16_t* dst, std::size_t capacity, std::u16string_view src);
