#include "core/lock.h"

#include "core/diagnostics.h"
#include "core/thread.h"
#include "core/timer.h"

#include <atomic>
#include <sched.h>

// SharedWord hands std::memory_order values straight to the __atomic built-ins.
static_assert(static_cast<int>(std::memory_order_relaxed) == __ATOMIC_RELAXED &&
              static_cast<int>(std::memory_order_acquire) == __ATOMIC_ACQUIRE &&
              static_cast<int>(std::memory_order_release) == __ATOMIC_RELEASE &&
              static_cast<int>(std::memory_order_acq_rel) == __ATOMIC_ACQ_REL &&
              static_cast<int>(std::memory_order_seq_cst) == __ATOMIC_SEQ_CST);

SharedWord ThreadingActive;

namespace
{

void DefaultPause()
{
    // A short pause between attempts: enough to let the holder's store reach us, not a sleep.
    for (int i = 0; i < 32; ++i)
    {
        __builtin_ia32_pause();
    }
}

std::atomic<void (*)()> g_pause{&DefaultPause};
std::atomic<void (*)()> g_yieldWait{&Thread_YieldWait};

// The shared back-off of every spinning acquire: pause between attempts, yield-wait after 128.
class Backoff
{
public:
    void Step()
    {
        if (--budget_ > 0)
        {
            g_pause.load(std::memory_order_relaxed)();
            return;
        }
        g_yieldWait.load(std::memory_order_relaxed)();
        budget_ = kSpinAttemptsBeforeYield;
    }

private:
    int budget_ = kSpinAttemptsBeforeYield;
};

} // namespace

void SpinLock_SetBackoffHooks(const SpinBackoffHooks& hooks)
{
    g_pause.store(hooks.pause != nullptr ? hooks.pause : &DefaultPause, std::memory_order_relaxed);
    g_yieldWait.store(hooks.yieldWait != nullptr ? hooks.yieldWait : &Thread_YieldWait, std::memory_order_relaxed);
}

void SpinLock_Acquire(SpinLock* word)
{
    if (SpinLock_TryAcquire(word))
    {
        return;
    }
    Backoff backoff;
    for (;;)
    {
        backoff.Step();
        // Look before the locked instruction so waiters do not bounce the line while it is held.
        if (std::atomic_ref<SpinLock>(*word).load(std::memory_order_relaxed) == 0 && SpinLock_TryAcquire(word))
        {
            return;
        }
    }
}

void RecursiveLock_Acquire(RecursiveLock* lock)
{
    if (ThreadingActive.load(std::memory_order_acquire) == 0)
    {
        return;
    }
    const std::int32_t me = Thread_WorkerIndex();
#if defined(HALVANE_VALIDATE)
    if (me < 0)
    {
        // Threads outside the worker set share index -1: the lock would not keep them apart.
        Diag_Print("RecursiveLock_Acquire: called from a thread outside the worker set\n");
    }
#endif
    std::atomic_ref<std::int32_t> owner(lock->owner);
    Backoff backoff;
    for (;;)
    {
        std::int32_t expected = kRecursiveLockFree;
        if (owner.compare_exchange_strong(expected, me, std::memory_order_acquire, std::memory_order_relaxed) ||
            expected == me)
        {
            break;
        }
        backoff.Step();
    }
    std::atomic_ref<std::int32_t>(lock->count).fetch_add(1, std::memory_order_relaxed);
}

void RecursiveLock_Release(RecursiveLock* lock)
{
    if (ThreadingActive.load(std::memory_order_acquire) == 0)
    {
        return;
    }
    if (std::atomic_ref<std::int32_t>(lock->count).fetch_sub(1, std::memory_order_relaxed) == 1)
    {
        std::atomic_ref<std::int32_t>(lock->owner).exchange(kRecursiveLockFree, std::memory_order_release);
    }
}

void RecursiveLock_Reset(RecursiveLock* lock)
{
    lock->count = 0;
    lock->owner = kRecursiveLockFree;
}

void Thread_YieldWait()
{
    const std::uint64_t start = Timer_Read();
    do
    {
        sched_yield();
    } while (Timer_TicksToUs(Timer_Read() - start) < kYieldWaitMicroseconds);
}

void SpinWait_UntilEqual(const std::uint32_t* word, std::uint32_t value)
{
    while (__atomic_load_n(word, __ATOMIC_ACQUIRE) != value)
    {
        g_pause.load(std::memory_order_relaxed)();
        Thread_YieldWait();
    }
}

void SpinWait_UntilEqual(const std::int32_t* word, std::int32_t value)
{
    SpinWait_UntilEqual(reinterpret_cast<const std::uint32_t*>(word), static_cast<std::uint32_t>(value));
}

SpinLockGuard::~SpinLockGuard()
{
    SpinLock_Release(static_cast<SpinLock*>(lock_));
}

RecursiveLockGuard::~RecursiveLockGuard()
{
    RecursiveLock_Release(static_cast<RecursiveLock*>(lock_));
}
