#include "render/device/device_object_list.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "render/device/graphics_lock.h"

#include <cstring>

namespace
{

struct DeviceObjectListHeader
{
    DeviceObjectNode* freeNodes;
    DeviceObjectNode* pool;
    DeviceObjectNode* head;
    std::uint32_t count;
};

DeviceObjectListHeader g_list{};

} // namespace

HRESULT DeviceObjectList_Create()
{
    GraphicsLockScope lock;
    if (g_list.pool != nullptr)
        return S_OK;
    auto* pool = static_cast<DeviceObjectNode*>(
        ProcessHeap_AllocAlignedZeroed(128, sizeof(DeviceObjectNode) * kDeviceObjectNodes));
    if (pool == nullptr)
        return E_OUTOFMEMORY;
    for (std::uint32_t i = 0; i + 1 < kDeviceObjectNodes; ++i)
        pool[i].next = &pool[i + 1];
    g_list = {pool, pool, nullptr, 0};
    return S_OK;
}

DeviceObjectNode* DeviceObjectList_Add(D3D9Unknown* object, std::uint32_t kind)
{
    GraphicsLockScope lock;
    DeviceObjectNode* node = g_list.freeNodes;
    if (node == nullptr)
    {
        if (g_list.pool != nullptr)
            Diag_Print("device object list: all %u nodes in use, object not tracked\n", kDeviceObjectNodes);
        return nullptr;
    }
    g_list.freeNodes = node->next;
    node->object = object;
    node->kind = kind;
    node->previous = nullptr;
    node->next = g_list.head;
    if (g_list.head != nullptr)
        g_list.head->previous = node;
    g_list.head = node;
    ++g_list.count;
    return node;
}

void DeviceObjectList_Unlink(DeviceObjectNode* node)
{
    if (node == nullptr)
        return;
    GraphicsLockScope lock;
    if (g_list.pool == nullptr || node < g_list.pool || node >= g_list.pool + kDeviceObjectNodes)
        return;
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else if (g_list.head == node)
        g_list.head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    std::memset(node, 0, sizeof(*node));
    node->next = g_list.freeNodes;
    g_list.freeNodes = node;
    --g_list.count;
}

void DeviceObjectList_ReleaseAll()
{
    GraphicsLockScope lock;
    for (DeviceObjectNode* node = g_list.head; node != nullptr; node = node->next)
    {
        if (node->object == nullptr)
            continue;
        if (node->kind == kDeviceObjectView)
            node->object->Release();
        else
            D3DObject_ReleaseFully(node->object);
        node->object = nullptr;
    }
    ProcessHeap_FreeAligned(g_list.pool);
    g_list = {};
}

std::uint32_t DeviceObjectList_Count()
{
    return g_list.count;
}

void D3DObject_ReleaseFully(D3D9Unknown* object)
{
    if (object == nullptr)
        return;
    while (object->Release() != 0)
    {
    }
}
