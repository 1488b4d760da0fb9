// The graphics presets of "DefaultCFG.txt" that the launcher proposes for known adapters.
#include "config/default_configs.h"

#include "config/launcher_api.h"
#include "config/shared/xml_file.h"
#include "config/shared/xml_values.h"

#include <cstring>
#include <tinyxml.h>
#include <vector>

namespace
{

// A plain pointer: the unload step frees the list itself, after static destructors may have run.
std::vector<DefaultConfig>*& TheList()
{
    static std::vector<DefaultConfig>* list = nullptr;
    return list;
}

std::vector<DefaultConfig>& GetList()
{
    auto& list = TheList();
    if (list == nullptr)
    {
        list = new std::vector<DefaultConfig>;
        DefaultConfig_LoadAll(*list);
    }
    return *list;
}

} // namespace

void DefaultConfig_ReadDocument(const TiXmlDocument& document, std::vector<DefaultConfig>& out)
{
    for (const TiXmlElement* graphic = document.FirstChildElement("graphic"); graphic != nullptr;
         graphic = graphic->NextSiblingElement("graphic"))
    {
        const TiXmlElement* adapter = graphic->FirstChildElement("adapter");
        if (adapter == nullptr)
            continue;
        DefaultConfig c;
        std::memset(&c, 0, sizeof c);
        c.width = 640;
        c.height = 480;
        c.refresh = 60;
        XmlValues_ReadInt(adapter, "vendorid", &c.vendorId);
        XmlValues_ReadInt(adapter, "productid", &c.productId);
        const TiXmlElement* resolution = graphic->FirstChildElement("resolution");
        XmlValues_ReadInt(resolution, "width", &c.width);
        XmlValues_ReadInt(resolution, "height", &c.height);
        XmlValues_ReadInt(resolution, "refresh", &c.refresh);
        const TiXmlElement* options = graphic->FirstChildElement("options");
        XmlValues_ReadInt(options, "shadow", &c.shadow);
        XmlValues_ReadInt(options, "ssao", &c.ssao);
        XmlValues_ReadInt(options, "aa", &c.aa);
        XmlValues_ReadInt(options, "vsync", &c.vsync);
        XmlValues_ReadInt(options, "motionblur", &c.motionBlur);
        XmlValues_ReadInt(options, "windowed", &c.windowed);
        out.push_back(c);
    }
}

void DefaultConfig_LoadAll(std::vector<DefaultConfig>& out)
{
    TiXmlDocument document;
    if (XmlFile_Load(kDefaultConfigPath, &document) != XmlFileStatus::Loaded)
        return;
    DefaultConfig_ReadDocument(document, out);
}

void DefaultConfig_Touch()
{
    GetList();
}

void DefaultConfig_Free()
{
    delete TheList();
    TheList() = nullptr;
}

int _GetNumDefaultConfigs()
{
    return static_cast<int>(GetList().size());
}

void _GetDefaultConfigAtIndex(int index, DefaultConfig* out)
{
    // Outside the list the output is left untouched, as the library's other getters do.
    const auto& list = GetList();
    if (out != nullptr && static_cast<unsigned>(index) < list.size())
        *out = list[static_cast<std::size_t>(index)];
}
