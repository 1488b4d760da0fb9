// GCTD images written by the project's writer: both byte orders fix up to the same image, older versions
// are upgraded, the type-mask rules hold, primitives come out of the records, and every way an image can
// lie is rejected before a byte is written.
#include "core/math_expect.h"
#include "core/result.h"
#include "gctd_writer.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/gctd.h"

#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// An image in 16-byte aligned storage, as the loader keeps it.
struct Image
{
    std::vector<Vec4> storage;
    std::uint32_t size = 0;

    explicit Image(const std::vector<std::uint8_t>& bytes)
        : storage(bytes.size() / 16 + 2), size(static_cast<std::uint32_t>(bytes.size()))
    {
        std::memcpy(storage.data(), bytes.data(), bytes.size());
    }
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(storage.data()); }
    GctdHeader* Header() { return reinterpret_cast<GctdHeader*>(storage.data()); }
    std::uint32_t Word(std::uint32_t at)
    {
        std::uint32_t v;
        std::memcpy(&v, Bytes() + at, 4);
        return v;
    }
    void SetWord(std::uint32_t at, std::uint32_t v) { std::memcpy(Bytes() + at, &v, 4); }
    std::vector<std::uint8_t> Copy() { return std::vector<std::uint8_t>(Bytes(), Bytes() + size); }
};

constexpr std::array<float, 4> kTurnY{0.0f, 0.38268343f, 0.0f, 0.92387953f}; // 45 degrees about +Y

GctdMesh PartsMesh()
{
    GctdMesh mesh;
    mesh.primitives = {
        GctdMesh_Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, -1}, 0x11, 0x1, 0),
        GctdMesh_Quad({2, 0, 0}, {3, 0, 0}, {3, 0, -1}, {2, 0, -1}, 0x22, 0x2, 0),
        GctdMesh_Box({5, 1, 0}, {0.5f, 1, 0.25f}, 0x33, 0x400, 1),
        GctdMesh_OrientedBox({8, 1, 0}, {1, 0.5f, 0.5f}, kTurnY, 0x44, 0x3001, 1),
        GctdMesh_Triangle({0, 3, 0}, {1, 3, 0}, {0, 3, -1}, 0x55, 0x8, 1),
    };
    mesh.partNames = {"arm_l", "arm_r"};
    std::array<float, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    mesh.partMatrices = {identity, identity};
    return mesh;
}

Image Write(const GctdMesh& mesh, bool big, std::uint32_t version, std::uint32_t leafSize = 1)
{
    GctdWriteOptions options;
    options.bigEndian = big;
    options.version = version;
    options.leafSize = leafSize;
    std::string error;
    const std::vector<std::uint8_t> bytes = GctdWriter_Build(mesh, options, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return Image(bytes);
}

TEST(Gctd, BothByteOrdersFixUpToTheSameImage)
{
    Image big = Write(PartsMesh(), true, 0x10008);
    Image little = Write(PartsMesh(), false, 0x10008);
    EXPECT_EQ(big.Bytes()[5], 1);
    ASSERT_EQ(Gctd_Fixup(big.Bytes(), big.size), 0);
    ASSERT_EQ(Gctd_Fixup(little.Bytes(), little.size), 0);
    EXPECT_EQ(big.Copy(), little.Copy());
    EXPECT_EQ(big.Bytes()[5], 0);
    EXPECT_EQ(big.Bytes()[7], 0xFF);
    const GctdHeader* h = big.Header();
    EXPECT_EQ(h->partCount, 2u);
    EXPECT_EQ(h->partNames[1].sum, 'a' + 'r' + 'm' + '_' + 'r');
    EXPECT_STREQ(h->partNames[1].name, "arm_r");
    EXPECT_EQ(h->partMatrices[15], 1.0f);
}

TEST(Gctd, ASecondFixUpChangesNothing)
{
    Image image = Write(PartsMesh(), true, 0x10008);
    ASSERT_EQ(Gctd_Fixup(image.Bytes(), image.size), 0);
    const std::vector<std::uint8_t> once = image.Copy();
    EXPECT_EQ(Gctd_Fixup(image.Bytes(), image.size), 1);
    EXPECT_EQ(image.Copy(), once);
}

TEST(Gctd, OffsetsBecomeSelfRelativeAndZeroStaysNull)
{
    GctdMesh rigid = PartsMesh();
    rigid.partNames.clear();
    rigid.partMatrices.clear();
    for (GctdMeshPrimitive& p : rigid.primitives)
        p.part = 0;
    Image image = Write(rigid, false, 0x10008);
    const std::uint32_t nodes = image.Word(0x10), vectors = image.Word(0x28);
    ASSERT_EQ(Gctd_Fixup(image.Bytes(), image.size), 0);
    const GctdHeader* h = image.Header();
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(h->nodes.Get()), image.Bytes() + nodes);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(h->vectors.Get()), image.Bytes() + vectors);
    EXPECT_EQ(image.Word(0x10), nodes - 0x10);
    EXPECT_FALSE(h->partNames);
    EXPECT_FALSE(h->partMatrices);
    // Moved as a whole, the image still reads: the offsets count from their own fields.
    Image moved(image.Copy());
    EXPECT_EQ(moved.Header()->nodes->primitiveCount, h->nodes->primitiveCount);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(moved.Header()->nodes.Get()), moved.Bytes() + nodes);
}

TEST(Gctd, OlderVersionsAreUpgraded)
{
    struct Case
    {
        std::uint32_t version;
        bool swapped, indexFilled;
    };
    const Case cases[] = {
        {0x10003, true, true}, {0x10004, false, true}, {0x10007, false, true}, {0x10008, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Image image = Write(PartsMesh(), true, c.version);
        // Descriptor index bits: a file of 0x10008 keeps whatever they hold.
        const std::uint32_t prims = __builtin_bswap32(image.Word(0x18));
        const std::uint32_t third = prims + 32 * 2;
        image.SetWord(third, __builtin_bswap32((__builtin_bswap32(image.Word(third)) & ~0x3FFFF0u) | (0x123u << 4)));
        ASSERT_EQ(Gctd_Fixup(image.Bytes(), image.size), 0);
        const GctdHeader* h = image.Header();
        for (std::uint32_t i = 0; i < h->primitiveCount; ++i)
        {
            const GctdPrimitive& p = h->primitives[i];
            const std::uint32_t mask = GctdBounds_TypeMask(h->primitiveBounds[i]);
            const std::uint32_t index = (p.descriptor >> 4) & 0x3FFFF;
            if (c.indexFilled)
                EXPECT_EQ(index, i);
            else
                EXPECT_EQ(index, i == 2 ? 0x123u : i);
            // Attribute 0x11 * (n + 1) goes with mask n of the written order, whatever the tree
            // made of the order; an upgraded file marks its masks with bit 31.
            const std::uint32_t masks[] = {0x1, 0x2, 0x400, 0x3001, 0x8};
            ASSERT_EQ(p.attribute % 0x11u, 0u) << std::hex << p.attribute;
            const std::uint32_t n = p.attribute / 0x11u - 1;
            ASSERT_LT(n, 5u);
            EXPECT_EQ(mask, masks[n] | (c.swapped ? 0x80000000u : 0u)) << std::hex << mask;
        }
    }
}

TEST(Gctd, TypeMaskRules)
{
    struct Case
    {
        std::uint32_t mask, version, expected;
    };
    const Case cases[] = {
        {0x400, 0x10006, 0xFFF0340F},  {0x400, 0x10007, 0x3400},   {0x3001, 0x10007, 0x1},
        {0x3001, 0x10006, 0xFFF00001}, {0x1, 0x10003, 0xFFF00001},
    };
    for (const Case& c : cases)
    {
        const std::uint32_t once = Gctd_ConvertTypeMask(c.mask, c.version);
        EXPECT_EQ(once, c.expected) << std::hex << c.mask << " at " << c.version;
        EXPECT_EQ(Gctd_ConvertTypeMask(once, c.version), once);
    }
    // Over a whole image: the mesh mask and every node and primitive bounds word, idempotently.
    Image image = Write(PartsMesh(), false, 0x10007);
    ASSERT_EQ(Gctd_Fixup(image.Bytes(), image.size), 0);
    GctdHeader* h = image.Header();
    Gctd_ConvertTypeMasks(h);
    EXPECT_EQ(h->typeMask, Gctd_ConvertTypeMask(0x1 | 0x2 | 0x400 | 0x3001 | 0x8, 0x10007));
    const std::vector<std::uint8_t> once = image.Copy();
    bool sawBox = false;
    for (std::uint32_t i = 0; i < h->primitiveCount; ++i)
    {
        alignas(16) CollisionPrimitive prim;
        ASSERT_NE(CollisionPrimitive_FromGctd(&h->primitives[i], &prim, h), nullptr);
        if (prim.Kind() == kPrimitiveBox)
        {
            EXPECT_EQ(prim.typeMask, 0x3400u);
            sawBox = true;
        }
        if (prim.Kind() == kPrimitiveOrientedBox)
        {
            EXPECT_EQ(prim.typeMask, 0x1u);
        }
    }
    EXPECT_TRUE(sawBox);
    Gctd_ConvertTypeMasks(h);
    EXPECT_EQ(image.Copy(), once);
}

TEST(Gctd, PrimitivesComeOutOfTheRecords)
{
    Image image = Write(PartsMesh(), true, 0x10008);
    ASSERT_EQ(Gctd_Fixup(image.Bytes(), image.size), 0);
    const GctdHeader* h = image.Header();
    int seen[5] = {};
    for (std::uint32_t i = 0; i < h->primitiveCount; ++i)
    {
        alignas(16) CollisionPrimitive prim;
        ASSERT_EQ(CollisionPrimitive_FromGctd(&h->primitives[i], &prim, h), &prim);
        EXPECT_EQ(prim.classIndex, prim.Kind());
        EXPECT_EQ(prim.Owner(), kPrimitiveOwnerNone);
        seen[prim.Kind()] += 1;
        switch (prim.attribute)
        {
        case 0x11: // the first triangle: normal +Y, plane distance 0
            ExpectNear(prim.triangle.normal, Vec4{0, 1, 0, prim.triangle.normal.w});
            EXPECT_EQ(prim.triangle.corner[0].w, 0.0f);
            ExpectNear(Geom_WithW(prim.triangle.corner[1], 0), Vec4{1, 0, 0, 0});
            EXPECT_EQ(prim.Part(), 0u);
            break;
        case 0x22:
            ExpectNear(Geom_WithW(prim.quad.corner[3], 0), Vec4{2, 0, -1, 0});
            break;
        case 0x33: // a box: centre from the record's words, half extents from the vector table
            ExpectNear(prim.box.centre, Vec4{5, 1, 0, 1.1456439f});
            ExpectNear(Geom_WithW(prim.box.halfExtents, 0), Vec4{0.5f, 1, 0.25f, 0});
            EXPECT_EQ(prim.Part(), 1u);
            break;
        case 0x44:
            ExpectNear(prim.orientedBox.centre, Vec4{8, 1, 0, 1.2247449f});
            ExpectNear(prim.orientedBox.rotation, Vec4{0, 0.38268343f, 0, 0.92387953f});
            break;
        case 0x55:
            EXPECT_EQ(prim.triangle.corner[0].w, 3.0f);
            break;
        default:
            ADD_FAILURE() << "attribute " << prim.attribute;
        }
    }
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(seen[3], 1);
    EXPECT_EQ(seen[4], 1);
    // A record that is not one of the image's primitives builds nothing.
    alignas(16) CollisionPrimitive prim;
    GctdPrimitive stray = h->primitives[0];
    EXPECT_EQ(CollisionPrimitive_FromGctd(&stray, &prim, h), nullptr);
}

TEST(Gctd, EveryLieIsRejectedBeforeAByteIsWritten)
{
    struct Case
    {
        const char* name;
        std::function<void(Image&)> spoil; // on a little-endian version 0x10008 image
        std::uint32_t size = 0;            // 0: the image's own size
    };
    // The written layout: nodes at 0x100, node 0 with children 1 and 2.
    const Case cases[] = {
        {"shorter than the header", [](Image&) {}, 200},
        {"shorter than its size field", [](Image&) {}, 1},
        {"size field past the image", [](Image& i) { i.SetWord(0x0C, i.size + 16); }},
        {"wrong magic", [](Image& i) { i.Bytes()[3] = 'X'; }},
        {"nodes past the end", [](Image& i) { i.SetWord(0x14, 100000); }},
        {"primitives misaligned", [](Image& i) { i.SetWord(0x18, i.Word(0x18) + 4); }},
        {"section inside the header", [](Image& i) { i.SetWord(0x10, 0x40); }},
        {"primitive bounds not right after the node bounds", [](Image& i) { i.SetWord(0x24, i.Word(0x24) + 32); }},
        {"part names not last", [](Image& i) { i.SetWord(0x64, i.Word(0x64) - 32); }},
        {"over 64 parts", [](Image& i) { i.SetWord(0x60, 65); }},
        {"part names larger than the data",
         [](Image& i)
         {
             i.SetWord(0x0C, 272);
             i.SetWord(0x60, 64);
         },
         272},
        {"kind outside 1-4", [](Image& i) { i.SetWord(i.Word(0x18), (i.Word(i.Word(0x18)) & ~0xFu) | 5); }},
        {"kind 0", [](Image& i) { i.SetWord(i.Word(0x18) + 32, i.Word(i.Word(0x18) + 32) & ~0xFu); }},
        {"node primitives out of range", [](Image& i) { i.SetWord(i.Word(0x10) + 4, 0xFFFFFFF0u); }},
        {"child index out of range", [](Image& i) { i.SetWord(i.Word(0x10) + 8, i.Word(0x14)); }},
        {"child links loop", [](Image& i) { i.SetWord(i.Word(0x10) + 16 + 8, 1); }},
        {"two parents share a child", [](Image& i) { i.SetWord(i.Word(0x10) + 16 + 8, 2); }},
        {"vector index out of range", [](Image& i) { i.SetWord(i.Word(0x18) + 8, (i.size - i.Word(0x28)) / 12); }},
        {"vector read past the end", [](Image& i) { i.SetWord(i.Word(0x18) + 8, 0x7FFFFFFFu); }},
        {"part root out of range", [](Image& i) { i.Bytes()[0xA1] = 200; }},
        {"stack size too small", [](Image& i) { i.SetWord(0x34, 2); }},
        {"fixed-up marker with a wild offset",
         [](Image& i)
         {
             i.Bytes()[7] = 0xFF;
             i.SetWord(0x10, 0x7FFFFFF0u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image image = Write(PartsMesh(), false, 0x10008);
        c.spoil(image);
        const std::uint32_t size = c.size == 0 ? image.size : (c.size == 1 ? image.size - 4 : c.size);
        const std::vector<std::uint8_t> before = image.Copy();
        const char* reason = nullptr;
        EXPECT_EQ(Gctd_Check(image.Bytes(), size, &reason), E_FAIL);
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(Gctd_Fixup(image.Bytes(), size), E_FAIL);
        EXPECT_EQ(image.Copy(), before);
    }
    // Big-endian images are checked in their own order, and a misaligned image is refused.
    Image big = Write(PartsMesh(), true, 0x10008);
    const std::uint32_t prims = __builtin_bswap32(big.Word(0x18));
    big.Bytes()[prims + 3] = 7; // the descriptor's low byte, big-endian
    EXPECT_EQ(Gctd_Fixup(big.Bytes(), big.size), E_FAIL);
    Image good = Write(PartsMesh(), false, 0x10008);
    std::vector<Vec4> shifted(good.storage.size() + 1);
    std::memcpy(reinterpret_cast<std::uint8_t*>(shifted.data()) + 4, good.Bytes(), good.size);
    EXPECT_EQ(Gctd_Fixup(reinterpret_cast<std::uint8_t*>(shifted.data()) + 4, good.size), E_FAIL);
    EXPECT_EQ(Gctd_Fixup(nullptr, 0), E_FAIL);
}

TEST(Gctd, ObjGroupsBecomeParts)
{
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 0 -1\nv 0 0 -1\nv 0 1 0\n"
                            "g floor\nf 1 2 3 4\n"
                            "g post\nf 1 2 5\nf 1/1/1 5 4\n";
    GctdMesh mesh;
    std::string error;
    ASSERT_TRUE(GctdMesh_FromObj(obj, &mesh, &error)) << error;
    ASSERT_EQ(mesh.partNames.size(), 2u);
    ASSERT_EQ(mesh.primitives.size(), 3u);
    EXPECT_EQ(mesh.primitives[0].kind, 2u);
    EXPECT_EQ(mesh.primitives[0].part, 0u);
    EXPECT_EQ(mesh.primitives[2].part, 1u);
    Image image = Write(mesh, false, 0x10008);
    ASSERT_EQ(Gctd_Fixup(image.Bytes(), image.size), 0);
    const std::string bad[] = {"v 0 0\n", "v 0 0 0\nf 1 2 3\n", "v 0 0 0\nv 1 0 0\nf 1 2\n"};
    for (const std::string& text : bad)
    {
        GctdMesh m;
        EXPECT_FALSE(GctdMesh_FromObj(text, &m, &error)) << text;
    }
}

} // namespace
