#include "render/render_targets.h"

#include "core/diagnostics.h"
#include "game/launcher_config.h"
#include "render/device/device_lifecycle.h"
#include "render/stage_render_jobs.h"
#include "render/target_passes.h"
#include "render/texture_format.h"
#include "render/texture_record.h"
#include "render/texture_table.h"

namespace
{

constexpr std::uint32_t kA8R8G8B8 = 0x200015;
constexpr std::uint32_t kA16B16G16R16F = 0x300071;
constexpr std::uint32_t kR32F = 0x200072;

enum class Kind
{
    Depth,    // a depth texture with its depth-stencil object
    Render,   // a render texture
    Target,   // a target texture (second kind)
    Plain,    // a plain texture
    PoolDepth // the pool's shared depth target (temporary slot)
};

// Sizes are given as a base (0 W x H, 1 S x S, 2 fixed, 3 pool) and a divisor.
enum class Base
{
    Screen,
    Shadow,
    Fixed,
    Pool
};

struct TargetSpec
{
    std::int32_t slot;
    Kind kind;
    Base base;
    std::uint32_t a; // divisor (screen, shadow) or width (fixed) or pool index of the width (pool)
    std::uint32_t b; // fixed height, or pool index of the height
    std::uint32_t format;
    std::uint32_t flags;
    std::int32_t shares; // slot whose depth-stencil object the target draws with; -1 none; -2 the pool's
    int filterPreset;    // -1: no sampler triple
    const char* name;
};

constexpr TargetSpec kTargets[] = {
    {82, Kind::Depth, Base::Shadow, 1, 0, 0, 0, -1, 2, nullptr},
    {83, Kind::Depth, Base::Shadow, 1, 0, 0, 0, -1, 2, nullptr},
    {84, Kind::Depth, Base::Screen, 1, 0, 0, 0, -1, 0, nullptr},
    {85, Kind::Depth, Base::Screen, 4, 0, 0, 0, -1, 0, nullptr},
    {86, Kind::Depth, Base::Screen, 8, 0, 0, 0, -1, 0, nullptr},
    {64, Kind::Render, Base::Screen, 1, 0, kA8R8G8B8, 0x80, -1, 0, nullptr},
    {65, Kind::Render, Base::Screen, 1, 0, kA8R8G8B8, 0xA8C0080, 84, 0, nullptr},
    {66, Kind::Render, Base::Screen, 1, 0, kA8R8G8B8, 0x80, 84, 0, nullptr},
    {67, Kind::Render, Base::Screen, 1, 0, kA8R8G8B8, 0x80, 84, 0, nullptr},
    {68, Kind::Render, Base::Screen, 1, 0, kA8R8G8B8, 0xA0, 84, 0, nullptr},
    {69, Kind::Render, Base::Screen, 1, 0, kA16B16G16R16F, 0x80, 84, -1, nullptr},
    {70, Kind::Render, Base::Screen, 0, 0, kA8R8G8B8, 0xA8C0080, -1, 0, nullptr}, // 2 or 4 by quality
    {71, Kind::Render, Base::Screen, 4, 0, kA8R8G8B8, 0xD6C0080, 85, 0, nullptr},
    {72, Kind::Render, Base::Screen, 6, 0, kA16B16G16R16F, 0xE2C0080, -1, 0, nullptr},
    {73, Kind::Render, Base::Screen, 6, 0, kA16B16G16R16F, 0xEEC0080, -1, 0, nullptr},
    {74, Kind::Render, Base::Screen, 6, 0, kA16B16G16R16F, 0xFAC0080, -1, 0, nullptr},
    {75, Kind::Render, Base::Screen, 8, 0, kA8R8G8B8, 0x13F800C0, 86, 0, nullptr},
    {76, Kind::Render, Base::Shadow, 1, 0, kA8R8G8B8, 0xE0, 82, 0, nullptr},
    {77, Kind::Target, Base::Shadow, 1, 0, kA8R8G8B8, 0xE0, 83, 0, nullptr},
    {78, Kind::Render, Base::Fixed, 1, 1, kR32F, 0x15700080, -1, 0, nullptr},
    {79, Kind::Render, Base::Fixed, 1, 1, kR32F, 0x15700080, -1, 0, nullptr},
    {80, Kind::Render, Base::Fixed, 1, 1, kR32F, 0x15700080, -1, 0, nullptr},
    {81, Kind::Render, Base::Fixed, 1, 1, kR32F, 0x15700080, -1, 0, nullptr},
    {-1, Kind::PoolDepth, Base::Pool, 0, 0, 0, 0, -1, -1, nullptr},
    {87, Kind::Render, Base::Pool, 0, 0, kA8R8G8B8, 0, -2, 0, "render_texture_512x512"},
    {88, Kind::Render, Base::Pool, 0, 1, kA8R8G8B8, 0, -2, 0, "render_texture_512x256"},
    {89, Kind::Render, Base::Pool, 1, 1, kA8R8G8B8, 0, -2, 0, "render_texture_256x256"},
    {90, Kind::Render, Base::Pool, 1, 2, kA8R8G8B8, 0, -2, 0, "render_texture_256x128"},
    {91, Kind::Render, Base::Pool, 2, 2, kA8R8G8B8, 0, -2, 0, "render_texture_128x128"},
    {93, Kind::Target, Base::Screen, 1, 0, kA8R8G8B8, 0xA8C00A0, 84, 0, nullptr},
    {92, Kind::Plain, Base::Fixed, 256, 112, kA8R8G8B8, 0, -1, -1, nullptr},
    {94, Kind::Render, Base::Screen, 1, 0, kA8R8G8B8, 0, -1, -1, nullptr},
};

RenderTargetSizes g_sizes{};

void Size(const TargetSpec& t, const RenderTargetInputs& in, std::uint32_t* w, std::uint32_t* h)
{
    switch (t.base)
    {
    case Base::Screen:
    {
        const std::uint32_t divisor = t.a != 0 ? t.a : (in.quality > 1 ? 2 : 4);
        *w = g_sizes.width / divisor;
        *h = g_sizes.height / divisor;
        return;
    }
    case Base::Shadow:
        *w = *h = g_sizes.shadow;
        return;
    case Base::Fixed:
        *w = t.a;
        *h = t.b;
        return;
    case Base::Pool:
        *w = g_sizes.pool[t.a];
        *h = g_sizes.pool[t.b];
        return;
    }
}

// A free slot for the pool's temporary depth target, searched from the top of the table.
std::int32_t FreeTopSlot()
{
    for (std::int32_t slot = kTextureSlotMax; slot > kTargetLast; --slot)
        if (!TextureTable_SlotUsed(slot))
            return slot;
    return -1;
}

DepthStencil* DepthOf(std::int32_t slot)
{
    const TextureRecord* record = TextureSlot_Record(slot);
    return record != nullptr ? record->depthStencil : nullptr;
}

void ReleaseSlot(std::int32_t slot)
{
    if (slot >= 0 && TextureSlot_Record(slot) != nullptr)
        TextureSlot_ReleaseFull(slot);
}

} // namespace

std::uint32_t RenderTargets_PoolFactor(std::uint32_t width)
{
    if (width < 800)
        return 1;
    if (width < 1400)
        return 2;
    if (width < 2048)
        return 4;
    return 8;
}

const RenderTargetSizes& RenderTargets_Sizes()
{
    return g_sizes;
}

HRESULT RenderTargets_CreateWith(const RenderTargetInputs& inputs)
{
    const std::uint32_t w = inputs.width;
    const std::uint32_t m = RenderTargets_PoolFactor(w);
    g_sizes = RenderTargetSizes{w,
                                w * 9 / 16,
                                w / 2,
                                w / 4,
                                w * 9 / 16 / 2,
                                w * 9 / 16 / 4,
                                1152,
                                720,
                                {256 * m, 128 * m, 64 * m},
                                inputs.shadowSize};
    if (w == 0 || inputs.shadowSize == 0)
        return E_FAIL;
    std::int32_t poolDepthSlot = -1;
    HRESULT result = S_OK;
    for (const TargetSpec& t : kTargets)
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        Size(t, inputs, &width, &height);
        if (width == 0 || height == 0)
        {
            result = E_FAIL;
            break;
        }
        std::int32_t made = -1;
        switch (t.kind)
        {
        case Kind::Depth:
            // The scene depth and its reductions are readable depth textures.
            DepthTargetOptionByte = t.slot >= 84 ? 1 : 0;
            made = TextureSlot_CreateDepthTarget(width, height, t.slot);
            DepthTargetOptionByte = 0;
            break;
        case Kind::PoolDepth:
            poolDepthSlot = FreeTopSlot();
            made = poolDepthSlot >= 0 ? TextureSlot_CreateDepthTarget(width, height, poolDepthSlot) : -1;
            if (made < 0)
                poolDepthSlot = -1;
            break;
        case Kind::Render:
        case Kind::Target:
        {
            DepthStencil* depth =
                t.shares == -2 ? DepthOf(poolDepthSlot) : (t.shares >= 0 ? DepthOf(t.shares) : nullptr);
            made = TextureSlot_CreateRenderTarget(t.slot, t.format, width, height, depth, t.flags);
            break;
        }
        case Kind::Plain:
            made = TextureSlot_CreateTexture(t.slot, 1, width, height, nullptr, t.format, 0);
            break;
        }
        if (made < 0)
        {
            Diag_Print("render targets: slot %d (%u x %u) cannot be created\n", static_cast<int>(t.slot), width,
                       height);
            result = E_FAIL;
            break;
        }
        if (t.kind == Kind::PoolDepth)
            continue;
        if (t.filterPreset >= 0)
            TextureSlot_SetFilterPreset(t.filterPreset, t.slot);
        if (t.slot == kTargetShadowDepth0)
            TextureSlot_SetAddressModes(t.slot, 2, 2, -1);
        if (t.name != nullptr)
            TextureSlot_SetName(t.slot, t.name);
    }
    // The pool textures keep their own references of the pool's depth target.
    ReleaseSlot(poolDepthSlot);
    if (FAILED(result))
        RenderTargets_Release();
    return result;
}

HRESULT RenderTargets_Create()
{
    RenderTargetInputs inputs{1024, 0x400, 0};
    if (const LauncherConfig* config = LauncherConfig_Get())
    {
        if (config->config.width > 0)
            inputs.width = static_cast<std::uint32_t>(config->config.width);
        const std::int32_t shadow = LauncherConfig_GetShadowMapSize(config);
        if (shadow > 0)
            inputs.shadowSize = static_cast<std::uint32_t>(shadow);
        inputs.quality = config->config.ssao;
    }
    return RenderTargets_CreateWith(inputs);
}

void RenderTargets_Release()
{
    // Colour targets first: their sets hold references of the depth targets.
    for (std::int32_t slot = kTargetFirst; slot <= kTargetLast; ++slot)
        if (slot < kTargetShadowDepth0 || slot > kTargetEighthDepth)
            ReleaseSlot(slot);
    for (std::int32_t slot = kTargetShadowDepth0; slot <= kTargetEighthDepth; ++slot)
        ReleaseSlot(slot);
}

HRESULT RenderTexturePool_Create()
{
    return RenderTargets_Create();
}

void RenderTexturePool_Release()
{
    // The screen passes own targets of the same table: they go first.
    StageRenderJobs_Release();
    TargetPasses_Release();
    RenderTargets_Release();
}
