#include "host/d3d9/call_counters.h"

namespace
{

constexpr const char* kNames[] = {
    "Direct3DCreate9",
    "CreateDevice",
    "TestCooperativeLevel",
    "Reset",
    "Present",
    "GetRasterStatus",
    "BeginScene",
    "EndScene",
    "Clear",
    "SetRenderState",
    "SetSamplerState",
    "SetTextureStageState",
    "SetTexture",
    "SetTransform",
    "SetViewport",
    "SetScissorRect",
    "SetClipPlane",
    "SetRenderTarget",
    "SetDepthStencilSurface",
    "SetStreamSource",
    "SetStreamSourceFreq",
    "SetIndices",
    "SetVertexDeclaration",
    "SetFVF",
    "SetVertexShader",
    "SetPixelShader",
    "SetVertexShaderConstantF",
    "SetVertexShaderConstantI",
    "SetVertexShaderConstantB",
    "SetPixelShaderConstantF",
    "SetPixelShaderConstantI",
    "SetPixelShaderConstantB",
    "SetSoftwareVertexProcessing",
    "DrawPrimitive",
    "DrawIndexedPrimitive",
    "DrawPrimitiveUP",
    "DrawIndexedPrimitiveUP",
    "CreateTexture",
    "CreateVolumeTexture",
    "CreateCubeTexture",
    "CreateVertexBuffer",
    "CreateIndexBuffer",
    "CreateRenderTarget",
    "CreateDepthStencilSurface",
    "CreateOffscreenPlainSurface",
    "CreateVertexDeclaration",
    "CreateVertexShader",
    "CreatePixelShader",
    "UpdateTexture",
    "UpdateSurface",
    "StretchRect",
    "GetRenderTargetData",
    "LockRect",
    "UnlockRect",
    "LockBox",
    "UnlockBox",
    "LockBuffer",
    "UnlockBuffer",
    "GenerateMipSubLevels",
    "EvictManagedResources",
    "Getter",
    "D3DXLoad",
    "D3DXShader",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == D3D9Call_Count, "one name per call kind");

} // namespace

const char* D3D9Call_Name(D3D9Call call)
{
    return call < D3D9Call_Count ? kNames[call] : "?";
}
