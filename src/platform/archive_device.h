// The three archive device kinds, the mount calls that create them, and the read slots that keep
// concurrent readers of streamed archives apart.
//
//   // Whole archive in memory (the image stays the caller's until the device is gone):
//   DeviceId a = ParArchive_MountInMemory("data/menu.par", image, imageSize);
//   // Head in memory, data read from the open archive file on demand, names packed:
//   std::size_t used = 0;
//   DeviceId b = ParArchive_MountStreamedCompact(&used, "data/stage.par", head, headSize, archiveFile);
//   ... shrink the head to `used` bytes
//   FileSystem_Unmount(a);
//
// | kind                     | data lives              | names   |
// | MemoryArchive            | in the image            | kept    |
// | StreamedArchive          | in the backing file     | kept    |
// | CompactStreamedArchive   | in the backing file     | compact |
//
// Read slots: slot 0 serves synchronous reads (first 256 KB scratch half), slots 1..6 the mounted
// queue's priorities 0..5 (second half). Each slot has a SLLZ stream state handed out through an
// interlocked flag and a one-sector (2048-byte) cache.
//
// Thread contract: mount calls run under the mount tree lock (any thread). Reads of one streamed
// archive are serialised by its spin lock; slots 1..6 and the second scratch half are used only by
// the mounted queue's thread.
#pragma once

#include "platform/file_record.h"
#include "platform/par_archive.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kParReadSlotCount = 7;
inline constexpr std::uint32_t kParSectorSize = 2048;
inline constexpr std::uint32_t kParScratchSize = 512 * 1024;
inline constexpr std::uint32_t kParScratchHalf = 256 * 1024;
inline constexpr std::uint32_t kParScratchQuarter = 128 * 1024;

class MemoryArchive final : public ParArchive
{
public:
    explicit MemoryArchive(DeviceId id) : ParArchive(id) {}
    HRESULT Attach(void* image, std::size_t imageSize) override;
    std::int64_t Read(FileRecord* record, int slot, std::int64_t limit) override;
    int IsInMemory() const override { return 1; }
    const ParFileEntry* FileEntry(std::int32_t index, const std::uint8_t** outData) const override;
    std::int64_t ReadByIndex(std::int32_t index, void* buffer, std::size_t capacity) override;
};

class StreamedArchive : public ParArchive
{
public:
    StreamedArchive(DeviceId id, FileHandle backing) : ParArchive(id), backing_(backing) {}
    HRESULT Attach(void* image, std::size_t imageSize) override;
    std::int64_t Read(FileRecord* record, int slot, std::int64_t limit) override;
    int IsInMemory() const override { return 0; }
    std::int32_t BackingHandle() const override { return backing_; }

    // Bytes of the backing file that entries may address; -1 when the backing file is not open, -2
    // when it is a file of another archive that cannot back one (compressed, or held in memory).
    std::int64_t BackingSize() const;

    SpinLock lock = 0; // serialises the reads of this archive

protected:
    // Attaches with every entry's data checked against the backing file.
    HRESULT AttachBacked(void* image, std::size_t imageSize, bool compactNames);

    FileHandle backing_;
};

class CompactStreamedArchive final : public StreamedArchive
{
public:
    CompactStreamedArchive(DeviceId id, FileHandle backing) : StreamedArchive(id, backing) {}
    HRESULT Attach(void* image, std::size_t imageSize) override;
};

// Mount calls. Each returns the device id, or -1 when the path cannot name a device, no device id is
// free, the attach fails or the mount tree is out of memory. A device of the same name already
// mounted at the same place gains a reference and its id is returned; the new image is not attached.
DeviceId ParArchive_Mount(const char* path, void* image, std::size_t imageSize, FileHandle backing);
DeviceId ParArchive_MountInMemory(const char* path, void* image, std::size_t imageSize);
// On success *outHeadSize is the size the image may be shrunk to (0 otherwise).
DeviceId ParArchive_MountStreamedCompact(std::size_t* outHeadSize, const char* path, void* image, std::size_t imageSize,
                                         FileHandle backing);

// The read slot of the streamed kinds, with the sector cache for files of at most 2048 stored bytes.
std::int64_t ParArchive_ReadAsync(StreamedArchive* archive, FileRecord* record, int slot, std::int64_t limit);
std::int64_t ParArchive_ReadCached(FileRecord* record, const ParArchive* archive, int slot);

// The read slots, their stream states and the 512 KB scratch block (file-system start and shutdown).
bool ParReadSlots_Init();
void ParReadSlots_Shutdown();
// Gives a record's read slot and stream state back (request completed or cancelled) and clears its
// pending bit.
void FileRecord_FreeReadSlot(FileRecord* record);
// Gives the read slot and stream state back and leaves the flags alone: a record being closed stays
// pending until it is freed.
void FileRecord_ReleaseReadSlot(FileRecord* record);
