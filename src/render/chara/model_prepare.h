// Model preparation for drawing: once a model has been built, the artists' naming conventions for
// nodes, meshes and textures become the tables the draw routines read every frame: LOD ranges of
// character meshes ("HMSH"), LOD masks and attachment nodes of weapon and prop models ("MHUD"), and
// reflection texture slots. The model's kind code (header word 228 of its file) picks the scheme.
//
//   Model_Prepare(model);                                   // the loader, once per built model
//   const ModelKindData* k = Model_KindData(model);         // null until prepared
//   if (model->preparedKind == kModelKindMhud && (k->meshWords[i] & (1u << lod)) != 0) ... draw mesh i
//   std::uint16_t node = Model_FindPosNode(3, 0, model, kPosNodeFormat, -1);   // "pos_<kind 3>0_n"
//   std::uint32_t* remap = TextureRemap_Build(model, swaps, 2);  // texture handles with two swapped
//   TextureRemap_Release(&remap);
//
// The position-kind names come from "db/mesh_reactor_pos_node_data.bin" through a source the
// application installs once the parameter database is ready; without it no position node is found.
// Thread contract: Model_Prepare runs on the thread that completes the model's request, before any
// draw module sees the model; the prepared tables are read-only afterwards. The name source is set
// on the main thread while no model is being prepared.
#pragma once

#include "core/name_key.h"

#include <cstdint>

struct RenderModel;

// Four-character codes, the first character in the top byte (as the file's header word reads).
inline constexpr std::uint32_t kModelKindMesh = 0x4D455348u; // "MESH"
inline constexpr std::uint32_t kModelKindHmsh = 0x484D5348u; // "HMSH"
inline constexpr std::uint32_t kModelKindMhud = 0x4D485544u; // "MHUD"
inline constexpr std::uint32_t kModelKindRmsh = 0x524D5348u; // "RMSH"

inline constexpr std::uint16_t kMeshRangeEmpty = 0xFFFF;
inline constexpr int kModelLodLevels = 4;
inline constexpr int kPosNodeNumbers = 21;
inline constexpr int kPosNodeKinds = 12;
inline constexpr int kMountSlots = 12;
inline constexpr std::uint8_t kMeshNone = 0xFF;
inline constexpr std::uint32_t kEnvironmentTexture = 0x8000; // texture slot: entry i of the light environment

// Half-open [first, end) over mesh indices; first 0xFFFF = empty.
struct MeshRange
{
    std::uint16_t first;
    std::uint16_t end;
};

// Ranges of one LOD group: plain meshes, "parts_" meshes, "sp_hair" meshes.
enum MeshRangeKind : int
{
    kMeshRangePlain = 0,
    kMeshRangeParts = 1,
    kMeshRangeHair = 2,
    kMeshRangeKinds = 3,
};

struct HmshArea
{
    MeshRange unprefixed[kMeshRangeKinds];
    MeshRange levels[kModelLodLevels][kMeshRangeKinds]; // "l", "m", "s", "g"
    std::uint32_t hologramFlags;                        // bit 0 "[hologram]", bit 1 "[hol2]"
};

struct MountNodes
{
    std::uint8_t nodes[2][2]; // [number][kind]
    std::uint8_t counts[2];   // hits per number
};

struct MhudArea
{
    std::uint8_t positionNodes[kPosNodeNumbers][kPosNodeKinds]; // 0 none
    std::uint8_t positionCounts[kPosNodeNumbers];
    MountNodes magazines[kMountSlots];
    MountNodes bullets[kMountSlots];
    std::uint8_t objectAnimationNode[kMountSlots];
    std::uint8_t magazineAnimationNode[kMountSlots];
    std::uint8_t bulletMeshes[kMountSlots];   // 0xFF none
    std::uint8_t magazineMeshes[kMountSlots]; // 0xFF none
    std::uint32_t hologramFlags;
};

// The prepared tables of one model. `meshWords` holds one word per mesh: the LOD mask of an "MHUD"
// model (bit n = drawn at LOD level n), else the mesh's own word from the file (for the part meshes
// of an "HMSH" model, part in bits 24-31 and piece in bits 16-23).
struct ModelKindData
{
    HmshArea hmsh;
    MhudArea mhud;
    std::uint32_t meshCount;
    std::uint32_t* meshWords;
};

// A texture replacement of a remap: texture A of the model shows texture B of the model.
struct TextureReplacement
{
    NameKey a;
    NameKey b;
};
static_assert(sizeof(TextureReplacement) == 64, "replacement entries are 64 bytes");

struct PartPiece
{
    std::uint8_t part;
    std::uint8_t piece;
};

// Formats of Model_FindPosNode: the plain position node, and the magazine and bullet forms (their
// magazine number first).
inline constexpr const char* kPosNodeFormat = "pos_%s%d_n";
inline constexpr const char* kMagazinePosNodeFormat = "mag%d_pos_%s%d_n";
inline constexpr const char* kBulletPosNodeFormat = "bullet%d_pos_%s%d_n";

// The loader's preparation of a built model: the release hook, the reflection slots, then the scheme
// of its kind code; a model of another kind (or a robot model, whose mesh table is not built here)
// is prepared as "MESH". Nothing for null; a second call on a prepared model changes nothing.
void Model_Prepare(RenderModel* model);
void Model_PrepareHmsh(RenderModel* model);
void Model_PrepareMhud(RenderModel* model);
// The model's release hook: frees the prepared tables.
void Model_ReleaseKindData(RenderModel* model);
const ModelKindData* Model_KindData(const RenderModel* model);

// The node number of a position node (0 when missing): `format` filled with (magazine when not -1,)
// the position-kind name of `kindIndex` and `number`.
std::uint16_t Model_FindPosNode(std::int32_t kindIndex, std::int32_t number, const RenderModel* model,
                                const char* format, std::int32_t magazine);
// 0 'h', 1 'm', 2 'l', 3 'g' by the first character; -1 otherwise (and for null).
std::int32_t Mesh_LodClass(const char* name);

// A copy of the model's texture handles with the replacements applied (entry of A = handle of B when
// both names are the model's); null for a model without textures or without memory.
std::uint32_t* TextureRemap_Build(const RenderModel* model, const TextureReplacement* entries, std::uint32_t count);
void TextureRemap_Release(std::uint32_t** remap);
// Four LOD levels times `count` mesh indices: per level, the first mesh of the level's parts range
// whose word names the (part, piece) pair; 0xFFFF none. Null without memory or for a model that is
// not a prepared "HMSH" model.
std::uint16_t* Model_MapPartMeshes(const RenderModel* model, const PartPiece* pairs, std::uint32_t count);
void PartMeshMap_Release(std::uint16_t** map);

// The position-kind names (the table's rows in order); null clears them. The names must outlive
// every later preparation (the parameter table keeps its image while it is loaded).
void ModelPrepare_SetPositionKindNames(const char* const* names, std::uint32_t count);
