#include "host/input/keyboard_layout.h"

#include "host/input/input_machine_internal.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

constexpr HKL kUnitedStates = 0x04090409;

// Virtual-key code of each scan code of the main block (index = scan code 0x00..0x7F).
constexpr std::uint8_t kScanToVk[128] = {
    0,   27,  49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  189, 187, 8,   9,   // 0x00
    81,  87,  69,  82,  84,  89,  85,  73,  79,  80,  219, 221, 13,  162, 65,  83,  // 0x10
    68,  70,  71,  72,  74,  75,  76,  186, 222, 192, 160, 220, 90,  88,  67,  86,  // 0x20
    66,  78,  77,  188, 190, 191, 161, 106, 164, 32,  20,  112, 113, 114, 115, 116, // 0x30
    117, 118, 119, 120, 121, 144, 145, 36,  38,  33,  109, 37,  12,  39,  107, 35,  // 0x40
    40,  34,  45,  46,  44,  0,   226, 122, 123, 0,   0,   0,   0,   0,   0,   0,   // 0x50
    0,   0,   0,   0,   124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 0,   // 0x60
    21,  0,   0,   0,   0,   0,   0,   0,   0,   28,  0,   29,  0,   0,   0,   0,   // 0x70
};

// Virtual-key code of each extended (0xE0-prefixed) scan code.
struct ExtendedKey
{
    std::uint8_t scan;
    std::uint8_t vk;
};
constexpr ExtendedKey kExtended[] = {
    {0x10, 177}, {0x19, 176}, {0x1C, 13},  {0x1D, 163}, {0x20, 173}, {0x22, 179}, {0x24, 178}, {0x2E, 174}, {0x30, 175},
    {0x32, 172}, {0x35, 111}, {0x37, 44},  {0x38, 165}, {0x45, 144}, {0x47, 36},  {0x48, 38},  {0x49, 33},  {0x4B, 37},
    {0x4D, 39},  {0x4F, 35},  {0x50, 40},  {0x51, 34},  {0x52, 45},  {0x53, 46},  {0x5B, 91},  {0x5C, 92},  {0x5D, 93},
    {0x5F, 95},  {0x65, 170}, {0x66, 171}, {0x67, 168}, {0x68, 169}, {0x69, 167}, {0x6A, 166}, {0x6D, 181},
};

// Keys whose virtual-key code lives in the extended block (navigation cluster, right-hand keys).
bool IsExtendedVk(std::uint32_t vk)
{
    for (const auto& e : kExtended)
        if (e.vk == vk && e.vk != 13)
            return true;
    return false;
}

// The generic and numeric-keypad codes that share a scan code with another key.
std::uint32_t GenericToScan(std::uint32_t vk)
{
    switch (vk)
    {
    case 16:
        return 0x2A; // shift
    case 17:
        return 0x1D; // control
    case 18:
        return 0x38; // menu
    case 19:
        return 0x45; // pause
    case 96:
        return 0x52; // numeric keypad 0..9
    case 97:
        return 0x4F;
    case 98:
        return 0x50;
    case 99:
        return 0x51;
    case 100:
        return 0x4B;
    case 101:
        return 0x4C;
    case 102:
        return 0x4D;
    case 103:
        return 0x47;
    case 104:
        return 0x48;
    case 105:
        return 0x49;
    case 110:
        return 0x53; // decimal
    default:
        return 0;
    }
}

std::uint32_t VkToScan(std::uint32_t vk, bool withPrefix)
{
    if (vk == 0 || vk > 255)
        return 0;
    if (IsExtendedVk(vk))
        for (const auto& e : kExtended)
            if (e.vk == vk)
                return withPrefix ? 0xE000u | e.scan : e.scan;
    if (std::uint32_t scan = GenericToScan(vk))
        return scan;
    for (std::uint32_t scan = 1; scan < 128; ++scan)
        if (kScanToVk[scan] == vk)
            return scan;
    return 0;
}

std::uint32_t ScanToVk(std::uint32_t scan, bool distinguishSides)
{
    std::uint32_t vk = 0;
    if ((scan & 0xFF00) == 0xE000 || (scan & 0xFF00) == 0xE100)
    {
        for (const auto& e : kExtended)
            if (e.scan == (scan & 0xFF))
                vk = e.vk;
    }
    else if (scan < 128)
        vk = kScanToVk[scan];
    if (!distinguishSides)
    {
        if (vk == 160 || vk == 161)
            vk = 16;
        else if (vk == 162 || vk == 163)
            vk = 17;
        else if (vk == 164 || vk == 165)
            vk = 18;
    }
    return vk;
}

// Scan-code names of the main block; the rest come from kExtendedNames or from the character.
const char* MainName(std::uint32_t scan)
{
    switch (scan)
    {
    case 0x01:
        return "Esc";
    case 0x0E:
        return "Backspace";
    case 0x0F:
        return "Tab";
    case 0x1C:
        return "Enter";
    case 0x1D:
        return "Ctrl";
    case 0x2A:
        return "Shift";
    case 0x36:
        return "Right Shift";
    case 0x37:
        return "Num *";
    case 0x38:
        return "Alt";
    case 0x39:
        return "Space";
    case 0x3A:
        return "Caps Lock";
    case 0x45:
        return "Pause";
    case 0x46:
        return "Scroll Lock";
    case 0x47:
        return "Num 7";
    case 0x48:
        return "Num 8";
    case 0x49:
        return "Num 9";
    case 0x4A:
        return "Num -";
    case 0x4B:
        return "Num 4";
    case 0x4C:
        return "Num 5";
    case 0x4D:
        return "Num 6";
    case 0x4E:
        return "Num +";
    case 0x4F:
        return "Num 1";
    case 0x50:
        return "Num 2";
    case 0x51:
        return "Num 3";
    case 0x52:
        return "Num 0";
    case 0x53:
        return "Num Del";
    case 0x54:
        return "Sys Req";
    default:
        return nullptr;
    }
}

const char* ExtendedName(std::uint32_t scan)
{
    switch (scan)
    {
    case 0x1C:
        return "Num Enter";
    case 0x1D:
        return "Right Ctrl";
    case 0x35:
        return "Num /";
    case 0x37:
        return "Prnt Scrn";
    case 0x38:
        return "Right Alt";
    case 0x45:
        return "Num Lock";
    case 0x46:
        return "Break";
    case 0x47:
        return "Home";
    case 0x48:
        return "Up";
    case 0x49:
        return "Page Up";
    case 0x4B:
        return "Left";
    case 0x4D:
        return "Right";
    case 0x4F:
        return "End";
    case 0x50:
        return "Down";
    case 0x51:
        return "Page Down";
    case 0x52:
        return "Insert";
    case 0x53:
        return "Delete";
    case 0x5B:
        return "Left Windows";
    case 0x5C:
        return "Right Windows";
    case 0x5D:
        return "Application";
    default:
        return nullptr;
    }
}

// Unshifted and shifted characters of the printable keys of the United States layout.
int Printable(std::uint32_t vk, bool shift, bool caps)
{
    if (vk >= 'A' && vk <= 'Z')
        return (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
    if (vk >= 96 && vk <= 105)
        return static_cast<int>('0' + (vk - 96));
    struct Pair
    {
        std::uint8_t vk;
        char plain, shifted;
    };
    static constexpr Pair kPairs[] = {
        {186, ';', ':'},  {187, '=', '+'}, {188, ',', '<'},  {189, '-', '_'}, {190, '.', '>'},  {191, '/', '?'},
        {192, '`', '~'},  {219, '[', '{'}, {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'}, {226, '\\', '|'},
        {106, '*', '*'},  {107, '+', '+'}, {109, '-', '-'},  {110, '.', '.'}, {111, '/', '/'},  {32, ' ', ' '},
        {13, '\r', '\r'}, {8, '\b', '\b'}, {9, '\t', '\t'},  {27, 27, 27}};
    for (const auto& p : kPairs)
        if (p.vk == vk)
            return shift ? p.shifted : p.plain;
    return 0;
}

} // namespace

HKL GetKeyboardLayout(std::uint32_t /*threadId*/)
{
    return kUnitedStates;
}

bool GetKeyboardState(std::uint8_t* state)
{
    if (state == nullptr)
        return false;
    auto& m = host_input::TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.script.failKeyboardState)
        return false;
    std::memset(state, 0, 256);
    for (std::uint32_t dik = 1; dik < 256; ++dik)
    {
        if ((m.keys[dik] & 0x80) == 0)
            continue;
        std::uint32_t vk = ScanToVk(dik >= 0x80 ? 0xE000u | (dik & 0x7F) : dik, true);
        if (vk == 0)
            continue;
        state[vk] |= 0x80;
        if (vk == 160 || vk == 161)
            state[16] |= 0x80;
        else if (vk == 162 || vk == 163)
            state[17] |= 0x80;
        else if (vk == 164 || vk == 165)
            state[18] |= 0x80;
    }
    for (int vk = 0; vk < 256; ++vk)
        state[vk] |= m.toggles[vk] & 1;
    return true;
}

std::uint32_t MapVirtualKeyExW(std::uint32_t code, std::uint32_t mapType, HKL layout)
{
    if (layout != kUnitedStates && layout != 0)
        return 0;
    switch (mapType)
    {
    case MAPVK_VK_TO_VSC:
        return VkToScan(code, false);
    case MAPVK_VK_TO_VSC_EX:
        return VkToScan(code, true);
    case MAPVK_VSC_TO_VK:
        return ScanToVk(code, false);
    case MAPVK_VSC_TO_VK_EX:
        return ScanToVk(code, true);
    case MAPVK_VK_TO_CHAR:
    {
        int c = Printable(code, false, false);
        return c >= 'a' && c <= 'z' ? static_cast<std::uint32_t>(c - 'a' + 'A') : static_cast<std::uint32_t>(c);
    }
    default:
        return 0;
    }
}

int ToAsciiEx(std::uint32_t vk, std::uint32_t /*scan*/, const std::uint8_t* keyState, std::uint16_t* out,
              std::uint32_t /*flags*/, HKL layout)
{
    if (out == nullptr || keyState == nullptr || vk > 255 || (layout != kUnitedStates && layout != 0))
        return 0;
    bool shift = (keyState[16] & 0x80) != 0;
    bool caps = (keyState[20] & 0x01) != 0;
    bool control = (keyState[17] & 0x80) != 0;
    bool alt = (keyState[18] & 0x80) != 0;
    if (alt && !control)
        return 0;
    int c = Printable(vk, shift, caps);
    if (c == 0)
        return 0;
    if (control)
    {
        if (vk >= 'A' && vk <= 'Z' && !alt)
            c = static_cast<int>(vk - 'A' + 1);
        else if (vk != 8 && vk != 13 && vk != 27)
            return 0;
    }
    out[0] = static_cast<std::uint16_t>(c);
    return 1;
}

int GetKeyNameTextA(std::int32_t keyWord, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return 0;
    out[0] = 0;
    std::uint32_t scan = (static_cast<std::uint32_t>(keyWord) >> 16) & 0xFF;
    bool extended = (static_cast<std::uint32_t>(keyWord) & 0x01000000u) != 0;
    char own[8] = {};
    const char* name = extended ? ExtendedName(scan) : MainName(scan);
    if (name == nullptr && !extended && scan < 128)
    {
        // Printable keys are named by their unshifted character, letters in upper case.
        int c = Printable(kScanToVk[scan], false, false);
        if (c > 32 && c < 127)
        {
            own[0] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            name = own;
        }
        else if (std::uint32_t vk = kScanToVk[scan]; vk >= 112 && vk <= 135)
        {
            std::snprintf(own, sizeof own, "F%u", vk - 111);
            name = own;
        }
    }
    if (name == nullptr)
        return 0;
    int n = static_cast<int>(std::strlen(name));
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, name, static_cast<std::size_t>(n));
    out[n] = 0;
    return n;
}
