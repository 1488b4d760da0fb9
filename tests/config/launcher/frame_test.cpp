// The exported surface and what the exports answer before their initialisation.
#include "launcher_fixture.h"

namespace
{

TEST_F(Launcher, ExportsEveryNameAndNothingOfItsInternals)
{
    for (const char* name : kConfigurationExports)
        EXPECT_NE(dlsym(library_, name), nullptr) << name;
    for (const char* internal : {"UserConfig_Load", "UserConfig_Save", "KeyConfig_Get", "Guid_ParseText",
                                 "Keyboard_Poll", "PadList_Enumerate", "IconConfig_Save"})
        EXPECT_EQ(dlsym(library_, internal), nullptr) << internal;
}

TEST_F(Launcher, InputExportsBeforeInitialisationAnswerEmpty)
{
    EXPECT_FALSE(CALL(_PollKeyboard)());
    EXPECT_FALSE(CALL(_PollMouse)());
    EXPECT_EQ(CALL(_GetKeyboardPressed)(), -1);
    EXPECT_EQ(CALL(_GetMouseButtonPressed)(), -1);
    EXPECT_EQ(CALL(_GetKeyboardPressedAscii)(65), 65);
    EXPECT_TRUE(CALL(_PollPad)());
    EXPECT_EQ(CALL(_GetPadListCount)(), 0);
    EXPECT_EQ(Wide(CALL(_GetPadName)(0)), u"");
    EXPECT_EQ(Wide(CALL(_GetPadName)(-1)), u"");
    EXPECT_FALSE(CALL(HasXboxPad)());
    EXPECT_FALSE(CALL(HasPS3Pad)());
    PadInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_FALSE(CALL(_GetPadInfo)(&info, 0));
    EXPECT_EQ(info.inUse, 0x5A5A5A5A) << "the output is left as it was";
    PadPressInfo press;
    std::memset(&press, 0x5A, sizeof press);
    CALL(_GetPadPressInfo)(&press, 0);
    EXPECT_EQ(press.kind, 0);
    CALL(_ResetPadLists)();
    EXPECT_EQ(CALL(_GetPadListCount)(), 0);
    EXPECT_EQ(CALL(_GetPadNameGUID)(GUID{}), nullptr);
}

TEST_F(Launcher, DeviceListsAreEmptyBeforeTheirInitialisation)
{
    EXPECT_EQ(CALL(_GetNumberOfAdapters)(), 0);
    EXPECT_EQ(CALL(_GetNumberOfAudioDevices)(), 0);
    EXPECT_EQ(CALL(_GetNumberOfInputAudioDevices)(), 0);
    AudioDeviceInfo audio;
    EXPECT_FALSE(CALL(_GetAudioData)(0, &audio));
    CaptureDeviceInfo capture;
    EXPECT_FALSE(CALL(_GetInputAudioData)(0, &capture));
    AdapterInfo adapter;
    std::memset(&adapter, 0x33, sizeof adapter);
    CALL(_GetAdapterData)(0, &adapter);
    EXPECT_EQ(adapter.ordinal, 0x33333333u);
}

TEST_F(Launcher, FinalizeFirstBuildsAndFreesTheObjectsAndLeavesNoFile)
{
    CALL(_FinalizeCFGs)();
    CALL(_FinalizeCFGs)();
    EXPECT_FALSE(Folder().Exists("savedata/UserCFG.txt"));
    EXPECT_FALSE(Folder().Exists("savedata/IconCFG.txt"));
    EXPECT_EQ(CALL(_GetNumDefaultConfigs)(), 0);
}

TEST_F(Launcher, NullOutputPointersAreIgnored)
{
    StartInput();
    CALL(_GetPadPressInfo)(nullptr, 0);
    CALL(_GetPadPressInfoText)(nullptr, 0);
    EXPECT_FALSE(CALL(_GetPadInfo)(nullptr, 0));
    CALL(_GetKeyboardConifg)(nullptr);
    CALL(_GetControllerInput)(nullptr);
    CALL(_LoadUserConfig)(nullptr, nullptr);
    CALL(_GetDefaultConfigAtIndex)(0, nullptr);
    CALL(_GetAdapterData)(0, nullptr);
    EXPECT_FALSE(CALL(_GetAudioData)(0, nullptr));
}

} // namespace
