// Internal to the heaps and pools: the scoped lock of one heap or pool request.
//
//   HeapLockScope lock(&heap->lock, (flags & heap->flags & kHeapFlagLocked) != 0);
//   ... touch the heap ...
//   lock.Release();   // optional: before reporting, since the diagnostic sink may allocate
//
// The lock is skipped while the process has a single thread (the C library's own flag, the same test
// its allocator makes before its locks): nobody can hold the lock or race us then. The flag turns
// false inside pthread_create, before the second thread exists, and the new thread starts after
// everything this one did unlocked; it never turns true while another thread may be inside a heap.
//
// Thread contract: any thread. The lock is a spin lock with the program's back-off; uncontended it
// costs one compare-exchange and a plain store to release.
#pragma once

#include "core/lock.h"

#include <sys/single_threaded.h>

class HeapLockScope
{
public:
    HeapLockScope(SpinLock* word, bool wanted) : word_(wanted && __libc_single_threaded == 0 ? word : nullptr)
    {
        if (word_ != nullptr && !SpinLock_TryAcquire(word_))
        {
            SpinLock_Acquire(word_);
        }
    }
    ~HeapLockScope() { Release(); }
    void Release()
    {
        if (word_ != nullptr)
        {
            SpinLock_ReleaseStore(word_);
            word_ = nullptr;
        }
    }
    HeapLockScope(const HeapLockScope&) = delete;
    HeapLockScope& operator=(const HeapLockScope&) = delete;

private:
    SpinLock* word_;
};
