// The run-time shader module of the demo and the tests ("kelmar_shader_w32.dll", loaded with dlopen
// whatever its name): "StartEntry" fills the caller's "QVSM" descriptor with the effect blobs of the
// catalogue, in the order of render/module_effects.h; "StopEntry" lets them go. The program creates
// its effects between the two calls and unloads the module at once.
#include "core/plugin.h"
#include "shader_catalogue.h"

#include <cstdint>
#include <vector>

namespace
{

std::vector<std::vector<std::uint8_t>> g_blobs;
std::vector<const void*> g_pointers;

} // namespace

extern "C" __attribute__((visibility("default"))) int StartEntry(std::uint32_t size, void* descriptor)
{
    if (size != sizeof(ShaderModuleDescriptor) || descriptor == nullptr)
        return -1;
    auto* d = static_cast<ShaderModuleDescriptor*>(descriptor);
    // The caller presets the magic; a descriptor without it is not ours to fill.
    if (d->magic != kShaderModuleMagic)
        return -1;
    g_blobs = ShaderCatalogue_ModuleEffectBlobs();
    g_pointers.clear();
    for (const std::vector<std::uint8_t>& blob : g_blobs)
        g_pointers.push_back(blob.data());
    d->version = kShaderModuleVersionHigh << 16;
    d->blobCount = static_cast<std::uint32_t>(g_pointers.size());
    d->blobs = g_pointers.data();
    return 0;
}

extern "C" __attribute__((visibility("default"))) int StopEntry(std::uint32_t, void*)
{
    g_pointers.clear();
    g_blobs.clear();
    return 0;
}
