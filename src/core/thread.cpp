#include "core/thread.h"

#include "core/diagnostics.h"
#include "core/heap.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

thread_local int t_workerIndex __attribute__((tls_model("initial-exec"))) = -1;
thread_local std::uint32_t t_threadId __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<std::uint64_t> g_mainThreadId{0};

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kStackScale = 4; // instrumented frames are several times larger
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uint32_t kStackScale = 4;
#else
constexpr std::uint32_t kStackScale = 1;
#endif
#else
constexpr std::uint32_t kStackScale = 1;
#endif

void* ThreadStart(void* raw)
{
    auto* record = static_cast<ThreadRecord*>(raw);
    const std::uint32_t id = static_cast<std::uint32_t>(Thread_CurrentId());
    // Debuggers see at most 15 characters; the record keeps the whole name.
    char shortName[16];
    std::strncpy(shortName, record->name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);

    std::atomic_ref<std::uint32_t> published(record->threadId);
    published.store(id, std::memory_order_release);
    published.notify_all();

    record->exitCode = record->entry(record->argument, record->secondArgument);
    return nullptr;
}

} // namespace

ThreadRecord* Thread_Create(ThreadEntry entry, void* argument, void* secondArgument, const char* name,
                            int idealProcessor, std::uint32_t stackSize)
{
    if (entry == nullptr)
    {
        return nullptr;
    }
    auto* record = static_cast<ThreadRecord*>(Mem_New(sizeof(ThreadRecord)));
    if (record == nullptr)
    {
        Diag_Print("Thread_Create: no memory for the record of \"%s\"\n", name != nullptr ? name : "");
        return nullptr;
    }
    std::memset(record, 0, sizeof *record);
    record->entry = entry;
    record->argument = argument;
    record->secondArgument = secondArgument;
    record->idealProcessor = idealProcessor;
    if (name != nullptr)
    {
        std::strncpy(record->name, name, kThreadNameMax);
        record->name[kThreadNameMax] = '\0';
    }

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        std::size_t size = static_cast<std::size_t>(stackSize) * kStackScale;
        if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN))
        {
            size = PTHREAD_STACK_MIN;
        }
        pthread_attr_setstacksize(&attributes, size);
    }
    auto* thread = new (std::nothrow) pthread_t;
    const int error = thread != nullptr ? pthread_create(thread, &attributes, &ThreadStart, record) : ENOMEM;
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        Diag_Print("Thread_Create: cannot start \"%s\" (error %d)\n", record->name, error);
        delete thread;
        Mem_Free(record);
        return nullptr;
    }
    record->handle = thread;
    // As with a suspended start, the caller sees the thread id as soon as the record is returned.
    std::atomic_ref<std::uint32_t> published(record->threadId);
    published.wait(0, std::memory_order_acquire);
    return record;
}

std::uint32_t Thread_Join(ThreadRecord* record)
{
    if (record == nullptr)
    {
        return 0;
    }
    auto* thread = static_cast<pthread_t*>(record->handle);
    pthread_join(*thread, nullptr);
    delete thread;
    const std::uint32_t code = record->exitCode;
    Mem_Free(record);
    return code;
}

std::uint64_t Thread_GetId(const ThreadRecord* record)
{
    if (record == nullptr)
    {
        return g_mainThreadId.load(std::memory_order_relaxed);
    }
    return __atomic_load_n(&record->threadId, __ATOMIC_ACQUIRE);
}

std::uint64_t Thread_CurrentId()
{
    if (t_threadId == 0)
    {
        t_threadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
    }
    return t_threadId;
}

void Thread_Sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}

namespace thread_cpp
{

// Alerts are counted always; the sleepers wait on one condition for the count to move.
std::atomic<std::uint64_t> g_alerts{0};
std::atomic<int> g_alertSleepers{0};
std::mutex g_alertLock;
std::condition_variable g_alertWake;

} // namespace thread_cpp

std::uint64_t Thread_Alerts()
{
    return thread_cpp::g_alerts.load();
}

void Thread_SleepAlertable(std::uint32_t milliseconds, std::uint64_t alertsSeen)
{
    if (milliseconds == 0)
    {
        sched_yield();
        return;
    }
    std::unique_lock<std::mutex> lock(thread_cpp::g_alertLock);
    // Counted before the count is tested: an alerter either sees this sleeper or its alert is seen.
    thread_cpp::g_alertSleepers.fetch_add(1);
    thread_cpp::g_alertWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                     [alertsSeen] { return thread_cpp::g_alerts.load() != alertsSeen; });
    thread_cpp::g_alertSleepers.fetch_sub(1);
}

void Thread_AlertSleepers()
{
    thread_cpp::g_alerts.fetch_add(1);
    if (thread_cpp::g_alertSleepers.load() == 0)
        return;
    // Taking the lock orders the alert against a sleeper between its test and its wait.
    {
        std::lock_guard<std::mutex> lock(thread_cpp::g_alertLock);
    }
    thread_cpp::g_alertWake.notify_all();
}

int Thread_ProcessorCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
        {
            return count;
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int Thread_WorkerIndex()
{
    return t_workerIndex;
}

void Thread_SetWorkerIndex(int index)
{
    t_workerIndex = index;
}

std::uint64_t Platform_MainThreadId()
{
    return g_mainThreadId.load(std::memory_order_relaxed);
}

void Platform_SetMainThreadId(std::uint64_t id)
{
    g_mainThreadId.store(id, std::memory_order_relaxed);
}
