// Resources of a program's own module: blocks of bytes filed by type, id and language, found,
// loaded and locked as the platform's resource calls do. A module files its blocks once at start
// (HostResource_Register); there is no executable resource section on this host.
//
//   HostResource_Register(nullptr, RT_STRING, 313, 1033, block, size);   // the program's module
//   HRSRC found = FindResourceExW(nullptr, RT_STRING, 313, 1033);
//   if (found != nullptr) {
//       const void* bytes = LockResource(LoadResource(nullptr, found));
//       std::uint32_t size = SizeofResource(nullptr, found);
//   }
//
// Module null means the program itself. Registered blocks are copied and live until the process
// ends. Thread contract: any thread.
#pragma once

#include <cstdint>

struct HostResource;
using HRSRC = const HostResource*;
using HGLOBAL = const HostResource*;

inline constexpr std::uint32_t RT_STRING = 6;

// Files (or replaces) a block. False for a null block with a non-zero size.
bool HostResource_Register(const void* module, std::uint32_t type, std::uint32_t id, std::uint16_t language,
                           const void* data, std::uint32_t size);
// Null when the module has no block of that type, id and language (no other language is tried).
HRSRC FindResourceExW(const void* module, std::uint32_t type, std::uint32_t id, std::uint16_t language);
HGLOBAL LoadResource(const void* module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);
std::uint32_t SizeofResource(const void* module, HRSRC resource);
