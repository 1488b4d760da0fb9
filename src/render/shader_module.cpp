#include "render/shader_module.h"

#include "core/diagnostics.h"
#include "core/plugin.h"
#include "core/unaligned.h"
#include "host/d3d9/shader_program.h"
#include "platform/file_api.h"
#include "platform/mount_tree.h"
#include "platform/platform_allocator.h"
#include "render/device/graphics_lock.h"
#include "render/module_effects.h"
#include "render/shader_effect.h"

#include <algorithm>
#include <cstring>
#include <new>

struct ShaderModule
{
    std::int32_t refCount;
    std::int32_t* effects;
    std::uint32_t effectCount;
    std::uint32_t effectCapacity;
};

namespace shader_module_cpp
{

// The effects the frame renderer keeps from the module (one reference each), by module order.
std::int32_t g_kept[kModuleEffectCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

// A module hands its blobs over as bare pointers; their extent comes from their own headers, each
// offset and program size bounded so that a damaged header cannot send the reader far away.
std::size_t ProgramEnd(const std::uint8_t* blob, std::size_t programAt)
{
    const std::uint32_t size = Unaligned_Load32(blob + programAt + 4);
    if (size < 12 || size > kD3D9ShaderMaxBytes)
        return 0;
    return programAt + size;
}

std::size_t EmbeddedExtent(const std::uint8_t* blob, bool pixel)
{
    if (!pixel)
        return ProgramEnd(blob, 112);
    std::size_t end = 112;
    for (std::size_t i = 0; i < 16; ++i)
    {
        const std::uint32_t entry = Unaligned_Load32(blob + 48 + 4 * i);
        if (entry < 16)
            continue;
        if (entry > kD3D9ShaderMaxBytes)
            return 0;
        const std::size_t programEnd = ProgramEnd(blob, entry);
        if (programEnd == 0)
            return 0;
        end = std::max(end, programEnd);
    }
    return end;
}

std::size_t EffectBlobExtent(const void* blob)
{
    const auto* bytes = static_cast<const std::uint8_t*>(blob);
    if (std::memcmp(bytes, "SLLZ", 4) == 0)
    {
        std::uint32_t blockSize = Unaligned_Load32(bytes + 12);
        if (bytes[4] != 0)
            blockSize = __builtin_bswap32(blockSize);
        return blockSize <= kD3D9ShaderMaxBytes ? blockSize : 0;
    }
    if (std::memcmp(bytes, "GSGX", 4) != 0)
        return 0;
    const std::uint32_t vertexAt = Unaligned_Load32(bytes + 16);
    const std::uint32_t pixelAt = Unaligned_Load32(bytes + 24);
    if (vertexAt < kEffectHeaderBytes || pixelAt < kEffectHeaderBytes || vertexAt > kD3D9ShaderMaxBytes ||
        pixelAt > kD3D9ShaderMaxBytes)
        return 0;
    const std::size_t vertexEnd = EmbeddedExtent(bytes + vertexAt, false);
    const std::size_t pixelEnd = EmbeddedExtent(bytes + pixelAt, true);
    if (vertexEnd == 0 || pixelEnd == 0)
        return 0;
    return std::max(vertexAt + vertexEnd, pixelAt + pixelEnd);
}

bool Append(ShaderModule* module, std::int32_t id)
{
    if (module->effectCount == module->effectCapacity)
    {
        const std::uint32_t capacity = module->effectCapacity == 0 ? 16 : module->effectCapacity * 2;
        auto* grown = static_cast<std::int32_t*>(PlatformAllocator_Get()->Alloc(sizeof(std::int32_t) * capacity));
        if (grown == nullptr)
            return false;
        if (module->effects != nullptr)
        {
            std::memcpy(grown, module->effects, sizeof(std::int32_t) * module->effectCount);
            PlatformAllocator_Get()->Free(module->effects);
        }
        module->effects = grown;
        module->effectCapacity = capacity;
    }
    module->effects[module->effectCount++] = id;
    return true;
}

// Found in a mounted device, or as a file of the operating system.
bool ModuleFileExists(const char* path)
{
    DeviceId device = kInvalidDeviceId;
    std::int32_t file = -1;
    const int resolved = FileSystem_Resolve(path, &device, &file);
    if (resolved == 0)
        return true;
    if (resolved == 1)
        return false;
    return File_Exists(path) == 1;
}

void KeepModuleEffects(const ShaderModule* module)
{
    const std::uint32_t count = std::min<std::uint32_t>(module->effectCount, kModuleEffectCount);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (g_kept[i] != -1)
            continue;
        g_kept[i] = module->effects[i];
        Effect_AddRef(g_kept[i]);
        Effect_Register(g_kept[i], kModuleEffectNames[i]);
    }
}

// 0, S_FALSE for a library that could not be loaded (no effects), or E_FAIL.
HRESULT LoadBlobs(const char* path, ShaderModule* module)
{
    if (path == nullptr || module == nullptr || !ModuleFileExists(path))
    {
        Diag_Print("shader module: \"%s\" not found\n", path != nullptr ? path : "");
        return E_FAIL;
    }
    ShaderModuleDescriptor descriptor{};
    descriptor.magic = kShaderModuleMagic;
    void* library = Plugin_Start(path, sizeof descriptor, &descriptor);
    if (library == nullptr)
    {
        Diag_Print("shader module: \"%s\" cannot be loaded\n", path);
        return S_FALSE;
    }
    HRESULT result = S_OK;
    if (!ShaderModuleDescriptor_IsValid(descriptor) || (descriptor.blobCount != 0 && descriptor.blobs == nullptr))
    {
        Diag_Print("shader module: \"%s\" did not fill its descriptor\n", path);
        result = E_FAIL;
    }
    for (std::uint32_t i = 0; SUCCEEDED(result) && i < descriptor.blobCount; ++i)
    {
        const void* blob = descriptor.blobs[i];
        const std::size_t extent = blob != nullptr ? EffectBlobExtent(blob) : 0;
        const std::int32_t id = extent != 0 ? Effect_FromBlob(blob, extent) : -1;
        if (id == -1)
        {
            Diag_Print("shader module: blob %u of \"%s\" is not a usable effect\n", i, path);
            result = E_FAIL;
        }
        else if (!Append(module, id))
        {
            Effect_Release(id);
            result = E_FAIL;
        }
    }
    Plugin_Stop(library);
    return result;
}

} // namespace shader_module_cpp

HRESULT ShaderModule_LoadBlobs(const char* path, ShaderModule* module)
{
    const HRESULT hr = shader_module_cpp::LoadBlobs(path, module);
    return hr == S_FALSE ? S_OK : hr;
}

ShaderModule* ShaderModule_Load(const char* path)
{
    void* block = PlatformAllocator_Get()->Alloc(sizeof(ShaderModule));
    if (block == nullptr)
        return nullptr;
    auto* module = new (block) ShaderModule{};
    module->refCount = 1;
    const HRESULT hr = shader_module_cpp::LoadBlobs(path, module);
    // A library that could not be loaded leaves no effects: for start-up that is no module at all.
    if (hr != S_OK)
    {
        ShaderModule_Release(module);
        return nullptr;
    }
    shader_module_cpp::KeepModuleEffects(module);
    return module;
}

std::uint32_t ShaderModule_AddRef(ShaderModule* module)
{
    if (module == nullptr)
        return 0;
    GraphicsLockScope lock;
    return static_cast<std::uint32_t>(++module->refCount);
}

std::uint32_t ShaderModule_Release(ShaderModule* module)
{
    if (module == nullptr)
        return 0;
    {
        GraphicsLockScope lock;
        if (--module->refCount > 0)
            return static_cast<std::uint32_t>(module->refCount);
    }
    for (std::uint32_t i = 0; i < module->effectCount; ++i)
        Effect_Release(module->effects[i]);
    if (module->effects != nullptr)
        PlatformAllocator_Get()->Free(module->effects);
    module->~ShaderModule();
    PlatformAllocator_Get()->Free(module);
    return 0;
}

std::uint32_t ShaderModule_EffectCount(const ShaderModule* module)
{
    return module != nullptr ? module->effectCount : 0;
}

std::int32_t ShaderModule_Effect(const ShaderModule* module, std::uint32_t index)
{
    return module != nullptr && index < module->effectCount ? module->effects[index] : -1;
}

std::int32_t ModuleEffects_Get(int which)
{
    return which >= 0 && which < kModuleEffectCount ? shader_module_cpp::g_kept[which] : -1;
}

void ModuleEffects_ReleaseAll()
{
    for (std::int32_t& id : shader_module_cpp::g_kept)
    {
        if (id != -1)
            Effect_Release(id);
        id = -1;
    }
}
