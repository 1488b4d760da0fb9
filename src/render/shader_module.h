// The run-time shader module: a shared library whose "StartEntry" fills a "QVSM" descriptor with its
// effect blobs. Loading it binds the library, creates one effect per blob through the device layer,
// calls "StopEntry"(0, 0) and unloads the library again; the effects live in the returned record.
//
//   ShaderModule* module = ShaderModule_Load("module/w32/kelmar_shader_w32.dll");
//   if (module == nullptr) ... the module is missing: start-up ends without a message
//   ...
//   ShaderModule_Release(module);   // drops one reference; the last one releases every effect
//
// Thread contract: main thread, after the device exists (the effects are device objects).
#pragma once

#include "core/result.h"

#include <cstdint>

struct ShaderModule;

// The record, or null: a missing file, a library that cannot be loaded or has no "StartEntry", a
// changed magic or another version, or an effect that cannot be created.
ShaderModule* ShaderModule_Load(const char* path);
// 0, or E_FAIL (see ShaderModule_Load); the record keeps the effects created before a failure.
HRESULT ShaderModule_LoadBlobs(const char* path, ShaderModule* module);

// One more reference; the new count.
std::uint32_t ShaderModule_AddRef(ShaderModule* module);
// One reference less; at 0 every effect is released and the record freed. Null is ignored. Returns
// the remaining count.
std::uint32_t ShaderModule_Release(ShaderModule* module);

// The effect handles the module created, in blob order.
std::uint32_t ShaderModule_EffectCount(const ShaderModule* module);
std::int32_t ShaderModule_Effect(const ShaderModule* module, std::uint32_t index);

// The module effects the frame renderer keeps (one reference each, registered under the names of
// render/module_effects.h) after the module record itself is released; -1 when the module did not
// hand that effect over. Released at device shutdown.
std::int32_t ModuleEffects_Get(int which);
void ModuleEffects_ReleaseAll();
