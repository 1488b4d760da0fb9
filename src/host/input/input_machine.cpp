#include "host/input/input_machine.h"

#include "host/input/dinput.h"
#include "host/input/input_machine_internal.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace host_input
{

namespace
{

void BuildDefaultMachine(Machine& m)
{
    m.pads.clear();
    m.nextPadId = 0;
    std::fill(std::begin(m.keys), std::end(m.keys), 0);
    std::fill(std::begin(m.toggles), std::end(m.toggles), 0);
    std::fill(std::begin(m.mouseButtons), std::end(m.mouseButtons), 0);
    m.mouseDx = m.mouseDy = m.mouseWheel = 0;
    m.foreground = true;
    ++m.focusSerial;
    m.script = HostInputScript{};
}

int AttachLocked(Machine& m, const HostPadDesc& desc)
{
    PadRecord pad;
    pad.id = m.nextPadId++;
    pad.desc = desc;
    if (Guid_IsZero(pad.desc.instance))
    {
        // Instance GUIDs are unique per attachment, as the system hands them out.
        pad.desc.instance = GUID{0x9A1E0000u + static_cast<std::uint32_t>(pad.id),
                                 0x1DF2,
                                 0x11E0,
                                 {0x80, 0x01, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    }
    if (pad.desc.pnpDeviceId.empty())
    {
        char text[128];
        std::uint32_t ids = pad.desc.product.Data1;
        if (pad.desc.xinputUser >= 0)
            std::snprintf(text, sizeof text, "HID\\VID_%04X&PID_%04X&IG_00\\7&2B0D4A5&0&%04d", ids & 0xFFFF, ids >> 16,
                          pad.id);
        else
            std::snprintf(text, sizeof text, "HID\\VID_%04X&PID_%04X\\7&1C3E7A0&0&%04d", ids & 0xFFFF, ids >> 16,
                          pad.id);
        pad.desc.pnpDeviceId = text;
    }
    m.pads.push_back(pad);
    return pad.id;
}

} // namespace

Machine& TheMachine()
{
    static Machine* machine = []
    {
        auto* m = new Machine;
        BuildDefaultMachine(*m);
        AttachLocked(*m, HostInput_Xbox360Pad(0));
        return m;
    }();
    return *machine;
}

PadRecord* FindPad(Machine& m, int id)
{
    for (auto& pad : m.pads)
        if (pad.id == id && pad.attached)
            return &pad;
    return nullptr;
}

PadRecord* FindXInputPad(Machine& m, int user)
{
    for (auto& pad : m.pads)
        if (pad.attached && pad.desc.xinputUser == user)
            return &pad;
    return nullptr;
}

} // namespace host_input

using host_input::Machine;
using host_input::TheMachine;

void HostInput_Reset()
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    host_input::BuildDefaultMachine(m);
    host_input::AttachLocked(m, HostInput_Xbox360Pad(0));
}

void HostInput_RemoveAllPads()
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    for (auto& pad : m.pads)
        pad.attached = false;
}

HostInputScript& HostInput_Script()
{
    return TheMachine().script;
}

GUID HostInput_ProductGuid(std::uint16_t vendor, std::uint16_t product)
{
    return GUID{static_cast<std::uint32_t>(product) << 16 | vendor, 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
}

HostPadDesc HostInput_GenericPad(std::uint16_t vendor, std::uint16_t product, const std::u16string& name, int buttons)
{
    HostPadDesc pad;
    pad.product = HostInput_ProductGuid(vendor, product);
    pad.name = name;
    pad.objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), u"X Axis"});
    pad.objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), u"Y Axis"});
    pad.objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(2), u"Z Axis"});
    pad.objects.push_back({DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(5), u"Z Rotation"});
    for (int b = 0; b < buttons && b < 128; ++b)
    {
        std::string label = "Button " + std::to_string(b + 1);
        pad.objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(static_cast<std::uint32_t>(b)),
                               std::u16string(label.begin(), label.end())});
    }
    pad.objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(0), u"Hat Switch"});
    // Every HID device also lists a collection node that carries no data.
    pad.objects.push_back({DIDFT_NODATA | DIDFT_MAKEINSTANCE(0), u"Collection 0 - Game Pad"});
    return pad;
}

HostPadDesc HostInput_Xbox360Pad(int user, std::uint16_t product)
{
    HostPadDesc pad;
    pad.product = HostInput_ProductGuid(0x045E, product);
    pad.name = u"Controller (XBOX 360 For Windows)";
    pad.objects = {
        {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), u"X Axis"},     {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1), u"Y Axis"},
        {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(2), u"Z Axis"},     {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(3), u"X Rotation"},
        {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(4), u"Y Rotation"},
    };
    static const char16_t* kButtons[10] = {u"Button 0", u"Button 1", u"Button 2", u"Button 3", u"Button 4",
                                           u"Button 5", u"Button 6", u"Button 7", u"Button 8", u"Button 9"};
    for (std::uint32_t b = 0; b < 10; ++b)
        pad.objects.push_back({DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b), kButtons[b]});
    pad.objects.push_back({DIDFT_POV | DIDFT_MAKEINSTANCE(0), u"Hat Switch"});
    pad.xinputUser = user;
    return pad;
}

int HostInput_AttachPad(const HostPadDesc& pad)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    return host_input::AttachLocked(m, pad);
}

void HostInput_DetachPad(int id)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (auto* pad = host_input::FindPad(m, id))
        pad->attached = false;
}

int HostInput_PadCount()
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    int n = 0;
    for (const auto& pad : m.pads)
        n += pad.attached ? 1 : 0;
    return n;
}

int HostInput_PadId(int index)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    for (const auto& pad : m.pads)
        if (pad.attached && index-- == 0)
            return pad.id;
    return -1;
}

void HostInput_SetPadAxis(int id, int axis, float position)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (auto* pad = host_input::FindPad(m, id); pad != nullptr && axis >= 0 && axis < 6)
        pad->axes[axis] = position < -1.0f ? -1.0f : (position > 1.0f ? 1.0f : position);
}

void HostInput_SetPadButton(int id, int button, bool down)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (auto* pad = host_input::FindPad(m, id); pad != nullptr && button >= 0 && button < 128)
        pad->buttons[button] = down ? 0x80 : 0;
}

void HostInput_SetPadHat(int id, int hat, std::uint32_t value)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (auto* pad = host_input::FindPad(m, id); pad != nullptr && hat >= 0 && hat < 4)
        pad->hats[hat] = value;
}

int HostInput_PadEffectCount(int id)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    auto* pad = host_input::FindPad(m, id);
    return pad != nullptr ? pad->effects : 0;
}

std::uint32_t HostInput_PadAutoCenter(int id)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    auto* pad = host_input::FindPad(m, id);
    return pad != nullptr ? pad->autoCenter : 1;
}

void HostInput_SetKey(int dik, bool down)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (dik >= 0 && dik < 256)
        m.keys[dik] = down ? 0x80 : 0;
}

void HostInput_SetMouseButton(int button, bool down)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (button >= 0 && button < 8)
        m.mouseButtons[button] = down ? 0x80 : 0;
}

void HostInput_MoveMouse(int dx, int dy, int wheel)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    m.mouseDx += dx;
    m.mouseDy += dy;
    m.mouseWheel += wheel;
}

void HostInput_SetToggle(int vk, bool on)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (vk >= 0 && vk < 256)
        m.toggles[vk] = on ? 1 : 0;
}

void HostInput_SetForeground(bool foreground)
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.foreground && !foreground)
        ++m.focusSerial; // every acquired foreground device is lost
    m.foreground = foreground;
}

bool HostInput_IsForeground()
{
    Machine& m = TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.foreground;
}
