// Reference counting of the software graphics device's objects, and the base of every object a
// device creates.
//
//   IDirect3DTexture9* texture = ...;          // created with one reference
//   texture->AddRef();                         // 2
//   std::uint32_t left = texture->Release();   // 1: Release returns the new count
//
// Two kinds of objects exist. Created objects start with one reference and are destroyed when the
// count returns to 0. Contained objects (the surfaces of a texture's levels, the back buffers and the
// automatic depth surface of a device) start at 0 and live as long as their container: their own
// count only says how many outside references exist, and releasing them to 0 destroys nothing.
// When the container goes first, a contained object that still has references becomes free-standing
// and is destroyed by its last Release.
//
// A device keeps a reference on what is bound to it (textures, targets, buffers, declarations,
// shaders), as callers expect; an object whose count is driven to 0 while bound is unbound by the
// device before it goes, so a device never holds a destroyed object.
//
// Thread contract: counts are atomic. Destruction runs on the thread of the last Release.
#pragma once

#include "core/result.h"

#include <atomic>
#include <cstdint>

class IDirect3DDevice9;

class D3D9Unknown
{
public:
    std::uint32_t AddRef();
    // Drops one reference and returns the new count; a Release on a count of 0 changes nothing.
    std::uint32_t Release();
    // The current count (for the stand-in's checks and for tests).
    std::uint32_t RefCount() const { return refs_.load(std::memory_order_acquire); }

protected:
    explicit D3D9Unknown(std::uint32_t initialCount) : refs_(initialCount) {}
    virtual ~D3D9Unknown() = default;
    D3D9Unknown(const D3D9Unknown&) = delete;
    D3D9Unknown& operator=(const D3D9Unknown&) = delete;

    // Runs when the count reaches 0. Created objects delete themselves here.
    virtual void OnLastRelease();

private:
    std::atomic<std::uint32_t> refs_;
};

// An object that belongs to one device. The device tracks it while both live; when the device is
// destroyed first, the object is orphaned: its device pointer becomes null and its device calls fail
// with D3DERR_INVALIDCALL, while AddRef and Release keep working.
class D3D9DeviceChild : public D3D9Unknown
{
public:
    // The owning device with a reference added (null when orphaned).
    HRESULT GetDevice(IDirect3DDevice9** device);

protected:
    D3D9DeviceChild(IDirect3DDevice9* device, std::uint32_t initialCount);
    ~D3D9DeviceChild() override;
    void OnLastRelease() override;

    IDirect3DDevice9* Device() const { return device_; }
    // Contained objects are never destroyed through their own count (see above).
    bool contained_ = false;
    // A contained object whose container is gone.
    bool detached_ = false;

private:
    friend class IDirect3DDevice9;
    IDirect3DDevice9* device_;
};
