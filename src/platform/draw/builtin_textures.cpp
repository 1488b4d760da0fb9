#include "platform/draw/builtin_textures.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/sllz.h"

#include <cstdio>

namespace
{

constexpr std::int32_t kNoTexture = -1;
constexpr int kBootTextures[] = {23, 24, 25, 27, 28, 29};
constexpr int kCreationOrder[kBuiltinTexturesCreated] = {2,  3,  1,  12, 13, 14, 15, 16, 17, 18,
                                                         19, 20, 21, 23, 24, 25, 27, 28, 29};

BuiltinTextureOps g_ops;
std::int32_t g_handles[kBuiltinTextureCount] = {kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture,
                                                kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture,
                                                kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture,
                                                kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture,
                                                kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture};

void Release(int index)
{
    if (g_handles[index] != kNoTexture && g_ops.release != nullptr)
    {
        g_ops.release(g_handles[index]);
    }
    g_handles[index] = kNoTexture;
}

} // namespace

void BuiltinTextures_SetOps(const BuiltinTextureOps& ops)
{
    g_ops = ops;
}

void BuiltinTextures_CreationList(std::int32_t textLanguage, int out[kBuiltinTexturesCreated])
{
    for (int i = 0; i < kBuiltinTexturesCreated; ++i)
    {
        out[i] = kCreationOrder[i];
    }
    switch (textLanguage)
    {
    case 2:
        out[0] = 6;
        break; // German
    case 3:
        out[0] = 4;
        break; // French
    case 4:
        out[0] = 10;
        break; // Spanish
    case 5:
        out[0] = 8;
        break; // Italian
    default:
        break; // Japanese and English keep 2 and 3
    }
    out[1] = out[0] + 1;
}

HRESULT BuiltinTextures_Create(std::int32_t textLanguage)
{
    if (g_ops.createFromDds == nullptr)
    {
        Diag_Print("built-in textures: no texture creation is installed\n");
        return E_FAIL;
    }
    void* block = nullptr;
    {
        ScopedHeap temp(kHeapTemp, false);
        block = Mem_AllocAligned(kBuiltinTextureDecodeBlock, 128);
    }
    if (block == nullptr)
    {
        Diag_Print("built-in textures: no 3 MB working block in \"TEMP\"\n");
        return E_OUTOFMEMORY;
    }
    // The sizes of the packed images become their start offsets.
    std::size_t starts[kBuiltinTextureCount];
    std::size_t offset = 0;
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        starts[i] = offset;
        offset += kBuiltinTexturePackedSizes[i];
    }
    int list[kBuiltinTexturesCreated];
    BuiltinTextures_CreationList(textLanguage, list);
    const auto* packed = reinterpret_cast<const std::uint8_t*>(kBuiltinTexturePacked);
    for (int index : list)
    {
        char name[32];
        std::snprintf(name, sizeof name, "tex_builtin_%02d", index);
        Release(index);
        const std::uint32_t size = kBuiltinTexturePackedSizes[index];
        if (starts[index] > kBuiltinTexturePackedBytes || kBuiltinTexturePackedBytes - starts[index] < size)
        {
            Diag_Print("built-in textures: %s lies outside the packed data\n", name);
            continue;
        }
        const std::int32_t unpacked = Sllz_DecodeBlock(packed + starts[index], size, block, kBuiltinTextureDecodeBlock);
        if (unpacked < 0)
        {
            Diag_Print("built-in textures: %s does not unpack\n", name);
            continue;
        }
        g_handles[index] =
            g_ops.createFromDds(name, static_cast<std::uint8_t*>(block), static_cast<std::size_t>(unpacked));
        if (g_handles[index] == kNoTexture)
        {
            Diag_Print("built-in textures: %s was not created\n", name);
        }
    }
    Mem_Free(block);
    return S_OK;
}

void BuiltinTextures_ReleaseBoot()
{
    for (int index : kBootTextures)
    {
        Release(index);
    }
}

void BuiltinTextures_ReleaseAll()
{
    for (int index = 0; index < kBuiltinTextureCount; ++index)
    {
        Release(index);
    }
}

std::int32_t BuiltinTexture_Get(int index)
{
    return index >= 0 && index < kBuiltinTextureCount ? g_handles[index] : kNoTexture;
}
