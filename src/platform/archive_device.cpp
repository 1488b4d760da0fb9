#include "platform/archive_device.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/timer.h"
#include "platform/async_file.h"
#include "platform/file_backend.h"
#include "platform/mount_tree.h"
#include "platform/sllz.h"

#include <atomic>
#include <cstring>
#include <new>
#include <sys/uio.h>

namespace
{

struct ReadSlot
{
    std::atomic<std::uint32_t> streamTaken; // interlocked flag: the stream state is lent out
    SllzStream stream;
    // One-sector cache, tagged with the loose file and the sector's offset inside it.
    FileHandle sectorFile;
    std::uint64_t sectorOffset;
    std::uint32_t sectorBytes; // valid bytes (less than a sector at the end of the file)
    alignas(16) std::uint8_t sector[kParSectorSize];
};

ReadSlot g_slots[kParReadSlotCount];
std::uint8_t* g_scratch = nullptr;

std::uint8_t* ScratchHalf(int slot)
{
    return g_scratch + (slot == 0 ? 0 : kParScratchHalf);
}

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kParReadSlotCount;
}

// Takes the slot's stream state for the record (waiting while another request holds it).
SllzStream* TakeStream(FileRecord* record, int slot)
{
    if (record->stream != nullptr)
        return record->stream;
    std::uint32_t expected = 0;
    while (!g_slots[slot].streamTaken.compare_exchange_weak(expected, 1, std::memory_order_acquire))
    {
        expected = 0;
        Thread_YieldWait();
    }
    record->readSlot = slot;
    record->stream = &g_slots[slot].stream;
    record->stream->phase = kSllzFinished; // nothing begun yet for this request
    return record->stream;
}

// The file's bytes inside the record's underlying loose file, timed and paced.
std::int64_t ReadUnderlying(const FileRecord* record, std::uint64_t offset, void* buffer, std::size_t size)
{
    const std::uint64_t start = Timer_Read();
    const std::int64_t n = OsFile_ReadAt(record->underlyingHandle, offset, buffer, size);
    FileSystem_PaceRead(static_cast<std::uint64_t>(n), start);
    return n;
}

bool HasPieceList(const FileRecord* record)
{
    return (FileRecord_Flags(record) & kFileFlagPieceList) != 0;
}

// I/O vectors handed to one scattered read of the backing file.
constexpr int kPieceVectors = kOsReadVectorsMax;

// The next at most kPieceVectors vectors of a piece-list request: `n` bytes from byte `from` of its
// pieces. Returns the count; *bytes is what they cover.
int PieceVectors(const FileRecord* record, std::uint64_t from, std::uint64_t n, iovec* out, std::uint64_t* bytes)
{
    const auto* pieces = static_cast<const FileReadPiece*>(record->destination);
    std::int32_t i = 0;
    while (i < record->chunkCount && from >= pieces[i].bytes)
        from -= pieces[i++].bytes;
    int count = 0;
    std::uint64_t covered = 0;
    for (; i < record->chunkCount && count < kPieceVectors && covered < n; ++i, from = 0)
    {
        std::uint64_t piece = pieces[i].bytes - from;
        if (piece > n - covered)
            piece = n - covered;
        out[count++] = iovec{static_cast<std::uint8_t*>(pieces[i].to) + from, static_cast<std::size_t>(piece)};
        covered += piece;
    }
    *bytes = covered;
    return count;
}

// Walks `n` bytes of the record's pieces from byte `progress` on, at most kPieceVectors vectors at a
// time: `read`(vectors, count, done) moves one run and answers the bytes it moved; a run that moves
// less than its vectors cover ends the walk. Returns the bytes moved.
template <typename Read>
std::uint64_t ForEachPieceRun(const FileRecord* record, std::uint64_t n, Read read)
{
    std::uint64_t done = 0;
    while (done < n)
    {
        iovec vectors[kPieceVectors];
        std::uint64_t covered = 0;
        const int count = PieceVectors(record, record->progress + done, n - done, vectors, &covered);
        if (count == 0)
            break;
        const std::int64_t got = read(vectors, count, done);
        if (got > 0)
            done += static_cast<std::uint64_t>(got);
        if (got != static_cast<std::int64_t>(covered))
            break;
    }
    return done;
}

// `n` bytes of the backing file from `offset` into the record's pieces from byte `progress` on, with
// one scattered read per kPieceVectors pieces, timed and paced as one read.
std::int64_t ReadUnderlyingPieces(const FileRecord* record, std::uint64_t offset, std::uint64_t n)
{
    const std::uint64_t start = Timer_Read();
    const std::uint64_t done =
        ForEachPieceRun(record, n,
                        [&](const iovec* vectors, int count, std::uint64_t at)
                        { return OsFile_ReadAtVectors(record->underlyingHandle, offset + at, vectors, count); });
    FileSystem_PaceRead(done, start);
    return static_cast<std::int64_t>(done);
}

// Copies `n` bytes into the record's destination at `progress`: one buffer, consecutive chunks
// starting at chunk (progress / chunk size), or the pieces from the one holding byte `progress`.
template <typename Fill>
std::int64_t Deliver(FileRecord* record, std::uint64_t n, Fill fill)
{
    auto* dest = static_cast<std::uint8_t*>(record->destination);
    if (dest == nullptr)
        return 0;
    if (HasPieceList(record))
    {
        const auto fillRun = [&](const iovec* vectors, int count, std::uint64_t at)
        {
            std::int64_t moved = 0;
            for (int v = 0; v < count; ++v)
            {
                const std::int64_t got = fill(static_cast<std::uint8_t*>(vectors[v].iov_base), vectors[v].iov_len,
                                              at + static_cast<std::uint64_t>(moved));
                if (got > 0)
                    moved += got;
                if (got != static_cast<std::int64_t>(vectors[v].iov_len))
                    break;
            }
            return moved;
        };
        return static_cast<std::int64_t>(ForEachPieceRun(record, n, fillRun));
    }
    if ((FileRecord_Flags(record) & kFileFlagChunkList) == 0)
        return fill(dest + record->progress, n, 0);
    auto** chunks = reinterpret_cast<std::uint8_t**>(record->destination);
    if (record->chunkSize == 0)
        return 0;
    std::int32_t chunk = static_cast<std::int32_t>(record->progress / record->chunkSize);
    std::uint64_t done = 0;
    while (done < n && chunk < record->chunkCount)
    {
        const std::uint64_t piece = n - done < record->chunkSize ? n - done : record->chunkSize;
        const std::int64_t got = fill(chunks[chunk], piece, done);
        if (got <= 0)
            return 0;
        done += static_cast<std::uint64_t>(got);
        if (static_cast<std::uint64_t>(got) < piece)
            break;
        ++chunk;
    }
    return static_cast<std::int64_t>(done);
}

bool HasChunkList(const FileRecord* record)
{
    return (FileRecord_Flags(record) & kFileFlagChunkList) != 0;
}

void ReportDamaged(const ParArchive* archive, std::int32_t index)
{
    char name[64];
    archive->FileNameAt(index, name, sizeof name);
    Diag_Print("PAR: compressed file \"%s\" (index %d) is damaged\n", name, index);
}

// A member whose stored bytes are all at hand: stored data continues at the record's position; a
// compressed member is decoded whole, from its start, into one buffer that can hold it.
std::int64_t DeliverMember(const ParArchive* archive, FileRecord* record, const ParFileEntry* e,
                           const std::uint8_t* data, std::int64_t compressedResult)
{
    if ((e->flags & kParFileCompressed) == 0)
    {
        // The entry's stored bytes bound the file, whatever its raw size says.
        const std::uint64_t length = e->rawSize < e->storedSize ? e->rawSize : e->storedSize;
        if (record->position >= length)
            return 0;
        std::uint64_t n = length - record->position;
        if (n > record->requestedSize - record->progress)
            n = record->requestedSize - record->progress;
        const std::uint8_t* from = data + record->position;
        return Deliver(record, n,
                       [from](std::uint8_t* to, std::uint64_t bytes, std::uint64_t done)
                       {
                           std::memcpy(to, from + done, bytes);
                           return static_cast<std::int64_t>(bytes);
                       });
    }
    if (record->position != 0 || record->requestedSize < e->rawSize || HasChunkList(record) || HasPieceList(record))
        return 0;
    if (Sllz_DecodeBlock(data, e->storedSize, record->destination, record->requestedSize) < 0)
    {
        ReportDamaged(archive, record->fileIndex);
        return 0;
    }
    return compressedResult;
}

// Feeds one quarter (or a whole first chunk) to the record's stream. 0 done, 1 more, E_FAIL.
HRESULT Feed(FileRecord* record, SllzStream* stream, bool first, const std::uint8_t* chunk, std::size_t bytes)
{
    if (first)
        return Sllz_BeginStream(stream, chunk, bytes, record->destination, record->requestedSize);
    return Sllz_DecodeChunk(stream, chunk, bytes);
}

// How one read-ahead ended, taken in its completion callback: once the request is no longer pending,
// another user of the backing file may already have started the next one over the record's state.
struct ReadAheadResult
{
    std::atomic<std::uint32_t> finished{0};
    std::uint32_t code = 0;
};

void ReadAheadDone(FileHandle, std::uint32_t code, void* context)
{
    auto* result = static_cast<ReadAheadResult*>(context);
    result->code = code;
    result->finished.store(1, std::memory_order_release);
}

// Waits for the read-ahead; false when it failed or its file was closed meanwhile (no callback then).
bool WaitReadAhead(FileHandle backing, const ReadAheadResult& result)
{
    while (result.finished.load(std::memory_order_acquire) == 0)
    {
        if (FileRecord_FromHandle(backing) == nullptr)
            return result.finished.load(std::memory_order_acquire) != 0;
        File_Wait(backing);
        if (result.finished.load(std::memory_order_acquire) == 0)
            Thread_YieldWait();
    }
    // The status byte, signed: negative when it failed.
    return static_cast<std::int8_t>(result.code >> 16) >= 0;
}

// Large compressed files: decoded from one 128 KB quarter while the next is read into the other.
std::int64_t ReadCompressedDoubleBuffered(FileRecord* record, SllzStream* stream, bool first, std::uint8_t* half,
                                          std::uint64_t offset, std::uint64_t m)
{
    std::uint8_t* quarter[2] = {half, half + kParScratchQuarter};
    std::uint64_t remaining = m;
    const std::uint64_t firstBytes = remaining < kParScratchQuarter ? remaining : kParScratchQuarter;
    const std::int64_t got = ReadUnderlying(record, offset, quarter[0], firstBytes);
    if (got <= 0)
        return 0;
    remaining -= firstBytes;
    std::uint64_t next = offset + firstBytes;

    int current = 0;
    std::uint64_t pending = 0;
    ReadAheadResult result;
    auto queueNext = [&]() -> bool
    {
        pending = remaining < kParScratchQuarter ? remaining : kParScratchQuarter;
        // The backing file may be busy with a request of its own: its position is set only together
        // with queueing ours, so that request keeps reading where it meant to.
        for (;;)
        {
            result.finished.store(0, std::memory_order_relaxed); // a refusal calls back too
            const HRESULT hr = File_ReadAsyncAt(record->underlyingHandle, next, static_cast<std::uint32_t>(pending), 0,
                                                quarter[1 - current], &ReadAheadDone, &result);
            if (SUCCEEDED(hr))
                break;
            if (hr != E_PENDING)
                return false;
            File_Wait(record->underlyingHandle);
        }
        next += pending;
        remaining -= pending;
        return true;
    };
    bool ok = true;
    if (remaining > 0)
        ok = queueNext();
    HRESULT fed = Feed(record, stream, first, quarter[0], static_cast<std::size_t>(got));
    while (pending > 0)
    {
        if (!ok)
            return 0;
        // A loose read ends well only once every byte asked for arrived (a read that finds the end
        // of the file fails), and the member's bytes lie inside the file, as the mount checked.
        if (!WaitReadAhead(record->underlyingHandle, result))
            return 0;
        const std::uint64_t arrived = pending;
        current = 1 - current;
        pending = 0;
        if (remaining > 0 && fed == 1)
            ok = queueNext();
        if (fed == 1)
            fed = Feed(record, stream, false, quarter[current], static_cast<std::size_t>(arrived));
    }
    if (FAILED(fed))
        return 0;
    return static_cast<std::int64_t>(m);
}

DeviceId MountDevice(const char* path, void* image, std::size_t imageSize, FileHandle backing, int kind,
                     std::size_t* outHeadSize)
{
    if (outHeadSize != nullptr)
        *outHeadSize = 0;
    PathComponents dir;
    PathKey name;
    if (FAILED(Path_SplitDirAndName(path, &dir, &name)))
    {
        Diag_Print("mount: cannot mount \"%s\": not an archive path\n", path != nullptr ? path : "(null)");
        return kInvalidDeviceId;
    }
    MountTree_Lock();
    DeviceId result = kInvalidDeviceId;
    if (ParArchive* existing = FileSystem_FindMounted(&dir, &name))
    {
        result = existing->deviceId;
        if (outHeadSize != nullptr && existing->compact)
            *outHeadSize = existing->compactHeadSize;
        MountTree_Unlock();
        return result;
    }
    const DeviceId id = DeviceTable_AllocId();
    if (id == kInvalidDeviceId)
    {
        MountTree_Unlock();
        Diag_Print("mount: no free device slot for \"%s\"\n", path);
        return kInvalidDeviceId;
    }
    ParArchive* device = nullptr;
    switch (kind)
    {
    case 0:
        device = new (std::nothrow) MemoryArchive(id);
        break;
    case 1:
        device = new (std::nothrow) StreamedArchive(id, backing);
        break;
    default:
        device = new (std::nothrow) CompactStreamedArchive(id, backing);
        break;
    }
    if (device == nullptr)
    {
        MountTree_Unlock();
        Diag_Print("mount: out of memory for \"%s\"\n", path);
        return kInvalidDeviceId;
    }
    device->name = name;
    device->AddRef();
    if (FAILED(device->Attach(image, imageSize)) || FAILED(FileSystem_Mount(&dir, device)))
    {
        // The path is where the image would be mounted, not necessarily the file it was read from (the
        // caller names that one).
        Diag_Print("mount: the image to mount at \"%s\" is not a valid archive\n", path);
        device->Release();
        MountTree_Unlock();
        return kInvalidDeviceId;
    }
    if (outHeadSize != nullptr)
        *outHeadSize = device->compactHeadSize;
    result = id;
    MountTree_Unlock();
    return result;
}

bool BackingUsable(FileHandle backing, const char* path)
{
    const FileRecord* r = FileRecord_FromHandle(backing);
    if (r == nullptr)
    {
        Diag_Print("mount: \"%s\" has no open archive file\n", path != nullptr ? path : "(null)");
        return false;
    }
    return true;
}

} // namespace

// ---- MemoryArchive ------------------------------------------------------------------------------

HRESULT MemoryArchive::Attach(void* image, std::size_t imageSize)
{
    return ParArchive_AttachKeepNames(this, image, imageSize);
}

const ParFileEntry* MemoryArchive::FileEntry(std::int32_t index, const std::uint8_t** outData) const
{
    const ParFileEntry* e = ParArchive::FileEntry(index, nullptr);
    if (outData != nullptr)
        *outData = e != nullptr ? image + e->offsetLow : nullptr;
    return e;
}

std::int64_t MemoryArchive::Read(FileRecord* record, int, std::int64_t)
{
    if (image == nullptr || record == nullptr)
        return -1;
    const ParFileEntry* e = FileEntry(record->fileIndex, nullptr);
    if (e == nullptr)
        return -1;
    return DeliverMember(this, record, e, image + e->offsetLow, e->rawSize);
}

std::int64_t MemoryArchive::ReadByIndex(std::int32_t index, void* buffer, std::size_t capacity)
{
    const ParFileEntry* e = FileEntry(index, nullptr);
    if (e == nullptr || buffer == nullptr)
        return 0;
    const std::uint8_t* data = image + e->offsetLow;
    if ((e->flags & kParFileCompressed) == 0)
    {
        std::size_t n = e->rawSize < e->storedSize ? e->rawSize : e->storedSize;
        if (n > capacity)
            n = capacity;
        std::memcpy(buffer, data, n);
        return static_cast<std::int64_t>(n);
    }
    const std::int32_t n = Sllz_DecodeBlock(data, e->storedSize, buffer, capacity);
    if (n < 0)
        ReportDamaged(this, index);
    return n;
}

// ---- Streamed archives --------------------------------------------------------------------------

std::int64_t StreamedArchive::BackingSize() const
{
    const FileRecord* r = FileRecord_FromHandle(backing_);
    if (r == nullptr)
        return -1;
    if (!FileRecord_InDevice(r))
        return OsFile_Size(backing_);
    // An archive inside an archive: its bytes must be stored, not compressed, in the outer one.
    const ParFileEntry* outer = Device_FileEntry(r->osHandle, r->fileIndex);
    if ((FileRecord_Flags(r) & kFileFlagStreamed) == 0 || outer == nullptr || (outer->flags & kParFileCompressed) != 0)
    {
        Diag_Print("PAR: an archive inside an archive must be stored uncompressed in a streamed archive\n");
        return -2;
    }
    return static_cast<std::int64_t>(r->storedSize);
}

HRESULT StreamedArchive::AttachBacked(void* image, std::size_t imageSize, bool compactNames)
{
    const std::int64_t limit = BackingSize();
    if (limit == -2)
        return E_FAIL;
    return ParArchive_AttachChecked(this, image, imageSize, compactNames, limit, false);
}

HRESULT StreamedArchive::Attach(void* image, std::size_t imageSize)
{
    return AttachBacked(image, imageSize, false);
}

HRESULT CompactStreamedArchive::Attach(void* image, std::size_t imageSize)
{
    return AttachBacked(image, imageSize, true);
}

std::int64_t StreamedArchive::Read(FileRecord* record, int slot, std::int64_t limit)
{
    return ParArchive_ReadAsync(this, record, slot, limit);
}

std::int64_t ParArchive_ReadCached(FileRecord* record, const ParArchive* archive, int slot)
{
    if (record == nullptr || archive == nullptr || !ValidSlot(slot))
        return 0;
    const ParFileEntry* e = archive->FileEntry(record->fileIndex, nullptr);
    if (e == nullptr || e->storedSize > kParSectorSize)
        return 0; // larger files take the streamed path; the crossing buffer holds one sector
    ReadSlot& s = g_slots[slot];
    const std::uint64_t start = record->dataOffset;
    const std::uint64_t sector = start & ~static_cast<std::uint64_t>(kParSectorSize - 1);
    const std::uint32_t within = static_cast<std::uint32_t>(start - sector);
    const std::uint8_t* data = nullptr;
    std::uint8_t crossing[kParSectorSize];
    if (within + e->storedSize > kParSectorSize)
    {
        // The file runs into the next sector: read it whole instead of serving it from the cache.
        if (ReadUnderlying(record, start, crossing, e->storedSize) != e->storedSize)
            return 0;
        data = crossing;
    }
    else
    {
        if (s.sectorFile != record->underlyingHandle || s.sectorOffset != sector)
        {
            const std::int64_t got = ReadUnderlying(record, sector, s.sector, kParSectorSize);
            if (got <= 0)
            {
                s.sectorFile = -1;
                s.sectorOffset = 0;
                return 0;
            }
            s.sectorFile = record->underlyingHandle;
            s.sectorOffset = sector;
            s.sectorBytes = static_cast<std::uint32_t>(got);
        }
        if (within + e->storedSize > s.sectorBytes)
            return 0; // the archive file ends before the data does
        data = s.sector + within;
    }
    return DeliverMember(archive, record, e, data, record->requestedSize);
}

std::int64_t ParArchive_ReadAsync(StreamedArchive* archive, FileRecord* record, int slot, std::int64_t limit)
{
    if (limit == 0 || archive == nullptr)
        return 0;
    SpinLockGuard guard(&archive->lock);
    if (archive->image == nullptr || record == nullptr || (FileRecord_Flags(record) & kFileFlagOpen) == 0)
        return -1;
    const ParFileEntry* e = archive->FileEntry(record->fileIndex, nullptr);
    if (e == nullptr || !ValidSlot(slot) || g_scratch == nullptr)
        return -1;
    if (e->storedSize <= kParSectorSize)
        return ParArchive_ReadCached(record, archive, slot);

    const std::uint64_t unlimited = ~std::uint64_t{0};
    const std::uint64_t cap = limit < 0 ? unlimited : static_cast<std::uint64_t>(limit);
    if ((e->flags & kParFileCompressed) == 0)
    {
        // The record's position already counts the earlier steps of this request.
        const std::uint64_t length = e->rawSize < e->storedSize ? e->rawSize : e->storedSize;
        if (record->position >= length || record->progress >= record->requestedSize)
            return 0;
        std::uint64_t n = record->requestedSize - record->progress;
        if (n > length - record->position)
            n = length - record->position;
        if (n > cap)
            n = cap;
        const std::uint64_t from = record->dataOffset + record->position;
        if (HasPieceList(record))
            return ReadUnderlyingPieces(record, from, n);
        return Deliver(record, n,
                       [record, from](std::uint8_t* to, std::uint64_t bytes, std::uint64_t done)
                       { return ReadUnderlying(record, from + done, to, bytes); });
    }

    // Compressed: always read from the start of the block, `progress` bytes of it consumed so far.
    if (HasChunkList(record) || HasPieceList(record) || record->progress >= e->storedSize)
        return 0;
    const std::uint64_t rest = e->storedSize - record->progress;
    const std::uint64_t total = (rest + kParSectorSize - 1) & ~static_cast<std::uint64_t>(kParSectorSize - 1);
    const std::uint64_t m = total < cap ? total : cap;
    const bool first = record->stream == nullptr;
    SllzStream* stream = TakeStream(record, slot);
    std::uint8_t* half = ScratchHalf(slot);
    const std::uint64_t offset = record->dataOffset + record->progress;
    if (first && total <= kParScratchHalf)
    {
        const std::int64_t got = ReadUnderlying(record, offset, half, total);
        if (got <= 0)
            return 0;
        const std::size_t block = static_cast<std::size_t>(got) < rest ? static_cast<std::size_t>(got) : rest;
        if (Sllz_DecodeBlock(half, block, record->destination, record->requestedSize) < 0)
        {
            ReportDamaged(archive, record->fileIndex);
            return 0;
        }
        stream->phase = kSllzFinished;
        return static_cast<std::int64_t>(total);
    }
    if (m <= kParScratchHalf)
    {
        const std::int64_t got = ReadUnderlying(record, offset, half, m);
        if (got <= 0)
            return 0;
        const std::size_t bytes = static_cast<std::size_t>(got) < rest ? static_cast<std::size_t>(got) : rest;
        if (FAILED(Feed(record, stream, first, half, bytes)))
        {
            ReportDamaged(archive, record->fileIndex);
            return 0;
        }
        return static_cast<std::int64_t>(m);
    }
    const std::int64_t n = ReadCompressedDoubleBuffered(record, stream, first, half, offset, m);
    if (n == 0)
        ReportDamaged(archive, record->fileIndex);
    return n;
}

// ---- Mount calls ----------------------------------------------------------------------------------

DeviceId ParArchive_Mount(const char* path, void* image, std::size_t imageSize, FileHandle backing)
{
    if (backing == kInvalidFileHandle)
        return MountDevice(path, image, imageSize, backing, 0, nullptr);
    if (!BackingUsable(backing, path))
        return kInvalidDeviceId;
    return MountDevice(path, image, imageSize, backing, 1, nullptr);
}

DeviceId ParArchive_MountInMemory(const char* path, void* image, std::size_t imageSize)
{
    return MountDevice(path, image, imageSize, kInvalidFileHandle, 0, nullptr);
}

DeviceId ParArchive_MountStreamedCompact(std::size_t* outHeadSize, const char* path, void* image, std::size_t imageSize,
                                         FileHandle backing)
{
    if (outHeadSize != nullptr)
        *outHeadSize = 0;
    if (!BackingUsable(backing, path))
        return kInvalidDeviceId;
    return MountDevice(path, image, imageSize, backing, 2, outHeadSize);
}

// ---- Read slots -----------------------------------------------------------------------------------

bool ParReadSlots_Init()
{
    for (ReadSlot& s : g_slots)
    {
        s.streamTaken.store(0, std::memory_order_relaxed);
        s.stream = SllzStream{};
        s.sectorFile = -1;
        s.sectorOffset = 0;
        s.sectorBytes = 0;
    }
    if (g_scratch == nullptr)
        g_scratch = static_cast<std::uint8_t*>(ProcessHeap_AllocAligned(128, kParScratchSize));
    return g_scratch != nullptr;
}

void ParReadSlots_Shutdown()
{
    ProcessHeap_FreeAligned(g_scratch);
    g_scratch = nullptr;
}

void FileRecord_FreeReadSlot(FileRecord* record)
{
    if (record == nullptr)
        return;
    FileRecord_ClearFlags(record, kFileFlagPending);
    FileRecord_ReleaseReadSlot(record);
}

void FileRecord_ReleaseReadSlot(FileRecord* record)
{
    if (record == nullptr)
        return;
    if (ValidSlot(record->readSlot))
        g_slots[record->readSlot].streamTaken.store(0, std::memory_order_release);
    record->readSlot = -1;
    record->stream = nullptr;
}
