#include "render/device/device_reset.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/texture_table.h"

std::int32_t DeviceLostFlag = 0;

namespace device_reset_cpp
{
DeviceResetHooks g_hooks{};
} // namespace device_reset_cpp

void Device_SetResetHooks(const DeviceResetHooks& hooks)
{
    device_reset_cpp::g_hooks = hooks;
}

std::int32_t Device_IsLost()
{
    return DeviceLostFlag;
}

HRESULT Device_CheckLostAndReset()
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return S_OK;
    const HRESULT level = device->TestCooperativeLevel();
    DeviceLostFlag = level == D3DERR_DEVICELOST ? 1 : 0;
    if (DeviceLostFlag != 0)
        return S_FALSE;
    if (SUCCEEDED(level))
        return S_OK;
    if (device_reset_cpp::g_hooks.resetHeld != nullptr && device_reset_cpp::g_hooks.resetHeld())
        return S_FALSE;

    // Everything in the default pool goes before the device can be reset.
    if (device_reset_cpp::g_hooks.releaseForReset != nullptr)
        device_reset_cpp::g_hooks.releaseForReset();
    TextureTable_ReleaseForReset();
    const HRESULT hr = Device_Reset();
    if (FAILED(hr))
        Diag_Print("graphics device: reset failed (0x%08X); tried again at the next frame end\n",
                   static_cast<unsigned>(hr));
    TextureTable_RecreateAfterReset();
    if (device_reset_cpp::g_hooks.recreateAfterReset != nullptr)
        device_reset_cpp::g_hooks.recreateAfterReset();
    Device_ResetFrameState();
    RenderStates_InvalidateAll();
    return hr;
}

void Device_ResetFrameState()
{
    // 1. Render-state defaults.
    RenderStates_ResetFrameDefaults();
    // 2. Persistent shader constants and booleans.
    Constants_Reupload();
    // 3. Stage bindings.
    Stages_ResetFrameBindings();
    // 4. Back to the back buffer when a set is still current (its resolve is not performed).
    TargetBindingState& binding = TargetBinding_State();
    if (binding.currentSet != nullptr)
    {
        binding.currentSet = nullptr;
        ScreenMetrics().target = ScreenMetrics().backBuffer;
        binding.cachedId = 0;
        binding.cachedLevel = 0;
        if (SUCCEEDED(RenderTargets_SetCount(1)) && SUCCEEDED(RenderTargets_SetColor(kSurfaceBackBuffer, 0)))
        {
            RenderTargets_SetDepth(kSurfaceDefaultDepth);
            RenderTargets_Apply();
        }
    }
    // 5. The device's default depth-stencil surface.
    binding.depthStencilId = kDepthStencilIdDefault;
    // 6. Index buffer and streams.
    if (device_reset_cpp::g_hooks.resetStreams != nullptr)
        device_reset_cpp::g_hooks.resetStreams();
    // 7. The next camera and world setters always upload.
    Constants_InvalidateMatrices();
    // 8. The bone matrices as vertex constants 88-103.
    if (IDirect3DDevice9* device = Device_Get())
        device->SetVertexShaderConstantF(88, &Constants_Matrices().bonesTransposed[0].r[0].x, 16);
}
