// The GCTD writer: builds ".gct" collision images from triangles, quads and boxes, in any version and
// either byte order, with parts and part roots. Tests, the fuzz corpus and `halvane-gctd build` use it.
//
//   GctdMesh mesh;
//   mesh.primitives.push_back(GctdMesh_Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, -1}));   // normal +Y
//   mesh.partNames = {"arm_l", "arm_r"};              // parts: primitives name theirs by index
//   std::vector<std::uint8_t> bytes = GctdWriter_Build(mesh, {.bigEndian = true, .version = 0x10007});
//
// The tree is built top-down (median split on the widest axis) with each part's primitives in a
// subtree of their own, whose root node the header's part roots name; node 0 is the root. Vectors are
// shared between primitives. Older versions are written as such files were: before 0x10004 the
// attribute and the type mask swap places, before 0x10008 the descriptors carry no index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GctdFloat3
{
    float x, y, z;
};

struct GctdMeshPrimitive
{
    std::uint32_t kind = 1; // 1 triangle, 2 quad, 3 box, 4 oriented box (others are written as given)
    std::uint32_t attribute = 0;
    std::uint32_t typeMask = 1;
    std::uint32_t part = 0;              // 0..63
    std::array<GctdFloat3, 4> corners{}; // polygons, in order (counter-clockwise from the front)
    GctdFloat3 centre{};                 // boxes
    GctdFloat3 halfExtents{};
    std::array<float, 4> rotation{0, 0, 0, 1}; // oriented boxes: box frame to mesh frame
};

struct GctdMesh
{
    std::vector<GctdMeshPrimitive> primitives;
    std::vector<std::string> partNames;              // empty: one rigid piece
    std::vector<std::array<float, 16>> partMatrices; // empty, or one per part
    std::uint32_t typeMask = 0;                      // 0: the OR of the primitives' masks
    std::string name = "mesh";
};

struct GctdWriteOptions
{
    bool bigEndian = false;
    std::uint32_t version = 0x10008;
    std::uint32_t leafSize = 4; // primitives per leaf node at most
};

GctdMeshPrimitive GctdMesh_Triangle(GctdFloat3 a, GctdFloat3 b, GctdFloat3 c, std::uint32_t attribute = 0,
                                    std::uint32_t typeMask = 1, std::uint32_t part = 0);
GctdMeshPrimitive GctdMesh_Quad(GctdFloat3 a, GctdFloat3 b, GctdFloat3 c, GctdFloat3 d, std::uint32_t attribute = 0,
                                std::uint32_t typeMask = 1, std::uint32_t part = 0);
GctdMeshPrimitive GctdMesh_Box(GctdFloat3 centre, GctdFloat3 halfExtents, std::uint32_t attribute = 0,
                               std::uint32_t typeMask = 1, std::uint32_t part = 0);
GctdMeshPrimitive GctdMesh_OrientedBox(GctdFloat3 centre, GctdFloat3 halfExtents, std::array<float, 4> rotation,
                                       std::uint32_t attribute = 0, std::uint32_t typeMask = 1, std::uint32_t part = 0);

// The image; empty (with *error set) when the mesh cannot be written (over 64 parts, a part index
// beyond the part names, more nodes than the part roots can name).
std::vector<std::uint8_t> GctdWriter_Build(const GctdMesh& mesh, const GctdWriteOptions& options,
                                           std::string* error = nullptr);

// Reads a Wavefront OBJ text: "v" lines and "f" lines (3 corners: a triangle; 4 planar convex corners:
// a quad; otherwise a fan of triangles); "g"/"o" groups become parts. False with *error on bad input.
bool GctdMesh_FromObj(const std::string& text, GctdMesh* mesh, std::string* error);
