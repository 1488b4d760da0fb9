// The input machine's record, shared by the stand-ins of host/input only.
#pragma once

#include "host/input/input_machine.h"
#include "host/input/xinput.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace host_input
{

struct PadRecord
{
    int id = 0;
    HostPadDesc desc;
    bool attached = true;
    float axes[6] = {};
    std::uint32_t hats[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::uint8_t buttons[128] = {};
    int effects = 0;
    std::uint32_t autoCenter = 1;
    XINPUT_GAMEPAD xinputState{};
    std::uint32_t xinputPacket = 0;
    XINPUT_VIBRATION vibration{};
    int vibrationCalls = 0;
};

struct Machine
{
    std::mutex lock;
    std::vector<PadRecord> pads;
    int nextPadId = 0;
    std::uint8_t keys[256] = {};
    std::uint8_t toggles[256] = {};
    std::uint8_t mouseButtons[8] = {};
    int mouseDx = 0, mouseDy = 0, mouseWheel = 0;
    bool foreground = true;
    std::uint64_t focusSerial = 1;
    HostInputScript script;
};

// The machine, built as the default machine on first use. Callers take `lock` themselves.
Machine& TheMachine();
// The attached pad with this id, or null. Requires the lock.
PadRecord* FindPad(Machine& m, int id);
// The attached pad that is XInput user `user`, or null. Requires the lock.
PadRecord* FindXInputPad(Machine& m, int user);

} // namespace host_input
