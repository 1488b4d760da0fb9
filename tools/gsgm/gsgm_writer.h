// The GSGM writer: builds ".gmd" model images from nodes, meshes, primitive groups, materials and
// vertex streams, in any version and either byte order. Tests, the fuzz corpus, the benchmarks, the
// demo content and `halvane-gsgm build` use it.
//
//   GsgmModel model = GsgmModel_Triangle();             // or GsgmModel_FromObj(text, &model, &error)
//   std::vector<std::uint8_t> bytes = GsgmWriter_Build(model, {.bigEndian = true, .version = 0x30000});
//
// Records are given as the game reads them after its fix-up (host order, offsets as indexes; node
// names in any order: the writer sorts them by key and renumbers the nodes' name slots); the
// writer places every section 16-byte aligned behind the header, stores offsets from the image start
// and, for a big-endian image, swaps every field the way such files store it (vertex data by its
// format code). Sections a version does not have are not written.
#pragma once

#include "render/model/gsgm.h"

#include <cstdint>
#include <string>
#include <vector>

struct GsgmWriterStream
{
    std::uint64_t code = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint8_t> vertices; // vertexCount x stride bytes, host order
    std::uint32_t word0 = 0;
    std::uint32_t word20 = 0;
    std::uint32_t word24 = 0;
    std::uint32_t word28 = 0;
};

struct GsgmModel
{
    std::string name = "model";
    std::vector<GsgmNode> nodes;
    std::vector<GsgmMesh> meshes;
    std::vector<GsgmGroup> groups;
    std::vector<GsgmMaterial> materials;
    std::vector<GsgmColour> colours;
    std::vector<GsgmBoneMatrix> bones;
    std::vector<GsgmWriterStream> streams;
    std::vector<std::string> textureNames;
    std::vector<std::string> effectNames;
    std::vector<std::string> nodeNames;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> meshNameData;
    std::vector<std::uint8_t> bonePalettes;
    std::vector<GsgmMaterialExtra> sectionG;  // written from version 0x10006
    std::vector<std::uint16_t> levels;        // written from version 0x10008
    std::vector<GsgmMaterialExtraH> sectionH; // from version 0x20004; as many as section G
    std::uint32_t flags = 0;                  // header word 252
    std::uint32_t kindCode = 0; // header word 228: the four characters ("MHUD"), the first in the top byte
};

struct GsgmWriteOptions
{
    bool bigEndian = false;
    std::uint32_t version = 0x3000A;
    // The vertex byte-order mode stored at +4: -1 picks 1 (swap) for big-endian images, 0 otherwise.
    int vertexMode = -1;
};

// The image; empty (with *error set) when the model cannot be written (a stream whose vertex bytes do
// not match its code, section H without section G's count).
std::vector<std::uint8_t> GsgmWriter_Build(const GsgmModel& model, const GsgmWriteOptions& options,
                                           std::string* error = nullptr);

// A one-triangle model: a root node, a mesh, one group (list and strip of three indices), one "h_o1x"
// material with texture "white", a float3 position / float3 normal / float2 texture stream.
GsgmModel GsgmModel_Triangle();

// Appends a node named `name` under `parent` (-1: a root of its own) with its local translation and
// rotation quaternion (x, y, z, w), linked as the parent's last child; its level is the parent's + 1.
// The new node's index.
std::uint32_t GsgmModel_AddNode(GsgmModel* model, const std::string& name, std::int32_t parent,
                                const float translation[3], const float rotation[4]);

// Reads a Wavefront OBJ text: "v", "vt", "vn" and "f" lines (polygons become triangle fans); "o"/"g"
// start meshes, "usemtl" names a material whose texture has the same name (effect "h_o1x"). One
// node, one stream (float3 position, float3 normal, float2 texture set). False with *error on bad
// input or over 65535 vertices.
bool GsgmModel_FromObj(const std::string& text, GsgmModel* model, std::string* error);
