#include "game/statics/rig_tables.h"

// Rows by surface material number: {A, B, B x 1.65, 0}.
constinit const Vec4 SurfaceMaterialParams[kSurfaceMaterialCount] = {
    rig_tables::Material(0.2f, 0.8f),  rig_tables::Material(0.38f, 0.5f), rig_tables::Material(0.3f, 0.5f),
    rig_tables::Material(0.3f, 0.5f),  rig_tables::Material(0.25f, 0.7f), rig_tables::Material(0.4f, 0.6f),
    rig_tables::Material(0.3f, 0.8f),  rig_tables::Material(0.3f, 0.55f), rig_tables::Material(0.25f, 0.5f),
    rig_tables::Material(0.1f, 1.0f),  rig_tables::Material(0.15f, 0.7f), rig_tables::Material(0.1f, 1.0f),
    rig_tables::Material(0.3f, 0.4f),  rig_tables::Material(0.1f, 0.54f), rig_tables::Material(0.4f, 0.4f),
    rig_tables::Material(0.15f, 0.7f), rig_tables::Material(0.38f, 0.5f), rig_tables::Material(0.1f, 0.2f),
    rig_tables::Material(0.1f, 1.0f),  rig_tables::Material(0.17f, 0.5f), rig_tables::Material(0.3f, 0.5f),
    rig_tables::Material(0.4f, 0.5f),  rig_tables::Material(0.4f, 0.4f),  rig_tables::Material(0.25f, 0.7f),
    rig_tables::Material(0.3f, 0.8f),  rig_tables::Material(0.4f, 0.6f),
};

// Rows by rig kind code - 0x2001: {A, B, 0, total mass}.
constinit const Vec4 RigKindParams[kRigKindCount] = {
    rig_tables::HeavyKind(250.0f),   // 0x2001
    rig_tables::HeavyKind(165.0f),   // 0x2002
    rig_tables::HeavyKind(66000.0f), // 0x2003
    rig_tables::HeavyKind(289.0f),   // 0x2004
    rig_tables::HeavyKind(23500.0f), // 0x2005
    rig_tables::HeavyKind(480.0f),   // 0x2006
    rig_tables::HeavyKind(2400.0f),  // 0x2007
    rig_tables::HeavyKind(278.0f),   // 0x2008
    rig_tables::HeavyKind(24700.0f), // 0x2009
    rig_tables::HeavyKind(243.0f),   // 0x200A
    rig_tables::HeavyKind(235.0f),   // 0x200B
    rig_tables::HeavyKind(568.0f),   // 0x200C
    rig_tables::HeavyKind(11000.0f), // 0x200D
    rig_tables::HeavyKind(60000.0f), // 0x200E
    rig_tables::HeavyKind(24400.0f), // 0x200F
    rig_tables::HeavyKind(20000.0f), // 0x2010
    rig_tables::HeavyKind(195.0f),   // 0x2011
    rig_tables::HeavyKind(84.48f),   // 0x2012
    rig_tables::HeavyKind(343.0f),   // 0x2013
    rig_tables::HeavyKind(245.0f),   // 0x2014
    rig_tables::LightKind(80.0f),    // 0x2015
    rig_tables::LightKind(100.0f),   // 0x2016
    rig_tables::LightKind(65.0f),    // 0x2017
    rig_tables::LightKind(80.0f),    // 0x2018
    rig_tables::LightKind(65.0f),    // 0x2019
    rig_tables::HeavyKind(220.0f),   // 0x201A
    rig_tables::LightKind(80.0f),    // 0x201B
    rig_tables::LightKind(70.0f),    // 0x201C
    rig_tables::LightKind(80.0f),    // 0x201D
    rig_tables::LightKind(65.0f),    // 0x201E
    rig_tables::LightKind(80.0f),    // 0x201F
    rig_tables::LightKind(80.0f),    // 0x2020
};

namespace rig_tables
{

constinit const RigPartEntry kPartTable1[27] = {
    {25, 10, 2, 1}, {28, 10, 1, 2}, {11, 10, 1, 1}, {20, 10, 1, 2}, {15, 10, 1, 1}, {28, 10, 1, 2}, {11, 10, 1, 1},
    {20, 10, 1, 2}, {15, 10, 1, 1}, {23, 10, 1, 1}, {25, 10, 1, 1}, {28, 10, 1, 1}, {30, 10, 1, 1}, {31, 10, 1, 1},
    {40, 10, 2, 1}, {25, 10, 1, 1}, {30, 10, 1, 1}, {15, 10, 1, 1}, {28, 10, 1, 2}, {11, 10, 1, 1}, {20, 10, 1, 2},
    {17, 10, 1, 1}, {15, 10, 1, 1}, {28, 10, 1, 2}, {11, 10, 1, 1}, {20, 10, 1, 2}, {17, 10, 1, 0},
};
constinit const RigPartEntry kPartTable2[22] = {
    {5, 10, 2, 1}, {3, 10, 1, 2}, {5, 10, 1, 2},  {5, 10, 1, 2},  {7, 10, 1, 2},  {10, 10, 1, 1},
    {3, 10, 1, 2}, {5, 10, 1, 2}, {5, 10, 1, 2},  {7, 10, 1, 2},  {10, 10, 1, 1}, {3, 10, 1, 2},
    {5, 10, 1, 2}, {5, 10, 1, 2}, {7, 10, 1, 2},  {10, 10, 1, 1}, {3, 10, 1, 2},  {5, 10, 1, 2},
    {5, 10, 1, 2}, {7, 10, 1, 2}, {10, 10, 1, 1}, {25, 10, 1, 0},
};
constinit const RigPartEntry kPartTable3[23] = {
    {120, 10, 2, 1}, {100, 10, 1, 4}, {200, 100, 3, 1}, {100, 10, 1, 4}, {200, 100, 3, 2}, {100, 10, 1, 1},
    {89, 10, 1, 1},  {89, 10, 1, 1},  {89, 10, 1, 1},   {89, 10, 1, 1},  {89, 10, 1, 1},   {120, 10, 2, 1},
    {80, 6, 1, 1},   {80, 10, 1, 1},  {69, 10, 1, 2},   {50, 10, 1, 2},  {100, 6, 1, 1},   {100, 100, 3, 1},
    {80, 10, 1, 2},  {69, 10, 1, 2},  {50, 10, 1, 4},   {100, 6, 1, 4},  {100, 100, 3, 0},
};
constinit const RigPartEntry kPartTable4[23] = {
    {34, 10, 2, 1}, {31, 10, 1, 2}, {15, 5, 1, 2}, {25, 10, 1, 1}, {31, 10, 1, 2}, {15, 5, 1, 2},
    {25, 10, 1, 2}, {31, 6, 1, 1},  {31, 6, 1, 2}, {64, 10, 2, 1}, {34, 10, 1, 1}, {20, 5, 1, 1},
    {30, 10, 1, 2}, {40, 10, 1, 2}, {23, 5, 1, 2}, {34, 10, 1, 3}, {30, 10, 3, 1}, {20, 5, 1, 1},
    {30, 10, 1, 2}, {40, 10, 1, 2}, {23, 5, 1, 2}, {34, 10, 1, 3}, {30, 10, 3, 0},
};
constinit const RigPartEntry kPartTable5[24] = {
    {93, 10, 2, 1}, {55, 10, 1, 2}, {50, 10, 1, 1}, {55, 10, 1, 2}, {50, 10, 1, 1}, {51, 10, 1, 1},
    {40, 10, 1, 1}, {40, 10, 1, 1}, {40, 10, 1, 1}, {50, 10, 1, 1}, {40, 10, 2, 1}, {20, 10, 1, 1},
    {20, 10, 1, 1}, {20, 10, 1, 1}, {20, 10, 1, 1}, {40, 10, 1, 1}, {41, 10, 1, 1}, {40, 10, 1, 2},
    {44, 10, 1, 3}, {55, 50, 3, 1}, {41, 10, 1, 1}, {40, 10, 1, 2}, {44, 10, 1, 3}, {55, 30, 3, 0},
};
constinit const RigPartEntry kPartTable6[16] = {
    {28, 10, 2, 1}, {21, 10, 1, 2}, {20, 10, 1, 2}, {23, 10, 1, 1}, {21, 10, 1, 2}, {20, 10, 1, 2},
    {23, 10, 1, 1}, {20, 10, 1, 1}, {34, 10, 2, 3}, {28, 10, 3, 1}, {20, 10, 1, 1}, {20, 10, 1, 2},
    {17, 10, 1, 1}, {20, 10, 1, 1}, {20, 10, 1, 2}, {17, 10, 1, 4},
};
constinit const RigPartEntry kPartTable7[14] = {
    {0, 10, 2, 1}, {0, 10, 1, 2}, {0, 10, 1, 1}, {0, 10, 1, 2}, {0, 10, 1, 1}, {0, 10, 1, 1}, {0, 10, 2, 1},
    {0, 10, 1, 1}, {0, 10, 1, 1}, {0, 10, 1, 2}, {0, 10, 1, 1}, {0, 10, 1, 1}, {0, 10, 1, 2}, {0, 10, 1, 0},
};
constinit const RigPartEntry kPartTable8[16] = {
    {10, 10, 2, 1}, {7, 10, 1, 2},  {10, 10, 1, 1}, {7, 10, 1, 2},  {10, 10, 1, 1}, {10, 10, 1, 2},
    {5, 10, 1, 2},  {5, 10, 1, 2},  {18, 10, 2, 1}, {12, 10, 1, 1}, {10, 10, 1, 1}, {9, 10, 1, 2},
    {10, 10, 1, 1}, {10, 10, 1, 1}, {9, 10, 1, 2},  {10, 10, 1, 0},
};
constinit const RigPartEntry kPartTable9[29] = {
    {30, 10, 2, 2}, {20, 10, 1, 2}, {20, 10, 1, 2}, {15, 10, 1, 2}, {20, 10, 1, 2}, {20, 10, 1, 2},
    {15, 10, 1, 2}, {20, 10, 1, 2}, {20, 10, 1, 2}, {15, 10, 1, 2}, {20, 10, 1, 2}, {20, 10, 1, 2},
    {15, 10, 1, 2}, {15, 10, 1, 2}, {15, 10, 1, 2}, {30, 10, 1, 1}, {25, 10, 2, 2}, {15, 10, 1, 1},
    {20, 10, 1, 2}, {15, 10, 1, 2}, {15, 10, 1, 1}, {20, 10, 1, 2}, {15, 10, 1, 2}, {15, 10, 1, 1},
    {20, 10, 1, 2}, {15, 10, 1, 2}, {15, 10, 1, 1}, {20, 10, 1, 2}, {15, 10, 1, 0},
};
constinit const RigPartEntry kPartTable10[16] = {
    {14, 10, 2, 1}, {10, 10, 1, 2}, {10, 10, 1, 2}, {10, 10, 1, 1}, {10, 10, 1, 2}, {10, 10, 1, 2},
    {10, 10, 1, 1}, {11, 10, 1, 1}, {15, 10, 2, 1}, {10, 10, 1, 1}, {9, 10, 1, 1},  {7, 10, 1, 2},
    {7, 10, 1, 1},  {9, 10, 1, 1},  {7, 10, 1, 2},  {7, 10, 1, 0},
};
constinit const RigPartEntry kPartTable11[17] = {
    {43, 10, 2, 1}, {40, 10, 1, 2}, {34, 10, 1, 1}, {40, 10, 1, 2}, {34, 10, 1, 1}, {20, 10, 1, 1},
    {25, 10, 1, 1}, {34, 10, 2, 2}, {34, 10, 1, 1}, {25, 10, 1, 1}, {40, 10, 1, 1}, {30, 50, 3, 1},
    {23, 50, 3, 0}, {25, 10, 1, 0}, {40, 10, 1, 0}, {30, 50, 3, 0}, {23, 50, 3, 0},
};
constinit const RigPartEntry kPartTable12[14] = {
    {11, 10, 2, 1}, {9, 10, 1, 1},  {10, 10, 1, 2}, {9, 10, 1, 1}, {9, 10, 1, 1}, {10, 10, 1, 2}, {9, 10, 1, 1},
    {10, 10, 1, 1}, {15, 10, 2, 1}, {10, 10, 1, 1}, {9, 10, 1, 2}, {7, 10, 1, 1}, {9, 10, 1, 2},  {7, 10, 1, 0},
};
constinit const RigPartEntry kPartTable13[2] = {
    {15, 10, 1, 1},
    {11, 10, 1, 0},
};
constinit const RigPartEntry kPartTable14[12] = {
    {40, 10, 2, 1}, {28, 10, 1, 2}, {30, 10, 1, 1}, {28, 10, 1, 2}, {30, 10, 1, 1}, {60, 10, 2, 1},
    {25, 10, 1, 2}, {28, 10, 1, 1}, {28, 10, 1, 1}, {25, 10, 1, 2}, {28, 10, 1, 0}, {28, 10, 1, 0},
};
constinit const RigPartEntry kPartTable0[16] = {
    {0, 10, 2, 1}, {0, 10, 1, 2}, {0, 10, 1, 2}, {0, 10, 1, 1}, {0, 10, 1, 2}, {0, 10, 1, 2},
    {0, 10, 1, 1}, {0, 10, 1, 1}, {0, 10, 2, 1}, {0, 10, 1, 1}, {0, 10, 1, 1}, {0, 10, 1, 2},
    {0, 10, 1, 1}, {0, 10, 1, 1}, {0, 10, 1, 2}, {0, 10, 1, 0},
};
} // namespace rig_tables

constinit const RigPartTable RigPartTables[kRigPartTableCount] = {
    {rig_tables::kPartTable0, 16, -1},  {rig_tables::kPartTable1, 27, 26},  {rig_tables::kPartTable2, 22, 21},
    {rig_tables::kPartTable3, 23, 22},  {rig_tables::kPartTable4, 23, 22},  {rig_tables::kPartTable5, 24, 23},
    {rig_tables::kPartTable6, 16, 16},  {rig_tables::kPartTable7, 14, 13},  {rig_tables::kPartTable8, 16, 15},
    {rig_tables::kPartTable9, 29, 28},  {rig_tables::kPartTable10, 16, 15}, {rig_tables::kPartTable11, 17, 12},
    {rig_tables::kPartTable12, 14, 13}, {rig_tables::kPartTable13, 2, 1},   {rig_tables::kPartTable14, 12, 10},
};

// Twelve sets A0..A11 of 14 bones: radius in hundredths, mass weight 10, no body or joint kind.
constinit const RigPartEntry SkeletonBoneTable[kSkeletonBoneSetCount * kSkeletonBonesPerSet] = {
    rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(5), // A0
    rig_tables::Bone(17), rig_tables::Bone(11), rig_tables::Bone(10), rig_tables::Bone(11), rig_tables::Bone(10),
    rig_tables::Bone(15), rig_tables::Bone(18), rig_tables::Bone(10), rig_tables::Bone(12), rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(12), rig_tables::Bone(7),  rig_tables::Bone(5), // A1
    rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(5),  rig_tables::Bone(7),  rig_tables::Bone(5),
    rig_tables::Bone(10), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(7),  rig_tables::Bone(5),
    rig_tables::Bone(3),  rig_tables::Bone(7),  rig_tables::Bone(5),  rig_tables::Bone(3), // A2
    rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(15), rig_tables::Bone(9),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(5), // A3
    rig_tables::Bone(14), rig_tables::Bone(7),  rig_tables::Bone(5),  rig_tables::Bone(7),  rig_tables::Bone(5),
    rig_tables::Bone(10), rig_tables::Bone(12), rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(5),
    rig_tables::Bone(5),  rig_tables::Bone(7),  rig_tables::Bone(5),  rig_tables::Bone(5), // A4
    rig_tables::Bone(11), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(10), rig_tables::Bone(15), rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(7),  rig_tables::Bone(7),  rig_tables::Bone(5), // A5
    rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(9),  rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(5), // A6
    rig_tables::Bone(15), rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(9),  rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(15), rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(7),  rig_tables::Bone(7),  rig_tables::Bone(5), // A7
    rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(5), // A8
    rig_tables::Bone(10), rig_tables::Bone(5),  rig_tables::Bone(3),  rig_tables::Bone(5),  rig_tables::Bone(3),
    rig_tables::Bone(10), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(7),  rig_tables::Bone(3),
    rig_tables::Bone(3),  rig_tables::Bone(7),  rig_tables::Bone(3),  rig_tables::Bone(3), // A9
    rig_tables::Bone(15), rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(9),  rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(12), rig_tables::Bone(9),  rig_tables::Bone(7),  rig_tables::Bone(5),
    rig_tables::Bone(5),  rig_tables::Bone(7),  rig_tables::Bone(5),  rig_tables::Bone(5), // A10
    rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(12), rig_tables::Bone(15), rig_tables::Bone(10), rig_tables::Bone(10), rig_tables::Bone(7),
    rig_tables::Bone(5),  rig_tables::Bone(10), rig_tables::Bone(7),  rig_tables::Bone(5), // A11
};

// Seven tables B1..B7 of 16 bones, in the same layout.
constinit const RigPartEntry SkeletonBoneTablesB[kSkeletonBoneTablesB][kSkeletonBonesPerTableB] = {
    {
        rig_tables::Bone(15),
        rig_tables::Bone(14),
        rig_tables::Bone(5),
        rig_tables::Bone(10),
        rig_tables::Bone(14),
        rig_tables::Bone(5),
        rig_tables::Bone(10),
        rig_tables::Bone(10),
        rig_tables::Bone(17),
        rig_tables::Bone(11),
        rig_tables::Bone(11),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(11),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
    }, // B1
    {
        rig_tables::Bone(15),
        rig_tables::Bone(14),
        rig_tables::Bone(5),
        rig_tables::Bone(10),
        rig_tables::Bone(14),
        rig_tables::Bone(5),
        rig_tables::Bone(10),
        rig_tables::Bone(10),
        rig_tables::Bone(18),
        rig_tables::Bone(11),
        rig_tables::Bone(11),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(11),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
    }, // B2
    {
        rig_tables::Bone(15),
        rig_tables::Bone(15),
        rig_tables::Bone(11),
        rig_tables::Bone(12),
        rig_tables::Bone(15),
        rig_tables::Bone(11),
        rig_tables::Bone(12),
        rig_tables::Bone(7),
        rig_tables::Bone(17),
        rig_tables::Bone(14),
        rig_tables::Bone(10),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
        rig_tables::Bone(10),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
    }, // B3
    {
        rig_tables::Bone(14),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(10),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(10),
        rig_tables::Bone(10),
        rig_tables::Bone(14),
        rig_tables::Bone(11),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
        rig_tables::Bone(5),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
        rig_tables::Bone(5),
    }, // B4
    {
        rig_tables::Bone(18),
        rig_tables::Bone(11),
        rig_tables::Bone(11),
        rig_tables::Bone(10),
        rig_tables::Bone(11),
        rig_tables::Bone(11),
        rig_tables::Bone(10),
        rig_tables::Bone(12),
        rig_tables::Bone(21),
        rig_tables::Bone(14),
        rig_tables::Bone(11),
        rig_tables::Bone(7),
        rig_tables::Bone(7),
        rig_tables::Bone(11),
        rig_tables::Bone(7),
        rig_tables::Bone(7),
    }, // B5
    {
        rig_tables::Bone(18),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(10),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(10),
        rig_tables::Bone(11),
        rig_tables::Bone(17),
        rig_tables::Bone(12),
        rig_tables::Bone(10),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
        rig_tables::Bone(10),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
    }, // B6
    {
        rig_tables::Bone(12),
        rig_tables::Bone(9),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(9),
        rig_tables::Bone(9),
        rig_tables::Bone(7),
        rig_tables::Bone(10),
        rig_tables::Bone(14),
        rig_tables::Bone(10),
        rig_tables::Bone(7),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
        rig_tables::Bone(7),
        rig_tables::Bone(7),
        rig_tables::Bone(5),
    }, // B7
};

const Vec4& SurfaceMaterial_Row(std::uint32_t materialWord)
{
    const std::uint32_t index = materialWord & 0x3FF;
    return SurfaceMaterialParams[index < kSurfaceMaterialCount ? index : 0];
}

const Vec4* RigKind_Params(std::uint32_t kindCode)
{
    if (kindCode < kRigKindFirst || kindCode >= kRigKindFirst + kRigKindCount)
        return nullptr;
    return &RigKindParams[kindCode - kRigKindFirst];
}

const RigPartEntry* SkeletonBoneSet(std::int32_t templateKind)
{
    if (templateKind < kSkeletonBoneFirstKind)
        return nullptr;
    std::int32_t set = templateKind - kSkeletonBoneFirstKind;
    if (set >= kSkeletonBoneSetCount)
        set = kSkeletonBoneSetCount - 1;
    return SkeletonBoneTable + set * kSkeletonBonesPerSet;
}
