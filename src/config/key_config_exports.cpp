// The four exports that move the keyboard and controller mappings between the launcher and the
// library's KeyConfig; none of them touches the file.
#include "config/launcher_api.h"

#include <cstring>

void _SetKeyboardConifg(KeyboardMapping mapping)
{
    KeyConfig_Get()->keyboard = mapping;
}

void _GetKeyboardConifg(KeyboardMapping* out)
{
    if (out != nullptr)
        *out = KeyConfig_Get()->keyboard;
}

void _SaveControllerInput(ControllerMapping mapping)
{
    KeyConfig_Get()->controllers = mapping;
}

void _GetControllerInput(ControllerMapping* out)
{
    if (out != nullptr)
        std::memcpy(out, &KeyConfig_Get()->controllers, sizeof *out);
}
