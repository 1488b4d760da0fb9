#include "config/user_config_writer.h"

#include "config/shared/guid_text.h"
#include "config/shared/key_config.h"
#include "config/shared/user_config.h"
#include "config/xml_writer.h"

#include <cstdio>
#include <cstring>
#include <tinyxml.h>

namespace
{

void SetText(TiXmlElement* element, const char* name, const char* field, std::size_t size)
{
    element->SetAttribute(name, std::string(field, strnlen(field, size)).c_str());
}

void SetGuid(TiXmlElement* element, const char* name, const GUID& guid)
{
    char text[64];
    Guid_FormatText(guid, text, sizeof text);
    element->SetAttribute(name, text);
}

TiXmlElement* AddChild(TiXmlNode* parent, const char* name)
{
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

} // namespace

std::string UserConfig_BuildText(const UserConfig& c, const KeyConfig& keys)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));

    TiXmlElement* graphic = AddChild(&document, "graphic");
    TiXmlElement* adapter = AddChild(graphic, "adapter");
    adapter->SetAttribute("vendorid", c.vendorid);
    adapter->SetAttribute("deviceid", c.deviceid);
    SetText(adapter, "description", c.adapterDescription, sizeof c.adapterDescription);
    SetText(adapter, "adapterid", c.adapterIdText, sizeof c.adapterIdText);
    SetText(adapter, "name", c.adapterName, sizeof c.adapterName);
    SetGuid(adapter, "guid", c.adapterGuid);
    TiXmlElement* resolution = AddChild(graphic, "resolution");
    resolution->SetAttribute("width", c.width);
    resolution->SetAttribute("height", c.height);
    resolution->SetAttribute("refresh", c.refresh);
    TiXmlElement* options = AddChild(graphic, "options");
    options->SetAttribute("aa", c.aa);
    options->SetAttribute("vsync", c.vsync);
    options->SetAttribute("windowed", c.windowed);
    options->SetAttribute("motionblur", c.motionblur);
    options->SetAttribute("ssao", c.ssao);
    options->SetAttribute("shadow", c.shadow);
    options->SetAttribute("reflect", c.reflect);
    options->SetAttribute("inversion", c.inversion);
    options->SetAttribute("control_layout", c.control_layout);
    options->SetAttribute("vibration", c.vibration);
    options->SetAttribute("fov_norm", c.fov_norm);
    options->SetAttribute("fov_aim", c.fov_aim);
    options->SetAttribute("volume", c.volume);
    options->SetAttribute("voice_language", c.voice_language);

    TiXmlElement* audio = AddChild(&document, "audio");
    TiXmlElement* output = AddChild(audio, "adapter");
    SetText(output, "id", c.soundDeviceId, sizeof c.soundDeviceId);
    SetText(output, "name", c.soundDeviceName, sizeof c.soundDeviceName);
    TiXmlElement* capture = AddChild(audio, "input_adapter");
    SetText(capture, "description", c.captureDescription, sizeof c.captureDescription);
    SetGuid(capture, "guid", c.captureGuid);

    TiXmlElement* input = AddChild(&document, "input");
    TiXmlElement* keyboard = AddChild(input, "keyboard");
    TiXmlElement* keyconfig = AddChild(keyboard, "keyconfig");
    for (int a = 0; a < kActionCount; ++a)
    {
        if (keys.keyboard.keyId[a] == kNoKey)
            continue;
        TiXmlElement* action = AddChild(keyconfig, kActionNames[a]);
        action->SetAttribute("key_id", keys.keyboard.keyId[a]);
        action->SetAttribute("mouse_id", keys.keyboard.mouseId[a]);
    }
    AddChild(keyboard, "mouse_sensitivity")->SetAttribute("value", keys.keyboard.mouseSensitivity);

    TiXmlElement* controllers = AddChild(input, "controllers");
    const ControllerMapping& mapping = keys.controllers;
    int count = KeyConfig_UsablePadCount(mapping);
    controllers->SetAttribute("xbox_sensitivity", mapping.sharedSensitivity);
    controllers->SetAttribute("num", count);
    for (int n = 0; n < count; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Pad_%d", n);
        const PadMapping& pad = mapping.pads[n];
        TiXmlElement* padElement = AddChild(controllers, name);
        SetGuid(padElement, "guid", pad.productGuid);
        for (int a = 0; a < kActionCount; ++a)
        {
            TiXmlElement* action = AddChild(padElement, kActionNames[a]);
            action->SetAttribute("index_id", pad.actions[a].indexId);
            action->SetAttribute("type_id", pad.actions[a].typeId);
        }
        padElement->SetAttribute("sensitivity", pad.sensitivity);
    }
    return XmlWriter_Print(document);
}

bool UserConfig_Save(const UserConfig& config)
{
    return XmlWriter_WriteFile(kUserConfigPath, UserConfig_BuildText(config, *KeyConfig_Get()));
}
