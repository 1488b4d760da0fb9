#include "host/d3d9/unknown.h"

#include "host/d3d9/device.h"

std::uint32_t D3D9Unknown::AddRef()
{
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t D3D9Unknown::Release()
{
    std::uint32_t current = refs_.load(std::memory_order_acquire);
    do
    {
        // An extra Release of a contained object (count already 0) is ignored rather than wrapping.
        if (current == 0)
            return 0;
    } while (!refs_.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
    if (current == 1)
        OnLastRelease();
    return current - 1;
}

void D3D9Unknown::OnLastRelease()
{
    delete this;
}

D3D9DeviceChild::D3D9DeviceChild(IDirect3DDevice9* device, std::uint32_t initialCount)
    : D3D9Unknown(initialCount), device_(device)
{
    if (device_)
        device_->TrackChild(this);
}

D3D9DeviceChild::~D3D9DeviceChild()
{
    if (device_)
        device_->UntrackChild(this);
}

void D3D9DeviceChild::OnLastRelease()
{
    if (contained_ && !detached_)
        return; // lives as long as its container
    if (device_)
        device_->ForgetBindings(this);
    delete this;
}

HRESULT D3D9DeviceChild::GetDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = device_;
    if (!device_)
        return D3DERR_INVALIDCALL;
    device_->AddRef();
    return S_OK;
}
