// Named kernel objects that several processes of the program share: memory mappings backed by the
// paging file and mutexes, as the program's instance handling uses them.
//
//   HANDLE map = CreateFileMappingA(kInvalidHandleValue, nullptr, kPageReadWrite, 0, 32, "kelmar_shared");
//   auto* counters = static_cast<std::int32_t*>(MapViewOfFile(map, kFileMapWrite, 0, 0, 32));
//   ...                                                  // std::atomic_ref on the counters
//   UnmapViewOfFile(counters);  CloseHandle(map);
//
//   HANDLE m = CreateMutexA(nullptr, false, "Halvane");
//   if (WaitForSingleObject(m, 0) != kWaitObject0) ...   // another process owns it
//
// Both are real objects of this machine, seen by every process of the same user folder
// (Host_HomeFolder(): two runs with different HALVANE_HOME values do not see each other):
// - A mapping is POSIX shared memory. It lives while any process holds a handle or a view; the first
//   process to open it after every holder has gone finds it zeroed again, even when the holders
//   died without closing it.
// - A mutex is owned by one thread of one process at a time (the owning thread may take it again);
//   the system drops the ownership of a process that dies.
//
// Thread contract: any thread. GetLastError is per thread and set by every call here.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostObjectTag;
using HANDLE = HostObjectTag*;

inline const HANDLE kInvalidHandleValue = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

inline constexpr std::uint32_t kPageReadOnly = 0x02;
inline constexpr std::uint32_t kPageReadWrite = 0x04;
inline constexpr std::uint32_t kFileMapWrite = 0x0002;
inline constexpr std::uint32_t kFileMapRead = 0x0004;
inline constexpr std::uint32_t kFileMapAllAccess = 0x000F001F;

inline constexpr std::uint32_t kWaitObject0 = 0x00000000;
inline constexpr std::uint32_t kWaitTimeout = 0x00000102;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBadPathname = 161;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFilenameTooLong = 206;
inline constexpr std::uint32_t kErrorNotOwner = 288;
inline constexpr std::uint32_t kErrorMappedAlignment = 1132;

// The error of the calling thread's last call to this module (kErrorAlreadyExists after a create
// that opened an existing object).
std::uint32_t GetLastError();

// Only mappings backed by the paging file (file = kInvalidHandleValue). A new mapping has the given
// size (at most 1 GiB) and reads as zeros; an existing one keeps its size. Names may start with
// "Local\" or "Global\"; any other backslash is refused. Null on failure.
HANDLE CreateFileMappingA(HANDLE file, void* security, std::uint32_t protect, std::uint32_t sizeHigh,
                          std::uint32_t sizeLow, const char* name);
// Offsets are multiples of 64 KiB; 0 bytes maps to the end. Null when the range leaves the mapping
// or write access is asked of a read-only mapping.
void* MapViewOfFile(HANDLE mapping, std::uint32_t access, std::uint32_t offsetHigh, std::uint32_t offsetLow,
                    std::size_t bytes);
bool UnmapViewOfFile(const void* view);

// A null name makes a mutex of this process only.
HANDLE CreateMutexA(void* security, bool initialOwner, const char* name);
// kWaitObject0 when the calling thread now owns the mutex, kWaitTimeout when it did not get it within
// `milliseconds` (kInfinite: waits), kWaitFailed for a handle that is not a mutex.
std::uint32_t WaitForSingleObject(HANDLE object, std::uint32_t milliseconds);
// Fails (kErrorNotOwner) unless the calling thread owns the mutex.
bool ReleaseMutex(HANDLE mutex);

bool CloseHandle(HANDLE object);

// Yields the processor for 0, else sleeps. Returns 0.
std::uint32_t SleepEx(std::uint32_t milliseconds, bool alertable);

// Removes the names of every shared object of the current user folder, so that a test or an
// uninstaller leaves nothing behind. Objects still open keep working; later opens start afresh.
int HostProcess_RemoveNames();
