#include "render/sprite_queue.h"

#include "core/diagnostics.h"
#include "core/merge_sort.h"
#include "platform/platform_allocator.h"
#include "render/builtin_shaders.h"
#include "render/device/render_state_cache.h"
#include "render/device/shader_constants.h"
#include "render/sprite_runs.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

struct SpriteBuffer
{
    std::uint8_t* base = nullptr;
    std::uint32_t cursor = 0;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0; // 0 while no buffer exists
    SpriteRecord* head = nullptr;
    SpriteRecord* tail = nullptr;
};
SpriteBuffer g_sprites;

using Vertex2D = SpriteVertex;

std::uint32_t SlotShader(const SpriteRecord* r)
{
    return static_cast<std::uint32_t>(r->slot) | static_cast<std::uint32_t>(r->shader) << 16;
}

// Later in the draw order: higher key first, then higher slot-and-shader word.
bool DrawsBefore(const SpriteRecord* a, const SpriteRecord* b)
{
    if (a->sortKey != b->sortKey)
        return a->sortKey > b->sortKey;
    return SlotShader(a) > SlotShader(b);
}

void Use2DShaders(std::int32_t pixelHandle)
{
    Device_SelectShaders(pixelHandle, kBuiltinVs2D);
    Device_UseVertexFormat(kVertexFormat2D);
}

void WriteRecordVertices(const SpriteRecord* r, Vertex2D* v)
{
    const SpritePoint* p = SpriteRecord_Points(r);
    const float s0 = r->rect[0], t0 = r->rect[1], s1 = r->rect[2], t1 = r->rect[3];
    if (r->pointCount == 4)
    {
        v[0] = {p[0].x, p[0].y, 0.5f, p[0].colour, s0, t0};
        v[1] = {p[1].x, p[1].y, 0.5f, p[1].colour, s0, t1};
        v[2] = {p[2].x, p[2].y, 0.5f, p[2].colour, s1, t1};
        v[3] = {p[3].x, p[3].y, 0.5f, p[3].colour, s1, t0};
        return;
    }
    v[0] = {p[0].x, p[0].y, 0.5f, p[0].colour, s0, t0};
    v[1] = {p[0].x, p[1].y, 0.5f, p[1].colour, s0, t1};
    v[2] = {p[1].x, p[1].y, 0.5f, p[1].colour, s1, t1};
    v[3] = {p[1].x, p[0].y, 0.5f, p[0].colour, s1, t0};
}

} // namespace

HRESULT Sprites_Create()
{
    if (g_sprites.base != nullptr)
        return E_FAIL;
    g_sprites.base = static_cast<std::uint8_t*>(PlatformAllocator_Get()->AllocAligned(kSpriteBufferBytes, 128));
    if (g_sprites.base == nullptr)
    {
        Diag_Print("sprites: no memory for the sprite buffer\n");
        return E_FAIL;
    }
    g_sprites.capacity = kSpriteCapacity;
    Sprites_Reset();
    return S_OK;
}

void Sprites_Free()
{
    if (g_sprites.base != nullptr)
        PlatformAllocator_Get()->FreeAligned(g_sprites.base);
    g_sprites = SpriteBuffer{};
}

void Sprites_Reset()
{
    g_sprites.cursor = 0;
    g_sprites.count = 0;
    g_sprites.head = nullptr;
    g_sprites.tail = nullptr;
}

std::uint32_t Sprites_Count()
{
    return g_sprites.count;
}

const SpriteRecord* Sprites_Head()
{
    return g_sprites.head;
}

void Sprite_Add(const SpriteTexture* texture, const SpritePoint* position, std::uint16_t layer, std::uint32_t flags)
{
    if (position == nullptr || g_sprites.count >= g_sprites.capacity)
        return;
    const std::uint32_t angle = flags >> 16;
    const bool quad = (flags & kSpriteFlagQuad) != 0 || ((flags & kSpriteFlagRectangle) == 0 && angle != 0);
    const std::uint32_t points = quad ? 4 : 2;
    const std::uint32_t bytes = static_cast<std::uint32_t>(sizeof(SpriteRecord) + points * sizeof(SpritePoint));
    const std::uint32_t size = (bytes + 7) & ~7u;
    if (size > kSpriteBufferBytes - g_sprites.cursor)
        return;
    auto* r = reinterpret_cast<SpriteRecord*>(g_sprites.base + g_sprites.cursor);
    ++g_sprites.count;
    g_sprites.cursor += size;
    r->next = nullptr;
    if (g_sprites.tail != nullptr)
        g_sprites.tail->next = r;
    else
        g_sprites.head = r;
    g_sprites.tail = r;

    float width = ScreenMetrics().target.x;
    float height = ScreenMetrics().target.y;
    static constexpr float kWholeTexture[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* rect = kWholeTexture;
    std::int32_t slot = 0;
    if (texture != nullptr)
    {
        width = texture->width;
        height = texture->height;
        rect = texture->rect;
        slot = texture->slot;
    }
    r->flags = flags;
    r->slot = static_cast<std::uint16_t>(slot);
    r->shader = kSpriteShader;
    r->sortKey = (flags & 0xB0u) | static_cast<std::uint32_t>(layer) << 16;
    std::memcpy(r->rect, rect, sizeof r->rect);
    r->pointCount = points;
    SpritePoint* p = SpriteRecord_Points(r);
    if ((flags & kSpriteFlagQuad) != 0)
    {
        std::memcpy(p, position, 4 * sizeof(SpritePoint));
        return;
    }
    if ((flags & kSpriteFlagRectangle) != 0)
    {
        std::memcpy(p, position, 2 * sizeof(SpritePoint));
        return;
    }
    // An anchored rectangle; anchors 9-15 are not valid and count as the top-left one.
    std::uint32_t anchor = flags & 0xF;
    if (anchor > 8)
        anchor = 0;
    const float ax = static_cast<float>(anchor % 3) * 0.5f;
    const float ay = static_cast<float>(anchor / 3) * 0.5f;
    const float x0 = position->x - ax * width;
    const float y0 = position->y - ay * height;
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    const std::uint32_t colour = position->colour;
    if (!quad)
    {
        p[0] = {x0, y0, colour};
        p[1] = {x1, y1, colour};
        return;
    }
    const float radians = static_cast<float>(angle) * (6.2831853f / 65536.0f);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i)
        p[i] = {corners[i][0] * c - corners[i][1] * s, corners[i][0] * s + corners[i][1] * c, colour};
}

void Stage_BindSlot(std::uint32_t stage, std::int32_t slot)
{
    if (stage >= kSamplerStages || PixelStageBoundId[stage] == slot)
        return;
    const TextureObject* texture = TextureSlot_Object(slot);
    if (texture == nullptr)
        texture = TextureSlot_Object(0);
    RenderState_SetIndexed(texture, stage, kPixelSamplerCode);
    PixelStageBoundId[stage] = slot;
}

void Sprites_Draw()
{
    static SpriteRecord* records[kSpriteCapacity];
    std::uint32_t n = 0;
    for (SpriteRecord* r = g_sprites.head; r != nullptr && n < kSpriteCapacity; r = r->next)
        records[n++] = r;
    if (n == 0)
        return;
    static SpriteRecord* scratch[kSpriteCapacity];
    StableSort(records, static_cast<int>(n), scratch, DrawsBefore);
    struct Records
    {
        SpriteRecord* const* records;
        std::uint32_t Word(std::uint32_t i) const { return SlotShader(records[i]); }
        std::uint32_t Low(std::uint32_t i) const { return records[i]->sortKey & 0xFFFF; }
        void Write(std::uint32_t i, SpriteVertex* v) const { WriteRecordVertices(records[i], v); }
    };
    SpriteRuns_Draw(n, Records{records});
}

void Sprites_Flush()
{
    if (g_sprites.count == 0)
        return;
    BucketStateApply_Cull(2);
    BucketStateApply_Depth(3);
    Sprites_Draw();
}

void Screen_DrawQuad(const SpriteTexture* texture, const SpritePoint* position)
{
    Screen_DrawQuadShaded(texture, position, static_cast<std::int32_t>(kSpriteShader) << 16);
}

void Screen_DrawQuadShaded(const SpriteTexture* texture, const SpritePoint* position, std::int32_t pixelHandle)
{
    if (position == nullptr)
        return;
    SpriteTexture whole{0, ScreenMetrics().target.x, ScreenMetrics().target.y, {0.0f, 0.0f, 1.0f, 1.0f}};
    const SpriteTexture& d = texture != nullptr ? *texture : whole;
    Stage_BindSlot(0, d.slot);
    Use2DShaders(pixelHandle);
    auto* v = static_cast<Vertex2D*>(DynamicBatch_Reserve(sizeof(Vertex2D), 4));
    if (v == nullptr)
        return;
    const float x = position->x, y = position->y, w = d.width, h = d.height;
    const std::uint32_t c = position->colour;
    v[0] = {x, y, 0.5f, c, d.rect[0], d.rect[1]};
    v[1] = {x, y + h, 0.5f, c, d.rect[0], d.rect[3]};
    v[2] = {x + w, y + h, 0.5f, c, d.rect[2], d.rect[3]};
    v[3] = {x + w, y, 0.5f, c, d.rect[2], d.rect[1]};
    Device_DrawUserVertices();
}
