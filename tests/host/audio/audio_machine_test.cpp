#include "host/audio/audio_machine.h"
#include "host/audio/capture.h"
#include "host/audio/xaudio2.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

class AudioMachine : public testing::Test
{
protected:
    void SetUp() override
    {
        HostAudio_Reset();
        ASSERT_EQ(CoInitializeEx(nullptr, kCoInitMultithreaded), S_OK);
    }
    void TearDown() override
    {
        CoUninitialize();
        HostAudio_Reset();
    }
    XAudio2Engine* Create()
    {
        XAudio2Engine* engine = nullptr;
        EXPECT_EQ(CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2,
                                   reinterpret_cast<void**>(&engine)),
                  S_OK);
        return engine;
    }
};

TEST_F(AudioMachine, EngineListsItsOutputDevicesOnceInitialised)
{
    XAudio2Engine* engine = Create();
    ASSERT_NE(engine, nullptr);
    std::uint32_t count = 99;
    EXPECT_EQ(engine->GetDeviceCount(&count), XAUDIO2_E_INVALID_CALL);
    ASSERT_EQ(engine->Initialize(0, kXAudio2AnyProcessor), S_OK);
    EXPECT_EQ(engine->Initialize(0, kXAudio2AnyProcessor), XAUDIO2_E_INVALID_CALL);
    ASSERT_EQ(engine->GetDeviceCount(&count), S_OK);
    ASSERT_EQ(count, 1u);
    XAUDIO2_DEVICE_DETAILS details;
    ASSERT_EQ(engine->GetDeviceDetails(0, &details), S_OK);
    EXPECT_EQ(std::u16string(details.DisplayName), u"Speakers (High Definition Audio Device)");
    EXPECT_EQ(details.Role, GlobalDefaultDevice);
    EXPECT_EQ(engine->GetDeviceDetails(1, &details), E_INVALIDARG);
    EXPECT_EQ(engine->Release(), 0u);
}

TEST_F(AudioMachine, CreationAndInitialisationFailures)
{
    void* out = nullptr;
    HostAudio_Script().engineMissing = true;
    EXPECT_EQ(CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2, &out), kRegDbEClassNotReg);
    HostAudio_Script().engineMissing = false;
    EXPECT_EQ(CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, GUID{}, &out), E_NOINTERFACE);
    HostAudio_Script().failInitialize = true;
    XAudio2Engine* engine = Create();
    EXPECT_TRUE(FAILED(engine->Initialize(0, kXAudio2AnyProcessor)));
    engine->Release();
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2, &out), kCoENotInitialized);
    CoInitializeEx(nullptr, kCoInitMultithreaded);
    EXPECT_EQ(CoCreateInstance(GUID{1, 2, 3, {}}, nullptr, kClsctxInprocServer, kIidXAudio2, &out), kRegDbEClassNotReg);
}

TEST_F(AudioMachine, CaptureEnumerationListsThePrimaryDeviceWithoutAGuid)
{
    struct Seen
    {
        bool hasGuid;
        std::u16string description;
    };
    std::vector<Seen> seen;
    auto collect = [](const GUID* guid, const char16_t* description, const char16_t*, void* context)
    {
        static_cast<std::vector<Seen>*>(context)->push_back({guid != nullptr, description});
        return 1;
    };
    ASSERT_EQ(DirectSoundCaptureEnumerateW(collect, &seen), S_OK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].hasGuid);
    EXPECT_TRUE(seen[1].hasGuid);
    seen.clear();
    ASSERT_EQ(DirectSoundCaptureEnumerateW(
                  [](const GUID*, const char16_t*, const char16_t*, void* c)
                  {
                      static_cast<std::vector<Seen>*>(c)->push_back({});
                      return 0;
                  },
                  &seen),
              S_OK);
    EXPECT_EQ(seen.size(), 1u) << "the callback stops the walk";
    HostAudio_Script().failCaptureEnumeration = true;
    EXPECT_TRUE(FAILED(DirectSoundCaptureEnumerateW(collect, &seen)));
    EXPECT_EQ(DirectSoundCaptureEnumerateW(nullptr, nullptr), DSERR_INVALIDPARAM);
}

} // namespace
