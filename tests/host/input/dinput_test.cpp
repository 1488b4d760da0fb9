// The DirectInput-shaped devices: acquisition rules, focus loss, axis ranges, objects and effects.
#include "host/input/dinput.h"
#include "host/input/input_machine.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

class DirectInput : public testing::Test
{
protected:
    void SetUp() override
    {
        HostInput_Reset();
        ASSERT_EQ(DirectInput8Create(nullptr, kDirectInputVersion, kIidDirectInput8W, reinterpret_cast<void**>(&di_),
                                     nullptr),
                  DI_OK);
    }
    void TearDown() override
    {
        for (auto* device : devices_)
            device->Release();
        di_->Release();
        HostInput_Reset();
    }
    DirectInputDevice8* Create(const GUID& instance, const DIDATAFORMAT& format, std::uint32_t level)
    {
        DirectInputDevice8* device = nullptr;
        EXPECT_EQ(di_->CreateDevice(instance, &device, nullptr), DI_OK);
        if (device == nullptr)
            return nullptr;
        devices_.push_back(device);
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr, level), DI_OK);
        return device;
    }
    std::vector<DIDEVICEINSTANCEW> Pads()
    {
        std::vector<DIDEVICEINSTANCEW> found;
        di_->EnumDevices(
            DI8DEVCLASS_GAMECTRL,
            [](const DIDEVICEINSTANCEW* info, void* context)
            {
                static_cast<std::vector<DIDEVICEINSTANCEW>*>(context)->push_back(*info);
                return DIENUM_CONTINUE;
            },
            &found, DIEDFL_ATTACHEDONLY);
        return found;
    }

    DirectInput8* di_ = nullptr;
    std::vector<DirectInputDevice8*> devices_;
};

TEST_F(DirectInput, CreationFailsForOtherVersionsAndWhenScripted)
{
    void* out = nullptr;
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, kIidDirectInput8W, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    HostInput_Script().failCreateInterface = true;
    EXPECT_TRUE(FAILED(DirectInput8Create(nullptr, kDirectInputVersion, kIidDirectInput8W, &out, nullptr)));
    EXPECT_EQ(out, nullptr);
}

TEST_F(DirectInput, KeyboardReadsOnlyWhileAcquiredAndLosesFocus)
{
    DirectInputDevice8* kb = Create(kGuidSysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    std::uint8_t keys[256];
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(kb->Acquire(), DI_OK);
    EXPECT_EQ(kb->Acquire(), DI_NOEFFECT);
    HostInput_SetKey(30, true);
    ASSERT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[30], 0x80);
    EXPECT_EQ(kb->GetDeviceState(100, keys), DIERR_INVALIDPARAM) << "size must match the format";
    HostInput_SetForeground(false);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
    HostInput_SetForeground(true);
    EXPECT_EQ(kb->Acquire(), DI_OK);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
}

TEST_F(DirectInput, BackgroundDevicesKeepReadingWithoutFocus)
{
    DirectInputDevice8* kb = Create(kGuidSysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    HostInput_SetForeground(false);
    std::uint8_t keys[256];
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
}

TEST_F(DirectInput, MouseMotionIsConsumedByTheRead)
{
    DirectInputDevice8* mouse = Create(kGuidSysMouse, c_dfDIMouse2, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    HostInput_MoveMouse(5, -3, 120);
    HostInput_SetMouseButton(1, true);
    DIMOUSESTATE2 state;
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 5);
    EXPECT_EQ(state.lY, -3);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
}

TEST_F(DirectInput, PadAxesFollowTheRangeSetPerAxis)
{
    HostInput_RemoveAllPads();
    int id = HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"USB Gamepad"));
    auto pads = Pads();
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].guidProduct, HostInput_ProductGuid(0x0079, 0x0006));
    DirectInputDevice8* pad = Create(pads[0].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
    DIPROPRANGE range{
        {sizeof range, sizeof(DIPROPHEADER), DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), DIPH_BYID}, -1000, 1000};
    ASSERT_EQ(pad->SetProperty(DiProperty::Range, &range.header), DI_OK);
    range.header.obj = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(4); // no Y rotation on this pad
    EXPECT_TRUE(FAILED(pad->SetProperty(DiProperty::Range, &range.header)));
    EXPECT_EQ(pad->Poll(), DIERR_NOTACQUIRED);
    ASSERT_EQ(pad->Acquire(), DI_OK);
    ASSERT_EQ(pad->Poll(), DI_OK);
    HostInput_SetPadAxis(id, 0, -0.4f);
    HostInput_SetPadAxis(id, 1, 1.0f);
    HostInput_SetPadButton(id, 3, true);
    HostInput_SetPadHat(id, 0, 9000);
    DIJOYSTATE2 state;
    ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, -400);
    EXPECT_EQ(state.lY, 65535) << "the default range";
    EXPECT_EQ(state.rgbButtons[3], 0x80);
    EXPECT_EQ(state.rgdwPOV[0], 9000u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    HostInput_DetachPad(id);
    EXPECT_EQ(pad->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(pad->Acquire(), DIERR_UNPLUGGED);
}

TEST_F(DirectInput, ObjectsAreListedByKindWithActuatorsMarked)
{
    HostInput_RemoveAllPads();
    HostPadDesc desc = HostInput_GenericPad(0x046D, 0xC218, u"Rumble", 4);
    desc.forceFeedback = true;
    HostInput_AttachPad(desc);
    auto pads = Pads();
    ASSERT_EQ(pads.size(), 1u);
    DirectInputDevice8* pad = Create(pads[0].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
    auto count = [&](std::uint32_t flags)
    {
        int n = 0;
        pad->EnumObjects(
            [](const DIDEVICEOBJECTINSTANCEW*, void* c)
            {
                ++*static_cast<int*>(c);
                return DIENUM_CONTINUE;
            },
            &n, flags);
        return n;
    };
    EXPECT_EQ(count(DIDFT_ALL), 4 + 4 + 1 + 1);
    EXPECT_EQ(count(DIDFT_AXIS), 4);
    EXPECT_EQ(count(DIDFT_BUTTON), 4);
    EXPECT_EQ(count(DIDFT_POV), 1);
    EXPECT_EQ(count(DIDFT_AXIS | DIDFT_FFACTUATOR), 2);
    DIDEVCAPS caps{};
    ASSERT_EQ(pad->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.flags & DIDC_FORCEFEEDBACK, DIDC_FORCEFEEDBACK);
    EXPECT_EQ(caps.axes, 4u);
    EXPECT_EQ(caps.buttons, 4u);
    EXPECT_EQ(caps.povs, 1u);
}

TEST_F(DirectInput, EffectsRecordTheirParametersAndNeedForceFeedback)
{
    HostInput_RemoveAllPads();
    HostPadDesc desc = HostInput_GenericPad(0x046D, 0xC218, u"Rumble");
    desc.forceFeedback = true;
    int id = HostInput_AttachPad(desc);
    HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"Plain"));
    auto pads = Pads();
    ASSERT_EQ(pads.size(), 2u);
    DirectInputDevice8* rumble = Create(pads[0].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
    DirectInputDevice8* plain = Create(pads[1].guidInstance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
    const std::uint32_t axes[2] = {DIJOFS_X, DIJOFS_Y};
    const std::int32_t direction[2] = {9000, 0};
    DICONSTANTFORCE force{10000};
    DIEFFECT effect{sizeof(DIEFFECT),
                    DIEFF_POLAR | DIEFF_OBJECTOFFSETS,
                    3000000,
                    0,
                    10000,
                    DIEB_NOTRIGGER,
                    0,
                    2,
                    axes,
                    direction,
                    nullptr,
                    sizeof force,
                    &force,
                    0};
    DirectInputEffect* created = nullptr;
    EXPECT_EQ(plain->CreateEffect(kGuidConstantForce, &effect, &created, nullptr), DIERR_UNSUPPORTED);
    ASSERT_EQ(rumble->CreateEffect(kGuidConstantForce, &effect, &created, nullptr), DI_OK);
    EXPECT_EQ(HostInput_PadEffectCount(id), 1);
    EXPECT_EQ(created->Record().magnitude, 10000);
    EXPECT_EQ(created->Record().duration, 3000000u);
    EXPECT_FALSE(created->Record().started);
    EXPECT_EQ(created->Start(1, 0), DI_OK);
    EXPECT_TRUE(created->Record().started);
    DIEFFECT gain{};
    gain.gain = 5000;
    EXPECT_EQ(created->SetParameters(&gain, DIEP_GAIN), DI_OK);
    EXPECT_EQ(created->Record().gain, 5000u);
    EXPECT_EQ(created->Stop(), DI_OK);
    created->Release();
    effect.axisCount = 3; // more axes than actuators
    EXPECT_EQ(rumble->CreateEffect(kGuidConstantForce, &effect, &created, nullptr), DIERR_INVALIDPARAM);
    DIPERIODIC sine{2500, 0, 0, 4999};
    effect.axisCount = 2;
    effect.typeSpecificSize = sizeof sine;
    effect.typeSpecific = &sine;
    ASSERT_EQ(rumble->CreateEffect(kGuidSineWave, &effect, &created, nullptr), DI_OK);
    EXPECT_EQ(created->Record().periodic.period, 4999u);
    created->Release();
}

TEST_F(DirectInput, DefaultMachineHasAnXboxPadAsBothDevices)
{
    auto pads = Pads();
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].guidProduct.Data1, 0x028E045Eu);
    EXPECT_EQ(std::u16string(pads[0].productName), u"Controller (XBOX 360 For Windows)");
}

} // namespace
