#include "host/input/input_machine.h"
#include "host/input/wmi.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Every DeviceID the management service lists, or empty when a step fails.
std::vector<std::u16string> DeviceIds()
{
    std::vector<std::u16string> ids;
    WbemLocator* locator = nullptr;
    if (FAILED(CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxInprocServer, kIidWbemLocator,
                                reinterpret_cast<void**>(&locator))))
        return ids;
    WbemServices* services = nullptr;
    if (SUCCEEDED(
            locator->ConnectServer(u"\\\\.\\root\\cimv2", nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)))
    {
        EXPECT_EQ(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
                  S_OK);
        WbemEnumerator* it = nullptr;
        EXPECT_EQ(services->CreateInstanceEnum(u"Win32_Processor", 0, nullptr, &it), WBEM_E_INVALID_CLASS);
        if (SUCCEEDED(services->CreateInstanceEnum(u"Win32_PNPEntity", 0, nullptr, &it)))
        {
            WbemClassObject* batch[3];
            std::uint32_t n = 0;
            while (SUCCEEDED(it->Next(10000, 3, batch, &n)) && n > 0)
                for (std::uint32_t i = 0; i < n; ++i)
                {
                    HostVariant v;
                    if (SUCCEEDED(batch[i]->Get(u"DeviceID", 0, &v, nullptr, nullptr)) && v.vt == VT_BSTR)
                        ids.push_back(v.text);
                    EXPECT_EQ(batch[i]->Get(u"Name", 0, &v, nullptr, nullptr), WBEM_E_NOT_FOUND);
                    batch[i]->Release();
                }
            it->Release();
        }
        services->Release();
    }
    locator->Release();
    return ids;
}

TEST(Management, ListsControllersWithTheirVendorAndProductIds)
{
    HostInput_Reset();
    HostInput_AttachPad(HostInput_GenericPad(0x0079, 0x0006, u"USB Gamepad"));
    ASSERT_EQ(CoInitializeEx(nullptr, kCoInitMultithreaded), S_OK);
    auto ids = DeviceIds();
    CoUninitialize();
    int xinput = 0, generic = 0;
    for (const auto& id : ids)
    {
        std::string narrow(id.begin(), id.end());
        xinput += narrow.find("VID_045E&PID_028E&IG_") != std::string::npos;
        generic += narrow.find("VID_0079&PID_0006\\") != std::string::npos;
    }
    EXPECT_EQ(xinput, 1);
    EXPECT_EQ(generic, 1);
    EXPECT_GT(ids.size(), 2u);
}

TEST(Management, NeedsTheRuntimeAndCanBeUnavailable)
{
    HostInput_Reset();
    EXPECT_TRUE(DeviceIds().empty()) << "the runtime is not initialised on this thread";
    ASSERT_EQ(CoInitializeEx(nullptr, kCoInitMultithreaded), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, kCoInitMultithreaded), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, kCoInitApartmentThreaded), kRpcEChangedMode);
    HostInput_Script().managementUnavailable = true;
    EXPECT_TRUE(DeviceIds().empty());
    CoUninitialize();
    CoUninitialize();
    EXPECT_FALSE(HostCom_IsInitialized());
    HostInput_Reset();
}

} // namespace
