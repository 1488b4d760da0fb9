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
// The draws, transforms and constant pushes are inline: their common path (the list's chunk has room,
// only the shader word, textures, transform and constants changed) is written at the call with the
// draw's sizes known there; every other case goes out of line and records the same packets.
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

#include "core/diagnostics.h"
#include "core/mat44.h"
#include "core/vec4.h"
#include "render/cmd_packet_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

inline constexpr std::uint32_t kCmdListMaxPackets = 2048;
inline constexpr std::uint32_t kCmdListMaxUploads = 256;
inline constexpr std::uint32_t kCmdListNoBucket = 32;
inline constexpr std::uint16_t kCmdListNoTexture = 0xFFFF;
// The shader table: 8,192 loaded entries and the built-in ones above them.
inline constexpr std::uint32_t kShaderTableEntries = 8211;
// Allocation flag bit 0: carve from the top of both regions.
inline constexpr std::uint8_t kCmdListCarveTop = 1;
// The shader word a debug shape leaves current.
inline constexpr std::uint32_t kCmdListShapeShaderWord = 0x20002002;

struct VertexDecl;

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
    // The seldom requests are written only through CmdList_RequestBucketState, _RequestView,
    // _RequestProjector and _RequestLight, which raise seldomChanged: a draw then compares them, else
    // it trusts that they match what was emitted.
    alignas(64) std::uint32_t bucketStateRequested[2]; // {cull, depth, blend, alpha-test rows}, {alpha reference}
    float viewRequested[2];
    std::uint32_t projectorRequested[2];
    std::uint32_t requestedPad[2];
    const ViewLightRecord* lightRequested[2];
    std::uint32_t shaderRequested; // low half shader-table entry (0xFFFF none), high half render resource
    // Option bits forced at the next shader packet: vertex booleans b0..b15 (A), pixel b0..b11 (B).
    std::uint16_t valueA, maskA, valueB, maskB;
    // Non-zero while a seldom request or emitted value may differ from its pair; cleared by the general
    // flush, which emits every difference.
    std::uint32_t seldomChanged;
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

// The seldom requests, each index 0 or 1 (others are ignored). A draw compares them with what the list
// emitted only after one of these, so they are never written directly.
// Bucket render states: index 0 the {cull, depth, blend, alpha-test rows} word, 1 the alpha reference.
inline void CmdList_RequestBucketState(CmdList* list, std::uint32_t index, std::uint32_t word)
{
    if (index >= 2)
        return;
    list->bucketStateRequested[index] = word;
    list->seldomChanged = 1;
}

// The view constant pair.
inline void CmdList_RequestView(CmdList* list, std::uint32_t index, float value)
{
    if (index >= 2)
        return;
    list->viewRequested[index] = value;
    list->seldomChanged = 1;
}

// Projector slot `slot`'s handle (render/projector_table.h).
inline void CmdList_RequestProjector(CmdList* list, std::uint32_t slot, std::uint32_t handle)
{
    if (slot >= 2)
        return;
    list->projectorRequested[slot] = handle;
    list->seldomChanged = 1;
}

// Light slot `slot`'s record (null none); the record must stay unchanged until the frame's lists have
// executed.
inline void CmdList_RequestLight(CmdList* list, std::uint32_t slot, const ViewLightRecord* light)
{
    if (slot >= 2)
        return;
    list->lightRequested[slot] = light;
    list->seldomChanged = 1;
}

// Option bits forced on the device before the next draw: word A vertex booleans b0..b15, word B pixel
// booleans b0..b11; bits above b15 name no boolean and are ignored.
void CmdList_RequestOptions(CmdList* list, std::uint32_t maskA, std::uint32_t valueA, std::uint32_t maskB,
                            std::uint32_t valueB);

// ---- transforms and constants ----

inline void CmdList_SetDrawState(CmdList* list, const float* rows);
void CmdList_SetDrawStateFromMatrix(CmdList* list, const Mat44* m);
void CmdList_SetDrawStateFromObject(CmdList* list);
void CmdList_ResetDrawState(CmdList* list);
void CmdList_SetObjectParams(CmdList* list, const void* block);
void CmdList_SetExtraConstant(const Vec4* record, CmdList* list);
void CmdList_SetExtraConstantPair(const Vec4* record, CmdList* list);
// The record (8 Vec4) must stay unchanged until the frame's lists have executed.
void CmdList_PushLightConstants(CmdList* list, const Vec4* record);
inline void CmdList_PushConstantsBank0(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count);
inline void CmdList_PushConstantsBank1(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count);
inline void CmdList_PushConstantsHigh(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count);
void CmdList_PushMatrices(const Mat44* matrices, CmdList* list, std::uint32_t firstRegister, std::uint32_t count);
// Palette entries are 48-byte three-row matrices named by u8 indices.
void CmdList_PushBoneMatrices(std::uint32_t count, CmdList* list, const float* palette, const std::uint8_t* indices);
void CmdList_PushBoneMatricesHigh(std::uint32_t count, CmdList* list, const float* palette,
                                  const std::uint8_t* indices);

// ---- draws (each runs the flush first) ----

void CmdList_Flush(CmdList* list);
inline void CmdList_DrawIndexed(CmdList* list, std::uint32_t primitive, std::uint32_t baseVertex,
                                std::uint32_t minIndex, std::uint32_t vertexCount, std::uint32_t startIndex,
                                std::uint32_t primitiveCount);
inline void CmdList_DrawIndexedStrip(CmdList* list, std::uint32_t baseVertex, std::uint32_t minIndex,
                                     std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount);
inline void CmdList_DrawLineList(CmdList* list, std::uint32_t start, std::uint32_t lines);
inline void CmdList_DrawStrip(CmdList* list, std::uint32_t start, std::uint32_t triangles);
inline void CmdList_DrawUserIndexedStrip(std::uint32_t vertexCount, CmdList* list, const void* vertices,
                                         const std::uint16_t* indices, std::uint32_t indexCount);
inline void CmdList_DrawUserMesh(CmdList* list, const std::uint16_t* indices, const void* vertices);
inline void CmdList_DrawUserLineStrip(CmdList* list, const void* vertices);
// These three return the packet's index in the list (-1 when the list was dropped).
inline std::int32_t CmdList_DrawUserLines(CmdList* list, const void* vertices, std::uint32_t n);
inline std::int32_t CmdList_PushRawPacket(CmdList* list, const void* vertices, std::uint32_t stride);
inline void CmdList_DrawUserStrip(CmdList* list, const void* vertices);
inline std::int32_t CmdList_DrawUserTriangles(CmdList* list, const void* vertices, std::uint32_t n);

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

// ---- the recording paths inlined into drawing code ----
// A draw records a few packets whose common path (the list's chunk has room; only the shader word,
// textures, transform and pushed constants changed) is written at the call, where the draw's sizes
// are known and nothing crosses a call. Everything else goes out of line to render/cmd_list.cpp and
// records the same packets.

// The carve when the list's chunk is used up, the list is past its limit or dropped.
void* CmdList_CarvePacketSlow(CmdList* list, std::uint32_t size, const RenderPacketKind* kind);
// Carves constant data from the constant region; null when it is full (the list is dropped).
void* CmdList_CarveConstants(CmdList* list, std::uint32_t size);

// Carves `size` bytes (rounded to 16) for the list from the packet region and appends the packet;
// null when the list is past its packet limit or the region is full (the list is then dropped).
// The fast limit (CmdList::packetEnd) folds the dropped flag and the packet limit into the room test.
inline void* CmdList_CarvePacket(CmdList* list, std::uint32_t size, const RenderPacketKind* kind)
{
    const std::uint32_t rounded = (size + 15u) & ~15u;
    std::uint8_t* p = list->packetCursor;
    // No chunk yet means a null cursor and end: no room, so the size test covers it.
    if (static_cast<std::size_t>(list->packetEnd - p) < rounded)
        return CmdList_CarvePacketSlow(list, size, kind);
    list->packetCursor = p + rounded;
    auto* packet = reinterpret_cast<RenderPacket*>(p);
    packet->kind = kind;
    list->packets[list->packetCount++] = packet;
    return p;
}

namespace cmd_list_detail
{

inline constexpr std::uint32_t RoundUp16(std::uint32_t n)
{
    return (n + 15u) & ~15u;
}

// A user-memory draw's counts.
struct UserDrawShape
{
    std::uint32_t vertexCount;
    std::uint32_t stride;
    std::uint32_t indexCount;
};

// The out-of-line parts (render/cmd_list.cpp).
// A draw's flush and carve for any state: the common path with several texture stages, else the
// general way.
void* FlushAndCarveDrawSlow(CmdList* list, std::uint32_t size, const RenderPacketKind* kind);
// A user draw of any state and size: the packet's index, -1 when the list is dropped.
std::int32_t UserDrawSlow(CmdList* list, const RenderPacketKind* kind, UserDrawShape shape, const void* vertices,
                          const void* indices);
// A constant push the inlined path does not take: past the upload limit (the list is dropped), no
// registers, no source, or the constant chunk used up.
void PushUploadSlow(CmdList* list, std::uint8_t bank, std::uint32_t first, const void* source, std::uint32_t registers);
// Several dirty stages into a texture packet (null when the list is dropped); the emitted handles follow.
void FillTextureStages(CmdList* list, CmdPacket_TextureStages* p);

// The compared state (CmdList): three requested lanes, the emitted ones a cache line further.
inline constexpr std::ptrdiff_t kEmittedLanes = 4;

// Whether a seldom-changing request (lanes 0-2) differs from what was emitted; the validating build
// checks with it that the draws' path never trusts an unflagged change.
inline bool SeldomStateChanged(CmdList* list)
{
    const auto* r = reinterpret_cast<const __m128i*>(list->bucketStateRequested);
    const __m128i* e = r + kEmittedLanes;
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(r), _mm_load_si128(e)),
                                                     _mm_cmpeq_epi32(_mm_load_si128(r + 1), _mm_load_si128(e + 1))),
                                       _mm_cmpeq_epi32(_mm_load_si128(r + 2), _mm_load_si128(e + 2)));
    return _mm_movemask_epi8(same) != 0xFFFF;
}

// The option words valueA, maskA, valueB, maskB as one word, in the shader packet's order. Read apart
// from the shader word: drawing code stores that word just before the draw, and a load wider than the
// store would wait for it to leave the store buffer.
inline std::uint64_t OptionWords(const CmdList* list)
{
    std::uint64_t words;
    std::memcpy(&words, &list->valueA, sizeof words);
    return words;
}

inline constexpr std::uint64_t kOptionMasks = 0xFFFF0000FFFF0000ull;

inline constexpr std::uint32_t TextureStagesSize(std::uint32_t stages)
{
    return static_cast<std::uint32_t>(offsetof(CmdPacket_TextureStages, pairs)) + stages * sizeof(CmdStagePair);
}

inline constexpr std::uint32_t UploadsSize(std::uint32_t uploads)
{
    return static_cast<std::uint32_t>(offsetof(CmdPacket_Uploads, entries)) + uploads * sizeof(CmdUpload);
}

// The 16 stage bits counted without a call (no population-count instruction is assumed); one dirty
// stage, the common case, needs no counting.
inline std::uint32_t CountStages(std::uint32_t bits)
{
    std::uint32_t n = bits & 0xFFFF;
    if ((n & (n - 1)) == 0)
        return n != 0 ? 1 : 0;
    n = n - ((n >> 1) & 0x5555);
    n = (n & 0x3333) + ((n >> 2) & 0x3333);
    n = (n + (n >> 4)) & 0x0F0F;
    return (n + (n >> 8)) & 0x1F;
}

// The shader packet's fields where a carver put it (null when the list is dropped); the emitted values
// follow and the forced options are cleared.
__attribute__((always_inline)) inline void FillShaderState(CmdList* list, CmdPacket_ShaderState* p, VertexDecl* decl)
{
    const std::uint32_t word = list->shaderRequested;
    const std::uint64_t options = OptionWords(list);
    if (p != nullptr)
    {
        p->shaderWord = word;
        std::memcpy(&p->valueA, &options, sizeof options);
        p->decl = decl;
    }
    list->shaderEmitted = word;
    const std::uint64_t cleared = options & ~kOptionMasks;
    std::memcpy(&list->valueA, &cleared, sizeof cleared);
    list->declEmitted = decl;
}

// The uploads packet's fields (null when the list is dropped); the list's uploads are then taken.
__attribute__((always_inline)) inline void FillUploads(CmdList* list, CmdPacket_Uploads* p)
{
    const std::uint32_t count = list->uploadCount;
    if (p != nullptr)
    {
        p->count = static_cast<std::uint16_t>(count);
        p->boneFlag = static_cast<std::uint16_t>(list->boneFlag);
        p->flags = list->uploadFlags;
        for (std::uint32_t i = 0; i < count; ++i)
            p->entries[i] = list->uploads[i];
    }
    list->uploadCount = 0;
    list->uploadFlags = 0;
    list->boneFlag = 0;
}

// The most bytes the state packets of the common path take besides uploads: a shader packet and a
// texture packet of every stage.
inline constexpr std::uint32_t kCommonStateBytes =
    RoundUp16(sizeof(CmdPacket_ShaderState)) + RoundUp16(TextureStagesSize(kCmdListStages));

// The draws' own path: what drawing code changes between draws is the shader, the textures and now
// and then the constants, so those packets and the draw's are written here from one carve with
// everything in registers. It is taken when nothing else changed, no new shader-table entry needs its
// declaration looked up and the fast limit leaves room for the most the packets can take; else it
// returns null with nothing changed, and the general way writes the same packets. `drawBytes` is
// rounded to 16. The inlined form (kWide false) takes at most one dirty texture stage, the case between
// most draws, with or without pushed constants, and makes no call.
template <bool kWide>
__attribute__((always_inline)) inline RenderPacket* TryCarveCommon(CmdList* list, std::uint32_t drawBytes,
                                                                   const RenderPacketKind* kind)
{
    const std::uint32_t dirty = list->dirtyStages;
    const std::uint32_t uploads = list->uploadCount;
#if defined(HALVANE_VALIDATE)
    if (list->seldomChanged == 0 && SeldomStateChanged(list))
        Diag_Print("CmdList: a seldom request was written without its CmdList_Request setter\n");
#endif
    if (list->seldomChanged != 0 || (!kWide && (dirty & (dirty - 1)) != 0))
        return nullptr;
    // The declaration as the general way chooses it, the look-up of a new entry left to that way, and
    // whether a shader packet goes out. The shader word is read and compared once; a new word, as
    // between most draws, settles both on one branch.
    const std::uint32_t word = list->shaderRequested;
    VertexDecl* decl = list->declExplicit;
    bool shaderStep = true;
    if (word != list->shaderEmitted)
    {
        if (decl == nullptr) [[likely]]
        {
            if ((word & 0xFFFF) != list->declEntry)
                return nullptr;
            decl = list->declOfEntry;
        }
    }
    else
    {
        if (decl == nullptr)
            decl = list->declEmitted;
        if (decl == nullptr)
        {
            if ((word & 0xFFFF) != list->declEntry)
                return nullptr;
            decl = list->declOfEntry;
        }
        shaderStep = (OptionWords(list) & kOptionMasks) != 0 || decl != list->declEmitted;
    }
    // The room test counts an uploads packet's size whether or not one follows: one step fewer, and a
    // draw at a chunk's end that it sends the general way records the same packets.
    static_assert(offsetof(CmdPacket_Uploads, entries) % 16 == 0 && sizeof(CmdUpload) == 16,
                  "an uploads packet's size is a multiple of 16 bytes");
    std::uint8_t* at = list->packetCursor;
    if (static_cast<std::size_t>(list->packetEnd - at) < kCommonStateBytes + UploadsSize(0) + drawBytes + uploads * 16)
        return nullptr;
    std::uint32_t count = list->packetCount;
    if (shaderStep)
    {
        // The packet as two vector stores: {kind, shader word, options A} and {options B, zero pad,
        // declaration}; then the emitted values as FillShaderState leaves them.
        static_assert(sizeof(CmdPacket_ShaderState) == 32 && offsetof(CmdPacket_ShaderState, shaderWord) == 8 &&
                          offsetof(CmdPacket_ShaderState, valueA) == 12 && offsetof(CmdPacket_ShaderState, decl) == 24,
                      "the shader packet is two 16-byte halves");
        const std::uint64_t options = OptionWords(list);
        _mm_store_si128(
            reinterpret_cast<__m128i*>(at),
            _mm_set_epi64x(static_cast<long long>(word | options << 32),
                           static_cast<long long>(reinterpret_cast<std::uintptr_t>(&kCmdKind_ShaderState))));
        _mm_store_si128(reinterpret_cast<__m128i*>(at + 16),
                        _mm_set_epi64x(static_cast<long long>(reinterpret_cast<std::uintptr_t>(decl)),
                                       static_cast<long long>(options >> 32)));
        list->packets[count++] = reinterpret_cast<RenderPacket*>(at);
        at += RoundUp16(sizeof(CmdPacket_ShaderState));
        list->shaderEmitted = word;
        // Forced options are sent once: their masks clear, the values stay. Without any, nothing
        // changes, and the store is saved: the draws' path is bound by its stores.
        if ((options & kOptionMasks) != 0)
        {
            const std::uint64_t cleared = options & ~kOptionMasks;
            std::memcpy(&list->valueA, &cleared, sizeof cleared);
        }
        list->declEmitted = decl;
    }
    if (dirty != 0)
    {
        auto* p = reinterpret_cast<CmdPacket_TextureStages*>(at);
        list->packets[count++] = &p->head;
        if (!kWide || (dirty & (dirty - 1)) == 0)
        {
            // One stage: the kind, the count and the pair as one vector store.
            static_assert(offsetof(CmdPacket_TextureStages, count) == 8 &&
                              offsetof(CmdPacket_TextureStages, pairs) == 12 && RoundUp16(TextureStagesSize(1)) == 16,
                          "a one-stage texture packet is 16 bytes");
            const auto stage = static_cast<std::uint32_t>(__builtin_ctz(dirty));
            const std::uint16_t handle = list->textureRequested[stage];
            list->textureEmitted[stage] = handle;
            list->dirtyStages = 0;
            const std::uint64_t pair = 1u | std::uint64_t{handle} << 32 | std::uint64_t{stage} << 48;
            _mm_store_si128(
                reinterpret_cast<__m128i*>(at),
                _mm_set_epi64x(static_cast<long long>(pair),
                               static_cast<long long>(reinterpret_cast<std::uintptr_t>(&kCmdKind_TextureStages))));
            at += RoundUp16(TextureStagesSize(1));
        }
        else
        {
            p->head.kind = &kCmdKind_TextureStages;
            at += RoundUp16(TextureStagesSize(CountStages(dirty)));
            FillTextureStages(list, p);
        }
    }
    if (uploads != 0)
    {
        auto* p = reinterpret_cast<CmdPacket_Uploads*>(at);
        p->head.kind = &kCmdKind_Uploads;
        list->packets[count++] = &p->head;
        at += UploadsSize(uploads);
        FillUploads(list, p);
    }
    auto* packet = reinterpret_cast<RenderPacket*>(at);
    packet->kind = kind;
    list->packets[count++] = packet;
    list->packetCursor = at + drawBytes;
    list->packetCount = count;
    return packet;
}

// A draw's flush and carve: the inlined common path, else one call.
__attribute__((always_inline)) inline void* FlushAndCarveDraw(CmdList* list, std::uint32_t size,
                                                              const RenderPacketKind* kind)
{
    if (RenderPacket* p = TryCarveCommon<false>(list, RoundUp16(size), kind)) [[likely]]
        return p;
    return FlushAndCarveDrawSlow(list, size, kind);
}

// Copies a draw's vertices or indices into its packet (16-byte aligned). Most carry a few hundred
// bytes, where a library call costs more than the copy; longer data goes to memcpy.
inline constexpr std::uint32_t kInlineCopyBytes = 512;

__attribute__((always_inline)) inline void CopySmall(std::uint8_t* destination, const void* source, std::uint32_t bytes)
{
    const auto* from = static_cast<const std::uint8_t*>(source);
    std::size_t i = 0;
    for (const std::size_t pairs = bytes & ~31u; i < pairs; i += 32)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i + 16), b);
    }
    // The rest by its bits, so a size known to be a multiple of 8 leaves one test.
    if ((bytes & 16) != 0)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        i += 16;
    }
    for (std::uint32_t piece = 8; piece != 0; piece >>= 1)
    {
        if ((bytes & piece) != 0)
        {
            std::memcpy(destination + i, from + i, piece);
            i += piece;
        }
    }
}

__attribute__((always_inline)) inline void FillUserDraw(CmdPacket_UserDraw* p, UserDrawShape shape,
                                                        std::uint32_t indexBytes, const void* vertices,
                                                        const void* indices)
{
    p->vertexCount = shape.vertexCount;
    p->stride = shape.stride;
    p->indexCount = shape.indexCount;
    p->indexBytes = indexBytes;
    CopySmall(p->data, indices, shape.indexCount * 2u);
    CopySmall(p->data + indexBytes, vertices, shape.vertexCount * shape.stride);
}

// A user draw: a small one on the common path is written at the call; any other goes the slow way.
__attribute__((always_inline)) inline std::int32_t
UserDraw(CmdList* list, const RenderPacketKind* kind, UserDrawShape shape, const void* vertices, const void* indices)
{
    const std::uint32_t indexBytes = RoundUp16(shape.indexCount * 2);
    const std::uint32_t vertexBytes = shape.vertexCount * shape.stride;
    if (indexBytes + vertexBytes <= kInlineCopyBytes)
    {
        constexpr auto kHeader = static_cast<std::uint32_t>(offsetof(CmdPacket_UserDraw, data));
        if (auto* p = reinterpret_cast<CmdPacket_UserDraw*>(
                TryCarveCommon<false>(list, kHeader + indexBytes + RoundUp16(vertexBytes), kind))) [[likely]]
        {
            const auto index = static_cast<std::int32_t>(list->packetCount) - 1;
            FillUserDraw(p, shape, indexBytes, vertices, indices);
            return index;
        }
    }
    return UserDrawSlow(list, kind, shape, vertices, indices);
}

template <std::size_t kArgs>
__attribute__((always_inline)) inline void DrawBuffer(CmdList* list, const RenderPacketKind* kind,
                                                      const std::uint32_t (&args)[kArgs])
{
    static_assert(kArgs <= 6, "a buffer draw carries at most six words");
    if (auto* p = static_cast<CmdPacket_DrawBuffer*>(FlushAndCarveDraw(list, sizeof(CmdPacket_DrawBuffer), kind)))
        for (std::size_t i = 0; i < kArgs; ++i)
            p->args[i] = args[i];
}

__attribute__((always_inline)) inline void EmitWorld(CmdList* list, const float* rows)
{
    const __m128 r0 = _mm_loadu_ps(rows), r1 = _mm_loadu_ps(rows + 4), r2 = _mm_loadu_ps(rows + 8);
    float* cache = list->worldCache;
    // Compared as bits, as the cache's unknown marker is a NaN pattern. The first row holds the x
    // translation, which differs between most neighbouring draws: the other two are compared only
    // when it matched.
    const __m128i same0 =
        _mm_cmpeq_epi32(_mm_castps_si128(r0), _mm_load_si128(reinterpret_cast<const __m128i*>(cache)));
    if (_mm_movemask_epi8(same0) == 0xFFFF) [[unlikely]]
    {
        const __m128i same12 = _mm_and_si128(
            _mm_cmpeq_epi32(_mm_castps_si128(r1), _mm_load_si128(reinterpret_cast<const __m128i*>(cache + 4))),
            _mm_cmpeq_epi32(_mm_castps_si128(r2), _mm_load_si128(reinterpret_cast<const __m128i*>(cache + 8))));
        if (_mm_movemask_epi8(same12) == 0xFFFF)
            return;
    }
    _mm_store_ps(cache, r0);
    _mm_store_ps(cache + 4, r1);
    _mm_store_ps(cache + 8, r2);
    if (auto* p = static_cast<CmdPacket_World*>(CmdList_CarvePacket(list, sizeof(CmdPacket_World), &kCmdKind_World)))
    {
        _mm_store_ps(p->rows, r0);
        _mm_store_ps(p->rows + 4, r1);
        _mm_store_ps(p->rows + 8, r2);
    }
}

// A push of `registers` constant registers: carved from the list's constant chunk and copied a vector
// at a time, without a call while the chunk has room and the list is within its limits.
__attribute__((always_inline)) inline void PushUpload(CmdList* list, std::uint8_t bank, std::uint32_t first,
                                                      const void* source, std::uint32_t registers)
{
    std::uint8_t* data = list->constantCursor;
    const std::uint32_t bytes = registers * 16;
    // No chunk yet means a null cursor and end: no room, so the size test covers it.
    if (list->uploadCount >= kCmdListMaxUploads || registers - 1 >= 255 || source == nullptr || list->dropped ||
        static_cast<std::size_t>(list->constantEnd - data) < bytes)
    {
        PushUploadSlow(list, bank, first, source, registers);
        return;
    }
    list->constantCursor = data + bytes;
    const auto* from = static_cast<const std::uint8_t*>(source);
    for (std::uint32_t i = 0; i < registers; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(data + i * 16),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 16)));
    list->uploads[list->uploadCount++] =
        CmdUpload{bank, static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(registers), 0,
                  reinterpret_cast<const Vec4*>(data)};
}

} // namespace cmd_list_detail

inline void CmdList_SetDrawState(CmdList* list, const float* rows)
{
    cmd_list_detail::EmitWorld(list, rows);
}

inline void CmdList_PushConstantsBank0(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count)
{
    cmd_list_detail::PushUpload(list, 0, reg - 32, source, count);
}

inline void CmdList_PushConstantsBank1(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count)
{
    cmd_list_detail::PushUpload(list, 1, reg - 64, source, count);
    list->uploadFlags |= 2;
}

inline void CmdList_PushConstantsHigh(CmdList* list, std::uint32_t reg, const Vec4* source, std::uint32_t count)
{
    cmd_list_detail::PushUpload(list, 0, (reg + 108) & 0xFF, source, count);
}

inline void CmdList_DrawIndexed(CmdList* list, std::uint32_t primitive, std::uint32_t baseVertex,
                                std::uint32_t minIndex, std::uint32_t vertexCount, std::uint32_t startIndex,
                                std::uint32_t primitiveCount)
{
    cmd_list_detail::DrawBuffer(list, &kCmdKind_DrawIndexed,
                                {primitive, baseVertex, minIndex, vertexCount, startIndex, primitiveCount});
}

inline void CmdList_DrawIndexedStrip(CmdList* list, std::uint32_t baseVertex, std::uint32_t minIndex,
                                     std::uint32_t vertexCount, std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    cmd_list_detail::DrawBuffer(list, &kCmdKind_DrawIndexedStrip,
                                {baseVertex, minIndex, vertexCount, startIndex, primitiveCount});
}

inline void CmdList_DrawLineList(CmdList* list, std::uint32_t start, std::uint32_t lines)
{
    cmd_list_detail::DrawBuffer(list, &kCmdKind_DrawLineList, {start, lines, 0u});
}

inline void CmdList_DrawStrip(CmdList* list, std::uint32_t start, std::uint32_t triangles)
{
    cmd_list_detail::DrawBuffer(list, &kCmdKind_DrawStrip, {start, triangles, 0u});
}

inline void CmdList_DrawUserIndexedStrip(std::uint32_t vertexCount, CmdList* list, const void* vertices,
                                         const std::uint16_t* indices, std::uint32_t indexCount)
{
    if (vertices == nullptr || indices == nullptr || vertexCount > 0xFFFF || indexCount > 0x10000)
        return;
    cmd_list_detail::UserDraw(list, &kCmdKind_UserIndexedStrip, {vertexCount, 24, indexCount}, vertices, indices);
}

inline void CmdList_DrawUserMesh(CmdList* list, const std::uint16_t* indices, const void* vertices)
{
    if (vertices == nullptr || indices == nullptr)
        return;
    cmd_list_detail::UserDraw(list, &kCmdKind_UserIndexedList, {64, 24, 360}, vertices, indices);
}

inline void CmdList_DrawUserLineStrip(CmdList* list, const void* vertices)
{
    if (vertices == nullptr)
        return;
    cmd_list_detail::UserDraw(list, &kCmdKind_UserLineStrip, {8, 24, 0}, vertices, nullptr);
}

inline std::int32_t CmdList_DrawUserLines(CmdList* list, const void* vertices, std::uint32_t n)
{
    if (vertices == nullptr || n == 0 || n > 0x10000)
        return -1;
    return cmd_list_detail::UserDraw(list, &kCmdKind_UserLines, {n, 16, 0}, vertices, nullptr);
}

inline std::int32_t CmdList_PushRawPacket(CmdList* list, const void* vertices, std::uint32_t stride)
{
    if (vertices == nullptr || stride == 0 || stride > 256)
        return -1;
    return cmd_list_detail::UserDraw(list, &kCmdKind_UserQuad, {4, stride, 0}, vertices, nullptr);
}

inline void CmdList_DrawUserStrip(CmdList* list, const void* vertices)
{
    if (vertices == nullptr)
        return;
    cmd_list_detail::UserDraw(list, &kCmdKind_UserStrip, {32, 32, 0}, vertices, nullptr);
}

inline std::int32_t CmdList_DrawUserTriangles(CmdList* list, const void* vertices, std::uint32_t n)
{
    if (vertices == nullptr || n == 0 || n > 0x10000)
        return -1;
    return cmd_list_detail::UserDraw(list, &kCmdKind_UserTriangles, {n, 24, 0}, vertices, nullptr);
}
