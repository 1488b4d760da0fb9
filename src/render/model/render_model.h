// Render models: one block built from a fixed-up GSGM image, holding the node records, meshes,
// primitive groups, material records and colour records, the GPU vertex and index buffers, the
// node-name table and the bounds. Reference counted; the last release frees the GPU objects.
//
//   RenderModel* model = RenderModel_Create(image, size, "gamedata_install/", 0, -1, 0);
//   RenderModel_DrawGroups(model);                // geometry of every material's groups
//   RenderResource_ReleaseObject(model);
//
// Build flags: 0x2 list indices only; 0x400 padded strips; 0x4 list indices and one merged vertex
// buffer (single-stream models); 0x20/0x40 per-group bounds (0x40 from the vertices); 0x80 lay out
// only (no device call); 0x100 no node-name table; 0x200 no node transforms; 0x8000 one copy of the
// colour records; bits 24-31 extra 128-byte user blocks behind the header.
// Thread contract: built on one thread (the mesh loader's); reference counts change under the
// graphics lock; drawing on the device thread.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "core/vec4.h"

#include <cstdint>

struct GpuBuffer;
struct GpuIndexBuffer;
struct GsgmBoneMatrix;
struct GsgmColour;
struct GsgmHeader;
struct NameTableNode;

inline constexpr std::uint32_t kRenderModelListOnly = 0x2;
inline constexpr std::uint32_t kRenderModelMergeStreams = 0x4;
inline constexpr std::uint32_t kRenderModelGroupBounds = 0x20;
inline constexpr std::uint32_t kRenderModelVertexBounds = 0x40;
inline constexpr std::uint32_t kRenderModelLayoutOnly = 0x80;
inline constexpr std::uint32_t kRenderModelNoNodeNames = 0x100;
inline constexpr std::uint32_t kRenderModelNoNodeTransforms = 0x200;
inline constexpr std::uint32_t kRenderModelPaddedStrips = 0x400;
inline constexpr std::uint32_t kRenderModelOneColourCopy = 0x8000;
inline constexpr std::uint32_t kRenderModelRebuild = 0x1;
inline constexpr std::uint32_t kRenderModelNoTextures = 0x8;
inline constexpr std::uint32_t kRenderModelCheckTextureFiles = 0x10;
inline constexpr std::uint32_t kRenderModelMeshExtras = 0x800;
inline constexpr std::uint32_t kRenderModelMarkRenderTextures = 0x1000;
inline constexpr std::uint32_t kRenderModelBinsByAlphaTest = 0x2000;
inline constexpr std::uint32_t kRenderModelBoneBounds = 0x4000;
// The flags that decide the block's layout: a build over an existing block must keep them.
inline constexpr std::uint32_t kRenderModelLayoutFlags =
    0xFF000000u | kRenderModelGroupBounds | kRenderModelVertexBounds | kRenderModelNoNodeNames |
    kRenderModelNoNodeTransforms | kRenderModelMeshExtras | kRenderModelBoneBounds | kRenderModelOneColourCopy;

// Default shader pairs, by the first stream's normal and the first material's mode (flags bits 16-17).
inline constexpr std::uint32_t kShaderPairPackedNormal = 0x2000200F;
inline constexpr std::uint32_t kShaderPairPackedNormalMode1 = 0x20002010;
inline constexpr std::uint32_t kShaderPairPackedNormalMode2 = 0x20002011;
inline constexpr std::uint32_t kShaderPairDefault = 0x2007200A;
inline constexpr std::uint32_t kShaderPairDefaultMode1 = 0x2007200B;

struct alignas(16) RenderModelNode
{
    std::int16_t id;
    std::int16_t parent;
    std::int16_t firstChild;
    std::int16_t nextSibling;
    std::uint16_t level;
    std::uint16_t flags; // low 10 bits: running skinned-node index; bits 10-11: stack operation
    std::uint32_t kind;  // 2: skinned
    Vec4 translation;
    Vec4 rotation;
    Vec4 scale;
};
static_assert(sizeof(RenderModelNode) == 64, "node records are 64 bytes");

struct alignas(16) RenderModelMesh
{
    std::uint32_t id;
    std::uint32_t node;
    std::uint32_t nameOffset; // into the mesh name data
    std::uint32_t reserved;   // the node's extra word (version 0x1000C on), else 0
    Vec4 sphere;              // centre and radius
    Vec4 boxMin;
    Vec4 boxMax;
};

struct RenderModelGroup
{
    std::uint16_t index;
    std::uint16_t material;
    std::uint16_t stream;
    std::uint16_t mesh;
    std::int32_t baseVertex;
    std::uint32_t indexStart;     // in the model's index buffer
    std::uint32_t indexCountForm; // bits 0-23 index count, bits 24-31: 1 strip, 0 list
    std::uint32_t paletteOffset;  // into the bone palette copy; 0xFFFFFFFF: none
    std::uint32_t reserved[2];
};
static_assert(sizeof(RenderModelGroup) == 32, "group records are 32 bytes");

inline std::uint32_t RenderModelGroup_IndexCount(const RenderModelGroup& g)
{
    return g.indexCountForm & 0xFFFFFF;
}
inline bool RenderModelGroup_IsStrip(const RenderModelGroup& g)
{
    return (g.indexCountForm >> 24) != 0;
}

struct alignas(16) RenderModelMaterial
{
    std::uint16_t id;
    std::uint16_t effectSlot;
    std::uint16_t colourIndex;
    std::uint16_t firstGroup;
    std::uint16_t groupCount;
    std::uint16_t textureCount;
    std::uint32_t flags;
    std::uint32_t alphaReference;
    std::uint8_t shaderKind;
    std::uint8_t secondByte;
    std::uint16_t textureSlots[8]; // 0x7FFF and above: none
    std::uint8_t reserved[2];
    Vec4 constants[8];
    // Coordinate animation (render/model/render_model_draw.h), filled by RenderModel_BuildMaterialAnimation.
    std::int32_t reservedWords[4]; // -1
    std::uint32_t modeBits; // bit 2k / 2k+1: channel k wobbles in u / v; 0x40 pulse A, 0x80 pulse B, 0x100 extras
    float depthOffset;
    float extra[4];
    // Per channel: scroll form {u speed, frequency, amplitude, phase, v speed, frequency, amplitude, phase}
    // or frame form {1/columns, 1/rows, frame count, first frame, columns, 1/columns, frame rate, FLT_MAX}.
    float channels[3][8];
    float pulseA[4]; // amplitude, bias, frequency, phase
    float pulseB[4];
};

struct alignas(16) GroupBounds
{
    Vec4 boxMin;
    Vec4 boxMax;
    Vec4 sphere;
};

// Materials sorted for drawing: bin (shader kind * 2 + alpha-tested + 8 * render-texture bit) holds its
// materials in material order.
inline constexpr std::uint32_t kRenderModelBins = 16;
struct RenderModelMaterialBin
{
    std::uint16_t count;
    std::uint8_t shaderKind;
    std::uint8_t alphaTested;
    std::uint8_t flagBit; // material flag bit 26: samples a render texture
    std::uint8_t reserved[3];
    std::uint16_t* materials;
};
static_assert(sizeof(RenderModelMaterialBin) == 16, "bins are 16 bytes");

struct RenderModel
{
    std::int32_t refCount;
    std::uint32_t flags;   // the build flags
    std::int32_t value;    // the caller's value
    std::uint32_t group;   // texture group
    std::uint32_t version; // of the image
    std::uint32_t totalSize;
    std::uint32_t gpuMemory; // each buffer rounded up to 4096
    std::uint32_t defaultShaderPair;
    NameKey name;

    std::uint16_t nodeCount, boneCount, meshCount, materialCount, colourCount, textureCount, groupCount,
        vertexBufferCount, effectCount, skinnedNodeCount, levelCount, nodeNameCount;

    GsgmColour* colours; // one or two copies
    RenderModelMaterial* materials;
    RenderModelMesh* meshes;
    RenderModelNode* nodes;
    Vec4* nodeTransforms; // two per node, or null
    RenderModelGroup* groups;
    GroupBounds* groupBounds; // flag 0x20 / 0x40, or null
    std::int32_t* effectIds;  // per effect name; -1 unbound
    std::int32_t* textureIds; // per texture name; -1 unbound
    GpuBuffer** vertexBuffers;
    std::uint8_t* nodeFlags;
    std::uint16_t* levels;
    std::uint8_t* bonePalettes;
    std::uint32_t bonePaletteBytes;
    std::uint16_t* meshNameData;
    std::uint32_t meshNameBytes;
    std::uint16_t* nodeIndexTable; // node index per name slot, or null
    NameTableNode* nodeNames;      // interned sorted keys, or null
    std::uint32_t nodeIndexCrc;

    GpuIndexBuffer* indexBuffer;
    std::uint32_t indexCount;
    std::int32_t tableSlot;       // in the model table, -1 when not registered
    std::uint32_t tableKind;      // the key kind it was registered under
    std::int32_t built;           // nonzero once a full build finished (a layout-only block stays 0)
    std::uint32_t layoutFlags;    // the build flags the block was laid out with
    NameKey* textureNames;        // the name of each texture id, for loading them later
    GsgmBoneMatrix* boneMatrices; // bone count, copied with a bone palette block; else null
    Vec4* boneBounds;             // minimum and maximum per bone (flag 0x4000), or null
    std::uint32_t* meshExtras;    // the node's four extra words per mesh (flag 0x800), or null
    RenderModelMaterialBin* bins; // kRenderModelBins
    Vec4 boxMin, boxMax, sphere;
    // Drawing's side (render/chara/model_prepare.h): the kind code of the image (header word 228,
    // "HMSH", "MHUD", "RMSH" or another), the kind it was prepared as (0 until then), the prepared
    // tables and the hook that frees them at the last release.
    std::uint32_t kindCode;
    std::uint32_t preparedKind;
    void* kindData;
    void (*releaseHook)(RenderModel* model);
};

// Fixes the image up when needed and builds the model; null on a bad image or a failed step (a
// diagnostic names it; nothing stays allocated). The image must stay alive while the call runs only.
RenderModel* RenderModel_Create(void* image, std::uint32_t size, const char* textureFolder, std::uint32_t flags,
                                std::int32_t value, std::uint32_t group);
// Runs the build steps over a block laid out by RenderModel_Create (with flag 0x80) from the same
// fixed-up image, with flags of the same layout. E_INVALIDARG for another image, other layout flags or
// a block already built; the step's failure otherwise (the block keeps what was made, for its release).
HRESULT RenderModel_Build(void* image, std::uint32_t size, RenderModel* model, const char* textureFolder,
                          std::uint32_t flags);
// Refreshes a built model from a new image of the same layout, binding nothing: flag 0x1 only the
// nodes, meshes, bone matrices and the checksum; otherwise also the vertex data, palettes, groups,
// indices, materials, colours, mesh names and bins.
HRESULT RenderModel_Refresh(void* image, std::uint32_t size, RenderModel* model, std::uint32_t flags);
std::int32_t RenderModel_AddRef(RenderModel* model);
// Drops one reference; at 0 frees the GPU objects and the block. The remaining count.
std::int32_t RenderResource_ReleaseObject(RenderModel* model);
std::int32_t RenderModel_LiveCount();

// The node index of a name, -1 when the model has no node-name table or lacks the name.
std::int32_t RenderModel_FindNode(const RenderModel* model, const NameKey& key);

// The version-dependent parts of the material records (names, coordinate channels, pulses, depth
// offset, extra values) from the image's material, G and H sections; run by RenderModel_Create.
void RenderModel_BuildMaterialAnimation(RenderModel* model, const GsgmHeader* image);

// Geometry of every material's groups, in material order (states and shaders as they are bound).
HRESULT RenderModel_DrawGroups(RenderModel* model);
HRESULT Material_DrawGroups(RenderModel* model, std::uint32_t material);
// One group's indices over its stream's vertex buffer, as a list or a strip as the group says.
HRESULT RenderModelGroup_Draw(const RenderModel* model, const RenderModelGroup& g);

// `drawMaterial(i)` for every material in order; one failing material does not stop the others.
// E_FAIL for a null model, else the last failure (S_OK when none failed).
template <typename DrawMaterial>
HRESULT RenderModel_DrawEachMaterial(RenderModel* model, DrawMaterial drawMaterial)
{
    if (model == nullptr)
        return E_FAIL;
    HRESULT result = S_OK;
    for (std::uint32_t i = 0; i < model->materialCount; ++i)
    {
        const HRESULT hr = drawMaterial(i);
        if (FAILED(hr))
            result = hr;
    }
    return result;
}
