#include "host/com/com.h"

#include "host/audio/xaudio2.h"
#include "host/input/wmi.h"

#include <atomic>

namespace
{

struct ThreadCom
{
    int count = 0;
    std::uint32_t model = 0;
};
thread_local ThreadCom t_com;
std::atomic<HRESULT> g_failInitialize{S_OK};

} // namespace

HRESULT CoInitializeEx(void* /*reserved*/, std::uint32_t flags)
{
    if (HRESULT hr = g_failInitialize.load(); FAILED(hr))
        return hr;
    std::uint32_t model = flags & kCoInitApartmentThreaded;
    if (t_com.count > 0)
    {
        if (t_com.model != model)
            return kRpcEChangedMode;
        ++t_com.count;
        return S_FALSE;
    }
    t_com.count = 1;
    t_com.model = model;
    return S_OK;
}

void CoUninitialize()
{
    if (t_com.count > 0)
        --t_com.count;
}

bool HostCom_IsInitialized()
{
    return t_com.count > 0;
}

void HostCom_FailInitialize(HRESULT hr)
{
    g_failInitialize.store(hr);
}

HRESULT CoCreateInstance(const GUID& clsid, void* outer, std::uint32_t /*context*/, const GUID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (outer != nullptr)
        return static_cast<HRESULT>(0x80040110u); // aggregation is not supported
    if (!HostCom_IsInitialized())
        return kCoENotInitialized;
    if (clsid == kClsidXAudio2)
        return HostAudio_CreateEngine(iid, out);
    if (clsid == kClsidWbemLocator)
        return HostWmi_CreateLocator(iid, out);
    return kRegDbEClassNotReg;
}
