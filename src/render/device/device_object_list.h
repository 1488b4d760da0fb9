// The tracking list in which every Direct3D object of the device layer is registered with a kind,
// so that shutdown can release whatever is left.
//
//   DeviceObjectList_Create();                                    // device creation
//   DeviceObjectNode* node = DeviceObjectList_Add(texture, kDeviceObjectTexture2D);
//   ...
//   DeviceObjectList_Unlink(node);                                // the owner releases the object itself
//   DeviceObjectList_ReleaseAll();                                // device release: what is left goes
//
// Nodes come from one pool block carved at creation; new nodes go to the head of the list. A full
// pool makes Add return null (the object is then simply not tracked, and its owner still releases it).
// Thread contract: Add and Unlink take the graphics lock (graphics_lock.h); Create and ReleaseAll run
// on the main thread during device creation and release.
#pragma once

#include "core/result.h"
#include "host/d3d9/unknown.h"

#include <cstdint>

// Kinds of the wrappers that register their objects.
enum DeviceObjectKind : std::uint32_t
{
    kDeviceObjectSurface = 1, // created depth-stencil and colour surfaces
    kDeviceObjectTexture2D = 3,
    kDeviceObjectVolumeTexture = 4,
    kDeviceObjectCubeTexture = 5,
    kDeviceObjectVertexBuffer = 6,
    kDeviceObjectIndexBuffer = 7,
    kDeviceObjectDeclaration = 10,
    kDeviceObjectVertexShader = 11,
    kDeviceObjectView = 13, // borrowed references: one Release at shutdown
};

struct DeviceObjectNode
{
    D3D9Unknown* object;
    std::uint32_t kind;
    DeviceObjectNode* next;
    DeviceObjectNode* previous;
};

// The pool holds as many nodes as 16-byte nodes fit in one megabyte.
inline constexpr std::uint32_t kDeviceObjectNodes = (1u << 20) / 16;

// E_OUTOFMEMORY when the pool block cannot be had; S_OK (doing nothing) when it exists already.
HRESULT DeviceObjectList_Create();
// Registers an object; null when the list does not exist or its pool is used up.
DeviceObjectNode* DeviceObjectList_Add(D3D9Unknown* object, std::uint32_t kind);
// Takes a node out of the list and back to the pool (null ignored).
void DeviceObjectList_Unlink(DeviceObjectNode* node);
// Releases every tracked object until it has no reference (kind 13: one Release), clears the nodes
// and frees the pool.
void DeviceObjectList_ReleaseAll();
// Objects tracked now.
std::uint32_t DeviceObjectList_Count();

// Drops every reference the object holds until it is destroyed (null ignored): how the device layer
// lets go of the objects it created, whoever else still counts on them.
void D3DObject_ReleaseFully(D3D9Unknown* object);
