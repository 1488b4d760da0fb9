#include "render/device/device_lifecycle.h"

#include "core/diagnostics.h"
#include "core/name_key.h"
#include "core/timer.h"
#include "game/launcher_config.h"
#include "host/d3d9/d3d9.h"
#include "host/window/window.h"
#include "platform/platform_allocator.h"
#include "render/builtin_shaders.h"
#include "render/cmd_packets.h"
#include "render/debug_font.h"
#include "render/device/device.h"
#include "render/device/device_reset.h"
#include "render/device/graphics_lock.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/gpu_index_buffer.h"
#include "render/light_constants.h"
#include "render/render_surface.h"
#include "render/shader_module.h"
#include "render/sprite_queue.h"
#include "render/texture_desc.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <cmath>
#include <cstring>

std::int32_t DeviceFrameInterval = 1;

namespace
{

struct LifecycleState
{
    bool started = false;
    PlatformAllocator* previousAllocator = nullptr;
    GpuIndexBuffer* triangleIndices = nullptr; // TriangleListIndices
    GpuIndexBuffer* quadIndices = nullptr;     // QuadListIndices
    bool (*resetHeld)() = nullptr;
};
LifecycleState g_life;
DeviceFrameStats g_stats{};
std::uint64_t (*g_statsClock)() = nullptr;

constexpr std::uint32_t kDefaultTextureFormat = 0x200015; // A8R8G8B8, four bytes a pixel
constexpr const char* kDefaultTextureNames[3] = {"dummy_white", "dummy_black", "dummy_nmap"};
constexpr std::uint32_t kDefaultTexturePixels[3] = {0xFFFFFFFFu, 0xFF000000u, 0xFF8080FFu};
constexpr std::int32_t kCubicFilterSlot = 24;
constexpr std::int32_t kErrorWhiteSlot = 25;

std::uint64_t RealClockMs()
{
    const std::uint64_t frequency = Timer_Frequency();
    return frequency != 0 ? Timer_Read() * 1000 / frequency : 0;
}

std::uint64_t NowMs()
{
    return g_statsClock != nullptr ? g_statsClock() : RealClockMs();
}

// Creates one default texture in its fixed slot and names it in a group (no name: not registered).
void CreateDefaultTexture(std::int32_t slot, const char* name, std::uint32_t group, std::uint32_t usage,
                          std::uint32_t width, const std::uint32_t* pixels)
{
    if (TextureSlot_CreateWithPixels(slot, usage, width, 1, kDefaultTextureFormat, pixels) != slot)
    {
        Diag_Print("graphics device: default texture %d could not be created\n", static_cast<int>(slot));
        return;
    }
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr)
        return;
    if (name != nullptr)
    {
        NameKey key;
        NameKey_FromString(name, &key);
        TextureNameRegistry_Link(record, key, group);
    }
    TextureRecord_ComputeSize(record);
}

void PlaceWindow(const DeviceStartParams& start, std::uint32_t mode, const RECT& current)
{
    if (start.window == nullptr || mode == 0)
        return;
    if (mode == 2)
    {
        MoveWindow(start.window, current.left, current.top, current.right - current.left, current.bottom - current.top,
                   true);
        return;
    }
    RECT outer{0, 0, static_cast<std::int32_t>(start.width), static_cast<std::int32_t>(start.height)};
    const auto style = static_cast<std::uint32_t>(GetWindowLongA(start.window, kGwlStyle));
    const auto exStyle = static_cast<std::uint32_t>(GetWindowLongA(start.window, kGwlExStyle));
    AdjustWindowRectEx(&outer, style, GetMenu(start.window) != nullptr, exStyle);
    const int x = mode == 3 ? current.left : 0;
    const int y = mode == 3 ? current.top : 0;
    MoveWindow(start.window, x, y, outer.right - outer.left, outer.bottom - outer.top, true);
}

void SetIdentityMatrices()
{
    ConstantMatrixBlock& m = Constants_Matrices();
    Mat44* all[] = {&m.view,
                    &m.viewTransposed,
                    &m.projection,
                    &m.projectionTransposed,
                    &m.bonesTransposed[0],
                    &m.bonesTransposed[1],
                    &m.bonesTransposed[2],
                    &m.bonesTransposed[3],
                    &m.viewProjectionTransposed,
                    &m.world,
                    &m.worldTransposed};
    for (Mat44* matrix : all)
        Mat44_SetIdentity(matrix);
}

void DefaultShaderConstants()
{
    Constants_SetColour35(0x808080);
    Constants_ResetColourScaleA();
    Constants_ResetColourScaleB();
    // Material colours: half 4.0, half 1.0 and three packed colours (constants 32-34).
    const MaterialColours material{0x4400, 0x3C00, 0x005C5C5Cu, 0xFFFFFFFFu, 0xFF000008u};
    Device_SetMaterialColours(&material);

    // Directional light 0 along (1, -1, -1); lights 1-7 off.
    LightingConstantBlocks& lighting = Constants_Lighting();
    const float n = 1.0f / std::sqrt(3.0f);
    const LightRecord sun{1, 0xFFFFFF, 0.0f, 1.0f, {n, -n, -n, 0.0f}};
    Light_Set(&sun, 0);
    for (std::uint32_t slot = 1; slot < 8; ++slot)
    {
        if (lighting.lightEnabled[slot] == 0)
            continue;
        lighting.lightEnabled[slot] = 0;
        if (slot == 1)
            Light_ClearColour(1);
        if (slot == 2 || slot == 3)
            ShaderOptions_SetVertexBits(0, (1u << 13) | (1u << 14));
    }
    // Fog off: option bits and pixel constants 58-59 from the fog block.
    Fog_SetMode(0);
    const ScatteringRgbParams scattering{0xA57A5F, 15.0f, 2.0f, 0.08f, 0.5f, 1.0f};
    Scattering_SetRgb(&scattering);
    const FogParams fog{0xA57A5F, 50.0f, 100.0f, 1.0f};
    Fog_SetParamsPlain(&fog);

    const Vec4 grade[2] = {{0.8f, 0.2f, 0.32f, 0.68f}, {0.8f, 0.2f, 0.32f, 0.68f}};
    ShaderConstant_UploadPixel(68, grade, 2);
    const Vec4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    ShaderConstant_UploadBoth(71, &zero, 1);
    ShaderConstant_UploadPixel(57, &zero, 1);
    // The coordinate-animation results: u and v of three channels, then both pulses at 1.
    Vec4* uv = Constants_UvAnimationUploaded();
    uv[0] = zero;
    uv[1] = {0.0f, 0.0f, 1.0f, 1.0f};
    ShaderConstant_UploadVertex(68, uv, 2);
    ShaderConstant_UploadVertex(70, &zero, 1);
}

GpuIndexBuffer* BuildIndexBuffer(GpuIndexBuffer* previous, std::uint32_t count)
{
    GpuIndexBuffer* buffer = GpuIndexBuffer_Create(count);
    if (buffer == nullptr)
        return previous; // not reported: the previous pointer stays
    GpuIndexBuffer_Write(buffer, QuadIndexPattern(), count, 0);
    GpuIndexBuffer_Unref(previous);
    return buffer;
}

void ResetSamplerAnisotropy()
{
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        StageAnisotropyLevel[stage] = 1;
        if (SamplerShadow_Get(stage).maxAnisotropy != 1)
        {
            SamplerShadow_Get(stage).maxAnisotropy = 1;
            SamplerState_Set(D3DSAMP_MAXANISOTROPY, stage, 1);
        }
    }
}

// After a reset the device holds no shaders and no declaration: the next draw sends them again.
void ForgetDrawState()
{
    Device_ForgetShaders();
    Device_ForgetVertexFormat();
    CmdPackets_ForgetDeviceCaches();
    RenderSurface_RecreateAll();
}

bool ResetHeld()
{
    return g_life.resetHeld != nullptr && g_life.resetHeld();
}

void UpdateFrameStats()
{
    ++g_stats.frameUpdates;
    if (DeviceFrameInterval > 1)
        return;
    const std::uint64_t now = NowMs();
    if (g_stats.framesInWindow == 0 && g_stats.windowStartMs == 0)
        g_stats.windowStartMs = now;
    ++g_stats.framesInWindow;
    const std::uint64_t elapsed = now - g_stats.windowStartMs;
    if (elapsed >= 1000)
    {
        g_stats.framesPerSecond = static_cast<float>(g_stats.framesInWindow) * 1000.0f / static_cast<float>(elapsed);
        g_stats.framesInWindow = 0;
        g_stats.windowStartMs = now;
    }
}

} // namespace

void CubicFilterTable_Build(std::uint32_t* texels)
{
    const float step = 1.0f / 31.0f;
    const float sixth = 1.0f / 6.0f;
    for (int i = 0; i < 32; ++i)
    {
        const float t = static_cast<float>(i) * step;
        const float u = 1.0f - t;
        const float t2 = t * t;
        const float t3 = t2 * t;
        const float w0 = u * u * u * sixth;
        const float w1 = (3.0f * t3 - 6.0f * t2 + 4.0f) * sixth;
        const float w2 = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * sixth;
        const float w3 = t3 * sixth;
        const float g0 = w0 + w1;
        const float g1 = w2 + w3;
        const float h0 = 1.0f + t - w1 / g0;
        const float h1 = 1.0f - t + w3 / g1;
        auto byte = [](float v)
        {
            const float r = std::nearbyint(v * 255.0f);
            return static_cast<std::uint32_t>(r < 0.0f ? 0.0f : (r > 255.0f ? 255.0f : r));
        };
        texels[i] = byte(g1) << 24 | byte(h0) << 16 | byte(h1) << 8 | byte(g0);
    }
}

HRESULT Device_Initialize(const DeviceStartParams* params)
{
    if (params == nullptr)
        return E_INVALIDARG;
    // 1. The graphics allocator; the user configuration.
    if (!g_life.started)
        g_life.previousAllocator = PlatformAllocator_Get();
    PlatformAllocator_Set(PlatformAllocator_HeapBacked());
    LauncherConfig_Get();
    // 2.-4. The window's rectangle, the creation record, the device.
    const std::uint32_t mode = params->windowMode & ~0x8000u;
    RECT current{};
    if (params->window != nullptr)
        GetWindowRect(params->window, &current);
    const DeviceCreateParams create =
        Device_ParamsFromConfig(params->window, mode, params->threaded != 0, params->creationWord);
    const HRESULT created = Device_Create(&create);
    if (FAILED(created))
        return created;
    // 5. The graphics lock in threaded mode.
    GraphicsLock_Init(params->threaded != 0);
    // 6. The window's place and size.
    PlaceWindow(*params, mode, current);
    // 7.-8. Identity matrices; screen metrics and the full-screen scissor rectangle.
    SetIdentityMatrices();
    ScreenMetrics_Set(params->width, params->height);
    TargetBinding_State().scissor = {0, 0, static_cast<std::int32_t>(params->width),
                                     static_cast<std::int32_t>(params->height)};
    // 9.-10. Default textures, the cubic filter table and "error_white"; the next free slot is 26.
    for (std::uint32_t j = 0; j < 8; ++j)
        for (std::uint32_t k = 0; k < 3; ++k)
            CreateDefaultTexture(static_cast<std::int32_t>(k + 3 * j), kDefaultTextureNames[k], j, 0, 1,
                                 &kDefaultTexturePixels[k]);
    if (TextureRecord* white = TextureSlot_Record(0))
        white->stageBindingId = 3;
    std::uint32_t cubic[32];
    CubicFilterTable_Build(cubic);
    CreateDefaultTexture(kCubicFilterSlot, nullptr, 0, 0x800, 32, cubic);
    CreateDefaultTexture(kErrorWhiteSlot, "error_white", 0, 0, 1, &kDefaultTexturePixels[0]);
    TextureTable_NextFreeHint = 26;
    // 11. The debug fonts (the second one current when it exists) and the built-in shaders.
    DebugFont_Init(params->debugFont);
    if (params->debugFont != 0)
        DebugFont_Select(1);
    Shaders_LoadBuiltIn();
    // 12. Default shader constants.
    DefaultShaderConstants();
    // 13.-14. The dynamic batch block and the shared triangle and quad index buffers.
    BatchBlock_Create();
    QuadIndexPattern_FillTriangles();
    g_life.triangleIndices = BuildIndexBuffer(g_life.triangleIndices, kTriangleIndexCount);
    QuadIndexPattern_FillQuads();
    g_life.quadIndices = BuildIndexBuffer(g_life.quadIndices, kQuadIndexCount);
    // 15. Repaint the placed window (the window stand-in paints nothing, so there is nothing to
    // invalidate first).
    if (mode != 0 && params->window != nullptr)
        UpdateWindow(params->window);
    // 16. Viewport, projection and the full-screen scissor.
    Device_SetScreenViewport();
    Device_SetScissorRect(nullptr);
    // 17. Anisotropy off on every pixel stage.
    ResetSamplerAnisotropy();

    DeviceResetHooks hooks{};
    hooks.releaseForReset = &RenderSurface_ReleaseAll;
    hooks.recreateAfterReset = &ForgetDrawState;
    hooks.resetStreams = &Device_ResetStreams;
    hooks.resetHeld = &ResetHeld;
    Device_SetResetHooks(hooks);
    DeviceFrameInterval = 1;
    g_stats = DeviceFrameStats{};
    g_life.started = true;
    return created;
}

void Device_FrameUpdate()
{
    if (Device_Get() == nullptr)
        return;
    // The debug text flushed this frame, over everything else.
    DebugFont_DrawQueued();
    Device_EndScene();
    Device_Present();
    if (g_life.quadIndices != nullptr)
        Device_CheckLostAndReset();
    UpdateFrameStats();
    Device_ResetFrameState();
}

void Device_Shutdown()
{
    // 1.-2. The shared index buffers and the batch block.
    GpuIndexBuffer_Unref(g_life.quadIndices);
    g_life.quadIndices = nullptr;
    GpuIndexBuffer_Unref(g_life.triangleIndices);
    g_life.triangleIndices = nullptr;
    BatchBlock_Release();
    // 3. The built-in shaders and the module effects kept for the passes.
    ModuleEffects_ReleaseAll();
    Shaders_ReleaseBuiltIn();
    // 4. Every stage unbound.
    if (IDirect3DDevice9* device = Device_Get())
    {
        for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
        {
            if (PixelStageBoundId[stage] != -1)
                device->SetTexture(stage, nullptr);
            PixelStageBoundId[stage] = -1;
        }
        for (std::uint32_t stage = 0; stage < kVertexStages; ++stage)
        {
            if (VertexStageBoundId[stage] != -1)
                device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + stage, nullptr);
            VertexStageBoundId[stage] = -1;
        }
    }
    // 5. The debug fonts, the default textures, then whatever else is still in the table.
    DebugFont_Release();
    if (TextureRecord* white = TextureSlot_Record(0))
        white->stageBindingId = 0;
    for (std::int32_t slot = 0; slot < TextureTable_NextFreeHint && slot < kTextureSlotCount; ++slot)
    {
        if (TextureRecord* record = TextureSlot_Record(slot))
            TextureRecord_Release(record);
    }
    TextureTable_DestroyAll();
    // 6. The device: declarations still cached let go of their device objects first.
    VertexDeclaration_ReleaseShared();
    VertexDecl_ReleaseDeviceObjects();
    Device_ForgetShaders();
    Device_Release();
    // 7.-8. The lock and the allocator.
    GraphicsLock_Shutdown();
    Device_SetResetHooks({});
    if (g_life.previousAllocator != nullptr)
        PlatformAllocator_Set(g_life.previousAllocator);
    g_life.previousAllocator = nullptr;
    g_life.started = false;
}

bool Device_IsStarted()
{
    return g_life.started;
}

std::int32_t Device_SetFrameInterval(std::int32_t interval)
{
    const std::int32_t previous = DeviceFrameInterval;
    DeviceFrameInterval = interval < 1 ? 1 : (interval > 10 ? 10 : interval);
    return previous;
}

bool DeviceLost()
{
    return Device_IsLost() != 0;
}

const DeviceFrameStats& Device_FrameStats()
{
    return g_stats;
}

void Device_SetStatsClock(std::uint64_t (*nowMs)())
{
    g_statsClock = nowMs;
}

void Device_SetResetHoldQuery(bool (*held)())
{
    g_life.resetHeld = held;
}

void Device_FrameReset()
{
    Sprites_Reset();
    DynamicBatch_Reset();
}

void Device_SetBackBufferTarget()
{
    Device_SetRenderTarget(0, 0);
}

GpuIndexBuffer* Device_QuadListIndices()
{
    return g_life.quadIndices;
}

GpuIndexBuffer* Device_TriangleListIndices()
{
    return g_life.triangleIndices;
}

HRESULT PacketBuffer_Create()
{
    return Sprites_Create();
}

void PacketBuffer_Release()
{
    Sprites_Free();
}
