// Wrappers of the device's vertex shaders and of shader constant tables.
//
//   VertexShaderWrapper vs{};
//   if (SUCCEEDED(VertexShaderWrapper_Create(code, &vs))) ... device->SetVertexShader(vs.shader) ...
//   VertexShaderWrapper_Release(&vs);
//   ConstantTableHolder table{};
//   ConstantTable_Create(code, &table);               // table.table, table.constantCount
//
// Thread contract: creation may run on the mesh loader thread (tracking takes the graphics lock).
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/d3dx9.h"
#include "render/device/device_object_list.h"

#include <cstdint>

struct VertexShaderWrapper
{
    const std::uint32_t* code; // shader code; may sit directly after the wrapper
    IDirect3DVertexShader9* shader;
    DeviceObjectNode* trackingNode; // kind 11
    // A separately allocated copy of the code (platform allocator) that the release frees; null when
    // the code is not the wrapper's.
    void* ownedCode;
};

// E_INVALIDARG for no code; E_NOINTERFACE without vertex shader 2.0; the device's result otherwise.
HRESULT VertexShaderWrapper_Create(const std::uint32_t* code, VertexShaderWrapper* wrapper);
void VertexShaderWrapper_Release(VertexShaderWrapper* wrapper);

struct ConstantTableHolder
{
    ID3DXConstantTable* table;
    std::uint32_t constantCount;
    std::uint32_t reserved[2];
};
// E_FAIL when the holder already has a table.
HRESULT ConstantTable_Create(const std::uint32_t* code, ConstantTableHolder* holder);
void ConstantTable_Release(ConstantTableHolder* holder);
