// pad_poll/figure: one Pad_PollAll over the 32 slots (the once-per-frame input poll), in
// microseconds; goal under 20 us. Inputs: the keyboard alone (slot 0), four XInput pads, and 31
// DirectInput controllers with the keyboard in slot 31. The keyboard and the mouse are read every
// iteration as the frame does before the poll.
#include "host/input/input_machine.h"
#include "host/input/xinput.h"
#include "platform/input/input_devices.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/input/pad_poll.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace
{

enum Setup
{
    kKeyboardOnly = 0,
    kFourXInput = 1,
    kDirectInput31 = 2,
};

void PadPoll(benchmark::State& state, Setup setup)
{
    HostInput_Reset();
    HostInput_RemoveAllPads();
    if (setup == kFourXInput)
        for (int user = 0; user < 4; ++user)
            HostInput_AttachPad(HostInput_Xbox360Pad(user));
    if (setup == kDirectInput31)
        for (int i = 0; i < 31; ++i)
            HostInput_AttachPad(HostInput_GenericPad(0x1234, static_cast<std::uint16_t>(0x100 + i), u"Pad"));
    static KeyConfig config;
    std::memset(&config, 0, sizeof config);
    config.keyboard.keyId[0] = 0x39;
    config.keyboard.mouseSensitivity = 4;
    Input_SetConfig(&config, true);
    if (FAILED(Input_Initialize()))
    {
        state.SkipWithError("input set-up failed");
        return;
    }
    Mouse_Create();
    Keyboard_Create();
    bool down = false;
    for (auto _ : state)
    {
        down = !down;
        HostInput_SetKey(0x39, down); // a new press every other frame: the current pad changes
        Mouse_ReadAll();
        Keyboard_ReadAll();
        Pad_PollAll();
        benchmark::DoNotOptimize(Input_CurrentPad()->buttons);
    }
    Mouse_Destroy();
    Keyboard_Destroy();
    Input_Shutdown();
    Input_SetConfig(nullptr, false);
    HostInput_Reset();
}

} // namespace

BENCHMARK_CAPTURE(PadPoll, keyboard, kKeyboardOnly)->Name("pad_poll/figure/keyboard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PadPoll, xinput4, kFourXInput)->Name("pad_poll/figure/xinput4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PadPoll, directinput31, kDirectInput31)
    ->Name("pad_poll/figure/directinput31")
    ->Unit(benchmark::kMicrosecond);
