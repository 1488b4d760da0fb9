// The scripted machine behind the input stand-ins: the keyboard, the mouse, the attached game
// controllers (DirectInput devices, some also XInput pads), whether the window has the
// foreground, and switches that make calls fail the way real devices fail.
//
//   HostInput_Reset();                               // the default machine (see below)
//   HostPadDesc pad = HostInput_GenericPad(0x0079, 0x0006, u"USB Gamepad");
//   int id = HostInput_AttachPad(pad);
//   HostInput_SetPadAxis(id, 0, -1.0f);              // stick fully left
//   HostInput_SetKey(30, true);                      // DIK 30 (A) held
//   HostInput_Script().failEnumDevices = true;       // the next enumerations fail
//
// The default machine: a keyboard, a mouse and one Xbox 360 controller (DirectInput product
// 0x045E/0x028E, XInput user 0), with the window in the foreground and nothing held.
// Thread contract: any thread; one lock guards the machine. Tests script it between calls.
#pragma once

#include "core/result.h"
#include "host/com/guid.h"

#include <cstdint>
#include <string>
#include <vector>

struct HostPadObject
{
    std::uint32_t type; // DIDFT_* kind bits | DIDFT_MAKEINSTANCE(n), as EnumObjects reports it
    std::u16string name;
};

// Failure switches of one controller.
enum HostPadFailure : std::uint32_t
{
    kHostPadFailCreate = 0x1,         // CreateDevice fails
    kHostPadFailDataFormat = 0x2,     // SetDataFormat fails
    kHostPadFailCooperative = 0x4,    // SetCooperativeLevel fails
    kHostPadFailAxisRange = 0x8,      // DIPROP_RANGE is refused on every axis
    kHostPadFailEnumObjects = 0x10,   // EnumObjects fails
    kHostPadFailPoll = 0x20,          // Poll fails (E_FAIL)
    kHostPadFailState = 0x40,         // GetDeviceState fails (E_FAIL)
    kHostPadFailAcquire = 0x80,       // Acquire fails (DIERR_OTHERAPPHASPRIO)
    kHostPadFailCreateEffect = 0x100, // CreateEffect fails
    kHostPadFailAutoCenter = 0x200,   // DIPROP_AUTOCENTER is refused
};

struct HostPadDesc
{
    GUID product{};  // Data1 = product id << 16 | vendor id, Data4[2..7] = "PIDVID"
    GUID instance{}; // unique per attached pad; HostInput_AttachPad fills a zero one
    std::u16string name;
    std::vector<HostPadObject> objects; // in the device's order
    bool forceFeedback = false;
    int forceFeedbackAxes = 2;  // actuator axes among the first absolute axes
    int xinputUser = -1;        // 0..3 when the pad is also an XInput pad
    std::uint32_t failures = 0; // HostPadFailure bits
    std::string pnpDeviceId;    // management device id; made from the product ids when empty
};

// Switches that make the interface calls fail.
struct HostInputScript
{
    bool failCreateInterface = false;   // DirectInput8Create
    bool failKeyboard = false;          // CreateDevice of the system keyboard
    bool failMouse = false;             // CreateDevice of the system mouse
    bool failEnumDevices = false;       // EnumDevices
    bool failKeyboardState = false;     // the thread keyboard state cannot be read
    bool managementUnavailable = false; // the management service refuses to connect
};

// Back to the default machine: devices, held inputs, switches, the foreground and XInput pads.
void HostInput_Reset();
// Removes every controller (keyboard and mouse stay).
void HostInput_RemoveAllPads();
HostInputScript& HostInput_Script();

// Product GUID of a DirectInput controller from its USB vendor and product ids.
GUID HostInput_ProductGuid(std::uint16_t vendor, std::uint16_t product);
// A typical pad: X, Y, Z, Z rotation axes, `buttons` push buttons, one hat.
HostPadDesc HostInput_GenericPad(std::uint16_t vendor, std::uint16_t product, const std::u16string& name,
                                 int buttons = 12);
// An Xbox 360 controller as DirectInput sees it, also XInput user `user`.
HostPadDesc HostInput_Xbox360Pad(int user, std::uint16_t product = 0x028E);

// Attaches a controller; returns its id (>= 0). Enumerations list attached pads in attach order.
int HostInput_AttachPad(const HostPadDesc& pad);
void HostInput_DetachPad(int id);
int HostInput_PadCount();
// The id of the index-th attached pad (in attachment order), or -1.
int HostInput_PadId(int index);

// Controller inputs. Axes 0..5 are X, Y, Z, X rotation, Y rotation, Z rotation; the position runs
// -1..1 over the range the program set (the middle of the range at 0).
void HostInput_SetPadAxis(int id, int axis, float position);
void HostInput_SetPadButton(int id, int button, bool down);
// Hat value in hundredths of a degree, 0xFFFFFFFF centred.
void HostInput_SetPadHat(int id, int hat, std::uint32_t value);
// The effects created on a controller's device objects, newest last (for tests).
int HostInput_PadEffectCount(int id);
// Property state of the last device object created for a pad: auto-centre (1 on, 0 off).
std::uint32_t HostInput_PadAutoCenter(int id);

// Keyboard by DirectInput key code; mouse buttons 0..7 and motion.
void HostInput_SetKey(int dik, bool down);
void HostInput_SetMouseButton(int button, bool down);
void HostInput_MoveMouse(int dx, int dy, int wheel);
// Toggle keys of the thread keyboard state (caps lock, num lock, scroll lock by virtual-key code).
void HostInput_SetToggle(int vk, bool on);

// The window's foreground state. Losing it loses every acquired foreground device.
void HostInput_SetForeground(bool foreground);
bool HostInput_IsForeground();
