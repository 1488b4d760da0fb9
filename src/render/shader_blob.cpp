#include "render/shader_blob.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/unaligned.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/shader_program.h"
#include "platform/file_api.h"
#include "platform/sllz.h"
#include "render/device/device.h"
#include "render/device/graphics_lock.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace shader_blob_cpp
{

constexpr std::uint32_t kPixelMagic = 0x53505347u;  // "GSPS"
constexpr std::uint32_t kVertexMagic = 0x53565347u; // "GSVS"
constexpr std::size_t kVertexProgramOffset = 112;
constexpr std::uint32_t kVertexCountMask = 0x00FFFFFFu;

PixelShaderObject* g_pixel[kShaderSlots];
VertexShaderObject* g_vertex[kShaderSlots];

// A program of the device's format that lies wholly inside the blob.
bool ProgramFits(const std::uint8_t* blob, std::size_t size, std::size_t at)
{
    if (at >= size || at % 4 != 0 || reinterpret_cast<std::uintptr_t>(blob + at) % 4 != 0)
        return false;
    D3D9ShaderProgram program{};
    return SUCCEEDED(D3D9ShaderProgram_Parse(blob + at, size - at, &program));
}

template <typename Object>
std::int32_t ChooseSlot(Object* const* table, std::int32_t slot)
{
    if (slot >= 0)
        return slot < kShaderSlots && table[slot] == nullptr ? slot : -1;
    for (std::int32_t s = kShaderLoadedSlots - 1; s >= 0; --s)
        if (table[s] == nullptr)
            return s;
    Diag_Print("shaders: no free slot\n");
    return -1;
}

template <typename Object>
Object* FindSignature(Object* const* table, const std::uint8_t* signature)
{
    for (int s = 0; s < kShaderSlots; ++s)
        if (table[s] != nullptr && std::memcmp(table[s]->signature, signature, 32) == 0)
            return table[s];
    return nullptr;
}

void ReleaseVariants(PixelShaderObject* object)
{
    for (int i = 0; i < kPixelShaderVariants; ++i)
        if (object->variants[i] != nullptr && (object->sharedMask & (1u << i)) == 0)
            object->variants[i]->Release();
}

// The program of the first variant that is not shared (entries name their offsets in the blob).
const std::uint32_t* FirstProgram(const std::uint8_t* blob, const PixelShaderObject* object)
{
    for (int i = 0; i < kPixelShaderVariants; ++i)
    {
        if ((object->sharedMask & (1u << i)) != 0 || object->variants[i] == nullptr)
            continue;
        const std::uint32_t entry = Unaligned_Load32(blob + 48 + 4u * static_cast<std::uint32_t>(i));
        return reinterpret_cast<const std::uint32_t*>(blob + entry);
    }
    return nullptr;
}

std::int32_t PixelFromBytes(const std::uint8_t* blob, std::size_t size, std::int32_t slot)
{
    if (size < 112 || Unaligned_Load32(blob + 0) != kPixelMagic || blob[4] != 0)
        return -1;
    const std::uint32_t version = Unaligned_Load32(blob + 8);
    if (version < kPixelBlobMinVersion)
    {
        Diag_Print("shaders: pixel shader blob version 0x%X is too old\n", version);
        return -1;
    }
    GraphicsLockScope lock;
    if (PixelShaderObject* shared = FindSignature(g_pixel, blob + 16))
    {
        shared->refCount += 1;
        return shared->handle;
    }
    IDirect3DDevice9* device = Device_Get();
    const std::int32_t chosen = ChooseSlot(g_pixel, slot);
    if (device == nullptr || chosen < 0)
        return -1;
    auto* object = static_cast<PixelShaderObject*>(Mem_Alloc(sizeof(PixelShaderObject)));
    if (object == nullptr)
        return -1;
    std::memset(object, 0, sizeof *object);
    for (int i = 0; i < kPixelShaderVariants; ++i)
    {
        const std::uint32_t entry = Unaligned_Load32(blob + 48 + 4u * static_cast<std::uint32_t>(i));
        bool ok;
        if (entry < kPixelShaderVariants)
        {
            ok = entry < static_cast<std::uint32_t>(i);
            if (ok)
            {
                object->variants[i] = object->variants[entry];
                object->sharedMask = static_cast<std::uint16_t>(object->sharedMask | (1u << i));
            }
        }
        else
        {
            ok = ProgramFits(blob, size, entry) &&
                 SUCCEEDED(device->CreatePixelShader(reinterpret_cast<const std::uint32_t*>(blob + entry),
                                                     &object->variants[i]));
        }
        if (!ok)
        {
            Diag_Print("shaders: pixel shader variant %d is not usable\n", i);
            ReleaseVariants(object);
            Mem_Free(object);
            return -1;
        }
    }
    std::memcpy(object->signature, blob + 16, sizeof object->signature);
    object->instructionCount = version >= 0x40000 ? (std::uint32_t{blob[16 + 29]} << 8 | blob[16 + 30]) : 0;
    if (const auto* code = FirstProgram(blob, object))
    {
        // Older blobs carry no counts: the disassembly states them.
        ID3DXBuffer* text = nullptr;
        if (version < 0x40000 && SUCCEEDED(D3DXDisassembleShader(code, 0, nullptr, &text)) && text != nullptr)
        {
            object->instructionCount =
                ShaderText_InstructionCount(static_cast<const char*>(text->GetBufferPointer()), text->GetBufferSize());
            text->Release();
        }
        D3DXGetShaderInputSemantics(code, nullptr, &object->inputCount);
        D3DXGetShaderOutputSemantics(code, nullptr, &object->outputCount);
        const char* samplers[16] = {};
        std::uint32_t samplerCount = 16;
        if (SUCCEEDED(D3DXGetShaderSamplers(code, samplers, &samplerCount)))
            object->samplerCount = samplerCount;
    }
    object->refCount = 1;
    object->handle = chosen << 16;
    g_pixel[chosen] = object;
    return object->handle;
}

std::int32_t VertexFromBytes(const std::uint8_t* blob, std::size_t size, std::int32_t slot)
{
    if (size < kVertexProgramOffset || Unaligned_Load32(blob + 0) != kVertexMagic || blob[4] != 0)
        return -1;
    const char* layout = reinterpret_cast<const char*>(blob + 48);
    if (std::memchr(layout, 0, 64) == nullptr || std::strncmp(layout, "GS", 2) != 0)
    {
        Diag_Print("shaders: vertex shader blob with layout \"%.8s...\" refused\n", layout);
        return -1;
    }
    const std::uint32_t version = Unaligned_Load32(blob + 8);
    GraphicsLockScope lock;
    if (VertexShaderObject* shared = FindSignature(g_vertex, blob + 16))
    {
        shared->first = (shared->first & ~kVertexCountMask) | ((shared->first + 1) & kVertexCountMask);
        return shared->slot;
    }
    IDirect3DDevice9* device = Device_Get();
    const std::int32_t chosen = ChooseSlot(g_vertex, slot);
    if (device == nullptr || chosen < 0 || !ProgramFits(blob, size, kVertexProgramOffset))
        return -1;
    IDirect3DVertexShader9* shader = nullptr;
    if (FAILED(
            device->CreateVertexShader(reinterpret_cast<const std::uint32_t*>(blob + kVertexProgramOffset), &shader)))
        return -1;
    auto* object = static_cast<VertexShaderObject*>(Mem_Alloc(sizeof(VertexShaderObject)));
    if (object == nullptr)
    {
        shader->Release();
        return -1;
    }
    std::memset(object, 0, sizeof *object);
    object->first = 1 | (version >= 0x30000 ? std::uint32_t{blob[31]} << 24 : 0u);
    object->slot = chosen;
    object->shader = shader;
    std::memcpy(object->signature, blob + 16, sizeof object->signature);
    std::memcpy(object->layoutName, layout, sizeof object->layoutName);
    std::uint64_t codes[8];
    const int codeCount = VertexFormat_ParseName(layout, codes, 8);
    object->decl = codeCount > 0 ? VertexDecl_FromCodes(codes, static_cast<std::uint32_t>(codeCount)) : nullptr;
    g_vertex[chosen] = object;
    return chosen;
}

PixelShaderObject* PixelAt(std::int32_t handle)
{
    if ((static_cast<std::uint32_t>(handle) >> 16 & 0xFFFFu) == 0xFFFFu)
        return nullptr;
    const std::int32_t slot = handle >> 16 & 0x7FFF;
    return slot < kShaderSlots ? g_pixel[slot] : nullptr;
}

VertexShaderObject* VertexAt(std::int32_t handle)
{
    if ((static_cast<std::uint32_t>(handle) & 0xFFFFu) == 0xFFFFu)
        return nullptr;
    const std::int32_t slot = handle & 0x7FFF;
    return slot < kShaderSlots ? g_vertex[slot] : nullptr;
}

} // namespace shader_blob_cpp

std::uint32_t ShaderText_InstructionCount(const char* text, std::size_t length)
{
    static constexpr char kWord[] = "approximately";
    if (text == nullptr)
        return 0;
    const std::string_view view(text, strnlen(text, length));
    const std::size_t at = view.find(kWord);
    if (at == std::string_view::npos)
        return 0;
    // The text is the device's own, but its length is checked all the same: copy what follows.
    char tail[64] = {};
    view.copy(tail, sizeof tail - 1, at);
    int count = 0;
    if (std::sscanf(tail, "approximately %d instruction", &count) != 1 || count < 0)
        return 0;
    return static_cast<std::uint32_t>(count);
}

std::int32_t ShaderBlob_Unwrap(const void* blob, std::size_t size, std::int32_t slot, ShaderBlobForm form)
{
    if (blob == nullptr)
        return -1;
    if (Sllz_IsBlock(blob, size) == 0)
        return form(static_cast<const std::uint8_t*>(blob), size, slot);
    FileImage* decoded = Sllz_DecodeAlloc(blob, size);
    if (decoded == nullptr)
        return -1;
    const std::int32_t result = form(decoded->data, decoded->dataSize, slot);
    FileImage_Release(decoded);
    return result;
}

std::int32_t ShaderBlob_LoadFile(const char* path, std::int32_t slot, ShaderBlobForm form)
{
    FileImage* image = File_Load(path, kFileLoadUnpack);
    if (image == nullptr)
        return -1;
    const std::int32_t result = form(image->data, image->dataSize, slot);
    FileImage_Release(image);
    return result;
}

std::int32_t PixelShader_FromBlob(const void* blob, std::size_t size, std::int32_t slot)
{
    return ShaderBlob_Unwrap(blob, size, slot, &shader_blob_cpp::PixelFromBytes);
}

std::int32_t VertexShader_FromBlob(const void* blob, std::size_t size, std::int32_t slot)
{
    return ShaderBlob_Unwrap(blob, size, slot, &shader_blob_cpp::VertexFromBytes);
}

std::int32_t PixelShader_LoadFile(const char* path, std::int32_t slot)
{
    return ShaderBlob_LoadFile(
        path, slot, [](const std::uint8_t* b, std::size_t n, std::int32_t s) { return PixelShader_FromBlob(b, n, s); });
}

std::int32_t VertexShader_LoadFile(const char* path, std::int32_t slot)
{
    return ShaderBlob_LoadFile(path, slot,
                               [](const std::uint8_t* b, std::size_t n, std::int32_t s)
                               { return VertexShader_FromBlob(b, n, s); });
}

std::uint32_t PixelShader_AddRef(std::int32_t handle)
{
    GraphicsLockScope lock;
    PixelShaderObject* object = shader_blob_cpp::PixelAt(handle);
    return object != nullptr ? ++object->refCount : 0;
}

std::uint32_t VertexShader_AddRef(std::int32_t handle)
{
    GraphicsLockScope lock;
    VertexShaderObject* object = shader_blob_cpp::VertexAt(handle);
    if (object == nullptr)
        return 0;
    object->first = (object->first & ~shader_blob_cpp::kVertexCountMask) |
                    ((object->first + 1) & shader_blob_cpp::kVertexCountMask);
    return object->first & shader_blob_cpp::kVertexCountMask;
}

std::uint32_t PixelShader_Release(std::int32_t handle)
{
    GraphicsLockScope lock;
    PixelShaderObject* object = shader_blob_cpp::PixelAt(handle);
    if (object == nullptr)
        return 0;
    if (--object->refCount != 0)
        return object->refCount;
    shader_blob_cpp::ReleaseVariants(object);
    shader_blob_cpp::g_pixel[handle >> 16 & 0x7FFF] = nullptr;
    Mem_Free(object);
    return 0;
}

std::uint32_t VertexShader_Release(std::int32_t handle)
{
    GraphicsLockScope lock;
    VertexShaderObject* object = shader_blob_cpp::VertexAt(handle);
    if (object == nullptr)
        return 0;
    const std::uint32_t count = (object->first & shader_blob_cpp::kVertexCountMask) - 1;
    object->first = (object->first & ~shader_blob_cpp::kVertexCountMask) | count;
    if (count != 0)
        return count;
    if (object->shader != nullptr)
        object->shader->Release();
    if (object->decl != nullptr)
        VertexDecl_Release(object->decl);
    shader_blob_cpp::g_vertex[handle & 0x7FFF] = nullptr;
    Mem_Free(object);
    return 0;
}

const PixelShaderObject* PixelShader_Get(std::int32_t handle)
{
    GraphicsLockScope lock;
    return shader_blob_cpp::PixelAt(handle);
}

const VertexShaderObject* VertexShader_Get(std::int32_t slot)
{
    GraphicsLockScope lock;
    return shader_blob_cpp::VertexAt(slot);
}

VertexDecl* VertexShader_DeclOf(std::int32_t slot)
{
    if (slot < 0 || slot >= kShaderSlots)
        return nullptr;
    const VertexShaderObject* object = __atomic_load_n(&shader_blob_cpp::g_vertex[slot], __ATOMIC_ACQUIRE);
    return object != nullptr ? object->decl : nullptr;
}
