#include "platform/input/pad_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

float Clamp1(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

// Four direction bits (up, down, left, right) from a stick.
std::uint32_t StickBits(float x, float y)
{
    std::uint32_t bits = 0;
    if (y < -kPadStickDirectionThreshold)
        bits |= 1u;
    if (y > kPadStickDirectionThreshold)
        bits |= 2u;
    if (x < -kPadStickDirectionThreshold)
        bits |= 4u;
    if (x > kPadStickDirectionThreshold)
        bits |= 8u;
    return bits;
}

// Up with down and left with right cancel each other.
std::uint32_t CancelOpposites(std::uint32_t four)
{
    if ((four & 3u) == 3u)
        four &= ~3u;
    if ((four & 12u) == 12u)
        four &= ~12u;
    return four;
}

} // namespace

void PadState_BeginFrame(PadState* pad)
{
    pad->previous = pad->buttons;
    std::memcpy(pad->previousPressure, pad->pressure, sizeof pad->pressure);
    pad->buttons = 0;
    pad->pressed = 0;
    pad->released = 0;
    std::memset(pad->pressure, 0, sizeof pad->pressure);
    pad->leftX = pad->leftY = pad->rightX = pad->rightY = 0.0f;
}

void PadState_EndFrame(PadState* pad)
{
    std::uint32_t b = pad->buttons & 0xFFFFu;
    std::uint32_t dpad = (b >> 12) & 0xFu;
    std::uint32_t left = StickBits(pad->leftX, pad->leftY);
    std::uint32_t right = StickBits(pad->rightX, pad->rightY);
    b |= left << kPadFirstLeftStickBit;
    b |= right << kPadFirstRightStickBit;
    b |= CancelOpposites(dpad | left | right) << kPadFirstAnyDirectionBit;
    b |= CancelOpposites(dpad | left) << kPadFirstDirectionBit;
    pad->buttons = b;
    pad->pressed = b & ~pad->previous;
    pad->released = pad->previous & ~b;
    // Written without branches so that the 32 marks go through the vector unit.
    for (int bit = 0; bit < 32; ++bit)
    {
        std::int32_t held = static_cast<std::int32_t>((b >> bit) & 1u);
        std::int32_t mark = pad->holdMark[bit];
        std::int32_t up = mark < 1 ? 1 : mark;
        std::int32_t down = mark > 0 ? 0 : mark;
        pad->holdMark[bit] = held != 0 ? up : down;
    }
}

void Pad_RadialDeadZone(float* x, float* y)
{
    float m = std::sqrt(*x * *x + *y * *y);
    // The comparison is written so that a NaN magnitude also reads as centred.
    if (!(m >= kPadDeadZone))
    {
        *x = 0.0f;
        *y = 0.0f;
        return;
    }
    float s = (std::min(m, 1.0f) - kPadDeadZone) * kPadDeadZoneScale;
    *x = Clamp1(*x / m * s);
    *y = Clamp1(*y / m * s);
}

float Pad_AxisDeadZone(float value)
{
    float m = std::fabs(value);
    if (!(m >= kPadDeadZone))
        return 0.0f;
    float s = (std::min(m, 1.0f) - kPadDeadZone) * kPadDeadZoneScale;
    return Clamp1(value / m * s);
}

void Pad_SetSticks(PadState* pad, float leftX, float leftY, float rightX, float rightY)
{
    Pad_RadialDeadZone(&leftX, &leftY);
    Pad_RadialDeadZone(&rightX, &rightY);
    pad->leftX = leftX;
    pad->leftY = leftY;
    pad->rightX = rightX;
    pad->rightY = rightY;
}

void Pad_SetLargeMotor(PadState* pad, std::int32_t level)
{
    pad->motorLarge = static_cast<std::uint8_t>(std::clamp(level, 1, 255));
}

float Pad_SensorToFloat(std::int32_t raw)
{
    return static_cast<float>(raw) / 512.0f;
}
