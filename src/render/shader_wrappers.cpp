#include "render/shader_wrappers.h"

#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"

#include <cstring>

namespace
{
const std::uint32_t* Aligned(const std::uint32_t* code)
{
    return (reinterpret_cast<std::uintptr_t>(code) & 3u) == 0 ? code : nullptr;
}
} // namespace

HRESULT VertexShaderWrapper_Create(const std::uint32_t* code, VertexShaderWrapper* wrapper)
{
    if (code == nullptr)
        return E_INVALIDARG;
    if ((Device_Globals().capsFlags & kDeviceCapsVertexShader20) == 0)
        return E_NOINTERFACE;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_UNEXPECTED;
    IDirect3DVertexShader9* shader = nullptr;
    HRESULT hr = device->CreateVertexShader(Aligned(code), &shader);
    if (FAILED(hr))
        return hr;
    wrapper->code = code;
    wrapper->shader = shader;
    wrapper->trackingNode = DeviceObjectList_Add(shader, kDeviceObjectVertexShader);
    return S_OK;
}

void VertexShaderWrapper_Release(VertexShaderWrapper* wrapper)
{
    if (wrapper == nullptr)
        return;
    if (IDirect3DDevice9* device = Device_Get())
    {
        IDirect3DVertexShader9* bound = nullptr;
        if (SUCCEEDED(device->GetVertexShader(&bound)) && bound != nullptr)
        {
            device->SetVertexShader(nullptr);
            bound->Release();
        }
    }
    DeviceObjectList_Unlink(wrapper->trackingNode);
    D3DObject_ReleaseFully(wrapper->shader);
    if (wrapper->ownedCode != nullptr)
        PlatformAllocator_Get()->Free(wrapper->ownedCode);
    std::memset(wrapper, 0, sizeof(*wrapper));
}

HRESULT ConstantTable_Create(const std::uint32_t* code, ConstantTableHolder* holder)
{
    if (holder->table != nullptr)
        return E_FAIL;
    ID3DXConstantTable* table = nullptr;
    HRESULT hr = D3DXGetShaderConstantTable(Aligned(code), &table);
    if (FAILED(hr))
        return hr;
    D3DXCONSTANTTABLE_DESC desc{};
    hr = table->GetDesc(&desc);
    if (FAILED(hr))
    {
        table->Release();
        return hr;
    }
    holder->table = table;
    holder->constantCount = desc.Constants;
    return S_OK;
}

void ConstantTable_Release(ConstantTableHolder* holder)
{
    if (holder != nullptr && holder->table != nullptr)
    {
        holder->table->Release();
        std::memset(holder, 0, sizeof(*holder));
    }
}
