#include "render/shader_effect.h"

#include "core/diagnostics.h"
#include "platform/platform_allocator.h"
#include "render/device/graphics_lock.h"
#include "render/shader_blob.h"

#include <cstring>
#include <new>

namespace
{

constexpr std::uint32_t kEffectMagic = 0x58475347u; // "GSGX"

EffectNode* g_head = nullptr;
std::int32_t g_count = 0;
// The one-entry cache of Effect_FindById.
std::int32_t g_cachedId = -1;
EffectNode* g_cachedNode = nullptr;

std::uint32_t Word(const std::uint8_t* bytes, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

EffectNode* FindNode(std::int32_t id)
{
    if (id == -1)
        return nullptr;
    if (g_cachedNode != nullptr && g_cachedId == id)
        return g_cachedNode;
    for (EffectNode* node = g_head; node != nullptr; node = node->next)
    {
        if (node->id == id)
        {
            g_cachedId = id;
            g_cachedNode = node;
            return node;
        }
    }
    return nullptr;
}

EffectNode* FindSignature(const std::uint8_t* signature)
{
    for (EffectNode* node = g_head; node != nullptr; node = node->next)
        if (std::memcmp(node->signature, signature, sizeof node->signature) == 0)
            return node;
    return nullptr;
}

void DestroyNode(EffectNode* node)
{
    for (EffectNode** link = &g_head; *link != nullptr; link = &(*link)->next)
    {
        if (*link == node)
        {
            *link = node->next;
            break;
        }
    }
    --g_count;
    // The node's own reference of each shader.
    PixelShader_Release(ShaderPair_Pixel(node->id));
    VertexShader_Release(ShaderPair_Vertex(node->id));
    if (g_cachedNode == node)
    {
        g_cachedNode = nullptr;
        g_cachedId = -1;
    }
    node->~EffectNode();
    PlatformAllocator_Get()->Free(node);
}

// An embedded blob: its offset must leave room for a header inside the outer blob.
bool EmbeddedFits(std::size_t size, std::uint32_t offset)
{
    return offset >= kEffectHeaderBytes && offset < size && size - offset >= 112 && offset % 4 == 0;
}

// The slot argument of the shared blob forms is unused: an effect's id is its two shaders' handles.
std::int32_t FromBytes(const std::uint8_t* blob, std::size_t size, std::int32_t)
{
    if (size < kEffectHeaderBytes || Word(blob, 0) != kEffectMagic || blob[4] != 0)
    {
        Diag_Print("effects: not an effect blob\n");
        return -1;
    }
    const std::uint32_t vertexAt = Word(blob, 16);
    const std::uint32_t pixelAt = Word(blob, 24);
    if (!EmbeddedFits(size, vertexAt) || !EmbeddedFits(size, pixelAt))
    {
        Diag_Print("effects: embedded shader offsets 0x%X / 0x%X lie outside the blob\n", vertexAt, pixelAt);
        return -1;
    }
    GraphicsLockScope lock;
    if (EffectNode* shared = FindSignature(blob + 32))
    {
        const std::int32_t id = shared->id;
        Effect_AddRef(id);
        g_cachedId = id;
        g_cachedNode = shared;
        return id;
    }
    // Each embedded blob runs to the end of the outer one; its own checks bound what it reads.
    const std::int32_t pixel = PixelShader_FromBlob(blob + pixelAt, size - pixelAt, -1);
    if (pixel == -1)
        return -1;
    const std::int32_t vertex = VertexShader_FromBlob(blob + vertexAt, size - vertexAt, -1);
    if (vertex == -1)
    {
        PixelShader_Release(pixel);
        return -1;
    }
    void* block = PlatformAllocator_Get()->Alloc(sizeof(EffectNode));
    if (block == nullptr)
    {
        PixelShader_Release(pixel);
        VertexShader_Release(vertex);
        return -1;
    }
    auto* node = new (block) EffectNode{};
    node->refCount = 1;
    node->id = pixel | vertex;
    std::memcpy(node->signature, blob + 32, sizeof node->signature);
    // One reference of each shader for the node itself, one for its first user.
    PixelShader_AddRef(pixel);
    VertexShader_AddRef(vertex);
    node->next = g_head;
    g_head = node;
    ++g_count;
    g_cachedId = node->id;
    g_cachedNode = node;
    return node->id;
}

} // namespace

std::int32_t Effect_FromBlob(const void* blob, std::size_t size)
{
    return ShaderBlob_Unwrap(blob, size, 0, &FromBytes);
}

std::int32_t Effect_LoadFile(const char* path)
{
    return ShaderBlob_LoadFile(path, 0, &FromBytes);
}

std::int32_t Effect_AddRef(std::int32_t id)
{
    GraphicsLockScope lock;
    EffectNode* node = FindNode(id);
    if (node == nullptr)
        return 0;
    VertexShader_AddRef(ShaderPair_Vertex(id));
    PixelShader_AddRef(ShaderPair_Pixel(id));
    return ++node->refCount;
}

std::int32_t Effect_Release(std::int32_t id)
{
    GraphicsLockScope lock;
    EffectNode* node = FindNode(id);
    if (node == nullptr)
        return 0;
    PixelShader_Release(ShaderPair_Pixel(id));
    VertexShader_Release(ShaderPair_Vertex(id));
    if (--node->refCount > 0)
        return node->refCount;
    DestroyNode(node);
    return 0;
}

const EffectNode* Effect_FindById(std::int32_t id)
{
    GraphicsLockScope lock;
    return FindNode(id);
}

const EffectNode* Effect_FindBySignature(const std::uint8_t* signature)
{
    if (signature == nullptr)
        return nullptr;
    GraphicsLockScope lock;
    return FindSignature(signature);
}

std::int32_t Effect_Count()
{
    return g_count;
}

bool Effect_Register(std::int32_t id, const char* name)
{
    if (name == nullptr)
        return false;
    GraphicsLockScope lock;
    EffectNode* node = FindNode(id);
    if (node == nullptr)
        return false;
    NameKey_FromString(name, &node->name);
    node->named = 1;
    return true;
}

std::int32_t Effect_FindByKey(const NameKey& key)
{
    GraphicsLockScope lock;
    for (EffectNode* node = g_head; node != nullptr; node = node->next)
        if (node->named != 0 && NameKey_Equal(node->name, key))
            return node->id;
    return -1;
}

std::int32_t Effect_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    NameKey key;
    NameKey_FromString(name, &key);
    return Effect_FindByKey(key);
}
