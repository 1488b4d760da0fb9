#include "config/shared/user_config.h"

#include "config/shared/guid_text.h"
#include "config/shared/xml_file.h"
#include "config/shared/xml_values.h"

#include <cstdio>
#include <cstring>
#include <tinyxml.h>

void UserConfig_Construct(UserConfig* config)
{
    if (config == nullptr)
        return;
    std::memset(config, 0, sizeof *config);
    config->width = 640;
    config->height = 480;
    config->refresh = 60;
    config->vibration = 1;
    config->fov_norm = 38;
    config->fov_aim = 26;
    config->volume = 100;
}

namespace
{

// GUID attributes pass through one bounded text buffer, cleared before every copy.
void ReadGuid(const TiXmlElement* element, const char* name, GUID* out)
{
    char text[kGuidTextBufferSize];
    std::memset(text, 0, sizeof text);
    if (XmlValues_CopyText(element, name, text, sizeof text))
        *out = Guid_ParseText(text);
}

void ReadGraphic(const TiXmlElement* graphic, UserConfig* c)
{
    if (graphic == nullptr)
        return;
    if (const TiXmlElement* adapter = XmlValues_Child(graphic, "adapter"))
    {
        XmlValues_ReadInt(adapter, "vendorid", &c->vendorid);
        XmlValues_ReadInt(adapter, "deviceid", &c->deviceid);
        XmlValues_CopyText(adapter, "description", c->adapterDescription, sizeof c->adapterDescription);
        XmlValues_CopyText(adapter, "adapterid", c->adapterIdText, sizeof c->adapterIdText);
        XmlValues_CopyText(adapter, "name", c->adapterName, sizeof c->adapterName);
        ReadGuid(adapter, "guid", &c->adapterGuid);
    }
    if (const TiXmlElement* resolution = XmlValues_Child(graphic, "resolution"))
    {
        XmlValues_ReadInt(resolution, "width", &c->width);
        XmlValues_ReadInt(resolution, "height", &c->height);
        XmlValues_ReadInt(resolution, "refresh", &c->refresh);
    }
    if (const TiXmlElement* options = XmlValues_Child(graphic, "options"))
    {
        struct Option
        {
            const char* name;
            std::int32_t* field;
        };
        const Option fields[] = {
            {"aa", &c->aa},
            {"vsync", &c->vsync},
            {"windowed", &c->windowed},
            {"motionblur", &c->motionblur},
            {"ssao", &c->ssao},
            {"shadow", &c->shadow},
            {"reflect", &c->reflect},
            {"inversion", &c->inversion},
            {"control_layout", &c->control_layout},
            {"vibration", &c->vibration},
            {"fov_norm", &c->fov_norm},
            {"fov_aim", &c->fov_aim},
            {"volume", &c->volume},
            {"voice_language", &c->voice_language},
        };
        for (const auto& option : fields)
            XmlValues_ReadInt(options, option.name, option.field);
    }
}

void ReadAudio(const TiXmlElement* audio, UserConfig* c)
{
    if (audio == nullptr)
        return;
    if (const TiXmlElement* adapter = XmlValues_Child(audio, "adapter"))
    {
        XmlValues_CopyText(adapter, "id", c->soundDeviceId, sizeof c->soundDeviceId);
        XmlValues_CopyText(adapter, "name", c->soundDeviceName, sizeof c->soundDeviceName);
    }
    if (const TiXmlElement* input = XmlValues_Child(audio, "input_adapter"))
    {
        XmlValues_CopyText(input, "description", c->captureDescription, sizeof c->captureDescription);
        ReadGuid(input, "guid", &c->captureGuid);
    }
}

void ReadInput(const TiXmlElement* input, KeyConfig* keys)
{
    if (input == nullptr)
        return;
    if (const TiXmlElement* keyboard = XmlValues_Child(input, "keyboard"))
    {
        if (const TiXmlElement* keyconfig = XmlValues_Child(keyboard, "keyconfig"))
            for (int a = 0; a < kActionCount; ++a)
                if (const TiXmlElement* action = XmlValues_Child(keyconfig, kActionNames[a]))
                {
                    XmlValues_ReadInt(action, "key_id", &keys->keyboard.keyId[a]);
                    XmlValues_ReadInt(action, "mouse_id", &keys->keyboard.mouseId[a]);
                }
        XmlValues_ReadInt(XmlValues_Child(keyboard, "mouse_sensitivity"), "value", &keys->keyboard.mouseSensitivity);
    }
    const TiXmlElement* controllers = XmlValues_Child(input, "controllers");
    if (controllers == nullptr)
        return;
    ControllerMapping& mapping = keys->controllers;
    XmlValues_ReadInt(controllers, "xbox_sensitivity", &mapping.sharedSensitivity);
    std::int32_t count = 0;
    XmlValues_ReadInt(controllers, "num", &count);
    // The table holds 32 pads: a larger or negative count from the file is kept within it.
    count = count < 0 ? 0 : (count > kMaxPads ? kMaxPads : count);
    mapping.padCount = count;
    for (int n = 0; n < count; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Pad_%d", n);
        const TiXmlElement* padElement = XmlValues_Child(controllers, name);
        if (padElement == nullptr)
            continue;
        PadMapping& pad = mapping.pads[n];
        ReadGuid(padElement, "guid", &pad.productGuid);
        for (int a = 0; a < kActionCount; ++a)
            if (const TiXmlElement* action = XmlValues_Child(padElement, kActionNames[a]))
            {
                XmlValues_ReadInt(action, "index_id", &pad.actions[a].indexId);
                XmlValues_ReadInt(action, "type_id", &pad.actions[a].typeId);
            }
        XmlValues_ReadInt(padElement, "sensitivity", &pad.sensitivity);
    }
}

} // namespace

void UserConfig_ReadDocument(const TiXmlDocument& document, UserConfig* config, KeyConfig* keys)
{
    if (config == nullptr || keys == nullptr)
        return;
    ReadGraphic(document.FirstChildElement("graphic"), config);
    ReadAudio(document.FirstChildElement("audio"), config);
    ReadInput(document.FirstChildElement("input"), keys);
}

XmlFileStatus UserConfig_Load(std::uint8_t* readFlag, UserConfig* config)
{
    std::uint8_t ignored = 0;
    std::uint8_t* flag = readFlag != nullptr ? readFlag : &ignored;
    *flag = 0;
    if (config == nullptr)
        return XmlFileStatus::Missing;
    TiXmlDocument document;
    const XmlFileStatus status = XmlFile_Load(kUserConfigPath, &document);
    if (status != XmlFileStatus::Loaded)
        return status;
    *flag = 1;
    UserConfig_ReadDocument(document, config, KeyConfig_Get());
    return status;
}
