// UTF-16 <-> UTF-8 for the stand-ins' own files and logs (wide texts of the platform interfaces).
// Unpaired surrogates and malformed bytes become U+FFFD. Thread contract: pure functions.
#pragma once

#include <string>

std::string HostUtf_16To8(const std::u16string& text);
std::u16string HostUtf_8To16(const std::string& text);
