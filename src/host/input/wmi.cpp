#include "host/input/wmi.h"

#include "host/com/utf.h"
#include "host/input/input_machine_internal.h"

#include <mutex>
#include <string_view>
#include <vector>

const GUID kClsidWbemLocator = {0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const GUID kIidWbemLocator = {0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

namespace
{

bool SameText(const char16_t* a, const char16_t* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    return std::u16string_view(a) == std::u16string_view(b);
}

} // namespace

HRESULT HostWmi_CreateLocator(const GUID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!(iid == kIidWbemLocator))
        return E_NOINTERFACE;
    *out = new WbemLocator;
    return S_OK;
}

HRESULT WbemLocator::ConnectServer(const char16_t* nameSpace, const char16_t* /*user*/, const char16_t* /*password*/,
                                   const char16_t* /*locale*/, std::int32_t /*flags*/, const char16_t* /*authority*/,
                                   void* /*context*/, WbemServices** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!HostCom_IsInitialized())
        return kCoENotInitialized;
    {
        auto& m = host_input::TheMachine();
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.script.managementUnavailable)
            return WBEM_E_TRANSPORT_FAILURE;
    }
    if (!SameText(nameSpace, u"\\\\.\\root\\cimv2") && !SameText(nameSpace, u"ROOT\\CIMV2") &&
        !SameText(nameSpace, u"root\\cimv2"))
        return WBEM_E_INVALID_NAMESPACE;
    *out = new WbemServices;
    return S_OK;
}

HRESULT CoSetProxyBlanket(HostUnknown* proxy, std::uint32_t /*authn*/, std::uint32_t /*authz*/,
                          const char16_t* /*principal*/, std::uint32_t /*authnLevel*/, std::uint32_t /*impersonation*/,
                          void* /*authInfo*/, std::uint32_t /*capabilities*/)
{
    auto* services = dynamic_cast<WbemServices*>(proxy);
    if (services == nullptr)
        return E_INVALIDARG;
    services->blanketSet_ = true;
    return S_OK;
}

HRESULT WbemServices::CreateInstanceEnum(const char16_t* className, std::int32_t /*flags*/, void* /*context*/,
                                         WbemEnumerator** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (!SameText(className, u"Win32_PNPEntity"))
        return WBEM_E_INVALID_CLASS;
    auto* it = new WbemEnumerator;
    it->entities_ = {
        {u"ACPI\\PNP0C0C\\2&DABA3FF&0", true},
        {u"HID\\VID_046D&PID_C31C&MI_00\\7&3A9F1D2&0&0000", true},
        {u"HID\\VID_046D&PID_C077\\7&21C1E2B&0&0000", true},
        {u"ROOT\\LEGACY_BEEP\\0000", true},
        {u"", false}, // some entities carry no device id at all
    };
    auto& m = host_input::TheMachine();
    std::lock_guard<std::mutex> guard(m.lock);
    for (const auto& pad : m.pads)
        if (pad.attached)
            it->entities_.push_back({HostUtf_8To16(pad.desc.pnpDeviceId), true});
    *out = it;
    return S_OK;
}

HRESULT WbemEnumerator::Next(std::int32_t /*timeoutMs*/, std::uint32_t count, WbemClassObject** objects,
                             std::uint32_t* returned)
{
    if (objects == nullptr || returned == nullptr)
        return E_POINTER;
    *returned = 0;
    while (*returned < count && next_ < entities_.size())
    {
        const auto& entity = entities_[next_++];
        objects[(*returned)++] = new WbemClassObject(entity.first, entity.second);
    }
    return *returned == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
}

HRESULT WbemClassObject::Get(const char16_t* name, std::int32_t /*flags*/, HostVariant* value, void* /*type*/,
                             void* /*flavor*/)
{
    if (value == nullptr)
        return E_POINTER;
    VariantClear(value);
    if (!SameText(name, u"DeviceID"))
        return WBEM_E_NOT_FOUND;
    if (!hasId_)
    {
        value->vt = VT_NULL;
        return S_OK;
    }
    value->vt = VT_BSTR;
    value->text = deviceId_;
    return S_OK;
}
