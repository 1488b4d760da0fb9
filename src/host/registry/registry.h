// The system registry: keys under two roots holding text and number values, kept in a small text
// file, "registry.reg" under the per-user state folder (Host_HomeFolder(), host/environment.h), so
// that separate processes see the same values. The file reads like an exported registry file:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Orvo\Halvane]
//   "locale"="3082"
//   "count"=dword:00000001
//
// Usage:
//   HKEY key = 0;
//   if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvo\\Halvane", 0, KEY_READ, &key) == ERROR_SUCCESS) {
//       std::uint8_t data[2048] = {};
//       std::uint32_t size = sizeof data, type = 0;
//       RegQueryValueExW(key, u"locale", nullptr, &type, data, &size);   // UTF-16 text, terminated
//       RegCloseKey(key);
//   }
//
// Key and value names compare without regard to ASCII case. Thread contract: any thread; a write
// replaces the file whole (write and rename), so a reader never sees half a file.
#pragma once

#include <cstdint>
#include <string>

using HKEY = std::uintptr_t;
using LSTATUS = std::int32_t;

inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;

inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_DWORD = 4;

// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY root, const char16_t* subKey, std::uint32_t options, std::uint32_t access, HKEY* out);
// Opens the key, creating it (and its parents) when missing. ERROR_ACCESS_DENIED when the file
// cannot be written.
LSTATUS RegCreateKeyExW(HKEY root, const char16_t* subKey, HKEY* out);
// Copies the value: REG_SZ as UTF-16 with its terminator, REG_DWORD as 4 bytes. With data null
// only the size is reported; a buffer too small gives ERROR_MORE_DATA and the size needed.
LSTATUS RegQueryValueExW(HKEY key, const char16_t* name, std::uint32_t* reserved, std::uint32_t* type,
                         std::uint8_t* data, std::uint32_t* size);
LSTATUS RegSetValueExW(HKEY key, const char16_t* name, std::uint32_t reserved, std::uint32_t type,
                       const std::uint8_t* data, std::uint32_t size);
LSTATUS RegDeleteValueW(HKEY key, const char16_t* name);
LSTATUS RegCloseKey(HKEY key);

// Test side: keys opened and not yet closed, the file's path, and text values in one call.
int HostRegistry_OpenKeyCount();
std::string HostRegistry_FilePath();
bool HostRegistry_SetString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                            const std::u16string& value);
bool HostRegistry_DeleteKey(HKEY root, const std::u16string& subKey);
