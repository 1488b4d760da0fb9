// Semaphores, events and critical sections.
//
//   Semaphore* s = Semaphore_Create();        // count 0, maximum 0x7FFFFFFF
//   Semaphore_Release(s, 3);                  // three waiters may pass
//   Semaphore_Wait(s);
//   Semaphore_Close(s);
//
//   EventRecord* e = Event_Create();          // manual reset, created signalled
//   Event_Reset(e); ... Event_Set(e);         // waiters pass while it is set
//   Event_Destroy(e);
//
//   CriticalSection cs;
//   CriticalSection_Init(&cs);                // spin count 4096
//   CriticalSection_Enter(&cs); ... CriticalSection_Leave(&cs);   // recursive for the owner
//   CriticalSection_Delete(&cs);
//
// Thread contract: every operation may be called from any thread. A waiter spins briefly before it
// sleeps, so hand-offs between phase workers do not pay a kernel round trip each time.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kSemaphoreMaximum = 0x7FFFFFFF;
inline constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

struct Semaphore;

// Count 0, maximum 0x7FFFFFFF. Null when out of memory.
Semaphore* Semaphore_Create();
// Adds `count` (refused, returning false, when the maximum would be passed).
bool Semaphore_Release(Semaphore* semaphore, std::int32_t count = 1);
// Waits until the count is positive and takes one.
void Semaphore_Wait(Semaphore* semaphore);
// Takes one when the count is positive; false (nothing taken) otherwise. Never waits.
bool Semaphore_TryWait(Semaphore* semaphore);
// As Semaphore_Wait, but for a wait expected to be short: it keeps its processor for up to
// `spinMicroseconds` (pausing, and yielding it every few microseconds to any thread that is ready to
// run there) before it sleeps; it sleeps at once when it finds it lost its processor for a while,
// since the machine then has more ready threads than processors. 0 sleeps after the usual brief spin.
void Semaphore_WaitSpinning(Semaphore* semaphore, std::uint32_t spinMicroseconds);
// As Semaphore_Wait with a limit; false when the time ran out.
bool Semaphore_WaitTimeout(Semaphore* semaphore, std::uint32_t milliseconds);
void Semaphore_Close(Semaphore* semaphore);

// Manual-reset event (64-byte, 16-byte aligned record from the process heap).
struct EventRecord;
// Created signalled. Null when out of memory.
EventRecord* Event_Create();
void Event_Destroy(EventRecord* event);
void Event_Set(EventRecord* event);
void Event_Reset(EventRecord* event);
// True once the event is set; false when `milliseconds` ran out (kWaitInfinite waits for ever).
bool Event_Wait(EventRecord* event, std::uint32_t milliseconds = kWaitInfinite);
bool Event_IsSet(const EventRecord* event);

// Recursive mutual exclusion with a spin phase before sleeping. `state` and `owner` are read and
// written only atomically, by the functions below.
struct CriticalSection
{
    std::uint32_t state = 0; // 0 free, 1 held, 2 held with sleepers
    const void* owner = nullptr;
    std::int32_t recursion = 0;
    std::int32_t spinCount = 0;
};

void CriticalSection_Init(CriticalSection* section, std::int32_t spinCount = 4096);
void CriticalSection_Delete(CriticalSection* section);
void CriticalSection_Enter(CriticalSection* section);
bool CriticalSection_TryEnter(CriticalSection* section);
void CriticalSection_Leave(CriticalSection* section);

// Scoped Enter/Leave.
class CriticalSectionScope
{
public:
    explicit CriticalSectionScope(CriticalSection* section) : section_(section) { CriticalSection_Enter(section); }
    ~CriticalSectionScope() { CriticalSection_Leave(section_); }
    CriticalSectionScope(const CriticalSectionScope&) = delete;
    CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

private:
    CriticalSection* section_;
};
