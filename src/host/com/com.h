// The small part of the component-object runtime that the stand-ins need: GUIDs, per-thread
// initialisation, reference-counted objects and creation by class id.
//
//   HRESULT hr = CoInitializeEx(nullptr, kCoInitMultithreaded);     // S_OK first, S_FALSE again
//   XAudio2Engine* engine = nullptr;
//   hr = CoCreateInstance(kClsidXAudio2, nullptr, kClsctxInprocServer, kIidXAudio2, (void**)&engine);
//   ...
//   engine->Release();
//   CoUninitialize();
//
// Thread contract: initialisation is counted per thread (as on the real platform); objects are
// created on any thread that initialised the runtime. Classes that need the runtime refuse with
// kCoENotInitialized when the calling thread has not initialised it.
#pragma once

#include "core/result.h"
#include "host/com/guid.h"

#include <atomic>
#include <cstdint>

inline constexpr HRESULT kCoENotInitialized = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT kRegDbEClassNotReg = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT kRpcEChangedMode = static_cast<HRESULT>(0x80010106u);
inline constexpr std::uint32_t kCoInitMultithreaded = 0x0;
inline constexpr std::uint32_t kCoInitApartmentThreaded = 0x2;
inline constexpr std::uint32_t kClsctxInprocServer = 0x1;

// S_OK for the thread's first initialisation, S_FALSE for a nested one. Fails with
// kRpcEChangedMode when the thread is initialised with the other concurrency model, and with the
// scripted failure (HostCom_FailInitialize) when one is set.
HRESULT CoInitializeEx(void* reserved, std::uint32_t flags);
void CoUninitialize();
// Whether the calling thread has initialised the runtime.
bool HostCom_IsInitialized();
// Test switch: CoInitializeEx answers `hr` (a failure) until cleared with S_OK.
void HostCom_FailInitialize(HRESULT hr);

// Creates an object of a class the stand-ins know (the sound engine, the management locator).
// Unknown class: kRegDbEClassNotReg. Runtime not initialised on this thread: kCoENotInitialized.
HRESULT CoCreateInstance(const GUID& clsid, void* outer, std::uint32_t context, const GUID& iid, void** out);

// Base of every reference-counted stand-in object: Release deletes at zero and returns the new count.
class HostUnknown
{
public:
    std::uint32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release()
    {
        std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    HostUnknown() = default;
    virtual ~HostUnknown() = default;
    HostUnknown(const HostUnknown&) = delete;
    HostUnknown& operator=(const HostUnknown&) = delete;

private:
    std::atomic<std::uint32_t> refs_{1};
};
