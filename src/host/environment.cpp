#include "host/environment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string Host_SettingsProblem()
{
    const char* text = std::getenv("HALVANE_FRAMES");
    if (text == nullptr || Host_FrameLimit() > 0)
        return {};
    return std::string("HALVANE_FRAMES=\"") + text + "\" is not a whole number of frames from 1 to " +
           std::to_string(INT_MAX) + "; unset it for a run without a frame limit";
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
