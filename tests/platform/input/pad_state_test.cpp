// The pad record's per-frame steps: dead zones, derived direction bits, edges, hold marks, and the
// built-in profiles with their hats.
#include "platform/input/pad_profile.h"
#include "platform/input/pad_state.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

PadState Fresh()
{
    PadState pad;
    std::memset(&pad, 0, sizeof pad);
    return pad;
}

struct RadialCase
{
    float x, y;
    float wantX, wantY;
};

TEST(PadDeadZone, RadialTable)
{
    const float diagonal = std::sqrt(0.5f);
    const RadialCase cases[] = {
        {0.23f, 0.0f, 0.0f, 0.0f}, // inside the dead zone
        {0.0f, -0.2399f, 0.0f, 0.0f},
        {1.0f, 0.0f, 1.0f, 0.0f}, // full deflection reads 1
        {0.0f, -1.0f, 0.0f, -1.0f},
        {diagonal, diagonal, diagonal, diagonal}, // a full diagonal stays on the unit circle
        {1.0f, 1.0f, diagonal, diagonal},         // beyond the circle: magnitude capped at 1
        {0.5f, 0.0f, (0.5f - 0.24f) * 1.3157895f, 0.0f},
        {-32768.0f / 32767.0f, 0.0f, -1.0f, 0.0f},
        {NAN, 0.5f, 0.0f, 0.0f}, // garbage reads as centred
    };
    for (const auto& c : cases)
    {
        float x = c.x;
        float y = c.y;
        Pad_RadialDeadZone(&x, &y);
        EXPECT_NEAR(x, c.wantX, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.wantY, 1e-4f) << c.x << "," << c.y;
    }
}

TEST(PadDeadZone, SingleAxisKeepsSignAndScale)
{
    EXPECT_EQ(Pad_AxisDeadZone(0.2f), 0.0f);
    EXPECT_EQ(Pad_AxisDeadZone(-0.2f), 0.0f);
    EXPECT_NEAR(Pad_AxisDeadZone(-1.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(Pad_AxisDeadZone(2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(Pad_AxisDeadZone(0.62f), (0.62f - 0.24f) * 1.3157895f, 1e-5f);
}

TEST(PadFrame, DirectionBitsCancelOppositesAndEdgesFollowThePreviousFrame)
{
    PadState pad = Fresh();
    PadState_BeginFrame(&pad);
    pad.buttons = kPadBitDpadUp | kPadBitA;
    pad.leftY = 0.5f;   // left stick down
    pad.rightX = -0.3f; // right stick left
    PadState_EndFrame(&pad);
    EXPECT_TRUE(pad.buttons & (1u << 17)) << "left stick down";
    EXPECT_TRUE(pad.buttons & (1u << 22)) << "right stick left";
    // Any direction: d-pad up and left stick down cancel; right stick left stays.
    EXPECT_EQ((pad.buttons >> 24) & 0xF, 0x4u);
    // Direction (d-pad or left stick): up and down cancel, nothing left.
    EXPECT_EQ((pad.buttons >> 28) & 0xF, 0x0u);
    EXPECT_EQ(pad.pressed, pad.buttons);
    EXPECT_EQ(pad.released, 0u);

    PadState_BeginFrame(&pad);
    EXPECT_EQ(pad.leftY, 0.0f) << "axes are cleared at the start of a frame";
    pad.buttons = kPadBitA;
    PadState_EndFrame(&pad);
    EXPECT_EQ(pad.pressed, 0u);
    EXPECT_EQ(pad.released, kPadBitDpadUp | (1u << 17) | (1u << 22) | (1u << 26));
}

TEST(PadFrame, HoldMarksRiseWhileHeldAndKeepAConsumersNegativeMark)
{
    PadState pad = Fresh();
    pad.holdMark[0] = 5;
    pad.holdMark[1] = -7; // written by a consumer
    pad.holdMark[2] = 3;
    PadState_BeginFrame(&pad);
    pad.buttons = kPadBitB | kPadBitA;
    PadState_EndFrame(&pad);
    EXPECT_EQ(pad.holdMark[0], 5);
    EXPECT_EQ(pad.holdMark[1], 1);
    EXPECT_EQ(pad.holdMark[2], 0) << "not held: at most 0";
    pad.holdMark[3] = -2;
    PadState_BeginFrame(&pad);
    PadState_EndFrame(&pad);
    EXPECT_EQ(pad.holdMark[3], -2) << "a negative mark stays until the button is next held";
    EXPECT_EQ(pad.holdMark[0], 0);
}

TEST(PadProfile, HatPositions)
{
    const struct
    {
        std::uint32_t hat;
        std::uint32_t bits;
    } cases[] = {
        {0, kPadBitDpadUp},       {4500, kPadBitDpadUp | kPadBitDpadRight},
        {9000, kPadBitDpadRight}, {13500, kPadBitDpadDown | kPadBitDpadRight},
        {18000, kPadBitDpadDown}, {22500, kPadBitDpadDown | kPadBitDpadLeft},
        {27000, kPadBitDpadLeft}, {31500, kPadBitDpadUp | kPadBitDpadLeft},
        {0xFFFFFFFFu, 0},         {4501, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pad_HatBits(c.hat), c.bits) << c.hat;
}

TEST(PadProfile, MapsButtonsSticksAndHatByProfile)
{
    DIJOYSTATE2 js;
    Joystate_Clear(&js);
    js.rgbButtons[0] = 255; // profile 3: button 0 -> Y (bit 3)
    js.rgbButtons[2] = 40;  // below the threshold: pressure only
    js.lZ = 10000;          // profile 3 reads right X from Z
    js.rgdwPOV[0] = 4500;
    PadState pad = Fresh();
    Pad_MapProfile(&pad, 3, js);
    EXPECT_EQ(pad.buttons, kPadBitY | kPadBitDpadUp | kPadBitDpadRight);
    EXPECT_EQ(pad.pressure[0], 40);
    EXPECT_EQ(pad.pressure[12], 255);
    EXPECT_NEAR(pad.rightX, 1.0f, 1e-5f);
    EXPECT_EQ(pad.rightY, 0.0f);

    PadState other = Fresh();
    Pad_MapProfile(&other, 2, js); // profile 2: right X from Z rotation, no hat
    EXPECT_EQ(other.rightX, 0.0f);
    EXPECT_NEAR(other.rightY, 1.0f, 1e-5f);
    EXPECT_EQ(other.buttons & 0xF000u, 0u);

    PadState unknown = Fresh();
    Pad_MapProfile(&unknown, 77, js); // unknown profile maps as profile 0
    EXPECT_EQ(unknown.buttons, kPadBitA);
}

TEST(PadProfile, ProductClassification)
{
    EXPECT_TRUE(PadProduct_IsXInput(PadProduct_Guid(0x045E, 0x028E)));
    EXPECT_TRUE(PadProduct_IsXInput(PadProduct_Guid(0x045E, 0x0719)));
    EXPECT_TRUE(PadProduct_IsXInput(PadProduct_Guid(0x045E, 0x02A1)));
    EXPECT_FALSE(PadProduct_IsXInput(PadProduct_Guid(0x045E, 0x0001)));
    EXPECT_TRUE(PadProduct_IsPadLibraryPad(PadProduct_Guid(0x054C, 0x0268)));
    const struct
    {
        std::uint16_t vendor, product;
        DeviceCode code;
    } cases[] = {{0x1241, 0x5004, 1}, {0x04B4, 0x010A, 2},  {0x0925, 0x8888, 3}, {0x0B43, 0x0001, 4},
                 {0x11C0, 0x5041, 5}, {0x054C, 0x0268, 6},  {0x0B43, 0x0003, 7}, {0x0483, 0x0002, 8},
                 {0x0925, 0x1801, 9}, {0x046D, 0xC216, 10}, {0x1234, 0x5678, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PadProduct_ProfileCode(PadProduct_Guid(c.vendor, c.product)), c.code) << c.code;
}

TEST(PadState, LargeMotorAndSensorHelpers)
{
    PadState pad = Fresh();
    Pad_SetLargeMotor(&pad, 0);
    EXPECT_EQ(pad.motorLarge, 1);
    Pad_SetLargeMotor(&pad, 900);
    EXPECT_EQ(pad.motorLarge, 255);
    EXPECT_FLOAT_EQ(Pad_SensorToFloat(256), 0.5f);
}

} // namespace
