// Run-time modules: a shared library loaded by path whose "StartEntry" fills a descriptor.
//
//   ShaderModuleDescriptor d{};
//   d.magic = kShaderModuleMagic;
//   void* module = Plugin_Start("module/w32/kelmar_shader_w32.dll", sizeof d, &d);
//   if (module != nullptr && ShaderModuleDescriptor_IsValid(d)) { /* copy the blobs it points at */ }
//   Plugin_Stop(module);                 // StopEntry(0, 0), then the library is released
//
// Entry points use the C calling convention: int StartEntry(uint32_t size, void* descriptor) and
// int StopEntry(uint32_t, void*); their results are ignored.
// Thread contract: main thread (start-up); the module's own code decides what else is safe.
#pragma once

#include <cstdint>

// "QVSM" as bytes 'Q','V','S','M' in memory.
inline constexpr std::uint32_t kShaderModuleMagic = 0x4D535651u;
inline constexpr std::uint32_t kShaderModuleVersionHigh = 0x0010u;

struct ShaderModuleDescriptor
{
    std::uint32_t magic;
    std::uint32_t version; // the high 16 bits must be 0x0010
    std::uint32_t blobCount;
    const void* const* blobs;
};

// The magic unchanged and the version's high half 0x0010.
bool ShaderModuleDescriptor_IsValid(const ShaderModuleDescriptor& descriptor);

using PluginEntry = int (*)(std::uint32_t size, void* descriptor);

// Null when the library does not load or has no "StartEntry" (it is then unloaded again).
void* Plugin_Start(const char* path, std::uint32_t size, void* descriptor);
// Calls "StopEntry"(0, 0) when the module exports it, then releases the library. Null is ignored.
void Plugin_Stop(void* module);
