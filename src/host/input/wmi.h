// The management service's query surface, as far as device detection needs it: a locator
// that connects to "\\.\root\cimv2", enumeration of "Win32_PNPEntity" instances and their
// "DeviceID" text. The entities are those of the input machine (host/input/input_machine.h):
// the keyboard, the mouse, a few system devices and every attached controller.
//
//   CoInitializeEx(nullptr, kCoInitMultithreaded);
//   WbemLocator* locator = nullptr;
//   CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxInprocServer, kIidWbemLocator, (void**)&locator);
//   WbemServices* services = nullptr;
//   locator->ConnectServer(u"\\\\.\\root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
//   CoSetProxyBlanket(services, ...);
//   WbemEnumerator* it = nullptr;
//   services->CreateInstanceEnum(u"Win32_PNPEntity", 0, nullptr, &it);
//   WbemClassObject* objects[20]; std::uint32_t n = 0;
//   while (SUCCEEDED(it->Next(10000, 20, objects, &n)) && n > 0) { ... objects[i]->Get(u"DeviceID", &v) ... }
//
// Thread contract: objects are used on the thread that created them; that thread must have
// initialised the runtime (host/com/com.h).
#pragma once

#include "host/com/com.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr HRESULT WBEM_S_NO_ERROR = 0;
inline constexpr HRESULT WBEM_S_FALSE = 1;
inline constexpr HRESULT WBEM_E_NOT_FOUND = static_cast<HRESULT>(0x80041002u);
inline constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100Eu);
inline constexpr HRESULT WBEM_E_INVALID_CLASS = static_cast<HRESULT>(0x80041010u);
inline constexpr HRESULT WBEM_E_TRANSPORT_FAILURE = static_cast<HRESULT>(0x80041015u);
inline constexpr std::int32_t WBEM_INFINITE = -1;

inline constexpr std::uint32_t RPC_C_AUTHN_WINNT = 10;
inline constexpr std::uint32_t RPC_C_AUTHZ_NONE = 0;
inline constexpr std::uint32_t RPC_C_AUTHN_LEVEL_CALL = 3;
inline constexpr std::uint32_t RPC_C_IMP_LEVEL_IMPERSONATE = 3;
inline constexpr std::uint32_t EOAC_NONE = 0;

extern const GUID kClsidWbemLocator;
extern const GUID kIidWbemLocator;

// A property value: VT_BSTR text or VT_NULL.
inline constexpr std::uint16_t VT_EMPTY = 0;
inline constexpr std::uint16_t VT_NULL = 1;
inline constexpr std::uint16_t VT_BSTR = 8;
struct HostVariant
{
    std::uint16_t vt = VT_EMPTY;
    std::u16string text;
};
inline void VariantClear(HostVariant* v)
{
    if (v != nullptr)
    {
        v->vt = VT_EMPTY;
        v->text.clear();
    }
}

class WbemClassObject : public HostUnknown
{
public:
    // WBEM_E_NOT_FOUND for an unknown property.
    HRESULT Get(const char16_t* name, std::int32_t flags, HostVariant* value, void* type, void* flavor);

private:
    friend class WbemEnumerator;
    explicit WbemClassObject(std::u16string deviceId, bool hasId) : deviceId_(std::move(deviceId)), hasId_(hasId) {}
    std::u16string deviceId_;
    bool hasId_;
};

class WbemEnumerator : public HostUnknown
{
public:
    // Hands out up to `count` objects (each with one reference); WBEM_S_FALSE when fewer remain.
    HRESULT Next(std::int32_t timeoutMs, std::uint32_t count, WbemClassObject** objects, std::uint32_t* returned);

private:
    friend class WbemServices;
    WbemEnumerator() = default;
    std::vector<std::pair<std::u16string, bool>> entities_;
    std::size_t next_ = 0;
};

class WbemServices : public HostUnknown
{
public:
    HRESULT CreateInstanceEnum(const char16_t* className, std::int32_t flags, void* context, WbemEnumerator** out);
    bool BlanketSet() const { return blanketSet_; }

private:
    friend class WbemLocator;
    friend HRESULT CoSetProxyBlanket(HostUnknown*, std::uint32_t, std::uint32_t, const char16_t*, std::uint32_t,
                                     std::uint32_t, void*, std::uint32_t);
    WbemServices() = default;
    bool blanketSet_ = false;
};

class WbemLocator : public HostUnknown
{
public:
    HRESULT ConnectServer(const char16_t* nameSpace, const char16_t* user, const char16_t* password,
                          const char16_t* locale, std::int32_t flags, const char16_t* authority, void* context,
                          WbemServices** out);

private:
    friend HRESULT HostWmi_CreateLocator(const GUID& iid, void** out);
    WbemLocator() = default;
};

HRESULT CoSetProxyBlanket(HostUnknown* proxy, std::uint32_t authn, std::uint32_t authz, const char16_t* principal,
                          std::uint32_t authnLevel, std::uint32_t impersonation, void* authInfo,
                          std::uint32_t capabilities);

// Class factory used by CoCreateInstance.
HRESULT HostWmi_CreateLocator(const GUID& iid, void** out);
