// The run walk that draws sorted sprites, shared by the device's sprite queue and the sprite batches
// of command lists: a run is a sequence of sprites with one {texture, shader} word and one low half
// of the sort word; each run binds its texture, switches the 2D shaders and the blend row only when
// they change, and is drawn 192 quads (768 vertices) per device call.
//
//   struct Items { std::uint32_t Word(std::uint32_t i) const; std::uint32_t Low(std::uint32_t i) const;
//                  void Write(std::uint32_t i, SpriteVertex* four) const; };
//   SpriteRuns_Draw(n, items);
//
// Thread contract: main thread, during draw submission.
#pragma once

#include "render/builtin_shaders.h"
#include "render/device/render_state_cache.h"
#include "render/sprite_queue.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <cstdint>

struct SpriteVertex
{
    float x, y, z;
    std::uint32_t colour;
    float s, t;
};
static_assert(sizeof(SpriteVertex) == 24, "the 2D vertex format");

inline constexpr std::uint32_t kSpriteRunBatchVertices = 768;
// Blend rows of the sort word's blend bits 4..5: alpha, additive, reverse-subtract additive, opaque.
inline constexpr int kSpriteBlendRows[4] = {1, 2, 5, 0};

template <typename Items>
void SpriteRuns_Draw(std::uint32_t n, const Items& items)
{
    std::uint32_t shader = 0;
    int blendRow = -1;
    for (std::uint32_t first = 0; first < n;)
    {
        const std::uint32_t word = items.Word(first);
        const std::uint32_t low = items.Low(first);
        std::uint32_t end = first + 1;
        while (end < n && items.Word(end) == word && items.Low(end) == low)
            ++end;
        Stage_BindSlot(0, static_cast<std::int32_t>(word & 0xFFFF));
        if ((word >> 16) != shader)
        {
            shader = word >> 16;
            Device_SelectShaders(static_cast<std::int32_t>(shader << 16), kBuiltinVs2D);
            Device_UseVertexFormat(kVertexFormat2D);
        }
        const int row = kSpriteBlendRows[(low >> 4) & 3];
        if (row != blendRow)
        {
            blendRow = row;
            RenderState_SetBlendBlock(row);
        }
        for (std::uint32_t at = first; at < end;)
        {
            const std::uint32_t quads = std::min<std::uint32_t>(end - at, kSpriteRunBatchVertices / 4);
            auto* v = static_cast<SpriteVertex*>(DynamicBatch_Reserve(sizeof(SpriteVertex), 4 * quads));
            if (v == nullptr)
                return;
            for (std::uint32_t i = 0; i < quads; ++i)
                items.Write(at + i, v + 4 * i);
            Device_DrawUserVertices();
            at += quads;
        }
        first = end;
    }
}
