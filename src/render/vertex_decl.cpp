#include "render/vertex_decl.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"
#include "render/device/device_lifecycle.h"
#include "render/device/device_object_list.h"
#include "render/device/graphics_lock.h"

#include <cstring>
#include <new>

namespace vertex_decl_cpp
{

struct DeclCache
{
    VertexDecl* head = nullptr;
    VertexDecl* tail = nullptr;
    std::uint32_t length = 0;
    std::uint32_t live = 0;
};
DeclCache g_cache;
VertexDecl* g_current = nullptr;

// The shared declarations of the device layer.
constexpr int kSharedMax = 8;
VertexDecl* g_shared[kSharedMax] = {};

void Unlink(VertexDecl* decl)
{
    if (decl->prev != nullptr)
        decl->prev->next = decl->next;
    else if (g_cache.head == decl)
        g_cache.head = decl->next;
    if (decl->next != nullptr)
        decl->next->prev = decl->prev;
    else if (g_cache.tail == decl)
        g_cache.tail = decl->prev;
    decl->prev = decl->next = nullptr;
    if (g_cache.length > 0)
        --g_cache.length;
}

void Destroy(VertexDecl* decl)
{
    GraphicsLockScope lock;
    if (g_cache.live > 0)
        --g_cache.live;
    D3DVertexDecl_Release(&decl->device);
    Unlink(decl);
    if (g_current == decl)
        g_current = nullptr;
    decl->~VertexDecl();
    PlatformAllocator_Get()->Free(decl);
}

VertexDecl* NewDecl()
{
    void* block = PlatformAllocator_Get()->Alloc(sizeof(VertexDecl));
    if (block == nullptr)
    {
        Diag_Print("vertex declarations: out of memory\n");
        return nullptr;
    }
    auto* decl = new (block) VertexDecl{};
    decl->refCount = 1;
    decl->elements[0].usage = kVertexElementEnd;
    decl->next = g_cache.head;
    if (g_cache.head != nullptr)
        g_cache.head->prev = decl;
    else
        g_cache.tail = decl;
    g_cache.head = decl;
    ++g_cache.length;
    ++g_cache.live;
    return decl;
}

int EndIndex(const VertexElement* elements)
{
    int n = 0;
    while (n <= kVertexElementsMax && elements[n].usage != kVertexElementEnd)
        ++n;
    return n;
}

// A new declaration whose elements are filled; null (and nothing left) when the device refuses it.
VertexDecl* Finish(VertexDecl* decl)
{
    if (FAILED(D3DVertexDecl_Create(decl->elements, &decl->device, decl->elementCount)))
    {
        VertexDecl_Release(decl);
        return nullptr;
    }
    decl->holder = &decl->device;
    return decl;
}

// A cached declaration whose device object went with an earlier device gets a new one.
VertexDecl* AddRefLocked(VertexDecl* decl)
{
    if (decl->holder == nullptr)
    {
        if (FAILED(D3DVertexDecl_Create(decl->elements, &decl->device, decl->elementCount)))
            return nullptr;
        decl->holder = &decl->device;
    }
    ++decl->refCount;
    return decl;
}

} // namespace vertex_decl_cpp

HRESULT D3DVertexDecl_Create(const VertexElement* elements, VertexDeclHolder* holder, std::uint32_t count)
{
    if (elements == nullptr || holder == nullptr || count == 0 ||
        count > static_cast<std::uint32_t>(kVertexElementsMax))
        return E_INVALIDARG;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_FAIL;
    D3DVERTEXELEMENT9 converted[kVertexElementsMax + 1];
    std::uint32_t extent = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const VertexElement& e = elements[i];
        converted[i].Stream = static_cast<std::uint16_t>(e.stream);
        converted[i].Offset = static_cast<std::uint16_t>(e.offset);
        converted[i].Type = static_cast<std::uint8_t>(e.type & 0xFFFF);
        converted[i].Method = 0;
        converted[i].Usage = static_cast<std::uint8_t>(e.usage & 0xFF);
        converted[i].UsageIndex = static_cast<std::uint8_t>((e.usage >> 8) & 0xFF);
        extent += e.type >> 16;
    }
    converted[count] = D3DDECL_END;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    const HRESULT hr = device->CreateVertexDeclaration(converted, &declaration);
    if (FAILED(hr))
        return hr;
    holder->declaration = declaration;
    holder->extent = extent;
    holder->elementSize = 16;
    holder->elementCount = count;
    holder->node = DeviceObjectList_Add(declaration, kDeviceObjectDeclaration);
    return S_OK;
}

void D3DVertexDecl_Release(VertexDeclHolder* holder)
{
    if (holder == nullptr)
        return;
    DeviceObjectList_Unlink(holder->node);
    holder->node = nullptr;
    D3DObject_ReleaseFully(holder->declaration);
    *holder = VertexDeclHolder{};
}

VertexDecl* VertexDecl_FromCode(std::uint64_t code)
{
    GraphicsLockScope lock;
    for (VertexDecl* d = vertex_decl_cpp::g_cache.head; d != nullptr; d = d->next)
    {
        if (d->streamCount == 1 && d->codes[0] == code)
            return vertex_decl_cpp::AddRefLocked(d);
    }
    VertexDecl* decl = vertex_decl_cpp::NewDecl();
    if (decl == nullptr)
        return nullptr;
    std::uint32_t stride = 0;
    const int count = VertexFormat_BuildElements(code, decl->elements, &stride);
    decl->elementCount = static_cast<std::uint32_t>(count);
    decl->strides[0] = stride;
    decl->codes[0] = code;
    decl->streamCount = 1;
    if (count == 0)
    {
        VertexDecl_Release(decl);
        return nullptr;
    }
    return vertex_decl_cpp::Finish(decl);
}

VertexDecl* VertexDecl_FromCodes(const std::uint64_t* codes, std::uint32_t count)
{
    if (codes == nullptr || count == 0 || count > 2)
        return nullptr;
    if (count == 1)
        return VertexDecl_FromCode(codes[0]);
    GraphicsLockScope lock;
    for (VertexDecl* d = vertex_decl_cpp::g_cache.head; d != nullptr; d = d->next)
    {
        if (d->streamCount == count && d->codes[0] == codes[0] && d->codes[1] == codes[1])
            return vertex_decl_cpp::AddRefLocked(d);
    }
    VertexDecl* decl = vertex_decl_cpp::NewDecl();
    if (decl == nullptr)
        return nullptr;
    std::uint32_t total = 0;
    for (std::uint32_t s = 0; s < count; ++s)
    {
        VertexElement built[kVertexElementsMax + 1];
        std::uint32_t stride = 0;
        const int n = VertexFormat_BuildElements(codes[s], built, &stride);
        if (total + static_cast<std::uint32_t>(n) > static_cast<std::uint32_t>(kVertexElementsMax))
        {
            total = 0;
            break;
        }
        for (int i = 0; i < n; ++i)
        {
            decl->elements[total] = built[i];
            decl->elements[total].stream = s;
            ++total;
        }
        decl->strides[s] = stride;
        decl->codes[s] = codes[s];
    }
    decl->elements[total].usage = kVertexElementEnd;
    decl->elementCount = total;
    decl->streamCount = count;
    if (total == 0)
    {
        VertexDecl_Release(decl);
        return nullptr;
    }
    return vertex_decl_cpp::Finish(decl);
}

VertexDecl* VertexDecl_FromElements(const VertexElement* elements)
{
    if (elements == nullptr)
        return nullptr;
    const int end = vertex_decl_cpp::EndIndex(elements);
    if (end == 0 || end > kVertexElementsMax)
        return nullptr;
    GraphicsLockScope lock;
    for (VertexDecl* d = vertex_decl_cpp::g_cache.head; d != nullptr; d = d->next)
    {
        if (d->elementCount == static_cast<std::uint32_t>(end) &&
            std::memcmp(d->elements, elements, sizeof(VertexElement) * static_cast<std::size_t>(end)) == 0)
            return vertex_decl_cpp::AddRefLocked(d);
    }
    VertexDecl* decl = vertex_decl_cpp::NewDecl();
    if (decl == nullptr)
        return nullptr;
    std::uint32_t highest = 0;
    for (int i = 0; i < end; ++i)
    {
        decl->elements[i] = elements[i];
        const std::uint32_t stream = elements[i].stream;
        if (stream < 2)
            decl->strides[stream] += elements[i].type >> 16;
        if (stream > highest)
            highest = stream;
    }
    decl->elements[end] = {kVertexElementEnd, 0, 0, 0};
    decl->elementCount = static_cast<std::uint32_t>(end);
    decl->streamCount = highest + 1;
    return vertex_decl_cpp::Finish(decl);
}

VertexDecl* VertexDecl_Reduced(std::uint64_t code)
{
    // The depth-only filter layout: float3 position, four normalised-byte weights, blend indices, a
    // normalised-byte normal and one half2 texture set.
    constexpr std::uint64_t kFilter = 0x18001FC3ull | (4ull << 32);
    VertexElement filter[kVertexElementsMax + 1];
    VertexElement full[kVertexElementsMax + 1];
    const int filterCount = VertexFormat_BuildElements(kFilter, filter, nullptr);
    const int count = VertexFormat_BuildElements(code, full, nullptr);
    if (count == 0)
        return nullptr;
    VertexElement kept[kVertexElementsMax + 1];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        for (int f = 0; f < filterCount; ++f)
        {
            if (filter[f].usage == full[i].usage)
            {
                kept[n++] = full[i];
                break;
            }
        }
    }
    kept[n] = {kVertexElementEnd, 0, 0, 0};
    return VertexDecl_FromElements(kept);
}

std::int32_t VertexDecl_AddRef(VertexDecl* decl)
{
    return GraphicsLock_AddRef(decl);
}

std::int32_t VertexDecl_Release(VertexDecl* decl)
{
    if (decl == nullptr)
        return 0;
    std::int32_t remaining = 0;
    {
        GraphicsLockScope lock;
        remaining = --decl->refCount;
    }
    if (remaining <= 0)
    {
        vertex_decl_cpp::Destroy(decl);
        return 0;
    }
    return remaining;
}

std::uint32_t VertexDecl_LiveCount()
{
    return vertex_decl_cpp::g_cache.live;
}

void VertexDecl_ReleaseDeviceObjects()
{
    GraphicsLockScope lock;
    for (VertexDecl* d = vertex_decl_cpp::g_cache.head; d != nullptr; d = d->next)
    {
        D3DVertexDecl_Release(&d->device);
        d->holder = nullptr;
    }
    vertex_decl_cpp::g_current = nullptr;
}

void Device_SetVertexFormat(VertexDecl* decl)
{
    IDirect3DDevice9* device = Device_Get();
    if (decl != nullptr)
    {
        if (device != nullptr && decl->holder != nullptr)
            device->SetVertexDeclaration(decl->holder->declaration);
    }
    else if (vertex_decl_cpp::g_current != nullptr && device != nullptr)
    {
        device->SetFVF(D3DFVF_XYZ);
    }
    vertex_decl_cpp::g_current = decl;
}

VertexDecl* Device_CurrentVertexFormat()
{
    return vertex_decl_cpp::g_current;
}

std::uint32_t Device_CurrentVertexStride()
{
    return vertex_decl_cpp::g_current != nullptr ? vertex_decl_cpp::g_current->strides[0] : 0;
}

void Device_ForgetVertexFormat()
{
    vertex_decl_cpp::g_current = nullptr;
}

VertexDecl* VertexDecl_Shared(std::uint64_t code)
{
    for (VertexDecl* decl : vertex_decl_cpp::g_shared)
    {
        if (decl != nullptr && decl->streamCount == 1 && decl->codes[0] == code)
            return decl;
    }
    for (VertexDecl*& slot : vertex_decl_cpp::g_shared)
    {
        if (slot == nullptr)
        {
            slot = VertexDecl_FromCode(code);
            return slot;
        }
    }
    Diag_Print("vertex declarations: no room for another shared declaration\n");
    return nullptr;
}

void Device_UseVertexFormat(std::uint64_t code)
{
    VertexDecl* decl = VertexDecl_Shared(code);
    if (decl != nullptr && vertex_decl_cpp::g_current != decl)
        Device_SetVertexFormat(decl);
}

void VertexDeclaration_ReleaseShared()
{
    for (VertexDecl*& slot : vertex_decl_cpp::g_shared)
    {
        VertexDecl_Release(slot);
        slot = nullptr;
    }
}
