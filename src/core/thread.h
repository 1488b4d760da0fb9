// Named threads, the calling thread's identity and its worker index.
//
//   static std::uint32_t Loader(void* queue, void*) { ...; return 0; }
//   ThreadRecord* t = Thread_Create(&Loader, queue, nullptr, "qvl::async_file_access(0)", 1, 0x30000);
//   if (t == nullptr) { /* fall back */ }
//   ...
//   std::uint32_t code = Thread_Join(t);   // waits, frees the record
//
// The record comes from the creating thread's current heap (`Mem_New`), so the heaps must be up.
// The full name (at most 27 characters) stays in the record for our own tools; debuggers see the first
// 15 characters, the kernel's limit. The ideal processor is kept as a hint only: the thread is not pinned.
// Thread contract: Thread_Create and Thread_Join from any thread; one joiner per record.
#pragma once

#include <cstdint>

using ThreadEntry = std::uint32_t (*)(void* argument, void* secondArgument);

inline constexpr int kThreadNameMax = 27;

struct ThreadRecord
{
    void* handle;           // the pthread (opaque)
    std::uint32_t threadId; // kernel thread id
    void* argument;
    void* secondArgument;
    ThreadEntry entry;
    char name[kThreadNameMax + 1];
    std::int32_t idealProcessor;
    std::uint32_t exitCode;
};

// Null when the record cannot be allocated or the thread cannot be started. `stackSize` 0 takes the default.
ThreadRecord* Thread_Create(ThreadEntry entry, void* argument, void* secondArgument, const char* name,
                            int idealProcessor, std::uint32_t stackSize);
// Waits for the thread to end, frees the record and returns the entry's result. Null gives 0.
std::uint32_t Thread_Join(ThreadRecord* record);
// The record's thread id, or the main thread's id for a null record.
std::uint64_t Thread_GetId(const ThreadRecord* record);
// Kernel id of the calling thread.
std::uint64_t Thread_CurrentId();
// Sleeps at least `milliseconds` (0 yields).
void Thread_Sleep(std::uint32_t milliseconds);
// Alertable sleeps, for a thread that polls for completions (a file request, a worker's job): the
// completing threads call Thread_AlertSleepers, and a sleep ends early once any alert came after the
// count its caller took before polling. Windows ends alertable sleeps for the completions queued to
// the sleeping thread; here every completion wakes every alertable sleeper, which then polls again.
//
//   const std::uint64_t seen = Thread_Alerts();
//   if (!PollCompletions())
//       Thread_SleepAlertable(1, seen);   // returns at once when something completed since `seen`
std::uint64_t Thread_Alerts();
void Thread_SleepAlertable(std::uint32_t milliseconds, std::uint64_t alertsSeen);
void Thread_AlertSleepers();
// Number of processors this process may run on (at least 1).
int Thread_ProcessorCount();

// Worker index of the calling thread: 0 the main thread once the workers started, 1..7 the phase
// workers, -1 every other thread (the value at thread start).
int Thread_WorkerIndex();
void Thread_SetWorkerIndex(int index);

// Main thread id recorded by Platform_Init (0 before it ran).
std::uint64_t Platform_MainThreadId();
void Platform_SetMainThreadId(std::uint64_t id);
