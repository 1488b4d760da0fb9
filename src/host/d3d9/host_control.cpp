#include "host/d3d9/d3d9_host.h"

#include <atomic>
#include <mutex>

namespace
{

struct Fault
{
    HRESULT result;
    std::uint32_t times;
};

std::mutex gFaultLock;
Fault gFaults[D3D9Call_Count];
std::atomic<bool> gAnyFault{false};

std::mutex gDeviceLock;
std::vector<IDirect3DDevice9*> gDevices; // live devices, oldest first

} // namespace

void D3D9Host_FailNext(D3D9Call call, HRESULT result, std::uint32_t times)
{
    if (call >= D3D9Call_Count)
        return;
    std::lock_guard<std::mutex> lock(gFaultLock);
    gFaults[call] = {result, times};
    gAnyFault = true;
}

void D3D9Host_ClearFaults()
{
    std::lock_guard<std::mutex> lock(gFaultLock);
    for (Fault& f : gFaults)
        f = {};
    gAnyFault = false;
}

HRESULT D3D9Host_TakeFault(D3D9Call call)
{
    if (!gAnyFault.load(std::memory_order_relaxed) || call >= D3D9Call_Count)
        return S_OK;
    std::lock_guard<std::mutex> lock(gFaultLock);
    Fault& f = gFaults[call];
    if (f.times == 0)
        return S_OK;
    --f.times;
    return f.result;
}

// Called by the device on creation and destruction.
void D3D9Host_RegisterDevice(IDirect3DDevice9* device, bool live)
{
    std::lock_guard<std::mutex> lock(gDeviceLock);
    if (live)
        gDevices.push_back(device);
    else
        std::erase(gDevices, device);
}

IDirect3DDevice9* D3D9Host_CurrentDevice()
{
    std::lock_guard<std::mutex> lock(gDeviceLock);
    return gDevices.empty() ? nullptr : gDevices.back();
}

void D3D9Host_LoseDevice(IDirect3DDevice9* device)
{
    device->HostSetCooperativeState(D3D9CooperativeState::Lost);
}

void D3D9Host_AllowReset(IDirect3DDevice9* device)
{
    device->HostSetCooperativeState(D3D9CooperativeState::NotReset);
}

D3D9CooperativeState D3D9Host_CooperativeState(IDirect3DDevice9* device)
{
    return device->HostCooperativeState();
}

const D3D9FrameCounters& D3D9Host_FrameCounters(IDirect3DDevice9* device)
{
    return device->HostCurrentCounters();
}

const D3D9FrameCounters& D3D9Host_LastFrameCounters(IDirect3DDevice9* device)
{
    return device->HostLastCounters();
}

void D3D9Host_ResetCounters(IDirect3DDevice9* device)
{
    device->HostResetCounters();
}

void D3D9Host_SetCallLog(IDirect3DDevice9* device, bool on)
{
    device->HostSetCallLog(on);
}

std::vector<D3D9LoggedCall> D3D9Host_CallLog(IDirect3DDevice9* device, bool lastFrame)
{
    return device->HostCallLog(lastFrame);
}

std::uint64_t D3D9Host_PresentCount(IDirect3DDevice9* device)
{
    return device->HostPresentCount();
}

std::size_t D3D9Host_LiveObjects(IDirect3DDevice9* device)
{
    return device->HostLiveChildren();
}

std::uint32_t D3D9Host_CrossThreadCalls(IDirect3DDevice9* device)
{
    return device->HostCrossThreadCalls();
}

void D3D9Host_Reset()
{
    D3D9Host_ResetAdapters();
    D3D9Host_ClearFaults();
}
