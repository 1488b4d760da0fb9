// Archive requests: the file requests that read a PAR archive and mount it as a file device. The
// request lives as long as the archive must stay mounted; destroying it unmounts the archive.
//
//   FileRequest* db = ParArchive_RequestMountDevice("db.par", kHeapGlobal, 0);   // mounted as "db"
//   FileRequest* se = ParArchive_RequestMount("sound/se_en.par", kHeapGlobal, 0, "sound/se");
//   ... once done, "db/x.bin" resolves inside the archive ...
//   ResourceLoader_Release(db);     // unmounted when nothing reads through it any more
//
// Two mount pipelines: the directory-only kind (flag Mount, entry state 6) reads a 2048-byte head,
// then exactly the directory, and keeps the archive's file open for the device; the whole-image kind
// (flag MountKeepDevice, entry state 13) reads the archive whole, closes it and mounts it from memory,
// keeping the device's look-up interface for direct reads (ArchiveRequest_FindFile).
// Thread contract: as every request (file_request.h); folder cursors belong to their caller.
#pragma once

#include "platform/mount_tree.h"
#include "resource/file_request.h"

#include <cstdint>

class ParArchive;

inline constexpr int kMountNameCapacity = 256;

class ParArchiveRequest : public FileRequest
{
public:
    // ParArchiveRequest_Init: the common record, and the mount name (the given one, else the path up to
    // its last '.', folders included; empty for a path without '.').
    ParArchiveRequest(std::int32_t heapId, const char* path, std::uint32_t createFlags, const char* name);

    ParArchiveRequest* AsArchive() override { return this; }
    HRESULT Parse(void* image, std::uint32_t size) override;
    // Unmounts the device (when mounted), clears the interface, then the common destruction.
    void Destroy(std::uint32_t deleteFlag) override;

    char mountName[kMountNameCapacity] = {};
    ParArchive* deviceInterface = nullptr; // whole-image kinds, once mounted
};

// The directory-only mount (entry state 6), enqueued. Null when the allocation fails.
FileRequest* ParArchive_RequestMount(const char* path, std::int32_t heapId, std::uint32_t createFlags,
                                     const char* mountName);
// The whole-image mount without a name (entry state 13), enqueued.
FileRequest* ParArchive_RequestMountDevice(const char* path, std::int32_t heapId, std::uint32_t createFlags);

// Unmounts the request's device (when mounted) and clears the interface. When another mount of the
// same name still holds the device, which reads this request's image (and open file), both are left
// to the device instead of being freed under it.
void ArchiveRequest_Unmount(ParArchiveRequest* request);

// The text handed to the file system's mount calls for a mount name: the name followed by '.', so
// that the device's name is the whole mount name (the mount call cuts a final extension).
bool ArchiveRequest_MountPath(const ParArchiveRequest* request, char* out, std::size_t capacity);

// A listing of one folder of a mounted archive.
struct ArchiveFolderCursor
{
    DirIterator* listing = nullptr; // null while none is open
    char folder[260] = {};          // the folder path followed by '/'
};

// Opens the listing of `folder` (as given) on the request's device; the cursor keeps folder + '/'.
// E_FAIL, with no listing, when the device has no such folder, the path is too long or the listing
// cannot be allocated.
HRESULT ArchiveFolder_Open(const char* folder, const ParArchiveRequest* request, ArchiveFolderCursor* cursor);
// The next file of the listing (folders skipped) as the cursor's folder followed by its name; 0, or
// E_FAIL when the listing is exhausted, gone or was never opened. `out` holds 260 characters.
HRESULT ArchiveFolder_Next(char* out, ArchiveFolderCursor* cursor);
// Frees the listing (when open).
void ArchiveFolder_Close(ArchiveFolderCursor* cursor);

// Index of a file of a whole-image archive from a path that begins with its mount name; -1 otherwise.
std::int32_t ArchiveRequest_FindFile(const ParArchiveRequest* request, const char* path);
