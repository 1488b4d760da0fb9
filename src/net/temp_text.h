// One static 512-byte text buffer for short diagnostic lines of the network code.
//
//   const char* line = Str_FormatTemp("Steam() Leave Lobby %llu\n", lobby);
//
// The text is cut at 511 characters and stays valid until the next call. Thread contract: main
// thread only (one buffer).
#pragma once

inline constexpr int kTempTextBytes = 512;

const char* Str_FormatTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));
