#include "render/cmd_sprites.h"

#include "core/merge_sort.h"
#include "render/builtin_shaders.h"
#include "render/cmd_packets.h"
#include "render/device/render_state_cache.h"
#include "render/sprite_queue.h"
#include "render/sprite_runs.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace cmd_sprites_cpp
{

constexpr std::uint32_t kHeaderBytes = 16;
constexpr std::uint32_t kColouredCornerBytes = 64;
constexpr std::uint32_t kPlainCornerBytes = 24;
// Closing needs one array entry and one scratch entry per node.
constexpr std::uint32_t kCloseBytesPerNode = 8;

// The batch header at the block start.
struct BatchHeader
{
    std::uint32_t count;
    std::uint32_t arrayOffset;
    std::uint32_t total;
    std::uint32_t reserved;
};
static_assert(sizeof(BatchHeader) == kHeaderBytes, "the header fills the block's first 16 bytes");

struct alignas(16) CmdPacket_SpriteBatch
{
    RenderPacket head;
    std::uint32_t count;
    std::uint32_t arrayOffset; // from `bytes`: the node offsets, each from `bytes`
    std::uint32_t total;
    alignas(16) std::uint8_t bytes[1];
};

std::uint32_t TexShaderWord(const SpriteNode* n)
{
    return n->texture | static_cast<std::uint32_t>(n->shader) << 16;
}

SpriteNode* Reserve(CmdList* list, std::uint32_t cornerBytes)
{
    if (list->spriteBlock == nullptr)
        return nullptr;
    const std::size_t need = sizeof(SpriteNode) + cornerBytes;
    const std::size_t closing = static_cast<std::size_t>(list->spriteCount + 1) * kCloseBytesPerNode;
    if (static_cast<std::size_t>(list->spriteBlockEnd - list->spriteCursor) < need + closing)
        return nullptr;
    auto* node = reinterpret_cast<SpriteNode*>(list->spriteCursor);
    list->spriteCursor += need;
    node->next = nullptr;
    node->cornerBytes = cornerBytes;
    if (list->spriteLast != nullptr)
        list->spriteLast->next = node;
    else
        list->spriteFirst = node;
    list->spriteLast = node;
    ++list->spriteCount;
    return node;
}

void SetImage(SpriteNode* node, const SpriteImage* image)
{
    node->texture = static_cast<std::uint16_t>(image->texture & 0xFFFF);
    node->uv[0] = image->u0;
    node->uv[1] = image->v0;
    node->uv[2] = image->u1;
    node->uv[3] = image->v1;
}

void WriteVertices(const SpriteNode* n, SpriteVertex* v)
{
    const float u0 = n->uv[0], v0 = n->uv[1], u1 = n->uv[2], v1 = n->uv[3];
    const auto* corners = reinterpret_cast<const std::uint8_t*>(n + 1);
    if (n->cornerBytes == kColouredCornerBytes)
    {
        SpriteCorner c[4];
        std::memcpy(c, corners, sizeof c);
        const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        for (int i = 0; i < 4; ++i)
            v[i] = {c[i].x, c[i].y, c[i].z, c[i].colour, uv[i][0], uv[i][1]};
        return;
    }
    float p[6];
    std::memcpy(p, corners, sizeof p);
    std::uint32_t z0, z1;
    std::memcpy(&z0, &p[2], 4);
    std::memcpy(&z1, &p[5], 4);
    v[0] = {p[0], p[1], 0.5f, z0, u0, v0};
    v[1] = {p[0], p[4], 0.5f, z1, u0, v1};
    v[2] = {p[3], p[4], 0.5f, z1, u1, v1};
    v[3] = {p[3], p[1], 0.5f, z0, u1, v0};
}

const SpriteNode* NodeAt(const CmdPacket_SpriteBatch* b, std::uint32_t i)
{
    std::uint32_t offset;
    std::memcpy(&offset, b->bytes + b->arrayOffset + 4 * i, 4);
    return reinterpret_cast<const SpriteNode*>(b->bytes + offset);
}

struct BatchNodes
{
    const CmdPacket_SpriteBatch* batch;
    std::uint32_t Word(std::uint32_t i) const { return TexShaderWord(NodeAt(batch, i)); }
    std::uint32_t Low(std::uint32_t i) const { return NodeAt(batch, i)->sortWord & 0xFFFF; }
    void Write(std::uint32_t i, SpriteVertex* v) const { WriteVertices(NodeAt(batch, i), v); }
};

void ExecuteSpriteBatch(const RenderPacket* p)
{
    const auto* b = reinterpret_cast<const CmdPacket_SpriteBatch*>(p);
    SpriteRuns_Draw(b->count, BatchNodes{b});
}

} // namespace cmd_sprites_cpp

const RenderPacketKind kCmdKind_SpriteBatch{&cmd_sprites_cpp::ExecuteSpriteBatch};

void CmdList_BeginSprites(CmdList* list, void* block)
{
    list->spriteBlock = static_cast<std::uint8_t*>(block);
    list->spriteBlockEnd = block != nullptr ? list->spriteBlock + kSpriteBlockBytes : nullptr;
    list->spriteCursor = block != nullptr ? list->spriteBlock + cmd_sprites_cpp::kHeaderBytes : nullptr;
    list->spriteCount = 0;
    list->spriteFirst = nullptr;
    list->spriteLast = nullptr;
}

bool CmdList_PushSprite(std::uint32_t flags, CmdList* list, const SpriteImage* image, const SpriteCorner* corners,
                        std::uint32_t layer)
{
    if (image == nullptr || corners == nullptr || (image->texture & 0xFFFF) >= 0x4000)
        return false;
    SpriteNode* node = cmd_sprites_cpp::Reserve(list, cmd_sprites_cpp::kColouredCornerBytes);
    if (node == nullptr)
        return false;
    node->flags = flags;
    node->shader = kSpriteShaderColoured;
    node->sortWord = (flags & 0xB0u) | (layer << 16) | 0x100u;
    cmd_sprites_cpp::SetImage(node, image);
    std::memcpy(node + 1, corners, cmd_sprites_cpp::kColouredCornerBytes);
    return true;
}

bool CmdList_PushSpritePlain(const SpriteImage* image, CmdList* list, std::uint32_t shaderWord, const float* position,
                             std::uint32_t layer)
{
    if (image == nullptr || position == nullptr || (image->texture & 0xFFFF) >= 0x4000)
        return false;
    SpriteNode* node = cmd_sprites_cpp::Reserve(list, cmd_sprites_cpp::kPlainCornerBytes);
    if (node == nullptr)
        return false;
    node->flags = 0;
    node->shader = static_cast<std::uint16_t>(shaderWord >> 16);
    node->sortWord = layer << 16;
    cmd_sprites_cpp::SetImage(node, image);
    const float corners[6] = {
        position[0], position[1], position[2], position[0] + image->width, position[1] + image->height, position[2]};
    std::memcpy(node + 1, corners, sizeof corners);
    return true;
}

std::int32_t CmdList_CloseSprites(CmdList* list)
{
    std::int32_t made = 0;
    if (list->spriteBlock != nullptr && list->spriteCount != 0)
    {
        using cmd_sprites_cpp::BatchHeader;
        const std::uint32_t n = list->spriteCount;
        std::uint8_t* block = list->spriteBlock;
        const auto arrayOffset = static_cast<std::uint32_t>(((list->spriteCursor - block) + 3) & ~std::ptrdiff_t{3});
        auto* array = reinterpret_cast<std::uint32_t*>(block + arrayOffset);
        std::uint32_t i = 0;
        for (const SpriteNode* node = list->spriteFirst; node != nullptr && i < n; node = node->next)
            array[i++] = static_cast<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(node) - block);
        auto before = [block](std::uint32_t a, std::uint32_t b)
        {
            const auto* na = reinterpret_cast<const SpriteNode*>(block + a);
            const auto* nb = reinterpret_cast<const SpriteNode*>(block + b);
            if (na->sortWord != nb->sortWord)
                return na->sortWord > nb->sortWord;
            return cmd_sprites_cpp::TexShaderWord(na) > cmd_sprites_cpp::TexShaderWord(nb);
        };
        StableSort(array, static_cast<int>(n), array + n, before);
        const std::uint32_t total = (arrayOffset + n * 4 + 7) & ~7u;
        BatchHeader header{n, arrayOffset, total, 0};
        std::memcpy(block, &header, sizeof header);
        // The packet holds the block from the header's end on; offsets are rebased onto its bytes.
        const std::uint32_t copied = total - cmd_sprites_cpp::kHeaderBytes;
        auto* packet = static_cast<cmd_sprites_cpp::CmdPacket_SpriteBatch*>(CmdList_CarvePacket(
            list, static_cast<std::uint32_t>(offsetof(cmd_sprites_cpp::CmdPacket_SpriteBatch, bytes)) + copied,
            &kCmdKind_SpriteBatch));
        if (packet != nullptr)
        {
            std::memcpy(packet->bytes, block + cmd_sprites_cpp::kHeaderBytes, copied);
            packet->count = n;
            packet->arrayOffset = arrayOffset - cmd_sprites_cpp::kHeaderBytes;
            auto* rebased = reinterpret_cast<std::uint32_t*>(packet->bytes + packet->arrayOffset);
            for (std::uint32_t k = 0; k < n; ++k)
                rebased[k] -= cmd_sprites_cpp::kHeaderBytes;
            packet->total = total;
            made = -1;
        }
        list->spriteCount = 0;
        list->spriteFirst = list->spriteLast = nullptr;
        // What the batch changes on the device is unknown to the list afterwards.
        list->bucketStateEmitted[0] = (list->bucketStateEmitted[0] & 0xFF00FFFFu) | (12u << 16);
        list->seldomChanged = 1;
        for (int s = 0; s < 4; ++s)
            list->textureEmitted[s] = kCmdListNoTexture;
        list->shaderEmitted = 0xFFFFFFFFu;
        list->declExplicit = nullptr;
        for (int s = 0; s < 4; ++s)
        {
            if (list->textureRequested[s] != list->textureEmitted[s])
                list->dirtyStages |= 1u << s;
        }
    }
    list->spriteBlock = nullptr;
    return made;
}

namespace cmd_sprites_cpp
{
void RequestImage(const SpriteImage* image, CmdList* list)
{
    CmdList_RequestTexture(list, 0, static_cast<std::uint16_t>(image->texture & 0xFFFF));
}
} // namespace cmd_sprites_cpp

void CmdList_SetViewRect(const SpriteImage* image, CmdList* list, const float* position, float)
{
    if (image == nullptr || position == nullptr)
        return;
    cmd_sprites_cpp::RequestImage(image, list);
    const float x0 = position[0], y0 = position[1];
    const float x1 = x0 + image->width, y1 = y0 + image->height;
    std::uint32_t colour;
    std::memcpy(&colour, &position[2], 4);
    const SpriteVertex v[4] = {{x0, y0, 0.5f, colour, image->u0, image->v0},
                               {x0, y1, 0.5f, colour, image->u0, image->v1},
                               {x1, y1, 0.5f, colour, image->u1, image->v1},
                               {x1, y0, 0.5f, colour, image->u1, image->v0}};
    CmdList_PushRawPacket(list, v, sizeof(SpriteVertex));
}

void CmdList_DrawImageQuad(const SpriteImage* image, CmdList* list, const float* corners)
{
    if (image == nullptr || corners == nullptr)
        return;
    cmd_sprites_cpp::RequestImage(image, list);
    const float uv[4][2] = {
        {image->u0, image->v0}, {image->u0, image->v1}, {image->u1, image->v1}, {image->u1, image->v0}};
    float v[4][7];
    for (int i = 0; i < 4; ++i)
    {
        const float* c = corners + 4 * i;
        const float row[7] = {c[0], c[1], 0.5f, c[2], c[3], uv[i][0], uv[i][1]};
        std::memcpy(v[i], row, sizeof row);
    }
    CmdList_PushRawPacket(list, v, sizeof v[0]);
}

void CmdList_SetTarget(CmdList* list, std::int32_t target)
{
    if (auto* p = static_cast<CmdPacket_SetTarget*>(
            CmdList_CarvePacket(list, sizeof(CmdPacket_SetTarget), &kCmdKind_SetTarget)))
    {
        p->target = target;
        p->clearFlag = 0;
    }
}

void CmdList_SetMainTarget(CmdList* list)
{
    CmdList_CarvePacket(list, sizeof(RenderPacket), &kCmdKind_SetMainTarget);
}
