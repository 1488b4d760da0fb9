// Render command lists: how drawing code records one frame's drawing without touching the device.
// A list records state requests and draws as small packets carved from the frame packet block; closing
// it wraps them into one group packet posted with a sort key into a draw bucket, and the main thread
// executes the sorted buckets in phase 38 through the device layer's caches.
//
//   CmdList list{};                                 // value-initialised once; reused for many lists
//   list.tag = 12;                                  // low 14 bits of every key it posts
//   CmdList_Begin(&list, kBucketOpaque, CmdList_SortKey(0, 0, position, 0.0f));
//   CmdList_RequestTexture(&list, 0, textureSlot);  // requests cost a store; nothing is emitted yet
//   list.shaderRequested = (pixelSlot << 16) | vertexSlot;
//   CmdList_SetDrawStateFromMatrix(&list, &world);
//   CmdList_DrawUserTriangles(&list, vertices, 3);  // flush: state packets first, then the draw
//   CmdList_PushState(&list);                       // posted; the list may be begun again
//
// State is emitted lazily on three levels: the list's requested/emitted pairs, its constant caches,
// and the device layer's caches at execution, so neighbouring lists that share state make no
// redundant device call. A list that changed the bucket's render states ends with a packet that
// restores them, so every list leaves its bucket as it found it.
//
// Limits: at most kCmdListMaxPackets packets between Begin and PushState and kCmdListMaxUploads
// constant pushes between two draws; a list past either, or whose packets no longer fit the frame's
// packet block, is dropped whole when posted, as a list posted to a full bucket is.
//
// Thread contract: any thread records, each into its own lists: the only shared words are the packet
// block's ends and the buckets' entry counters, changed atomically. No lock, no heap allocation and
// no device call while recording. Packets execute on the main thread after every recording phase
// of the frame; nothing carved in a frame outlives the next frame start.
#pragma once

#include "core/mat44.h"
#include "core/vec4.h"

#include <cstdint>

inline constexpr std::uint32_t kCmdListMaxPackets = 2048;
inline constexpr std::uint32_t kCmdListMaxUploads = 256;
inline constexpr std::uint32_t kCmdListStages = 16;
inline constexpr std::uint32_t kCmdListNoBucket = 32;
inline constexpr std::uint16_t kCmdListNoTexture = 0xFFFF;
// The shader table: 8,192 loaded entries and the built-in ones above them.
inline constexpr std::uint32_t kShaderTableEntries = 8211;
// Allocation flag bit 0: carve from the top of both regions.
inline constexpr std::uint8_t kCmdListCarveTop = 1;
// The shader word a debug shape leaves current.
inline constexpr std::uint32_t kCmdListShapeShaderWord = 0x20002002;

struct VertexDecl;

// Upload entry: one push of shader constants, the data copied into the constant region.
struct CmdUpload
{
    std::uint8_t bank; // 0 vertex shader, 1 pixel shader
    std::uint8_t firstRegister;
    std::uint8_t registerCount;
    std::uint8_t reserved;
    const Vec4* data;
};

// A light record of a view (ViewRecord::subRecords): present when its first word is non-zero.
struct ViewLightRecord
{
    std::uint32_t enabled;
    std::uint32_t handle; // the packed light colour
    float intensity;      // travels as the direction's w
    std::uint32_t reserved;
    Vec4 direction;
};

struct RenderPacket;

struct CmdList
{
    std::uint32_t tag; // set by the owner; ORed into the low 14 bits of the key
    std::uint32_t bucket;
    const void* drawObject; // its first word points to the object's 4x4 transform
    std::uint32_t sortKey;
    // What a draw compares: the requested state and, in the next cache line, the emitted state. Their
    // first 48 bytes, laid out alike, change seldom (bucket states, view constants, projectors,
    // lights) and are compared as three 16-byte lanes; the pads stay zero on both sides. The shader
    // word and the option words after it are what the shader packet carries.
    alignas(64) std::uint32_t bucketStateRequested[2]; // {cull, depth, blend, alpha-test rows}, {alpha reference}
    float viewRequested[2];
    std::uint32_t projectorRequested[2];
    std::uint32_t requestedPad[2];
    const ViewLightRecord* lightRequested[2];
    std::uint32_t shaderRequested; // low half shader-table entry (0xFFFF none), high half render resource
    // Option bits forced at the next shader packet: vertex booleans b0..b15 (A), pixel b0..b11 (B).
    std::uint16_t valueA, maskA, valueB, maskB;
    alignas(64) std::uint32_t bucketStateEmitted[2];
    float viewEmitted[2];
    std::uint32_t projectorEmitted[2];
    std::uint32_t emittedPad[2];
    const ViewLightRecord* lightEmitted[2];
    std::uint32_t shaderEmitted;
    std::uint32_t dirtyStages;
    VertexDecl* declEmitted;
    VertexDecl* declExplicit;
    std::uint16_t textureEmitted[kCmdListStages];
    std::uint16_t textureRequested[kCmdListStages];
    Vec4 lightCache[8];
    Vec4 extraCache[2];
    std::uint32_t shapeWords[2];
    alignas(16) float worldCache[12];
    std::uint32_t packetCount;
    std::uint32_t shapeA, shapeB;
    std::uint8_t allocFlags;
    bool dropped; // a limit was passed: the list posts nothing
    // The chunks the list carves from: claimed from the shared regions by one atomic step each and
    // used up locally, so recording threads meet on the shared ends once a chunk, not once a packet.
    std::uint32_t chunkGeneration; // the frame the chunks belong to
    // Per region (packets, constants): the next chunk's size, doubling up to 64 KB from a first chunk
    // sized by what the list used in its last frame (at most 16 KB), and the bytes claimed this frame.
    std::uint32_t chunkSize[2];
    std::uint32_t chunkClaimed[2];
    std::uint8_t* packetCursor;
    // The packet carve's fast limit: the chunk's end, or nearer so that every packet of at least 16
    // bytes below it also fits the packet array, or the cursor itself once the list is dropped. One
    // room test then stands for all three checks.
    std::uint8_t* packetEnd;
    std::uint8_t* packetChunkEnd; // the chunk's real end
    std::uint8_t* constantCursor;
    std::uint8_t* constantEnd;
    std::uint8_t* packetMark; // where the list's bytes in the current chunks begin
    std::uint8_t* constantMark;
    std::uint32_t carvedBytes; // packet and constant bytes of the list: complete after PushState
    std::uint32_t declEntry;   // the shader-table entry whose declaration is cached (-1 none)
    VertexDecl* declOfEntry;
    std::uint32_t groupWords[2];
    float groupFloats[2]; // 1.0 and 8.0 at Begin, read by the drawing code
    std::int32_t pairWords[2];
    RenderPacket* packets[kCmdListMaxPackets];
    Mat44 work;
    std::uint32_t uploadFlags;
    std::uint32_t boneFlag;
    std::uint32_t uploadCount;
    CmdUpload uploads[kCmdListMaxUploads];
    // 2D node-list fields of the sprite batches (render/cmd_sprites.h).
    std::uint8_t* spriteBlock;
    std::uint8_t* spriteBlockEnd;
    std::uint8_t* spriteCursor;
    std::uint32_t spriteCount;
    struct SpriteNode* spriteFirst;
    struct SpriteNode* spriteLast;
};

// ---- opening and closing ----

void CmdList_Begin(CmdList* list, std::uint32_t bucket, std::uint32_t key);
// Closes the list and posts it; afterwards the list can be begun again.
void CmdList_PushState(CmdList* list);

// ---- state requests (plain writes; nothing emitted until the next draw) ----

// Stage `stage`'s texture handle (a texture-table slot, 0xFFFF none); its dirty bit follows whether it
// differs from the emitted one. Inline: drawing code requests textures for every draw.
inline void CmdList_RequestTexture(CmdList* list, std::uint32_t stage, std::uint16_t handle)
{
    if (stage >= kCmdListStages)
        return;
    list->textureRequested[stage] = handle;
    const std::uint32_t bit = 1u << stage;
    list->dirtyStages = (list->dirtyStages & ~bit) | (handle != list->textureEmitted[stage] ? bit : 0u);
}

// Option bits forced on the device before the next draw: word A vertex booleans b0..b15, word B pixel
// booleans b0..b11; bits above b15 name no boolean and are ignored.
void CmdList_RequestOptions(CmdList* list, std::uint32_t maskA, std::uint32_t valueA, std::uint32_t maskB,
                            std::uint32_t valueB);

// ---- transforms and constants ----

void CmdList_SetDrawState(CmdList* list, const float* rows);
void CmdList_SetDrawStateFromMatrix(CmdList* list, const Mat44* m);
void CmdList_SetDrawStateFromObject(CmdList* list);
void CmdList_ResetDrawState(CmdList* list);
void CmdList_SetObjectParams(CmdList* list, const void* block);
void CmdList_SetExtraConstant(const Vec4* record, CmdList* list);
void CmdList_SetExtraConstantPair(const Vec4* record, CmdList* list);
// The record (8 Vec4) must stay unchanged until the frame's lists have executed.
void CmdList_PushLightConstants(CmdList* list, const Vec4* record);
void CmdList_PushConstantsBank0(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count);
void CmdList_PushConstantsBank1(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count);
void CmdList_PushConstantsHigh(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count);
void CmdList_PushMatrices(const Mat44* matrices, CmdList* list, std::uint32_t firstRegister, std::uint32_t count);
// Palette entries are 48-byte three-row matrices named by u8 indices.
void CmdList_PushBoneMatrices(std::uint32_t count, CmdList* list, const float* palette, const std::uint8_t* indices);
void CmdList_PushBoneMatricesHigh(std::uint32_t count, CmdList* list, const float* palette,
                                  const std::uint8_t* indices);

// ---- draws (each runs the flush first) ----

void CmdList_Flush(CmdList* list);
void CmdList_DrawIndexed(CmdList* list, std::uint32_t primitive, std::uint32_t baseVertex, std::uint32_t minIndex,
                         std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount);
void CmdList_DrawIndexedStrip(CmdList* list, std::uint32_t baseVertex, std::uint32_t minIndex,
                              std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount);
void CmdList_DrawLineList(CmdList* list, std::uint32_t start, std::uint32_t lines);
void CmdList_DrawStrip(CmdList* list, std::uint32_t start, std::uint32_t triangles);
void CmdList_DrawUserIndexedStrip(std::uint32_t vertexCount, CmdList* list, const void* vertices,
                                  const std::uint16_t* indices, std::uint32_t indexCount);
void CmdList_DrawUserMesh(CmdList* list, const std::uint16_t* indices, const void* vertices);
void CmdList_DrawUserLineStrip(CmdList* list, const void* vertices);
// These three return the packet's index in the list (-1 when the list was dropped).
std::int32_t CmdList_DrawUserLines(CmdList* list, const void* vertices, std::uint32_t n);
std::int32_t CmdList_PushRawPacket(CmdList* list, const void* vertices, std::uint32_t stride);
void CmdList_DrawUserStrip(CmdList* list, const void* vertices);
std::int32_t CmdList_DrawUserTriangles(CmdList* list, const void* vertices, std::uint32_t n);

// Debug shapes (render/debug_draw.h), tessellated and drawn at execution in the colour of the
// list's shape parameter A, shaded when parameter B is non-zero. Afterwards the list takes what the
// shape drawing leaves on the device: shader word 0x20002002, stage 0's texture 0, the world
// transform unknown.
// A cylinder (48 bytes of shape data), 8 segments, no transform.
void CmdList_DrawShape(CmdList* list, const void* shape);
// A sphere (16 bytes: centre, radius in w), 8 segments, through `transform`.
void CmdList_DrawShapeWithTransform(CmdList* list, const void* shape, const Mat44* transform);
// A sphere, 3 segments, no transform.
void CmdList_DrawShapeAt(CmdList* list, const void* shape);

// ---- sort keys ----

// d = round(clamp((z + bias) * 16 + 32768, 0, 65535)); key = ((class << 16) | d) << 14.
std::uint32_t CmdList_SortKey(int view, std::uint32_t keyClass, Vec4 position, float bias);
std::uint32_t CmdList_SortKeyFarFirst(int view, Vec4 position);
// box = {centre, half extents, rotation quaternion (x, y, z, w)}.
std::uint32_t CmdList_SortKeyBox(int view, const Vec4* box);
// The depth part of a key from a view-space depth: the clamp and rounding of every key.
std::uint32_t CmdList_KeyDepth(float z);

// ---- the frame ----

// Lists dropped since program start (a full bucket or a limit): a statistic, never reset.
std::uint32_t CmdList_DroppedCount();
