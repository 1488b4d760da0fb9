// The software device's thread plumbing, private to the stand-in: the device lock every call takes,
// the thread that created the device and the set of live children it orphans when it dies.
#pragma once

#include "host/d3d9/device.h"

#include <mutex>
#include <thread>
#include <unordered_set>

struct D3D9DevicePlumbing
{
    std::recursive_mutex lock;
    std::thread::id creatorThread = std::this_thread::get_id();
    std::unordered_set<D3D9DeviceChild*> children;
};

// Holds the device lock for one call and counts it.
struct IDirect3DDevice9::CallGuard
{
    CallGuard(IDirect3DDevice9* device, D3D9Call call);
    std::lock_guard<std::recursive_mutex> hold;
};
