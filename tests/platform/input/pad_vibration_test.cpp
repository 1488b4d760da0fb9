// Motor requests of the current pad sent to XInput pads and to force-feedback controllers.
#include "host/input/dinput.h"
#include "host/input/xinput.h"
#include "input_test_support.h"

namespace
{

using input_test::InputTest;
using input_test::Log;

class PadVibration : public InputTest
{
};

constexpr std::uint64_t kSecond = 1'000'000'000ull;

TEST_F(PadVibration, XInputSendsOnChangeAndDropsToHalfStrengthAfterThreeSeconds)
{
    HostInput_AttachPad(HostInput_Xbox360Pad(0));
    ASSERT_EQ(Start(), S_OK);
    HostXInput_SetState(0, XINPUT_GAMEPAD{XINPUT_GAMEPAD_A, 0, 0, 0, 0, 0, 0});
    Frame();
    ASSERT_EQ(Input_CurrentPad(), &Pad(0));
    int calls = HostXInput_VibrationCalls(0);

    Pad(0).motorSmall = 1;
    Pad(0).motorLarge = 255;
    Frame();
    XINPUT_VIBRATION sent = HostXInput_Vibration(0);
    EXPECT_EQ(sent.wLeftMotorSpeed, 32768);
    EXPECT_EQ(sent.wRightMotorSpeed, 32768);
    EXPECT_EQ(HostXInput_VibrationCalls(0), calls + 1);

    Log().now += 2 * kSecond + 900'000'000ull;
    Frame();
    EXPECT_EQ(HostXInput_VibrationCalls(0), calls + 1) << "unchanged and under 3 seconds: nothing sent";

    Log().now += 200'000'000ull;
    Frame();
    sent = HostXInput_Vibration(0);
    EXPECT_EQ(sent.wLeftMotorSpeed, 16384);
    EXPECT_EQ(sent.wRightMotorSpeed, 16384);
    Frame();
    EXPECT_EQ(HostXInput_VibrationCalls(0), calls + 3) << "half strength is sent every frame";

    Pad(0).motorSmall = 0;
    Pad(0).motorLarge = 128;
    Frame();
    sent = HostXInput_Vibration(0);
    EXPECT_EQ(sent.wLeftMotorSpeed, 128 * 32768 / 255);
    EXPECT_EQ(sent.wRightMotorSpeed, 0);
}

TEST_F(PadVibration, PadPutDownMidRumbleIsStopped)
{
    HostInput_AttachPad(HostInput_Xbox360Pad(0));
    ASSERT_EQ(Start(), S_OK);
    HostXInput_SetState(0, XINPUT_GAMEPAD{XINPUT_GAMEPAD_A, 0, 0, 0, 0, 0, 0});
    Frame();
    Pad(0).motorLarge = 200;
    Frame();
    ASSERT_NE(HostXInput_Vibration(0).wLeftMotorSpeed, 0);
    HostInput_SetKey(input_test::kKeyA, true); // the player picks up the keyboard
    Frame();
    ASSERT_EQ(Input_CurrentPad(), &Pad(1));
    EXPECT_EQ(HostXInput_Vibration(0).wLeftMotorSpeed, 0);
    EXPECT_EQ(HostXInput_Vibration(0).wRightMotorSpeed, 0);
}

TEST_F(PadVibration, ForceFeedbackControllerGetsTwoEffects)
{
    HostPadDesc desc = HostInput_GenericPad(0x1234, 0x0001, u"Rumble");
    desc.forceFeedback = true;
    int id = HostInput_AttachPad(desc);
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(HostInput_PadEffectCount(id), 2);
    EXPECT_EQ(HostInput_PadAutoCenter(id), 0u);
    const PadSlotDevice* slot = Input_SlotDevice(0);
    ASSERT_NE(slot->constantForce, nullptr);
    ASSERT_NE(slot->sine, nullptr);
    const DiEffectRecord& constant = slot->constantForce->Record();
    EXPECT_EQ(constant.duration, 3000000u);
    EXPECT_EQ(constant.gain, 10000u);
    EXPECT_EQ(constant.triggerButton, DIEB_NOTRIGGER);
    EXPECT_EQ(constant.axes, (std::vector<std::uint32_t>{DIJOFS_X, DIJOFS_Y}));
    EXPECT_EQ(constant.direction, (std::vector<std::int32_t>{9000, 0}));
    EXPECT_EQ(constant.magnitude, 10000);
    const DiEffectRecord& sine = slot->sine->Record();
    EXPECT_EQ(sine.direction, (std::vector<std::int32_t>{18000, 0}));
    EXPECT_EQ(sine.periodic.magnitude, 2500u);
    EXPECT_EQ(sine.periodic.period, 4999u);
    EXPECT_FALSE(constant.started);
    EXPECT_FALSE(sine.started);

    HostInput_SetPadButton(id, 0, true);
    Frame();
    ASSERT_EQ(Pad(0).capabilities, kPadCapVibration);
    Pad(0).motorSmall = 1;
    Pad(0).motorLarge = 128;
    Frame();
    EXPECT_TRUE(sine.started);
    EXPECT_TRUE(constant.started);
    EXPECT_EQ(constant.gain, 128u * 10000u / 255u);
    Pad(0).motorLarge = 255;
    Frame();
    EXPECT_EQ(constant.gain, 10000u);
    EXPECT_EQ(constant.startCount, 1u) << "a running effect only changes its gain";
    Pad(0).motorSmall = 0;
    Pad(0).motorLarge = 0;
    Frame();
    EXPECT_FALSE(sine.started);
    EXPECT_FALSE(constant.started);
}

TEST_F(PadVibration, RefusedAutoCentreMeansNoEffects)
{
    HostPadDesc desc = HostInput_GenericPad(0x1234, 0x0001, u"Rumble");
    desc.forceFeedback = true;
    desc.failures = kHostPadFailAutoCenter;
    int id = HostInput_AttachPad(desc);
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(HostInput_PadEffectCount(id), 0);
    HostInput_SetPadButton(id, 0, true);
    Frame();
    Pad(0).motorLarge = 100;
    Frame(); // nothing to start, nothing breaks
    EXPECT_EQ(Pad(0).sentMotorLarge, 100);
}

} // namespace
