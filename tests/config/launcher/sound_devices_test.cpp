// Sound output and capture device lists through the exports.
#include "host/com/com.h"
#include "host/debug/debug_output.h"
#include "launcher_fixture.h"

namespace
{

class Sound : public Launcher
{
protected:
    void SetUp() override
    {
        Launcher::SetUp();
        // The launcher's thread has the component runtime initialised, as the engine requires.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, kCoInitMultithreaded)));
    }
};

TEST_F(Sound, ListsOutputAndCaptureDevices)
{
    ASSERT_TRUE(CALL(_InitialiseDirectSound)());
    ASSERT_EQ(CALL(_GetNumberOfAudioDevices)(), 1);
    AudioDeviceInfo output;
    ASSERT_TRUE(CALL(_GetAudioData)(0, &output));
    EXPECT_EQ(Wide(output.displayName), u"Speakers (High Definition Audio Device)");
    EXPECT_EQ(Wide(output.displayName2), Wide(output.displayName));
    EXPECT_EQ(Wide(output.deviceId), HostAudio_OutputDevices()[0].id);
    ASSERT_EQ(CALL(_GetNumberOfInputAudioDevices)(), 2);
    CaptureDeviceInfo primary, microphone;
    ASSERT_TRUE(CALL(_GetInputAudioData)(0, &primary));
    ASSERT_TRUE(CALL(_GetInputAudioData)(1, &microphone));
    EXPECT_TRUE(Guid_IsZero(primary.guid)) << "the primary device comes without a GUID";
    EXPECT_STREQ(primary.description, "Primary Sound Capture Driver");
    EXPECT_EQ(microphone.guid, HostAudio_CaptureDevices()[1].guid);
    EXPECT_STREQ(microphone.description, "Microphone (High Definition Audio Device)");
}

TEST_F(Sound, IndexesOutsideTheListsAreRefused)
{
    ASSERT_TRUE(CALL(_InitialiseDirectSound)());
    AudioDeviceInfo output;
    CaptureDeviceInfo capture;
    for (int index : {-1, 1, 1000})
        EXPECT_FALSE(CALL(_GetAudioData)(index, &output)) << index;
    for (int index : {-1, 2, 1 << 30})
        EXPECT_FALSE(CALL(_GetInputAudioData)(index, &capture)) << index;
}

TEST_F(Sound, InitialisingTwiceListsEveryDeviceTwiceAndResetRebuilds)
{
    ASSERT_TRUE(CALL(_InitialiseDirectSound)());
    ASSERT_TRUE(CALL(_InitialiseDirectSound)());
    EXPECT_EQ(CALL(_GetNumberOfAudioDevices)(), 2);
    EXPECT_EQ(CALL(_GetNumberOfInputAudioDevices)(), 4);
    HostAudio_SetOutputDevices({{u"{0.0.0.00000000}.{a}", u"Speakers"}, {u"{0.0.0.00000000}.{b}", u"USB Headset"}});
    ASSERT_TRUE(CALL(_Reset)());
    ASSERT_EQ(CALL(_GetNumberOfAudioDevices)(), 2);
    EXPECT_EQ(CALL(_GetNumberOfInputAudioDevices)(), 2);
    AudioDeviceInfo plugged;
    ASSERT_TRUE(CALL(_GetAudioData)(1, &plugged));
    EXPECT_EQ(Wide(plugged.displayName), u"USB Headset");
}

TEST_F(Sound, EngineFailuresLeaveTheListsAlone)
{
    ASSERT_TRUE(CALL(_InitialiseDirectSound)());
    HostAudio_Script().failInitialize = true;
    EXPECT_FALSE(CALL(_InitialiseDirectSound)());
    EXPECT_EQ(CALL(_GetNumberOfAudioDevices)(), 1);
    EXPECT_EQ(CALL(_GetNumberOfInputAudioDevices)(), 2) << "capture devices are not enumerated either";
    HostAudio_Script().failInitialize = false;
    HostAudio_Script().engineMissing = true;
    EXPECT_FALSE(CALL(_Reset)());
    EXPECT_EQ(CALL(_GetNumberOfAudioDevices)(), 0) << "_Reset empties first";
}

TEST_F(Sound, WithoutTheRuntimeOnTheThreadTheEngineCannotBeMade)
{
    CoUninitialize();
    EXPECT_FALSE(CALL(_InitialiseDirectSound)());
    EXPECT_EQ(CALL(_GetNumberOfAudioDevices)(), 0);
}

TEST_F(Sound, CaptureEnumerationFailureOnlyLeavesADebuggerLine)
{
    HostDebug_ClearMessages();
    HostAudio_Script().failCaptureEnumeration = true;
    EXPECT_TRUE(CALL(_InitialiseDirectSound)());
    EXPECT_EQ(CALL(_GetNumberOfAudioDevices)(), 1);
    EXPECT_EQ(CALL(_GetNumberOfInputAudioDevices)(), 0);
    auto messages = HostDebug_Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "\nWARNING: INPUT! Audio device enmeration callback failed\n");
}

TEST_F(Sound, LongAndForeignDescriptionsAreCutAndConverted)
{
    HostAudioCaptureDevice longOne;
    longOne.guid = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    longOne.description = std::u16string(300, u'm');
    HostAudioCaptureDevice foreign;
    foreign.guid = GUID{9, 9, 9, {}};
    foreign.description = u"Mikrofon (Gerät) \u65E5";
    HostAudio_SetCaptureDevices({longOne, foreign});
    ASSERT_TRUE(CALL(_InitialiseDirectSound)());
    CaptureDeviceInfo info;
    ASSERT_TRUE(CALL(_GetInputAudioData)(0, &info));
    EXPECT_EQ(std::string(info.description), std::string(99, 'm'));
    ASSERT_TRUE(CALL(_GetInputAudioData)(1, &info));
    EXPECT_STREQ(info.description, "Mikrofon (Ger\xE4t) ?") << "system code page, unknown characters as '?'";
}

} // namespace
