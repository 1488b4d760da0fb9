// Fuzz target of the shader program build: arbitrary bytes offered as a pixel shader blob, a vertex
// shader blob and an effect blob (each possibly SLLZ-wrapped) to a device of the stand-in. Whatever
// is built is released again, so the slot tables end every input empty.
#include "core/heap.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/shader_blob.h"
#include "render/shader_effect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

bool DeviceReady()
{
    static const bool ready = []
    {
        if (Mem_InitHeaps() != S_OK)
            return false;
        const D3D9HostAdapter adapter = D3D9Host_DefaultAdapter();
        D3D9Host_SetAdapters({adapter});
        Device_ConfigureAdapter(adapter.identifier.DeviceName, adapter.identifier.Description);
        const DeviceCreateParams params = Device_OffscreenParams(64, 64);
        return SUCCEEDED(Device_Create(&params));
    }();
    return ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!DeviceReady())
        std::abort();
    const std::int32_t pixel = PixelShader_FromBlob(data, size, -1);
    if (pixel != -1)
    {
        const PixelShaderObject* object = PixelShader_Get(pixel);
        if (object == nullptr)
            std::abort();
        while (PixelShader_Release(pixel) != 0)
        {
        }
    }
    const std::int32_t vertex = VertexShader_FromBlob(data, size, -1);
    if (vertex != -1)
    {
        while (VertexShader_Release(vertex) != 0)
        {
        }
    }
    const std::int32_t effect = Effect_FromBlob(data, size);
    if (effect != -1)
        Effect_Release(effect);
    return 0;
}
