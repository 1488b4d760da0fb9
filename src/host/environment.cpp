#include "host/environment.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace environment_cpp
{

// The keys a headless run may press, by the name printed on them, with their DirectInput codes.
struct NamedKey
{
    std::string_view name;
    int dik;
};
constexpr NamedKey kNamedKeys[] = {
    {"F1", 0x3B},     {"F2", 0x3C},     {"F3", 0x3D},       {"F4", 0x3E},    {"F5", 0x3F},        {"F6", 0x40},
    {"F7", 0x41},     {"F8", 0x42},     {"F9", 0x43},       {"F10", 0x44},   {"F11", 0x57},       {"F12", 0x58},
    {"Up", 0xC8},     {"Down", 0xD0},   {"Left", 0xCB},     {"Right", 0xCD}, {"Return", 0x1C},    {"Enter", 0x1C},
    {"Escape", 0x01}, {"Esc", 0x01},    {"Space", 0x39},    {"Tab", 0x0F},   {"Backspace", 0x0E}, {"Home", 0xC7},
    {"End", 0xCF},    {"PageUp", 0xC9}, {"PageDown", 0xD1}, {"A", 0x1E},     {"B", 0x30},         {"C", 0x2E},
    {"D", 0x20},      {"E", 0x12},      {"F", 0x21},        {"G", 0x22},     {"H", 0x23},         {"I", 0x17},
    {"J", 0x24},      {"K", 0x25},      {"L", 0x26},        {"M", 0x32},     {"N", 0x31},         {"O", 0x18},
    {"P", 0x19},      {"Q", 0x10},      {"R", 0x13},        {"S", 0x1F},     {"T", 0x14},         {"U", 0x16},
    {"V", 0x2F},      {"W", 0x11},      {"X", 0x2D},        {"Y", 0x15},     {"Z", 0x2C},         {"0", 0x0B},
    {"1", 0x02},      {"2", 0x03},      {"3", 0x04},        {"4", 0x05},     {"5", 0x06},         {"6", 0x07},
    {"7", 0x08},      {"8", 0x09},      {"9", 0x0A},
};

// "<key>@<frame>" items separated by commas, or nothing at all; false on anything else.
bool ParsePresses(const char* text, std::vector<HostKeyPress>* out)
{
    const char* at = text;
    if (*at == '\0')
        return true; // set but empty: no presses
    for (;;)
    {
        const char* sign = std::strchr(at, '@');
        if (sign == nullptr)
            return false;
        const int dik = Host_KeyCode(std::string_view(at, static_cast<std::size_t>(sign - at)));
        if (dik < 0 || sign[1] < '0' || sign[1] > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        const long frame = std::strtol(sign + 1, &end, 10);
        if (errno != 0 || frame < 1 || frame > INT_MAX)
            return false;
        out->push_back({static_cast<int>(frame), dik});
        if (*end == '\0')
            return true;
        if (*end != ',')
            return false;
        at = end + 1;
    }
}

} // namespace environment_cpp

int Host_KeyCode(std::string_view name)
{
    for (const environment_cpp::NamedKey& key : environment_cpp::kNamedKeys)
    {
        if (key.name.size() == name.size() && std::equal(name.begin(), name.end(), key.name.begin(),
                                                         [](char a, char b) {
                                                             return std::tolower(static_cast<unsigned char>(a)) ==
                                                                    std::tolower(static_cast<unsigned char>(b));
                                                         }))
            return key.dik;
    }
    return -1;
}

std::string Host_SettingsProblem()
{
    const char* text = std::getenv("HALVANE_FRAMES");
    if (text != nullptr && Host_FrameLimit() <= 0)
        return std::string("HALVANE_FRAMES=\"") + text + "\" is not a whole number of frames from 1 to " +
               std::to_string(INT_MAX) + "; unset it for a run without a frame limit";
    const char* presses = std::getenv("HALVANE_PRESS");
    std::vector<HostKeyPress> parsed;
    if (presses != nullptr && !environment_cpp::ParsePresses(presses, &parsed))
        return std::string("HALVANE_PRESS=\"") + presses +
               "\" is not a list of key presses such as \"F9@800,Up@830,Return@840\" (keys F1 to F12, Up, Down, "
               "Left, Right, Return, Escape, Space, Tab, Backspace, Home, End, PageUp, PageDown, A to Z, 0 to 9; "
               "frames from 1)";
    return {};
}

std::vector<HostKeyPress> Host_KeyPresses()
{
    std::vector<HostKeyPress> presses;
    const char* text = std::getenv("HALVANE_PRESS");
    if (text != nullptr && !environment_cpp::ParsePresses(text, &presses))
        presses.clear();
    return presses;
}

int Host_FrameLimit()
{
    const char* text = std::getenv("HALVANE_FRAMES");
    if (text == nullptr || *text < '0' || *text > '9')
        return 0; // unset, empty, or not starting with a digit (no blanks, no sign)
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0 || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

bool Host_Unpaced()
{
    const char* text = std::getenv("HALVANE_UNPACED");
    return text != nullptr && text[0] == '1' && text[1] == '\0';
}

std::string Host_HomeFolder()
{
    if (const char* home = std::getenv("HALVANE_HOME"); home != nullptr && *home != '\0')
        return home;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/halvane";
    if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0')
        return std::string(user) + "/.config/halvane";
    return "/tmp/halvane";
}
