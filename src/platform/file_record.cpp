#include "platform/file_record.h"

#include "core/sync.h"

#include <atomic>
#include <cstring>

namespace
{

FileRecord g_records[kFileRecordCount];
// Free list as a ring of record indexes: freed records go in at the front, allocation takes from
// the back.
std::int32_t g_free[kFileRecordCount];
std::int32_t g_freeFront = 0; // index in g_free of the first (most recently freed) entry
std::int32_t g_freeCount = 0;
CriticalSection g_lock;
bool g_ready = false;

std::atomic_ref<std::uint32_t> FlagsOf(FileRecord* record)
{
    return std::atomic_ref<std::uint32_t>(record->flags);
}

} // namespace

bool FileRecordTable_Init()
{
    CriticalSection_Init(&g_lock, 4096);
    bool ok = true;
    for (int i = 0; i < kFileRecordCount; ++i)
    {
        FileRecord& r = g_records[i];
        EventRecord* event = r.event;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.osHandle = -1;
        r.index = static_cast<std::uint16_t>(i);
        r.readSlot = -1;
        r.fileIndex = -1;
        r.underlyingHandle = -1;
        r.event = event != nullptr ? event : Event_Create();
        ok = ok && r.event != nullptr;
        g_free[i] = i;
    }
    g_freeFront = 0;
    g_freeCount = kFileRecordCount;
    g_ready = ok;
    return ok;
}

void FileRecordTable_Shutdown()
{
    for (FileRecord& r : g_records)
    {
        if (r.event != nullptr)
            Event_Destroy(r.event);
        r.event = nullptr;
        r.flags = 0;
        r.osHandle = -1;
    }
    g_freeCount = 0;
    g_ready = false;
    CriticalSection_Delete(&g_lock);
}

FileRecord* FileRecord_Alloc()
{
    if (!g_ready)
        return nullptr;
    CriticalSectionScope scope(&g_lock);
    if (g_freeCount == 0)
        return nullptr;
    const std::int32_t back = (g_freeFront + g_freeCount - 1) % kFileRecordCount;
    FileRecord* r = &g_records[g_free[back]];
    --g_freeCount;
    // Generations stay within 15 bits so that a handle never reads as a negative failure code.
    r->generation = static_cast<std::uint16_t>(r->generation % 0x7FFF + 1);
    r->lastFreeFlags = 0;
    r->lastFreeProgress = 0;
    r->osHandle = -1;
    r->destination = nullptr;
    r->requestedSize = 0;
    std::memset(r->callbacks, 0, sizeof r->callbacks);
    r->path[0] = '\0';
    r->position = 0;
    r->fileIndex = -1;
    r->chunkCount = 0;
    r->chunkSize = 0;
    r->dataOffset = 0;
    r->underlyingHandle = -1;
    r->readSlot = -1;
    r->stream = nullptr;
    r->progress = 0;
    r->storedSize = 0;
    r->lock = 0;
    FlagsOf(r).store(kFileFlagOpen, std::memory_order_release);
    return r;
}

void FileRecord_Free(FileRecord* record)
{
    if (record == nullptr)
        return;
    CriticalSectionScope scope(&g_lock);
    const std::uint32_t flags = FlagsOf(record).load(std::memory_order_acquire);
    if ((flags & kFileFlagOpen) == 0)
        return; // already free: freeing twice would put it on the list twice
    record->lastFreeFlags = flags;
    record->lastFreeProgress = record->progress;
    FlagsOf(record).store(0, std::memory_order_release);
    record->osHandle = -1;
    g_freeFront = (g_freeFront + kFileRecordCount - 1) % kFileRecordCount;
    g_free[g_freeFront] = record->index;
    ++g_freeCount;
}

FileRecord* FileRecord_FromHandle(FileHandle handle)
{
    if (handle < 0 || !g_ready)
        return nullptr;
    const int index = handle & 0xFFFF;
    if (index >= kFileRecordCount)
        return nullptr;
    FileRecord* r = &g_records[index];
    if ((FlagsOf(r).load(std::memory_order_acquire) & kFileFlagOpen) == 0)
        return nullptr;
    if (r->generation != static_cast<std::uint16_t>(static_cast<std::uint32_t>(handle) >> 16))
        return nullptr;
    return r;
}

FileRecord* FileRecord_At(int index)
{
    return index >= 0 && index < kFileRecordCount ? &g_records[index] : nullptr;
}

FileHandle FileRecord_Handle(const FileRecord* record)
{
    if (record == nullptr)
        return kInvalidFileHandle;
    return static_cast<FileHandle>(std::uint32_t{record->index} | std::uint32_t{record->generation} << 16);
}

int FileRecord_OpenCount()
{
    CriticalSectionScope scope(&g_lock);
    return kFileRecordCount - g_freeCount;
}

std::uint32_t FileRecord_Flags(const FileRecord* record)
{
    return std::atomic_ref<std::uint32_t>(const_cast<FileRecord*>(record)->flags).load(std::memory_order_acquire);
}

void FileRecord_SetFlags(FileRecord* record, std::uint32_t bits)
{
    FlagsOf(record).fetch_or(bits, std::memory_order_acq_rel);
}

void FileRecord_ClearFlags(FileRecord* record, std::uint32_t bits)
{
    FlagsOf(record).fetch_and(~bits, std::memory_order_acq_rel);
}

void FileRecord_SetPath(FileRecord* record, const char* path)
{
    const std::size_t n = path != nullptr ? strnlen(path, sizeof record->path - 1) : 0;
    if (n > 0)
        std::memcpy(record->path, path, n);
    record->path[n] = '\0';
}
