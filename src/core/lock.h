// Spin locks, recursive locks and their scoped guards.
//
//   SpinLock lock = 0;
//   {
//       SpinLockGuard guard(&lock);      // SpinLock_Acquire ... SpinLock_Release on scope exit
//       counter += 1;
//   }
//   RecursiveLock registryLock;          // {0, 8}
//   RecursiveLock_Acquire(&registryLock); // locks only while a frame phase runs on the workers
//   RecursiveLock_Release(&registryLock);
//
// Thread contract:
// - A SpinLock may be taken by any thread; it is not recursive and its owner is not recorded.
// - A RecursiveLock serves the main thread and the phase workers only (worker index 0..7). It locks
//   only while `ThreadingActive` reads 1, which changes between phases on the main thread while no
//   worker runs; so never hold one across a phase boundary. Threads outside the worker set (file
//   access, save data, audio) must use spin locks or critical sections instead.
// - Every busy wait of the program backs off through `Thread_YieldWait` (at least 40 microseconds).
#pragma once

#include <cstdint>

// 32-bit lock word: 0 free, 1 held.
using SpinLock = std::uint32_t;

struct RecursiveLock
{
    std::int32_t count = 0; // recursion depth of the owner
    std::int32_t owner = 8; // worker index 0..7 of the holder, 8 while free
};
static_assert(sizeof(RecursiveLock) == 8, "recursive locks are embedded in records as two words");

inline constexpr std::int32_t kRecursiveLockFree = 8;
// Failed compare-exchange attempts before a spinning thread yields for at least 40 microseconds.
inline constexpr int kSpinAttemptsBeforeYield = 128;
inline constexpr int kYieldWaitMicroseconds = 40;

// A 32-bit word shared between threads and read or written only atomically, through the same
// load/store calls as std::atomic (orders are std::memory_order values). It keeps <atomic> out of
// this header, which most of the program includes.
struct SharedWord
{
    std::uint32_t value = 0;

    std::uint32_t load() const { return __atomic_load_n(&value, __ATOMIC_SEQ_CST); }
    template <class Order>
    std::uint32_t load(Order order) const
    {
        return __atomic_load_n(&value, static_cast<int>(order));
    }
    void store(std::uint32_t word) { __atomic_store_n(&value, word, __ATOMIC_SEQ_CST); }
    template <class Order>
    void store(std::uint32_t word, Order order)
    {
        __atomic_store_n(&value, word, static_cast<int>(order));
    }
};

// 1 while a frame phase runs on the worker threads, else 0 (written only by the phase runner).
extern SharedWord ThreadingActive;

// Returns once the word went from 0 to 1 by this thread. Never fails.
void SpinLock_Acquire(SpinLock* word);
// Atomic exchange with 0.
inline void SpinLock_Release(SpinLock* word)
{
    __atomic_exchange_n(word, 0u, __ATOMIC_RELEASE);
}
// Release by a plain store: one interlocked operation per lock/unlock pair instead of two. The heaps
// and pools use it on their hot paths.
inline void SpinLock_ReleaseStore(SpinLock* word)
{
    __atomic_store_n(word, 0u, __ATOMIC_RELEASE);
}
// One compare-exchange; true when the lock was taken.
inline bool SpinLock_TryAcquire(SpinLock* word)
{
    SpinLock expected = 0;
    return __atomic_compare_exchange_n(word, &expected, 1u, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

// No-op while `ThreadingActive` is 0; otherwise takes the lock for the calling worker (recursion counted).
void RecursiveLock_Acquire(RecursiveLock* lock);
// No-op while `ThreadingActive` is 0; otherwise drops one level and frees the lock at depth 0.
void RecursiveLock_Release(RecursiveLock* lock);
// Back to {0, 8}.
void RecursiveLock_Reset(RecursiveLock* lock);

// Yields the processor until at least 40 microseconds have passed.
void Thread_YieldWait();
// Returns when the word reads `value`, pausing and yield-waiting between looks.
void SpinWait_UntilEqual(const std::uint32_t* word, std::uint32_t value);
void SpinWait_UntilEqual(const std::int32_t* word, std::int32_t value);

// Seams for tests that count the back-off: `pause` runs between failed attempts, `yieldWait` when the
// attempt budget is used up. Null restores the defaults (a short pause; Thread_YieldWait).
struct SpinBackoffHooks
{
    void (*pause)() = nullptr;
    void (*yieldWait)() = nullptr;
};
void SpinLock_SetBackoffHooks(const SpinBackoffHooks& hooks);

// Scoped guards: the lock is taken when the guard is built and released by its destructor.
class LockGuard
{
public:
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    virtual ~LockGuard() = default;

protected:
    explicit LockGuard(void* lock) : lock_(lock) {}
    void* lock_;
};

class SpinLockGuard final : public LockGuard
{
public:
    explicit SpinLockGuard(SpinLock* word) : LockGuard(word) { SpinLock_Acquire(word); }
    ~SpinLockGuard() override; // SpinLockGuard_Release
};

class RecursiveLockGuard final : public LockGuard
{
public:
    explicit RecursiveLockGuard(RecursiveLock* lock) : LockGuard(lock) { RecursiveLock_Acquire(lock); }
    ~RecursiveLockGuard() override; // RecursiveLockGuard_Release
};
