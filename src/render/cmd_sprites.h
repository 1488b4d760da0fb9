// Sprite batches and screen quads on command lists: 2D drawing (glyphs, layout parts, 2D effects)
// collects sprites as nodes in a caller's 256 KB block and closes them into one sorted
// CmdPacket_SpriteBatch, drawn at execution in runs that share texture, shader and blend state, 192
// quads per device call.
//
//   CmdList_Begin(&list, kBucket2d, 0);
//   CmdList_BeginSprites(&list, scratch);                 // the thread's 256 KB scratch block
//   CmdList_PushSprite(0x80, &list, &image, corners, 10000 - priority);
//   CmdList_CloseSprites(&list);                          // sorted and copied: the block is free again
//   CmdList_PushState(&list);
//
// Higher layers draw first; equal layers by {texture, shader} word, then in push order. A push that no
// longer fits the block (with the 8 bytes per node that closing needs) is refused.
// Thread contract: a node block belongs to one thread at a time; the packet is carved like every other.
#pragma once

#include "render/cmd_list.h"

#include <cstdint>

inline constexpr std::uint32_t kSpriteBlockBytes = 262144;
inline constexpr std::uint32_t kSpriteBatchVertices = 768;
// The built-in textured and coloured program (slot 8192) draws coloured sprites.
inline constexpr std::uint16_t kSpriteShaderColoured = 0x2000;

// The image record of the sprite and quad operations (owned by the UI).
struct SpriteImage
{
    std::uint32_t texture; // low 16 bits: the texture-table slot (below 0x4000)
    std::uint32_t reserved;
    float width;
    float height;
    float u0, v0, u1, v1;
};

struct SpriteNode
{
    std::uint32_t flags; // bit 7 four corners follow; bits 4..5 blend index
    std::uint32_t cornerBytes;
    SpriteNode* next;
    std::uint16_t texture;
    std::uint16_t shader;
    std::uint32_t sortWord; // layer in bits 16..31; coloured sprites bit 8 and flag bits 4, 5, 7
    float uv[4];
};

// A corner of a coloured sprite.
struct SpriteCorner
{
    float x, y, z;
    std::uint32_t colour;
};

void CmdList_BeginSprites(CmdList* list, void* block);
// False when the node was refused (no block, a texture at or past 0x4000, or the block is full).
bool CmdList_PushSprite(std::uint32_t flags, CmdList* list, const SpriteImage* image, const SpriteCorner* corners,
                        std::uint32_t layer);
// position = {x, y, z word}.
bool CmdList_PushSpritePlain(const SpriteImage* image, CmdList* list, std::uint32_t shaderWord, const float* position,
                             std::uint32_t layer);
// -1 when a packet was made, else 0.
std::int32_t CmdList_CloseSprites(CmdList* list);

// Screen rectangles through CmdList_PushRawPacket. position = {x, y, colour word}.
void CmdList_SetViewRect(const SpriteImage* image, CmdList* list, const float* position, float z);
// corners: four {x, y, a, b}.
void CmdList_DrawImageQuad(const SpriteImage* image, CmdList* list, const float* corners);
void CmdList_SetTarget(CmdList* list, std::int32_t target);
void CmdList_SetMainTarget(CmdList* list);
