#include "core/plugin.h"

#include "core/diagnostics.h"

#include <dlfcn.h>

bool ShaderModuleDescriptor_IsValid(const ShaderModuleDescriptor& descriptor)
{
    return descriptor.magic == kShaderModuleMagic && (descriptor.version >> 16) == kShaderModuleVersionHigh;
}

void* Plugin_Start(const char* path, std::uint32_t size, void* descriptor)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        return nullptr;
    }
    auto start = reinterpret_cast<PluginEntry>(dlsym(module, "StartEntry"));
    if (start == nullptr)
    {
        Diag_Print("Plugin_Start: \"%s\" has no StartEntry\n", path);
        dlclose(module);
        return nullptr;
    }
    start(size, descriptor);
    return module;
}

void Plugin_Stop(void* module)
{
    if (module == nullptr)
    {
        return;
    }
    if (auto stop = reinterpret_cast<PluginEntry>(dlsym(module, "StopEntry")))
    {
        stop(0, nullptr);
    }
    dlclose(module);
}
