// Call kinds of the software graphics device and the per-frame counters kept for each kind.
//
//   const D3D9FrameCounters& last = D3D9Host_LastFrameCounters(device);
//   EXPECT_EQ(last.calls[D3D9Call_SetRenderState], 0u);      // a steady frame sends no state
//   EXPECT_EQ(last.redundant[D3D9Call_SetTexture], 0u);      // nothing set to what it already was
//
// A frame ends with each successful Present. `redundant` counts setter calls whose value equals
// what the device already held. The same kinds name the calls that a test can make fail
// (D3D9Host_FailNext). Thread contract: counters are updated under the device lock; read them on
// the thread that drives the device.
#pragma once

#include <cstdint>

enum D3D9Call : std::uint16_t
{
    D3D9Call_Direct3DCreate9,
    D3D9Call_CreateDevice,
    D3D9Call_TestCooperativeLevel,
    D3D9Call_Reset,
    D3D9Call_Present,
    D3D9Call_GetRasterStatus,
    D3D9Call_BeginScene,
    D3D9Call_EndScene,
    D3D9Call_Clear,
    D3D9Call_SetRenderState,
    D3D9Call_SetSamplerState,
    D3D9Call_SetTextureStageState,
    D3D9Call_SetTexture,
    D3D9Call_SetTransform,
    D3D9Call_SetViewport,
    D3D9Call_SetScissorRect,
    D3D9Call_SetClipPlane,
    D3D9Call_SetRenderTarget,
    D3D9Call_SetDepthStencilSurface,
    D3D9Call_SetStreamSource,
    D3D9Call_SetStreamSourceFreq,
    D3D9Call_SetIndices,
    D3D9Call_SetVertexDeclaration,
    D3D9Call_SetFVF,
    D3D9Call_SetVertexShader,
    D3D9Call_SetPixelShader,
    D3D9Call_SetVertexShaderConstantF,
    D3D9Call_SetVertexShaderConstantI,
    D3D9Call_SetVertexShaderConstantB,
    D3D9Call_SetPixelShaderConstantF,
    D3D9Call_SetPixelShaderConstantI,
    D3D9Call_SetPixelShaderConstantB,
    D3D9Call_SetSoftwareVertexProcessing,
    D3D9Call_DrawPrimitive,
    D3D9Call_DrawIndexedPrimitive,
    D3D9Call_DrawPrimitiveUP,
    D3D9Call_DrawIndexedPrimitiveUP,
    D3D9Call_CreateTexture,
    D3D9Call_CreateVolumeTexture,
    D3D9Call_CreateCubeTexture,
    D3D9Call_CreateVertexBuffer,
    D3D9Call_CreateIndexBuffer,
    D3D9Call_CreateRenderTarget,
    D3D9Call_CreateDepthStencilSurface,
    D3D9Call_CreateOffscreenPlainSurface,
    D3D9Call_CreateVertexDeclaration,
    D3D9Call_CreateVertexShader,
    D3D9Call_CreatePixelShader,
    D3D9Call_UpdateTexture,
    D3D9Call_UpdateSurface,
    D3D9Call_StretchRect,
    D3D9Call_GetRenderTargetData,
    D3D9Call_LockRect,
    D3D9Call_UnlockRect,
    D3D9Call_LockBox,
    D3D9Call_UnlockBox,
    D3D9Call_LockBuffer,
    D3D9Call_UnlockBuffer,
    D3D9Call_GenerateMipSubLevels,
    D3D9Call_EvictManagedResources,
    D3D9Call_Getter,     // every Get... call of the device (bound objects, states, descriptions)
    D3D9Call_D3DXLoad,   // image loads and texture creation from files in memory
    D3D9Call_D3DXShader, // shader constant tables, disassembly and semantics queries
    D3D9Call_Count
};

struct D3D9FrameCounters
{
    std::uint32_t calls[D3D9Call_Count];
    std::uint32_t redundant[D3D9Call_Count];
    std::uint32_t primitives; // primitives drawn by the draw calls of the frame
    std::uint64_t frame;      // number of the frame these counts belong to (presents before it)
};

// Name of a call kind for messages ("SetRenderState"); "?" for a value out of range.
const char* D3D9Call_Name(D3D9Call call);
