#include "core/half_float.h"
#include "game/statics/static_records.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

TEST(StaticRecords, LightPresets)
{
    EXPECT_EQ(LightPresets[2].light0.scalar, 0.0f);
    EXPECT_EQ(LightPresets[2].light1.scalar, 0.0f);
    for (int p : {3, 4, 5, 7})
    {
        EXPECT_EQ(LightPresets[p].light1.colour, 0xFF367247u);
        EXPECT_FLOAT_EQ(LightPresets[p].light1.scalar, 5.43f);
        EXPECT_EQ(std::memcmp(&LightPresets[p].light1.direction, &LightPresets[3].light1.direction, 16), 0);
    }
    for (const LightPreset& preset : LightPresets)
    {
        EXPECT_FLOAT_EQ(preset.tail, 0.03f);
        for (const LightSource* light : {&preset.light0, &preset.light1})
        {
            EXPECT_EQ(light->kind, 1u);
            EXPECT_EQ(light->colour >> 24, 0xFFu);
            const Vec4& d = light->direction;
            EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
            EXPECT_EQ(d.w, 0.0f);
        }
    }
    // Angles truncated to 16-bit units: 90 degrees about X turns +Z onto the Y axis (either sign).
    const Vec4 up = LightDirection_FromDegrees(90.0f, 0.0f);
    EXPECT_NEAR(std::fabs(up.y), 1.0f, 1e-4f);
    EXPECT_NEAR(up.z, 0.0f, 1e-4f);
    // Preset 1's light 0 has no X angle: (0, 0, 1) turned about Y by 52.83 degrees.
    const float y = static_cast<float>(static_cast<int>(52.83f * 65536.0f / 360.0f)) * 2.0f * 3.14159265f / 65536.0f;
    EXPECT_NEAR(std::fabs(LightPresets[1].light0.direction.x), std::sin(y), 1e-4f);
    EXPECT_NEAR(LightPresets[1].light0.direction.z, std::cos(y), 1e-4f);
}

TEST(StaticRecords, ShadowMapTransformAndColours)
{
    const Mat44 t = ShadowMap_TextureTransform(1024, 1024);
    const float x = -1.0f * t.r[0].x + 1.0f * t.r[1].x + t.r[3].x;
    const float y = -1.0f * t.r[0].y + 1.0f * t.r[1].y + t.r[3].y;
    EXPECT_FLOAT_EQ(x, 0.00048828125f);
    EXPECT_FLOAT_EQ(y, 0.00048828125f);

    NameKey red;
    NameKey_FromString("red", &red);
    bool found = false;
    for (const NamedColour& c : MarkupColours)
        if (NameKey_Equal(c.name, red))
        {
            EXPECT_EQ(c.colour, 0xFF0000FFu);
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(DefaultRenderParameters.colourB, 0xFFA0A0A0u);
    EXPECT_EQ(DefaultRenderParameters.colourC, 0xFF000008u);
    EXPECT_FLOAT_EQ(Float_FromHalf(DefaultRenderParameters.halfA), 64.0f);
}

TEST(StaticRecords, ConstraintsPlacementsAndConstants)
{
    EXPECT_EQ(HelperBoneConstraints[0].type, 85u);
    EXPECT_EQ(HelperBoneConstraints[11].type, 96u);
    EXPECT_EQ(HelperBoneConstraints[0].secondReference.sum, 0);
    NameKey face;
    NameKey_FromString("face_c_n", &face);
    EXPECT_TRUE(NameKey_Equal(HelperBoneConstraints[2].secondReference, face));

    NameKey flowH;
    NameKey_FromString("mngDrainWaterFlowH", &flowH);
    EXPECT_TRUE(NameKey_Equal(*DrainWaterFlowPlacements[7].effect, flowH));
    EXPECT_EQ(DrainWaterFlowPlacements[7].second.w, 20.0f);
    EXPECT_FLOAT_EQ(CameraKeyLists[1].keys[1].position.y, 13.0f);

    const StaticConstantSet& c = StaticConstants();
    EXPECT_NEAR(c.cos45, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(c.cos90, 0.0f, 1e-6f);
    EXPECT_NEAR(c.invLog10Quarter, 1.0f / std::log10(0.25f), 1e-5f);
    EXPECT_NEAR(c.turn30AboutY.y, std::sin(3.14159265f / 12.0f), 1e-6f);
    EXPECT_NEAR(CameraTiltDirection.x, 0.939f, 1e-3f);
    EXPECT_NEAR(CameraTiltDirection.y, -0.342f, 1e-3f);
    EXPECT_NEAR(SpiSearchDirections[1].x, 2.0f / std::sqrt(5.0f), 1e-6f);
    for (const AttachmentTransform& a : WalkerAttachmentTransforms)
    {
        const Quat& q = a.rotation;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
}

} // namespace
