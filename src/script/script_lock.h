// The recursive lock of the Lua host and its contexts: any thread may take it (compiles run on the
// loader's thread), the owner may take it again (a binding called from Lua calls back into the host),
// and an uncontended take is one compare-exchange, since every call into Lua takes it.
//
//   std::lock_guard<ScriptLock> guard(context->lock);
//
// A contended take backs off through Thread_YieldWait. Thread contract: any thread.
#pragma once

#include "core/lock.h"

#include <atomic>
#include <cstdint>

class ScriptLock
{
public:
    void lock()
    {
        const void* self = Self();
        if (owner_.load(std::memory_order_relaxed) == self)
        {
            ++depth_;
            return;
        }
        for (;;)
        {
            const void* expected = nullptr;
            if (owner_.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            Thread_YieldWait();
        }
        depth_ = 1;
    }

    void unlock()
    {
        if (--depth_ == 0)
            owner_.store(nullptr, std::memory_order_release);
    }

private:
    // A per-thread address that names the calling thread.
    static const void* Self()
    {
        thread_local const char token = 0;
        return &token;
    }

    std::atomic<const void*> owner_{nullptr};
    std::int32_t depth_ = 0;
};
