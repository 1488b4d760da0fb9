#include "render/debug_font.h"

#include "core/diagnostics.h"
#include "core/lock.h"
#include "platform/sllz.h"
#include "render/builtin_shaders.h"
#include "render/debug_font_data.h"
#include "render/debug_text.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/screen_passes.h"
#include "render/sprite_queue.h"
#include "render/texture_record.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <cfloat>
#include <vector>

namespace debug_font_cpp
{

constexpr const char* kNames[2] = {"debugfont0", "debugfont1"};
constexpr std::uint32_t kGroupFlagCreating = 1u << 25;
constexpr std::uint32_t kGroupFlagOther = 1u << 24;
constexpr std::int32_t kMaxQuads = 8192;
// The built-in 2D vertex shader: position, colour, one texture set, the 2D projection.
constexpr std::int32_t kDebugFontVertexShader = kBuiltinVs2D;

struct GlyphVertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(GlyphVertex) == 24, "the 2D vertex");

DebugFontState g_state;
SpinLock g_lock;
GlyphVertex g_quads[kMaxQuads][4];
std::int32_t g_quadCount = 0;

std::int32_t CreateFont(int index)
{
    const std::size_t start = index == 0 ? 0 : kDebugFontPackedSizes[0];
    const std::size_t bytes = kDebugFontPackedSizes[index];
    if (start + bytes > kDebugFontPackedBytes)
        return -1;
    SllzHeader header{};
    if (FAILED(Sllz_ReadHeader(kDebugFontPacked + start, bytes, &header)))
        return -1;
    std::vector<std::uint8_t> image(header.rawSize);
    const std::int32_t size = Sllz_DecodeBlock(kDebugFontPacked + start, bytes, image.data(), image.size());
    if (size <= 0)
        return -1;
    return TextureSlot_CreateFromDdsPatched(kNames[index], image.data(), static_cast<std::uint32_t>(size), 0);
}

// Point filtering without mip selection, clamped on all three axes.
void PointAndClamp(std::int32_t slot, bool throughPreset)
{
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr)
        return;
    if (throughPreset)
    {
        TextureSlot_SetFilterPreset(0, slot);
    }
    else
    {
        record->texture.sampler.magFilter = D3DTEXF_POINT;
        record->texture.sampler.minMipFilter = D3DTEXF_POINT;
    }
    RenderState_SetTriple(0, record, -1, -1);
}

} // namespace debug_font_cpp

const DebugFontState& DebugFont_State()
{
    return debug_font_cpp::g_state;
}

HRESULT DebugFont_Init(std::uint32_t secondFont)
{
    using debug_font_cpp::g_state;
    const std::uint32_t groupFlags = TextureGroup_CreationFlags(0);
    TextureGroup_SetCreationFlags(0,
                                  (groupFlags | debug_font_cpp::kGroupFlagCreating) & ~debug_font_cpp::kGroupFlagOther);
    g_state.slots[0] = debug_font_cpp::CreateFont(0);
    if (g_state.slots[0] >= 0)
    {
        debug_font_cpp::PointAndClamp(g_state.slots[0], false);
        if (secondFont != 0)
        {
            g_state.slots[1] = debug_font_cpp::CreateFont(1);
            if (g_state.slots[1] >= 0)
                debug_font_cpp::PointAndClamp(g_state.slots[1], true);
        }
        g_state.ready = 1;
    }
    else
    {
        Diag_Print("DebugFont_Init: \"debugfont0\" could not be created; debug text stays undrawn\n");
    }
    TextureGroup_SetCreationFlags(0,
                                  groupFlags & ~(debug_font_cpp::kGroupFlagCreating | debug_font_cpp::kGroupFlagOther));
    debug_font_cpp::g_lock = 0;
    g_state.darken[0] = 1;
    g_state.darken[1] = 1;
    g_state.current = 0;
    g_state.counter = 0;
    debug_font_cpp::g_quadCount = 0;
    DebugText_SetDrawer(g_state.ready != 0 ? &DebugFont_QueueLine : nullptr);
    return S_OK;
}

bool DebugFont_Select(std::int32_t index)
{
    if (index < 0 || index > 1 || debug_font_cpp::g_state.slots[index] < 0)
        return false;
    debug_font_cpp::g_state.current = index;
    return true;
}

bool DebugFont_Ready()
{
    return debug_font_cpp::g_state.ready != 0;
}

void DebugFont_Release()
{
    using debug_font_cpp::g_state;
    for (int index = 0; index < 2; ++index)
    {
        std::int32_t& slot = g_state.slots[index];
        // Only while the slot still holds the font: the table may have been emptied without us.
        NameKey key;
        NameKey_FromString(debug_font_cpp::kNames[index], &key);
        if (slot >= 0 && TextureSlot_Record(slot) != nullptr &&
            TextureNameRegistry_Find(key, 0) == TextureSlot_Record(slot))
            TextureSlot_ReleaseFull(slot);
        slot = -1;
    }
    g_state.ready = 0;
    g_state.current = 0;
    debug_font_cpp::g_quadCount = 0;
    DebugText_SetDrawer(nullptr);
}

void DebugFont_QueueLine(const DebugTextLine& line)
{
    using debug_font_cpp::g_state;
    if (g_state.ready == 0)
        return;
    const float cellWidth = line.style.size > 0.0f ? line.style.size : 8.0f;
    const bool tall = g_state.current == 1;
    const float cellHeight = tall ? cellWidth * 2.0f : cellWidth;
    const float rowTexels = tall ? 16.0f : 8.0f;
    const float textureHeight = tall ? 128.0f : 64.0f;
    SpinLockGuard guard(&debug_font_cpp::g_lock);
    float x = line.x;
    for (const char* p = line.text; *p != '\0'; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x21 && c <= 0x7F && debug_font_cpp::g_quadCount < debug_font_cpp::kMaxQuads)
        {
            const float u0 = static_cast<float>((c - 0x20) % 16) * 8.0f / 128.0f;
            const float v0 = static_cast<float>((c - 0x20) / 16) * rowTexels / textureHeight;
            const float u1 = u0 + 8.0f / 128.0f;
            const float v1 = v0 + rowTexels / textureHeight;
            const float y = line.y;
            const std::uint32_t colour = line.style.colour;
            debug_font_cpp::GlyphVertex* q = debug_font_cpp::g_quads[debug_font_cpp::g_quadCount++];
            q[0] = {x, y, 0.5f, colour, u0, v0};
            q[1] = {x, y + cellHeight, 0.5f, colour, u0, v1};
            q[2] = {x + cellWidth, y + cellHeight, 0.5f, colour, u1, v1};
            q[3] = {x + cellWidth, y, 0.5f, colour, u1, v0};
        }
        x += cellWidth;
    }
}

std::int32_t DebugFont_QueuedQuads()
{
    return debug_font_cpp::g_quadCount;
}

std::int32_t DebugFont_DrawQueued()
{
    using debug_font_cpp::g_state;
    SpinLockGuard guard(&debug_font_cpp::g_lock);
    const std::int32_t count = debug_font_cpp::g_quadCount;
    debug_font_cpp::g_quadCount = 0;
    if (count == 0 || g_state.ready == 0)
        return 0;
    Device_SetRenderTarget(0, 0);
    Device_Set2DProjection(FLT_MAX, FLT_MAX);
    ScreenState_Rows(1, 3, 2);
    RenderState_SetBlock(1, 1);
    Stage_BindSlot(0, g_state.slots[g_state.current]);
    Device_UseVertexFormat(kVertexFormat2D);
    Device_SelectShaders(kBuiltinPsTextureColour << 16, debug_font_cpp::kDebugFontVertexShader);
    // In runs the user-pointer draw takes at once.
    constexpr std::int32_t kRun = 1024;
    for (std::int32_t first = 0; first < count; first += kRun)
    {
        const std::int32_t n = count - first < kRun ? count - first : kRun;
        Device_DrawUserPrimitives(debug_font_cpp::g_quads[first], static_cast<std::uint32_t>(4 * n),
                                  sizeof(debug_font_cpp::GlyphVertex));
    }
    RenderState_SetBlock(0, 1);
    return count;
}
