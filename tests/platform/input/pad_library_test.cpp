// The pad-library route, against a library of our own (fixtures/pad_library_fixture.cpp) that
// plays the pad library from records the test sets.
#include "input_test_support.h"

#include <dlfcn.h>

namespace
{

using input_test::InputTest;
using input_test::Log;

class PadLibraryRoute : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        handle_ = dlopen(HALVANE_TEST_PAD_LIBRARY, RTLD_NOW);
        ASSERT_NE(handle_, nullptr) << dlerror();
        reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "PadFixture_Reset"));
        setData_ = reinterpret_cast<void (*)(std::uint32_t, const PadLibraryData*, std::int32_t)>(
            dlsym(handle_, "PadFixture_SetData"));
        setCapability_ =
            reinterpret_cast<void (*)(std::uint32_t, std::uint32_t)>(dlsym(handle_, "PadFixture_SetCapability"));
        counters_ = reinterpret_cast<void (*)(std::uint32_t, std::int32_t*)>(dlsym(handle_, "PadFixture_Counters"));
        lastAct_ = reinterpret_cast<void (*)(std::uint32_t, std::uint8_t*)>(dlsym(handle_, "PadFixture_LastAct"));
        ASSERT_TRUE(reset_ && setData_ && setCapability_ && counters_ && lastAct_);
        reset_();
        PadLibrary_SetFileName(HALVANE_TEST_PAD_LIBRARY);
        HostInput_AttachPad(HostInput_GenericPad(kPadLibraryVendor, kPadLibraryProduct, u"PlayStation-type"));
    }
    void TearDown() override
    {
        InputTest::TearDown();
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    struct Counters
    {
        std::int32_t init, end, initMax, actCalls, pressMode, sensorMode;
    };
    Counters Count()
    {
        Counters c{};
        counters_(0, &c.init);
        return c;
    }
    static PadLibraryData Record()
    {
        PadLibraryData data{};
        data.length = 24;
        for (int w = 4; w < 8; ++w)
            data.words[w] = 128;
        for (int w = 20; w < 24; ++w)
            data.words[w] = 512;
        return data;
    }

    void* handle_ = nullptr;
    void (*reset_)() = nullptr;
    void (*setData_)(std::uint32_t, const PadLibraryData*, std::int32_t) = nullptr;
    void (*setCapability_)(std::uint32_t, std::uint32_t) = nullptr;
    void (*counters_)(std::uint32_t, std::int32_t*) = nullptr;
    void (*lastAct_)(std::uint32_t, std::uint8_t*) = nullptr;
};

TEST_F(PadLibraryRoute, PadIsServedByTheLibraryWithSensorsAndPressures)
{
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(PadLibrary_IsLoaded());
    ASSERT_EQ(Input_SlotDevice(0)->code, kDeviceCodePadLibraryBase + 0);
    Counters c = Count();
    EXPECT_EQ(c.init, 1);
    EXPECT_EQ(c.initMax, 7);
    EXPECT_EQ(c.pressMode, 1);
    EXPECT_EQ(c.sensorMode, 1);

    PadLibraryData data = Record();
    data.words[2] = 0x01 | 0x10; // select, up
    data.words[3] = 0x40 | 0x01; // cross, L2
    data.words[8] = 30;          // right: pressure without the press
    data.words[10] = 200;        // up
    data.words[14] = 180;        // cross
    data.words[18] = 90;         // L2
    data.words[6] = 255;         // left X full right
    data.words[5] = 0;           // right Y full up
    data.words[20] = 1024;
    data.words[22] = 0;
    data.words[23] = 768;
    setData_(0, &data, 0);
    Frame();
    const PadState& pad = Pad(0);
    EXPECT_EQ(pad.buttons & 0xFFFFu, kPadBitSelect | kPadBitDpadUp | kPadBitA | kPadBitLeftTrigger);
    EXPECT_EQ(pad.pressure[9], 255);
    EXPECT_EQ(pad.pressure[12], 200);
    EXPECT_EQ(pad.pressure[15], 30);
    EXPECT_EQ(pad.pressure[0], 180);
    EXPECT_EQ(pad.pressure[4], 90);
    EXPECT_NEAR(pad.leftX, 1.0f, 1e-4f);
    EXPECT_EQ(pad.leftY, 0.0f);
    EXPECT_NEAR(pad.rightY, -1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pad.sensorX, 1.0f);
    EXPECT_FLOAT_EQ(pad.sensorY, 0.0f);
    EXPECT_FLOAT_EQ(pad.sensorZ, -1.0f);
    EXPECT_FLOAT_EQ(pad.sensorG, 0.5f);
    EXPECT_EQ(pad.deviceKind, kPadKindKeyboardMouse) << "the library route never sets the device kind";
    EXPECT_EQ(Log().kind, 1);

    PadLibraryData unchanged{}; // length 0: nothing new
    setData_(0, &unchanged, 0);
    Frame();
    EXPECT_EQ(Pad(0).buttons & 0xFFFFu, kPadBitSelect | kPadBitDpadUp | kPadBitA | kPadBitLeftTrigger)
        << "the saved record is used again";

    setData_(0, &data, -1); // the read fails
    Frame();
    EXPECT_EQ(Pad(0).buttons, 0u);
    EXPECT_NE(Pad(0).released, 0u);
}

TEST_F(PadLibraryRoute, EmptyFirstReadLeavesThePadIdle)
{
    ASSERT_EQ(Start(), S_OK);
    PadLibraryData empty{};
    setData_(0, &empty, 0);
    Frame();
    EXPECT_EQ(Pad(0).buttons, 0u) << "nothing saved yet: not a full deflection";
    EXPECT_EQ(Pad(0).leftX, 0.0f);
}

TEST_F(PadLibraryRoute, VibrationGoesToTheLibraryOnChange)
{
    setCapability_(0, kPadLibraryCapVibration);
    ASSERT_EQ(Start(), S_OK);
    PadLibraryData data = Record();
    data.words[3] = 0x40;
    setData_(0, &data, 0);
    Frame();
    ASSERT_EQ(Input_CurrentPad(), &Pad(0));
    ASSERT_EQ(Pad(0).capabilities, kPadCapVibration);
    Pad(0).motorSmall = 1;
    Pad(0).motorLarge = 200;
    Frame();
    std::uint8_t act[8];
    lastAct_(0, act);
    EXPECT_EQ(act[0], 1);
    EXPECT_EQ(act[1], 200);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(act[i], 0);
    int calls = Count().actCalls;
    Frame();
    EXPECT_EQ(Count().actCalls, calls) << "unchanged requests are not sent again";
}

TEST_F(PadLibraryRoute, ShutdownEndsTheLibrary)
{
    ASSERT_EQ(Start(), S_OK);
    Input_Shutdown();
    EXPECT_FALSE(PadLibrary_IsLoaded());
    EXPECT_EQ(Count().end, 1);
}

} // namespace
