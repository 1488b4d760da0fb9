// Vertex declarations: one reference-counted VertexDecl per distinct layout, so that equal layouts
// share one device declaration, and the device's current declaration.
//
//   VertexDecl* decl = VertexDecl_FromCode(kVertexFormat2D);   // existing or new, one reference
//   Device_SetVertexFormat(decl);                              // SetVertexDeclaration
//   ...
//   VertexDecl_Release(decl);                                  // the last reference destroys it
//
// The shared declarations are the device layer's own (the 2D vertex format and the screen-quad
// layouts): made on first use, released by VertexDeclaration_ReleaseShared at shutdown.
// Thread contract: the cache and every reference count change under the graphics lock; the setter
// runs on the drawing thread.
#pragma once

#include "core/result.h"
#include "render/vertex_format.h"

#include <cstdint>

class IDirect3DVertexDeclaration9;
struct DeviceObjectNode;

// The device side of a declaration.
struct VertexDeclHolder
{
    IDirect3DVertexDeclaration9* declaration;
    std::uint32_t extent;      // summed byte size of the streams
    std::uint32_t elementSize; // 16
    std::uint32_t elementCount;
    DeviceObjectNode* node;
};

struct VertexDecl
{
    std::int32_t refCount;
    VertexDeclHolder* holder; // &device once built
    std::uint32_t elementCount;
    std::uint32_t streamCount;
    std::uint32_t strides[2];
    std::uint64_t codes[2]; // zero when built from an element list
    VertexDecl* prev;
    VertexDecl* next;
    VertexElement elements[kVertexElementsMax + 1];
    VertexDeclHolder device;
};

// E_INVALIDARG for no elements or more than 16; otherwise the device's result.
HRESULT D3DVertexDecl_Create(const VertexElement* elements, VertexDeclHolder* holder, std::uint32_t count);
void D3DVertexDecl_Release(VertexDeclHolder* holder);

VertexDecl* VertexDecl_FromCode(std::uint64_t code);
// At most two codes (one per stream).
VertexDecl* VertexDecl_FromCodes(const std::uint64_t* codes, std::uint32_t count);
VertexDecl* VertexDecl_FromElements(const VertexElement* elements);
// The position, blend, normal and first texture-set elements of a layout, for depth-only drawing.
VertexDecl* VertexDecl_Reduced(std::uint64_t code);
// Adds one reference (null ignored); the new count.
std::int32_t VertexDecl_AddRef(VertexDecl* decl);
// Drops one reference; at zero destroys it. Returns the remaining count.
std::int32_t VertexDecl_Release(VertexDecl* decl);

// Live declarations in the cache.
std::uint32_t VertexDecl_LiveCount();
// Releases the device objects of every cached declaration (the device is about to go); the records
// stay and are built again on their next use only through a new declaration.
void VertexDecl_ReleaseDeviceObjects();

// Null: SetFVF(D3DFVF_XYZ) once (only when a declaration was current). A declaration: always sent.
void Device_SetVertexFormat(VertexDecl* decl);
VertexDecl* Device_CurrentVertexFormat();
// The stride of stream 0 of the current declaration (0 without one).
std::uint32_t Device_CurrentVertexStride();
// Forgets the current declaration without a device call (program start, device reset).
void Device_ForgetVertexFormat();

// The device layer's shared declarations by code: made on first use and kept until
// VertexDeclaration_ReleaseShared (no reference is added for the caller).
VertexDecl* VertexDecl_Shared(std::uint64_t code);
// Makes the shared declaration of a code current (no device call when it is current already).
void Device_UseVertexFormat(std::uint64_t code);
