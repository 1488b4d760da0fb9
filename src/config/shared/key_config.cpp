#include "config/shared/key_config.h"

#include <cstring>

const char* const kActionNames[kActionCount] = {
    "INPUT_A",    "INPUT_B",     "INPUT_X",     "INPUT_Y",      "INPUT_UP",    "INPUT_DOWN",
    "INPUT_LEFT", "INPUT_RIGHT", "INPUT_START", "INPUT_SELECT", "INPUT_LB",    "INPUT_RB",
    "INPUT_LT",   "INPUT_RT",    "INPUT_RUP",   "INPUT_RDOWN",  "INPUT_RLEFT", "INPUT_RRIGHT",
    "INPUT_DUP",  "INPUT_DDOWN", "INPUT_DLEFT", "INPUT_DRIGHT",
};

namespace
{

KeyConfig* g_keyConfig = nullptr;

} // namespace

KeyConfig* KeyConfig_Get()
{
    if (g_keyConfig == nullptr)
    {
        g_keyConfig = new KeyConfig;
        std::memset(g_keyConfig, 0, sizeof *g_keyConfig);
        for (auto& pad : g_keyConfig->controllers.pads)
            pad.sensitivity = kDefaultSensitivity;
        g_keyConfig->controllers.sharedSensitivity = kDefaultSensitivity;
    }
    return g_keyConfig;
}

void KeyConfig_Free()
{
    delete g_keyConfig;
    g_keyConfig = nullptr;
}

int KeyConfig_UsablePadCount(const ControllerMapping& mapping)
{
    if (mapping.padCount < 0)
        return 0;
    return mapping.padCount > kMaxPads ? kMaxPads : mapping.padCount;
}
