// The screen sprite queue (the device's sprite packet buffer): textured rectangles, rotated
// rectangles and free quadrilaterals queued during the frame as variable-length records carved from
// one fixed buffer, drawn together by the 2D pass sorted so that equal textures, shaders and blend
// modes share one batch; and the immediate screen quad.
//
//   Sprites_Create();                                     // start-up (PacketBuffer_Create)
//   Sprites_Reset();                                      // every frame start
//   SpriteTexture tex{slot, 64, 64, {0, 0, 1, 1}};
//   SpritePoint at{100, 50, 0xFFFFFFFF};
//   Sprite_Add(&tex, &at, 3, 4);                          // layer 3, anchor 4 (centre)
//   Sprites_Flush();                                      // the 2D pass
//   Sprites_Free();                                       // shutdown
//
// Flags: bits 0-3 anchor (0 top-left .. 8 bottom-right), bits 4-5 blend mode (0 alpha, 1 additive,
// 2 reverse-subtract additive, 3 opaque), bit 6 an explicit rectangle of two points, bit 7 an explicit
// quadrilateral of four points, bits 16-31 a rotation angle (65536 units per turn).
// Thread contract: main thread only (queueing and drawing).
#pragma once

#include "core/result.h"

#include <cstdint>

inline constexpr std::uint32_t kSpriteBufferBytes = 0x18000;
inline constexpr std::uint32_t kSpriteCapacity = 1024;
inline constexpr std::uint16_t kSpriteShader = 8192;
inline constexpr std::uint32_t kSpriteFlagRectangle = 1u << 6;
inline constexpr std::uint32_t kSpriteFlagQuad = 1u << 7;

struct SpriteTexture
{
    std::int32_t slot;
    float width;
    float height;
    float rect[4]; // s0, t0, s1, t1
};

struct SpritePoint
{
    float x;
    float y;
    std::uint32_t colour;
};
static_assert(sizeof(SpritePoint) == 12, "points are {x, y, colour}");

struct SpriteRecord
{
    std::uint32_t flags;
    std::uint16_t slot;
    std::uint16_t shader;
    SpriteRecord* next;
    std::uint32_t sortKey; // flags & 0xB0 in the low half, the layer in the high half
    float rect[4];
    std::uint32_t pointCount; // 2 (rectangle) or 4 (corners); the points follow the record
};

inline SpritePoint* SpriteRecord_Points(SpriteRecord* record)
{
    return reinterpret_cast<SpritePoint*>(record + 1);
}
inline const SpritePoint* SpriteRecord_Points(const SpriteRecord* record)
{
    return reinterpret_cast<const SpritePoint*>(record + 1);
}

// E_FAIL when the buffer exists already or cannot be allocated.
HRESULT Sprites_Create();
void Sprites_Free();
// Start of each frame: cursor to the start, list empty, count 0.
void Sprites_Reset();
std::uint32_t Sprites_Count();
const SpriteRecord* Sprites_Head();

// Queues one record; nothing when 1024 are queued already, when the buffer does not exist or is full.
// A null texture means the whole current target with texture slot 0 and the rectangle {0, 0, 1, 1}.
void Sprite_Add(const SpriteTexture* texture, const SpritePoint* position, std::uint16_t layer, std::uint32_t flags);
// The 0.4 name of the same queueing call.
inline void Sprite2D_Queue(const SpriteTexture* texture, const SpritePoint* position, std::uint16_t sortValue,
                           std::uint32_t anchor)
{
    Sprite_Add(texture, position, sortValue, anchor & 0xF);
}

// The 2D pass: no culling and no depth test (each only when the bucket applier's last row differs),
// then the queued records drawn sorted.
void Sprites_Flush();
void Sprites_Draw();

// One textured rectangle drawn at once: {x, y, 0.5, colour, s, t} at the four corners.
void Screen_DrawQuad(const SpriteTexture* texture, const SpritePoint* position);
// The same with a pixel shader of the caller's (handle slot << 16) and the 2D vertex shader.
void Screen_DrawQuadShaded(const SpriteTexture* texture, const SpritePoint* position, std::int32_t pixelHandle);

// Binds a texture slot to a pixel stage when the stage holds another id (slot 0 for an empty slot).
void Stage_BindSlot(std::uint32_t stage, std::int32_t slot);
