// Game controllers through the exports: listing and classification, press detection, input names.
#include "host/input/dinput.h"
#include "launcher_fixture.h"

namespace
{

class Pads : public Launcher
{
protected:
    void SetUp() override
    {
        Launcher::SetUp();
        HostInput_RemoveAllPads();
    }

    // Polls twice: the first poll of a pad acquires it, the second reads it.
    void PollPads()
    {
        EXPECT_TRUE(CALL(_PollPad)());
        EXPECT_TRUE(CALL(_PollPad)());
    }

    PadPressInfo Press(int index)
    {
        PadPressInfo press;
        CALL(_GetPadPressInfo)(&press, index);
        return press;
    }
};

TEST_F(Pads, XboxAndPlayStationPadsAreFlaggedNotListed)
{
    HostInput_AttachPad(HostInput_Xbox360Pad(0));
    HostInput_AttachPad(HostInput_GenericPad(0x054C, 0x0268, u"PLAYSTATION(R)3 Controller"));
    int generic = HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"USB Gamepad"));
    (void)generic;
    StartInput();
    EXPECT_TRUE(CALL(HasXboxPad)());
    EXPECT_TRUE(CALL(HasPS3Pad)());
    ASSERT_EQ(CALL(_GetPadListCount)(), 1);
    PadInfo info;
    ASSERT_TRUE(CALL(_GetPadInfo)(&info, 0));
    EXPECT_EQ(info.inUse, 1);
    EXPECT_EQ(info.deviceIndex, 0);
    EXPECT_EQ(info.productGuid, HostInput_ProductGuid(0x0079, 0x0006));
    EXPECT_EQ(Wide(info.productName), u"USB Gamepad");
    EXPECT_EQ(Wide(CALL(_GetPadName)(0)), u"USB Gamepad");
    EXPECT_FALSE(CALL(_GetPadInfo)(&info, 1)) << "index equal to the count";
    EXPECT_FALSE(CALL(_GetPadInfo)(&info, -1));
    EXPECT_EQ(Wide(CALL(_GetPadName)(1)), u"");
}

TEST_F(Pads, EveryXboxProductIsRecognised)
{
    for (std::uint16_t product : {0x028E, 0x0719, 0x02A1})
        HostInput_AttachPad(HostInput_Xbox360Pad(-1, product));
    HostPadDesc lookalike = HostInput_GenericPad(0x045E, 0x028F, u"Not quite");
    HostInput_AttachPad(lookalike);
    StartInput();
    EXPECT_TRUE(CALL(HasXboxPad)());
    EXPECT_EQ(CALL(_GetPadListCount)(), 1) << "a neighbouring product id is an ordinary pad";
}

TEST_F(Pads, DevicesThatCannotBeSetUpAreNotListed)
{
    for (std::uint32_t failure :
         {kHostPadFailCreate, kHostPadFailDataFormat, kHostPadFailCooperative, kHostPadFailEnumObjects})
    {
        HostPadDesc pad = HostInput_GenericPad(0x1234, 0x0001, u"Broken");
        pad.failures = failure;
        HostInput_AttachPad(pad);
    }
    HostPadDesc rangeless = HostInput_GenericPad(0x1234, 0x0002, u"No ranges");
    rangeless.failures = kHostPadFailAxisRange;
    HostInput_AttachPad(rangeless);
    StartInput();
    ASSERT_EQ(CALL(_GetPadListCount)(), 1) << "a refused axis range only ends the axis walk";
    EXPECT_EQ(Wide(CALL(_GetPadName)(0)), u"No ranges");
}

struct PressCase
{
    const char* what;
    int axis; // -1 none
    float position;
    std::vector<int> buttons;
    std::uint32_t hat;
    int kind;
    int index;
    const char16_t* name;
};

class PadPress : public Pads, public testing::WithParamInterface<PressCase>
{
};

TEST_P(PadPress, ReportsTheLastPressedInputInDeviceOrder)
{
    const PressCase& c = GetParam();
    int id = HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"USB Gamepad"));
    StartInput();
    if (c.axis >= 0)
        HostInput_SetPadAxis(id, c.axis, c.position);
    for (int b : c.buttons)
        HostInput_SetPadButton(id, b, true);
    HostInput_SetPadHat(id, 0, c.hat);
    PollPads();
    PadPressInfo press = Press(0);
    EXPECT_EQ(press.kind, c.kind) << c.what;
    EXPECT_EQ(press.index, c.index) << c.what;
    EXPECT_EQ(Wide(press.name), std::u16string(c.name)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PadPress,
    testing::Values(PressCase{"idle", -1, 0, {}, 0xFFFFFFFF, 0, 0, u""},
                    PressCase{"stick fully left", 0, -1.0f, {}, 0xFFFFFFFF, 1, 0, u"X Axis"},
                    PressCase{"stick at -400", 0, -0.4f, {}, 0xFFFFFFFF, 0, 0, u""},
                    PressCase{"stick at +600 on Y", 1, 0.6f, {}, 0xFFFFFFFF, 1, 1, u"Y Axis"},
                    PressCase{"Z rotation", 5, 1.0f, {}, 0xFFFFFFFF, 2, 2, u"Z Rotation"},
                    PressCase{"two buttons: the later input wins", -1, 0, {2, 7}, 0xFFFFFFFF, 5, 7, u"Button 8"},
                    PressCase{"hat south after a button", -1, 0, {0}, 18000, 4, 18000, u"Hat Switch"},
                    PressCase{"hat north", -1, 0, {}, 0, 4, 0, u"Hat Switch"}));

TEST_F(Pads, NoPressBeforeTheSecondPoll)
{
    int id = HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"USB Gamepad"));
    StartInput();
    HostInput_SetPadButton(id, 1, true);
    EXPECT_EQ(Press(0).kind, 0) << "never polled";
    CALL(_PollPad)();
    EXPECT_EQ(Press(0).kind, 0) << "the first poll only acquires";
    CALL(_PollPad)();
    EXPECT_EQ(Press(0).kind, 5);
    EXPECT_EQ(Press(1).kind, 0) << "outside the list";
}

TEST_F(Pads, PadThatCannotBeReadReportsNothing)
{
    HostPadDesc pad = HostInput_GenericPad(0x0079, 0x0006, u"Flaky");
    pad.failures = kHostPadFailState;
    int id = HostInput_AttachPad(pad);
    StartInput();
    HostInput_SetPadButton(id, 0, true);
    PollPads();
    EXPECT_EQ(Press(0).kind, 0);
    HostInput_DetachPad(id);
    PollPads();
    EXPECT_EQ(Press(0).kind, 0) << "an unplugged pad is lost, not a crash";
}

TEST_F(Pads, InputNamesByKindAndIndex)
{
    HostPadDesc desc = HostInput_GenericPad(0x0079, 0x0006, u"Two hats");
    desc.objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(1), u"Second Hat"});
    HostInput_AttachPad(desc);
    HostInput_AttachPad(HostInput_GenericPad(0x0E8F, 0x0003, u"Other pad"));
    StartInput();
    ASSERT_EQ(CALL(_GetPadListCount)(), 2);
    struct NameCase
    {
        int kind, index;
        const char16_t* expected;
    } cases[] = {
        {4, 18000, u"Second Hat"}, {4, 9000, u"Second Hat"}, {4, 0, u"Hat Switch"}, {4, 1, u"Second Hat"},
        {5, 3, u"Button 4"},       {1, 1, u"Y Axis"},        {2, 2, u"Z Rotation"}, {5, 100, u"unchanged"},
        {3, 0, u"unchanged"},      {0, 0, u"unchanged"},
    };
    for (const auto& c : cases)
    {
        PadPressInfo record{};
        record.kind = c.kind;
        record.index = c.index;
        std::u16string before = u"unchanged";
        std::copy(before.begin(), before.end(), record.name);
        CALL(_GetPadPressInfoText)(&record, 0);
        EXPECT_EQ(Wide(record.name), std::u16string(c.expected)) << c.kind << "/" << c.index;
    }
    PadPressInfo byGuid{5, 0, {}};
    CALL(_GetPadPressInfoTextGUID)(&byGuid, HostInput_ProductGuid(0x0E8F, 0x0003));
    EXPECT_EQ(Wide(byGuid.name), u"Button 1");
    PadPressInfo unknown{5, 0, {u'x', 0}};
    CALL(_GetPadPressInfoTextGUID)(&unknown, HostInput_ProductGuid(1, 2));
    EXPECT_EQ(Wide(unknown.name), u"x");
    CALL(_GetPadPressInfoText)(&unknown, 2);
    EXPECT_EQ(Wide(unknown.name), u"x");
    EXPECT_EQ(Wide(CALL(_GetPadNameGUID)(HostInput_ProductGuid(0x0E8F, 0x0003))), u"Other pad");
    EXPECT_EQ(CALL(_GetPadNameGUID)(HostInput_ProductGuid(1, 2)), nullptr);
}

TEST_F(Pads, ResetListsTheSameHardwareAndInitialisationAppends)
{
    HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"First"));
    HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0007, u"Second"));
    StartInput();
    ASSERT_EQ(CALL(_GetPadListCount)(), 2);
    CALL(_ResetPadLists)();
    ASSERT_EQ(CALL(_GetPadListCount)(), 2);
    EXPECT_EQ(Wide(CALL(_GetPadName)(0)), u"First");
    EXPECT_EQ(Wide(CALL(_GetPadName)(1)), u"Second");
    PadPressInfo record{5, 0, {}};
    CALL(_GetPadPressInfoText)(&record, 1);
    EXPECT_EQ(Wide(record.name), u"Button 1");
    StartInput();
    EXPECT_EQ(CALL(_GetPadListCount)(), 4) << "a second initialisation appends";
    PadInfo info;
    ASSERT_TRUE(CALL(_GetPadInfo)(&info, 3));
    EXPECT_EQ(info.deviceIndex, 3);
}

TEST_F(Pads, TheListStopsAtThirtyTwo)
{
    for (int i = 0; i < 40; ++i)
        HostInput_AttachPad(HostInput_GenericPad(0x2000, static_cast<std::uint16_t>(i), u"Many"));
    StartInput();
    EXPECT_EQ(CALL(_GetPadListCount)(), 32);
    StartInput();
    EXPECT_EQ(CALL(_GetPadListCount)(), 32);
}

TEST_F(Pads, ForceFeedbackPadGetsAnIdleConstantForce)
{
    HostPadDesc desc = HostInput_GenericPad(0x046D, 0xC218, u"Rumble Pad");
    desc.forceFeedback = true;
    int id = HostInput_AttachPad(desc);
    StartInput();
    ASSERT_EQ(CALL(_GetPadListCount)(), 1);
    EXPECT_EQ(HostInput_PadEffectCount(id), 1);
    EXPECT_EQ(HostInput_PadAutoCenter(id), DIPROPAUTOCENTER_OFF);
}

} // namespace
