// The common record every input device is turned into once per frame, and the per-frame steps
// that every device route shares: clearing, the derived direction bits, edges and hold marks, and
// the stick dead zones.
//
//   PadState_BeginFrame(pad);                   // previous = buttons; this frame's values cleared
//   pad->buttons |= kPadBitA; pad->pressure[0] = 255;
//   Pad_RadialDeadZone(&x, &y);                 // 0.24 dead zone, rescaled to reach 1 at full tilt
//   pad->leftX = x; pad->leftY = y;
//   PadState_EndFrame(pad);                     // stick/direction bits, pressed, released, marks
//   if (pad->pressed & kPadBitStart) ...
//
// Y axes are negative upwards, X negative to the left. Thread contract: main thread (the frame, the
// window procedure); nothing locks.
#pragma once

#include <cstdint>

// Button bits of `buttons`, `pressed` and `released` (and indices of `pressure` and `holdMark`).
inline constexpr std::uint32_t kPadBitA = 1u << 0;
inline constexpr std::uint32_t kPadBitB = 1u << 1;
inline constexpr std::uint32_t kPadBitX = 1u << 2;
inline constexpr std::uint32_t kPadBitY = 1u << 3;
inline constexpr std::uint32_t kPadBitLeftTrigger = 1u << 4;
inline constexpr std::uint32_t kPadBitRightTrigger = 1u << 5;
inline constexpr std::uint32_t kPadBitLeftShoulder = 1u << 6;
inline constexpr std::uint32_t kPadBitRightShoulder = 1u << 7;
inline constexpr std::uint32_t kPadBitStart = 1u << 8;
inline constexpr std::uint32_t kPadBitSelect = 1u << 9;
inline constexpr std::uint32_t kPadBitLeftStick = 1u << 10;
inline constexpr std::uint32_t kPadBitRightStick = 1u << 11;
inline constexpr std::uint32_t kPadBitDpadUp = 1u << 12;
inline constexpr std::uint32_t kPadBitDpadDown = 1u << 13;
inline constexpr std::uint32_t kPadBitDpadLeft = 1u << 14;
inline constexpr std::uint32_t kPadBitDpadRight = 1u << 15;
// Derived bits: the four directions (up, down, left, right) of the left stick (16..19), the right
// stick (20..23), any of d-pad and both sticks (24..27), and d-pad or left stick (28..31).
inline constexpr int kPadFirstLeftStickBit = 16;
inline constexpr int kPadFirstRightStickBit = 20;
inline constexpr int kPadFirstAnyDirectionBit = 24;
inline constexpr int kPadFirstDirectionBit = 28;
inline constexpr float kPadStickDirectionThreshold = 0.25f;

// A trigger or analog button reads as held above this pressure.
inline constexpr int kPadPressureThreshold = 48;
inline constexpr float kPadDeadZone = 0.24f;
inline constexpr float kPadDeadZoneScale = 1.3157895f; // 1 / (1 - 0.24)

inline constexpr std::uint32_t kPadCapVibration = 0x10;

enum PadDeviceKind : std::int32_t
{
    kPadKindKeyboardMouse = 0,
    kPadKindXInput = 1,
    kPadKindDirectInput = 2,
};

// The pad library's data record as it is passed to and from the library: a byte length and 64
// 16-bit words (2 and 3 digital buttons, 4..7 sticks, 8..19 pressures, 20..23 sensors).
struct PadLibraryData
{
    std::int32_t length;
    std::uint16_t words[64];
};
static_assert(sizeof(PadLibraryData) == 132, "the pad library reads and writes 132-byte records");

struct PadState
{
    std::uint32_t buttons;                    // held this frame
    std::uint32_t pressed;                    // buttons & ~previous
    std::uint32_t released;                   // previous & ~buttons
    std::uint32_t previous;                   // buttons of the previous frame
    float leftX, leftY, rightX, rightY;       // -1..1 after the dead zone
    float sensorX, sensorY, sensorZ, sensorG; // pad-library motion sensors, (raw - 512) / 512
    std::int32_t holdMark[32];                // >= 1 while held, <= 0 while not (a consumer's negative mark stays)
    std::uint8_t pressure[32];                // analog pressure of each bit this frame
    std::uint8_t previousPressure[32];
    std::int32_t slot;          // 0..31, -1 until the first poll
    std::uint32_t capabilities; // kPadCapVibration when the device can vibrate
    PadLibraryData lastPadLibraryData;
    std::uint8_t motorSmall; // request: 0 off, 1 on
    std::uint8_t motorLarge; // request: 0..255
    std::uint8_t sentMotorSmall;
    std::uint8_t sentMotorLarge;
    std::uint64_t lastFullVibrationTime; // timer ticks of the last full-strength XInput send
    std::int32_t deviceKind;             // PadDeviceKind; a pad-library pad leaves it alone
};

// previous = buttons, previousPressure = pressure; buttons, pressed, released, pressure and the four
// stick axes cleared.
void PadState_BeginFrame(PadState* pad);
// Stick direction bits 16..23, combined directions 24..31 (opposite pairs cancel), pressed,
// released and the hold marks.
void PadState_EndFrame(PadState* pad);

// Radial dead zone on a stick: below 0.24 both axes are 0; above, the magnitude is rescaled so that
// full deflection reads 1, each axis clamped to -1..1.
void Pad_RadialDeadZone(float* x, float* y);
// The same on one axis.
float Pad_AxisDeadZone(float value);

// Both sticks through the radial dead zone into the pad's axes.
void Pad_SetSticks(PadState* pad, float leftX, float leftY, float rightX, float rightY);

// Stores max(level, 1) as the large-motor request.
void Pad_SetLargeMotor(PadState* pad, std::int32_t level);
// A raw pad-library sensor value as the record's float: raw / 512.
float Pad_SensorToFloat(std::int32_t raw);
