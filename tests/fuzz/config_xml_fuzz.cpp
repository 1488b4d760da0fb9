// One input, read as XML by the three readers of the configuration files: the user configuration,
// the button-icon file and the default configurations. None may crash, hang or read out of bounds.
#include "config/default_configs.h"
#include "config/launcher_api.h"
#include "config/shared/icon_config.h"
#include "config/shared/user_config.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.Error())
        return 0;

    UserConfig config;
    UserConfig_Construct(&config);
    KeyConfig keys;
    std::memset(&keys, 0, sizeof keys);
    UserConfig_ReadDocument(document, &config, &keys);
    if (keys.controllers.padCount < 0 || keys.controllers.padCount > kMaxPads)
        __builtin_trap();

    IconConfig icons;
    IconConfig_Clear(&icons);
    IconConfigResult result{0, 1};
    icons.result = &result;
    IconConfig_ReadDocument(document, &result, &icons);
    IconConfig_FreeImages(&icons);

    std::vector<DefaultConfig> presets;
    DefaultConfig_ReadDocument(document, presets);
    return 0;
}
