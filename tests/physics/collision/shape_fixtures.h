// Fixtures of the shape tests: the heaps and the handle table around each test, GCTD images written by
// the project's writer in 16-byte aligned storage, and brute-force answers over primitive records.
#pragma once

#include "core/heap.h"
#include "gctd_writer.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/collision_shape.h"
#include "physics/collision/gctd.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace shapetest
{

class ShapeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        ASSERT_EQ(CollisionHandleTable_Init(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(CollisionHandleTable_Registered(), 0u) << "a shape outlived its test";
        CollisionHandleTable_Shutdown();
        Mem_ShutdownHeaps();
    }
};

// An image in 16-byte aligned storage, as the loader keeps it.
struct GctImage
{
    std::vector<Vec4> storage;
    std::uint32_t size = 0;
    explicit GctImage(const std::vector<std::uint8_t>& bytes)
        : storage(bytes.size() / 16 + 2), size(static_cast<std::uint32_t>(bytes.size()))
    {
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    }
    void* Bytes() { return storage.data(); }
    GctdHeader* Header() { return reinterpret_cast<GctdHeader*>(storage.data()); }
};

inline GctImage WriteMesh(const GctdMesh& mesh, std::uint32_t leafSize = 2)
{
    GctdWriteOptions options;
    options.leafSize = leafSize;
    std::string error;
    const std::vector<std::uint8_t> bytes = GctdWriter_Build(mesh, options, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return GctImage(bytes);
}

// A deterministic pseudo-random stage: n triangles scattered over a 40 x 40 x 10 box, some upside
// down, masks from {1, 2, 0x400, 0x4000}, parts 0 .. parts-1.
inline GctdMesh ScatterMesh(int n, std::uint32_t parts = 1, std::uint32_t seed = 7)
{
    GctdMesh mesh;
    std::uint32_t s = seed;
    auto next = [&]()
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    const std::uint32_t masks[] = {1, 2, 0x400, 0x4000};
    for (int i = 0; i < n; ++i)
    {
        const float x = next() * 40 - 20, y = next() * 10, z = next() * 40 - 20;
        const float a = next() * 2 + 0.2f, b = next() * 2 + 0.2f;
        GctdFloat3 p0{x, y, z}, p1{x + a, y + next() - 0.5f, z}, p2{x, y + next() - 0.5f, z - b};
        if (i % 5 == 0)
            std::swap(p1, p2);
        mesh.primitives.push_back(GctdMesh_Triangle(p0, p1, p2, static_cast<std::uint32_t>(i), masks[i % 4],
                                                    static_cast<std::uint32_t>(i) % parts));
    }
    for (std::uint32_t p = 0; p < parts && parts > 1; ++p)
        mesh.partNames.push_back("part" + std::to_string(p));
    return mesh;
}

inline std::vector<CollisionPrimitive> PrimitivesOf(CollisionShape* shape)
{
    std::vector<CollisionPrimitive> out(shape->primitiveCount);
    for (std::uint32_t i = 0; i < shape->primitiveCount; ++i)
        EXPECT_NE(shape->GetPrimitive(&out[i], i), nullptr);
    return out;
}

// The nearest strictly-nearer hit over all records (first of equals), with the record's index.
template <class Q, class Fn>
float BruteClosest(const std::vector<CollisionPrimitive>& prims, const Q& q, std::uint32_t mask, Fn closest,
                   std::uint32_t* index)
{
    float best = kGeomFloatMax;
    *index = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < prims.size(); ++i)
    {
        if ((prims[i].typeMask & mask) == 0)
            continue;
        CollisionHit hit;
        CollisionHit_Clear(&hit);
        if (closest(prims[i], &hit, &q) && hit.position.w < best)
        {
            best = hit.position.w;
            *index = i;
        }
    }
    return best;
}

} // namespace shapetest
