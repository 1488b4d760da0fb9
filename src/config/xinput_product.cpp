#include "config/pad_list.h"
#include "config/shared/code_page.h"
#include "host/input/wmi.h"

#include <cstdio>
#include <cstring>

namespace
{

// Reads the 4 hexadecimal digits after `tag` ("VID_" or "PID_"); 0 when missing or unreadable.
unsigned ReadId(const char* text, const char* tag)
{
    const char* at = std::strstr(text, tag);
    if (at == nullptr)
        return 0;
    unsigned value = 0;
    char format[16];
    std::snprintf(format, sizeof format, "%s%%4X", tag);
    if (std::sscanf(at, format, &value) != 1)
        return 0;
    return value;
}

} // namespace

bool IsXInputProduct(const GUID& productGuid)
{
    HRESULT init = CoInitializeEx(nullptr, kCoInitMultithreaded);
    bool ownCom = SUCCEEDED(init);
    bool found = false;
    WbemLocator* locator = nullptr;
    WbemServices* services = nullptr;
    WbemEnumerator* devices = nullptr;
    if (SUCCEEDED(CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxInprocServer, kIidWbemLocator,
                                   reinterpret_cast<void**>(&locator))) &&
        SUCCEEDED(
            locator->ConnectServer(u"\\\\.\\root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)) &&
        SUCCEEDED(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)) &&
        SUCCEEDED(services->CreateInstanceEnum(u"Win32_PNPEntity", 0, nullptr, &devices)))
    {
        for (;;)
        {
            WbemClassObject* batch[20] = {};
            std::uint32_t returned = 0;
            if (FAILED(devices->Next(10000, 20, batch, &returned)) || returned == 0)
                break;
            for (std::uint32_t i = 0; i < returned; ++i)
            {
                HostVariant id;
                if (!found && SUCCEEDED(batch[i]->Get(u"DeviceID", 0, &id, nullptr, nullptr)) && id.vt == VT_BSTR)
                {
                    char text[512];
                    CodePage_WideToNarrow(id.text.c_str(), text, sizeof text);
                    if (std::strstr(text, "IG_") != nullptr)
                    {
                        unsigned vendor = ReadId(text, "VID_");
                        unsigned product = ReadId(text, "PID_");
                        found = product * 65536u + vendor == productGuid.Data1;
                    }
                }
                VariantClear(&id);
                batch[i]->Release();
            }
            if (found)
                break;
        }
    }
    if (devices != nullptr)
        devices->Release();
    if (services != nullptr)
        services->Release();
    if (locator != nullptr)
        locator->Release();
    if (ownCom)
        CoUninitialize();
    return found;
}
