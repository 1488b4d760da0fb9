#include "host/environment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace environment_cpp
{

// DirectInput codes of F1..F12.
constexpr int kFunctionKeyDik[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

// "F<n>@<frame>" items separated by commas, or nothing at all; false on anything else.
bool ParsePresses(const char* text, std::vector<HostKeyPress>* out)
{
    const char* at = text;
    if (*at == '\0')
        return true; // set but empty: no presses
    for (;;)
    {
        if (*at != 'F')
            return false;
        char* end = nullptr;
        errno = 0;
        const long key = std::strtol(at + 1, &end, 10);
        if (errno != 0 || end == at + 1 || key < 1 || key > 12 || *end != '@' || end[1] < '0' || end[1] > '9')
            return false;
        at = end + 1;
        const long frame = std::strtol(at, &end, 10);
        if (errno != 0 || frame < 1 || frame > INT_MAX)
            return false;
        out->push_back({static_cast<int>(frame), kFunctionKeyDik[key - 1]});
        if (*end == '\0')
            return true;
        if (*end != ',')
            return false;
        at = end + 1;
    }
}

} // namespace environment_cpp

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
               "\" is not a list of key presses such as \"F9@800,F10@900\" (keys F1 to F12, frames from 1)";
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
