// PAR archives: the attach step that turns a loaded image into searchable tables, name look-up, and
// the base of the archive devices that the mount tree holds (archive_device.h has the three kinds).
//
//   std::int64_t head = ParHead_Size(first32Bytes);        // -1: not an archive
//   ... load the head (streamed kinds) or the whole file (MemoryArchive)
//   DeviceId id = ParArchive_Mount("data/chara.par", image, imageSize, backingHandle);
//   ParArchive* a = Device_FromId(id);
//   int file;
//   if (a->FindFileByPath("models/pl.bin", &file) == 0) a->FileSize(file);
//
// Attaching works in place: the byte order is fixed, names are lower-cased and brought to the search
// form, and (compact mode) the name table is replaced by packed name tails so that a streamed
// archive's head can be shrunk to its tables. Before anything is changed the image is checked: every
// table and count against the image, every directory's runs against the tables, every name for its
// terminator and every run for its order. A bad image gives E_FAIL with a diagnostic and stays as
// it was.
//
// Names on disk are plain zero-padded strings in both byte orders; a name-keeping attach turns them
// into the key form (path_key.h). No byte of the image marks it attached (every header byte is the
// file's): the archives holding attached images are listed, so attaching an image again while an
// archive holds it with names kept changes nothing, and any other second attach of a held image is
// refused. An image whose archives are all gone is not attached again; the loader reads it afresh.
//
// Thread contract: attach before the device is published (mount calls run under the mount tree
// lock); look-ups and name getters are read-only and may run on any thread while the device lives.
#pragma once

#include "core/result.h"
#include "platform/device_table.h"
#include "platform/mount_tree.h"
#include "platform/par_format.h"
#include "platform/path_key.h"

#include <cstddef>
#include <cstdint>
#include <new>

struct FileRecord;

// The kind every archive device reports through the device table.
inline constexpr int kDeviceKindArchive = 3;

// Head size of an archive from its 32-byte header: (3 D + 3 F + 1) x 32, the counts read in the
// header's byte order without changing it; -1 when the magic is not "PARC" or fewer than 32 bytes
// are given.
std::int64_t ParHead_Size(const void* header, std::size_t bytes = kParHeaderSize);

class ParArchive : public NamedNode
{
public:
    explicit ParArchive(DeviceId id);
    ~ParArchive() override;

    // Devices live in the calling thread's current heap; create them with new (std::nothrow).
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    // Device table operations.
    virtual int Kind() const { return kDeviceKindArchive; }
    // Checks and attaches the image (compact or name-keeping form, by kind). 0 or E_FAIL.
    virtual HRESULT Attach(void* image, std::size_t imageSize) = 0;
    // The read slot with slot 0 and no byte limit.
    std::int64_t ReadWhole(FileRecord* record) { return Read(record, 0, -1); }
    // Reads for the record's current request; returns the bytes consumed (the record's position is
    // advanced by the caller), 0 on a failed read, -1 for no image or a record that is not open.
    virtual std::int64_t Read(FileRecord* record, int slot, std::int64_t limit) = 0;
    virtual int IsInMemory() const = 0;
    virtual std::int32_t BackingHandle() const { return -1; }
    // The file entry of a valid index (null otherwise); the data pointer is set for archives held in
    // memory and null for the streamed kinds.
    virtual const ParFileEntry* FileEntry(std::int32_t index, const std::uint8_t** outData) const;

    // Directory interface. Indexes out of range give 0 (counts, lengths) or -1 (indexes).
    void AddRef() { ++refCount; }
    // Drops one reference; at zero the device is destroyed (its slot in the device table cleared).
    void Release();
    std::int32_t SubdirCount(std::int32_t dir) const;
    std::int32_t SubdirIndex(std::int32_t dir, std::int32_t n) const;
    int SubdirName(std::int32_t dir, std::int32_t n, char* buffer, int capacity) const;
    std::int32_t FileCount(std::int32_t dir) const;
    std::int32_t FileIndex(std::int32_t dir, std::int32_t n) const;
    int FileName(std::int32_t dir, std::int32_t n, char* buffer, int capacity) const;
    // 0 found, 1 not found, E_FAIL without an image.
    int FindFileByPath(const char* path, std::int32_t* outIndex) const;
    // Copies (or decodes) a whole file into the buffer: only archives held in memory copy; the
    // streamed kinds return 0. Returns the bytes delivered, E_FAIL for a damaged member.
    virtual std::int64_t ReadByIndex(std::int32_t index, void* buffer, std::size_t capacity);
    // Size after decompression; 0 for an index out of range.
    std::uint32_t FileSize(std::int32_t index) const;

    // Name of directory or file `index` (not its position in a run) as plain text.
    int DirName(std::int32_t index, char* buffer, int capacity) const;
    int FileNameAt(std::int32_t index, char* buffer, int capacity) const;

    DeviceId deviceId;
    std::uint8_t* image = nullptr; // head or whole file; owned by the content loader
    std::size_t imageSize = 0;
    std::uint8_t* nameTable = nullptr; // null after a compact attach
    ParDirEntry* dirs = nullptr;
    ParFileEntry* files = nullptr;
    std::uint32_t dirCount = 0;
    std::uint32_t fileCount = 0;
    bool compact = false;
    // Compact attach: new end of the tables, counted from the image start.
    std::size_t compactHeadSize = 0;
    // The next archive holding an attached image (the list of par_archive.cpp, under its lock).
    ParArchive* nextAttached = nullptr;
};

// Archive objects alive now, of every kind (shutdown checks: a device left behind is a leak the leak
// checker cannot see, since devices live in the named heaps).
int ParArchive_LiveCount();

// The attach slot of the compact and the name-keeping kinds. 0, or E_FAIL (null image, wrong magic,
// or a malformed image: nothing is changed).
HRESULT ParArchive_Attach(ParArchive* archive, void* image, std::size_t imageSize);
HRESULT ParArchive_AttachKeepNames(ParArchive* archive, void* image, std::size_t imageSize);
// The same with the bytes that file data may address: every entry's data must end within dataLimit
// (-1: not checked), using the low 32 bits of the offset only when lowOffsetOnly is set (data held in
// the image itself).
HRESULT ParArchive_AttachChecked(ParArchive* archive, void* image, std::size_t imageSize, bool compactNames,
                                 std::int64_t dataLimit, bool lowOffsetOnly);

// Walks components [first, end) from the root through subdirectories. 0 and the directory index, or
// E_FAIL (a missing component, or a directory without subdirectories).
HRESULT ParArchive_FindPath(const ParArchive* archive, const PathKey* components, int first, int end,
                            std::int32_t* outDir);
// Looks up a file by its components (the last one is the file name). 0 and the file index, 1 when a
// directory or the file is missing (out index -1), E_FAIL without an image.
int ParArchive_FindFile(const ParArchive* archive, const PathKey* components, int count, std::int32_t* outFile);
