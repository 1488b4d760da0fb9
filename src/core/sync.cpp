#include "core/sync.h"

#include "core/timer.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/futex.h>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{

// Rounds of pause a waiter spends before it sleeps. A phase hand-off normally lands within this
// window, so the workers rarely pay for a kernel wake-up between phases.
constexpr int kWaitSpinRounds = 2000;
// A long spin looks at the clock after this many pauses (about a microsecond on current processors)
// and yields its processor at every kSpinChecksPerYield-th look, so a thread ready to run there (one
// of ours holding the work waited for, when the machine is oversubscribed) is not starved.
constexpr int kSpinPausesPerCheck = 64;
constexpr int kSpinChecksPerYield = 8;
// A gap this long between two looks at the clock means the spinner was not running meanwhile.
constexpr std::uint64_t kSpinPreemptedNs = 50000;

void CpuPause()
{
    __builtin_ia32_pause();
}

int FutexWait(std::uint32_t* word, std::uint32_t expected, const timespec* timeout)
{
    return static_cast<int>(syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0));
}

void FutexWake(std::uint32_t* word, int count)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

int FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t expected, const timespec* timeout)
{
    return FutexWait(reinterpret_cast<std::uint32_t*>(word), expected, timeout);
}

void FutexWake(std::atomic<std::uint32_t>* word, int count)
{
    FutexWake(reinterpret_cast<std::uint32_t*>(word), count);
}

// The critical section's words are plain in the header (it is embedded in many records); every
// access goes through these views.
std::atomic_ref<std::uint32_t> SectionState(CriticalSection* section)
{
    return std::atomic_ref<std::uint32_t>(section->state);
}

std::atomic_ref<const void*> SectionOwner(CriticalSection* section)
{
    return std::atomic_ref<const void*>(section->owner);
}

// Remaining time until `deadline` (in Timer_Read ticks); false when it has passed.
bool Remaining(std::uint64_t deadline, timespec* out)
{
    const std::uint64_t now = Timer_Read();
    if (now >= deadline)
    {
        return false;
    }
    const std::uint64_t left = deadline - now;
    out->tv_sec = static_cast<time_t>(left / 1000000000ull);
    out->tv_nsec = static_cast<long>(left % 1000000000ull);
    return true;
}

thread_local char t_criticalSectionMarker;

// Sleeps on `word` (expected 0) until `ready()` holds or the deadline passes; counts itself in
// `sleepers` so that wakers know a system call is needed. True when ready() held.
template <class Ready>
bool SleepUntil(std::atomic<std::uint32_t>* word, std::atomic<std::int32_t>* sleepers, Ready ready, bool limited,
                std::uint64_t deadline)
{
    sleepers->fetch_add(1, std::memory_order_seq_cst);
    bool result = false;
    for (;;)
    {
        if (ready())
        {
            result = true;
            break;
        }
        timespec left;
        if (limited && !Remaining(deadline, &left))
        {
            break;
        }
        FutexWait(word, 0, limited ? &left : nullptr);
    }
    sleepers->fetch_sub(1, std::memory_order_seq_cst);
    return result;
}

} // namespace

// One cache line each: the phase runner's four semaphores are hammered by different threads at once.
struct alignas(64) Semaphore
{
    std::atomic<std::uint32_t> count{0};
    std::atomic<std::int32_t> sleepers{0};
};

Semaphore* Semaphore_Create()
{
    return new (std::nothrow) Semaphore;
}

bool Semaphore_Release(Semaphore* semaphore, std::int32_t count)
{
    if (semaphore == nullptr || count <= 0)
    {
        return false;
    }
    std::uint32_t current = semaphore->count.load(std::memory_order_relaxed);
    do
    {
        if (current + static_cast<std::uint32_t>(count) > static_cast<std::uint32_t>(kSemaphoreMaximum))
        {
            return false;
        }
    } while (!semaphore->count.compare_exchange_weak(current, current + count, std::memory_order_seq_cst));
    if (semaphore->sleepers.load(std::memory_order_seq_cst) > 0)
    {
        FutexWake(&semaphore->count, count);
    }
    return true;
}

namespace
{

bool TryTake(Semaphore* semaphore)
{
    std::uint32_t current = semaphore->count.load(std::memory_order_relaxed);
    while (current > 0)
    {
        if (semaphore->count.compare_exchange_weak(current, current - 1, std::memory_order_seq_cst))
        {
            return true;
        }
    }
    return false;
}

// Spins up to `microseconds` on the clock for a count to take; true when one was taken. A spinner
// that finds it lost its processor for a while (between two looks at the clock, or in a yield that let
// another thread run) gives up at once: the machine has more ready threads than processors, and the
// spin would only take time from them, the holders of the work waited for among them.
bool SpinTake(Semaphore* semaphore, std::uint32_t microseconds)
{
    const std::uint64_t start = Timer_Read();
    const std::uint64_t budget = static_cast<std::uint64_t>(microseconds) * 1000u; // the timer counts ns
    std::uint64_t last = start;
    for (int check = 1;; ++check)
    {
        for (int i = 0; i < kSpinPausesPerCheck; ++i)
        {
            if (TryTake(semaphore))
            {
                return true;
            }
            CpuPause();
        }
        if (check % kSpinChecksPerYield == 0)
        {
            sched_yield();
        }
        const std::uint64_t now = Timer_Read();
        if (now - start >= budget || now - last >= kSpinPreemptedNs)
        {
            return false;
        }
        last = now;
    }
}

bool WaitUntil(Semaphore* semaphore, bool limited, std::uint64_t deadline, bool spinFirst = true)
{
    for (int i = 0; spinFirst && i < kWaitSpinRounds; ++i)
    {
        if (TryTake(semaphore))
        {
            return true;
        }
        CpuPause();
    }
    return SleepUntil(
        &semaphore->count, &semaphore->sleepers, [semaphore] { return TryTake(semaphore); }, limited, deadline);
}

} // namespace

void Semaphore_Wait(Semaphore* semaphore)
{
    if (semaphore == nullptr)
    {
        return;
    }
    WaitUntil(semaphore, false, 0);
}

bool Semaphore_TryWait(Semaphore* semaphore)
{
    return semaphore != nullptr && TryTake(semaphore);
}

void Semaphore_WaitSpinning(Semaphore* semaphore, std::uint32_t spinMicroseconds)
{
    if (semaphore == nullptr)
    {
        return;
    }
    if (spinMicroseconds == 0)
    {
        WaitUntil(semaphore, false, 0);
        return;
    }
    if (!SpinTake(semaphore, spinMicroseconds))
    {
        WaitUntil(semaphore, false, 0, false);
    }
}

bool Semaphore_WaitTimeout(Semaphore* semaphore, std::uint32_t milliseconds)
{
    if (semaphore == nullptr)
    {
        return false;
    }
    if (milliseconds == kWaitInfinite)
    {
        return WaitUntil(semaphore, false, 0);
    }
    return WaitUntil(semaphore, true, Timer_Read() + static_cast<std::uint64_t>(milliseconds) * 1000000ull);
}

void Semaphore_Close(Semaphore* semaphore)
{
    delete semaphore;
}

struct alignas(16) EventRecord
{
    std::atomic<std::uint32_t> state{1}; // created signalled
    std::atomic<std::int32_t> sleepers{0};
    std::uint8_t reserved[56];
};
static_assert(sizeof(EventRecord) == 64, "64-byte event records");

EventRecord* Event_Create()
{
    void* memory = std::aligned_alloc(16, sizeof(EventRecord));
    if (memory == nullptr)
    {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(EventRecord));
    return new (memory) EventRecord;
}

void Event_Destroy(EventRecord* event)
{
    if (event != nullptr)
    {
        event->~EventRecord();
        std::free(event);
    }
}

void Event_Set(EventRecord* event)
{
    event->state.store(1, std::memory_order_seq_cst);
    if (event->sleepers.load(std::memory_order_seq_cst) > 0)
    {
        FutexWake(&event->state, 0x7FFFFFFF);
    }
}

void Event_Reset(EventRecord* event)
{
    event->state.store(0, std::memory_order_seq_cst);
}

bool Event_IsSet(const EventRecord* event)
{
    return event->state.load(std::memory_order_acquire) != 0;
}

bool Event_Wait(EventRecord* event, std::uint32_t milliseconds)
{
    if (event->state.load(std::memory_order_acquire) != 0)
    {
        return true;
    }
    const bool limited = milliseconds != kWaitInfinite;
    const std::uint64_t deadline = Timer_Read() + static_cast<std::uint64_t>(milliseconds) * 1000000ull;
    return SleepUntil(
        &event->state, &event->sleepers, [event] { return event->state.load(std::memory_order_seq_cst) != 0; }, limited,
        deadline);
}

void CriticalSection_Init(CriticalSection* section, std::int32_t spinCount)
{
    SectionState(section).store(0, std::memory_order_relaxed);
    SectionOwner(section).store(nullptr, std::memory_order_relaxed);
    section->recursion = 0;
    section->spinCount = spinCount;
}

void CriticalSection_Delete(CriticalSection* section)
{
    SectionOwner(section).store(nullptr, std::memory_order_relaxed);
    section->recursion = 0;
}

bool CriticalSection_TryEnter(CriticalSection* section)
{
    const void* self = &t_criticalSectionMarker;
    std::uint32_t expected = 0;
    if (SectionState(section).compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                      std::memory_order_relaxed))
    {
        SectionOwner(section).store(self, std::memory_order_relaxed);
        return true;
    }
    if (SectionOwner(section).load(std::memory_order_relaxed) == self)
    {
        ++section->recursion;
        return true;
    }
    return false;
}

void CriticalSection_Enter(CriticalSection* section)
{
    if (CriticalSection_TryEnter(section))
    {
        return;
    }
    const void* self = &t_criticalSectionMarker;
    for (std::int32_t i = 0; i < section->spinCount; ++i)
    {
        CpuPause();
        std::uint32_t expected = 0;
        if (SectionState(section).load(std::memory_order_relaxed) == 0 &&
            SectionState(section).compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                          std::memory_order_relaxed))
        {
            SectionOwner(section).store(self, std::memory_order_relaxed);
            return;
        }
    }
    // Mark the lock contended so the holder wakes us when it leaves.
    while (SectionState(section).exchange(2, std::memory_order_acquire) != 0)
    {
        FutexWait(&section->state, 2, nullptr);
    }
    SectionOwner(section).store(self, std::memory_order_relaxed);
}

void CriticalSection_Leave(CriticalSection* section)
{
    if (section->recursion > 0)
    {
        --section->recursion;
        return;
    }
    SectionOwner(section).store(nullptr, std::memory_order_relaxed);
    if (SectionState(section).exchange(0, std::memory_order_release) == 2)
    {
        FutexWake(&section->state, 1);
    }
}
