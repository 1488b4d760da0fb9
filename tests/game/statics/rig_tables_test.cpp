#include "game/statics/rig_tables.h"

#include <gtest/gtest.h>

namespace
{

static_assert(rig_tables::Hundredths(0.115f) == 11, "radius truncates toward zero");
static_assert(rig_tables::Tenths(0.55f) == 5, "mass weight truncates toward zero");

TEST(RigTables, SurfaceMaterialsAndOutOfRangeRows)
{
    EXPECT_FLOAT_EQ(SurfaceMaterialParams[0].x, 0.2f);
    EXPECT_FLOAT_EQ(SurfaceMaterialParams[0].z, 1.32f);
    EXPECT_FLOAT_EQ(SurfaceMaterialParams[7].z, 0.9075f);
    EXPECT_FLOAT_EQ(SurfaceMaterialParams[25].y, 0.6f);
    for (const Vec4& row : SurfaceMaterialParams)
    {
        EXPECT_FLOAT_EQ(row.z, row.y * 1.65f);
        EXPECT_EQ(row.w, 0.0f);
    }
    EXPECT_EQ(&SurfaceMaterial_Row(25), &SurfaceMaterialParams[25]);
    EXPECT_EQ(&SurfaceMaterial_Row(26), &SurfaceMaterialParams[0]);
    EXPECT_EQ(&SurfaceMaterial_Row(0x3FF), &SurfaceMaterialParams[0]);
    EXPECT_EQ(&SurfaceMaterial_Row(0x400 | 9), &SurfaceMaterialParams[9]); // only the low 10 bits count
}

TEST(RigTables, KindsByBasePair)
{
    struct Case
    {
        std::uint32_t kind;
        float a, b, mass;
    };
    const Case cases[] = {{0x2001, 0.3f, 0.5f, 250},  {0x2014, 0.3f, 0.5f, 245},    {0x2015, 0.075f, 0.3f, 80},
                          {0x2019, 0.075f, 0.3f, 65}, {0x201A, 0.3f, 0.5f, 220},    {0x201B, 0.075f, 0.3f, 80},
                          {0x2020, 0.075f, 0.3f, 80}, {0x2012, 0.3f, 0.5f, 84.48f}, {0x2003, 0.3f, 0.5f, 66000}};
    for (const Case& c : cases)
    {
        const Vec4* row = RigKind_Params(c.kind);
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(row->x, c.a) << std::hex << c.kind;
        EXPECT_FLOAT_EQ(row->y, c.b);
        EXPECT_EQ(row->z, 0.0f);
        EXPECT_FLOAT_EQ(row->w, c.mass);
    }
    EXPECT_EQ(RigKind_Params(0x2000), nullptr);
    EXPECT_EQ(RigKind_Params(0x2021), nullptr);
}

TEST(RigTables, PartTablesAndSkeletonSets)
{
    const std::uint32_t parts[kRigPartTableCount] = {16, 27, 22, 23, 23, 24, 16, 14, 16, 29, 16, 17, 14, 2, 12};
    for (int t = 0; t < kRigPartTableCount; ++t)
        EXPECT_EQ(RigPartTables[t].partCount, parts[t]) << t;
    EXPECT_EQ(RigPartTables[0].jointCount, -1);
    EXPECT_EQ(RigPartTables[11].jointCount, 12);
    const RigPartEntry& heavy = RigPartTables[3].parts[2];
    EXPECT_EQ(heavy.radius, 200);
    EXPECT_EQ(heavy.massWeight, 100);
    EXPECT_EQ(heavy.bodyKind, 3);
    EXPECT_EQ(heavy.jointKind, 1);
    for (int t : {0, 7})
        for (std::uint32_t i = 0; i < RigPartTables[t].partCount; ++i)
            EXPECT_EQ(RigPartTables[t].parts[i].radius, 0);
    EXPECT_EQ(RigPartTables[1].parts[26].jointKind, 0);

    EXPECT_EQ(SkeletonBoneSet(21), nullptr);
    EXPECT_EQ(SkeletonBoneSet(22), SkeletonBoneTable);
    EXPECT_EQ(SkeletonBoneSet(24)[0].radius, 10); // A2
    EXPECT_EQ(SkeletonBoneSet(33), SkeletonBoneTable + 11 * 14);
    EXPECT_EQ(SkeletonBoneSet(40), SkeletonBoneSet(33));
    EXPECT_EQ(SkeletonBoneTable[9 * 14 + 13].radius, 3); // A9's last bone
    for (const RigPartEntry& bone : SkeletonBoneTable)
    {
        EXPECT_EQ(bone.massWeight, 10);
        EXPECT_EQ(bone.bodyKind, 0);
    }
    EXPECT_EQ(SkeletonBoneTablesB[4][8].radius, 21); // B5
}

} // namespace
