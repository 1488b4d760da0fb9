#include "platform/input/pad_profile.h"

#include <algorithm>
#include <cstring>

const PadProfile kPadProfiles[kPadProfileCount] = {
    {0x0000, 0x0000, 17, {0, 1, 2, 3, 6, 7, 4, 5, 9, 8, 9, 10, 11, 12, 13, 14, 15}, false, false},
    {0x1241, 0x5004, 12, {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 9, 8}, true, false},
    {0x04B4, 0x010A, 9, {0, 1, 4, 2, 3, 5, 6, 7, 8}, false, false},
    {0x0925, 0x8888, 12, {3, 1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11}, true, true},
    {0x0B43, 0x0001, 16, {3, 1, 0, 2, 4, 5, 6, 7, 9, 8, 10, 11, 12, 15, 13, 14}, false, false},
    {0x11C0, 0x5041, 12, {0, 2, 1, 3, 6, 4, 7, 5, 9, 8, 10, 11}, true, true},
    {kPadLibraryVendor, kPadLibraryProduct, 12, {3, 1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11}, true, true},
    {0x0B43, 0x0003, 16, {3, 1, 0, 2, 4, 5, 6, 7, 9, 8, 10, 11, 12, 15, 13, 14}, false, false},
    {0x0483, 0x0002, 10, {0, 1, 2, 3, 6, 7, 4, 5, 9, 8}, false, true},
    {0x0925, 0x1801, 12, {3, 1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11}, true, true},
    {0x046D, 0xC216, 12, {2, 0, 1, 3, 6, 7, 4, 5, 9, 8, 10, 11}, true, true},
};

namespace
{

struct ProductId
{
    std::uint16_t vendor;
    std::uint16_t product;
};

constexpr ProductId kXInputProducts[] = {{0x045E, 0x028E}, {0x045E, 0x0719}, {0x045E, 0x02A1}};

constexpr float kJoystickScale = 0.0001f; // the axis range is -10000..10000

void AddStick(float* outX, float* outY, std::int32_t rawX, std::int32_t rawY)
{
    float x = static_cast<float>(rawX) * kJoystickScale;
    float y = static_cast<float>(rawY) * kJoystickScale;
    Pad_RadialDeadZone(&x, &y);
    *outX = std::clamp(*outX + x, -1.0f, 1.0f);
    *outY = std::clamp(*outY + y, -1.0f, 1.0f);
}

} // namespace

GUID PadProduct_Guid(std::uint16_t vendor, std::uint16_t product)
{
    // DirectInput builds product GUIDs of HID devices from the USB ids and this fixed suffix.
    return GUID{static_cast<std::uint32_t>(product) << 16 | vendor,
                0x0000,
                0x0000,
                {0x00, 0x00, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44}};
}

bool PadProduct_IsXInput(const GUID& product)
{
    for (const auto& id : kXInputProducts)
        if (product == PadProduct_Guid(id.vendor, id.product))
            return true;
    return false;
}

bool PadProduct_IsPadLibraryPad(const GUID& product)
{
    return product == PadProduct_Guid(kPadLibraryVendor, kPadLibraryProduct);
}

DeviceCode PadProduct_ProfileCode(const GUID& product)
{
    for (int p = 1; p < kPadProfileCount; ++p)
        if (product == PadProduct_Guid(kPadProfiles[p].vendor, kPadProfiles[p].product))
            return p;
    return 0;
}

bool DeviceCode_IsXInput(DeviceCode code)
{
    return code >= kDeviceCodeXInputBase && code < kDeviceCodePadLibraryBase;
}

std::int32_t DeviceCode_XInputUser(DeviceCode code)
{
    return code - kDeviceCodeXInputBase;
}

bool DeviceCode_IsPadLibrary(DeviceCode code)
{
    return code >= kDeviceCodePadLibraryBase;
}

std::int32_t DeviceCode_PadLibraryPort(DeviceCode code)
{
    return code - kDeviceCodePadLibraryBase;
}

bool DeviceCode_IsDirectInput(DeviceCode code)
{
    return code >= 0 && code < kDeviceCodeXInputBase;
}

std::uint32_t Pad_HatBits(std::uint32_t hat)
{
    switch (hat)
    {
    case 0:
        return kPadBitDpadUp;
    case 4500:
        return kPadBitDpadUp | kPadBitDpadRight;
    case 9000:
        return kPadBitDpadRight;
    case 13500:
        return kPadBitDpadDown | kPadBitDpadRight;
    case 18000:
        return kPadBitDpadDown;
    case 22500:
        return kPadBitDpadDown | kPadBitDpadLeft;
    case 27000:
        return kPadBitDpadLeft;
    case 31500:
        return kPadBitDpadUp | kPadBitDpadLeft;
    default:
        return 0;
    }
}

void Joystate_Clear(DIJOYSTATE2* joystate)
{
    std::memset(joystate, 0, sizeof *joystate);
    // A zeroed hat would read as "up": a cleared state must have its hats centred.
    for (auto& hat : joystate->rgdwPOV)
        hat = 0xFFFFFFFFu;
}

void Pad_MapProfile(PadState* pad, std::int32_t profile, const DIJOYSTATE2& joystate)
{
    const PadProfile& p = kPadProfiles[profile >= 0 && profile < kPadProfileCount ? profile : 0];
    for (int n = 0; n < p.buttonCount; ++n)
    {
        int bit = p.buttonBits[n];
        std::uint8_t& pressure = pad->pressure[bit];
        pressure = std::max(pressure, joystate.rgbButtons[n]);
        if (pressure > kPadPressureThreshold)
            pad->buttons |= 1u << bit;
    }
    AddStick(&pad->leftX, &pad->leftY, joystate.lX, joystate.lY);
    if (p.rightStickFromZ)
        AddStick(&pad->rightX, &pad->rightY, joystate.lZ, joystate.lRz);
    else
        AddStick(&pad->rightX, &pad->rightY, joystate.lRz, joystate.lZ);
    if (p.hatDrivesDpad)
    {
        std::uint32_t bits = Pad_HatBits(joystate.rgdwPOV[0]);
        for (int bit = 12; bit < 16; ++bit)
            if (bits & (1u << bit))
            {
                pad->buttons |= 1u << bit;
                pad->pressure[bit] = 255;
            }
    }
}
