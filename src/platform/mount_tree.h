// The mount tree: where each archive device hangs in the name space of paths, and the resolution of
// a path to a device and a file index.
//
//   FileSystem_Mount(&dirComponents, device);             // under the tree lock, by the mount calls
//   DeviceId id; int file;
//   switch (FileSystem_Resolve("data/chara/x.bin", &id, &file))
//   {
//   case 0:  ... // inside device id, file index `file`
//   case 1:  ... // a mounted device covers the path but lacks the file: do not look on disk
//   case -1: ... // no device covers it: a loose file of the operating system
//   }
//   FileSystem_Unmount(id);                                // one reference; at zero the device dies
//
// A node's reference count is the number of device mounts at or below it; nodes live exactly as long
// as something is mounted below them. Device lists are sorted by name (binary search), child lists
// are scanned. Recent resolutions are remembered by path text until the next mount or unmount (a
// request's path is resolved when it is queued and again when its file opens). Thread contract: one lock guards the
// whole tree and every operation here, archive look-ups included; any thread may call them once the file system is
// started.
#pragma once

#include "core/result.h"
#include "platform/device_table.h"
#include "platform/path_key.h"

#include <cstdint>

class MountNode;

// Base of mount nodes and devices: a name, the mount node above, a reference count.
class NamedNode
{
public:
    NamedNode() = default;
    NamedNode(const NamedNode&) = delete;
    NamedNode& operator=(const NamedNode&) = delete;
    virtual ~NamedNode() = default;

    PathKey name{};
    MountNode* parent = nullptr;
    std::int32_t refCount = 0;
};

// A growable array of pointers {items, capacity, count}, grown by 16 entries from the process heap.
template <typename T>
struct PointerArray
{
    T** items = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
};

class MountNode final : public NamedNode
{
public:
    ~MountNode() override;

    PointerArray<MountNode> children; // sorted by name
    PointerArray<ParArchive> devices; // sorted by name
};

struct DirIterator
{
    DeviceId deviceId;
    std::int32_t directory;
    std::int32_t nextEntry;
    std::int32_t spare;
};

struct DirEntryInfo
{
    std::int32_t isFile; // 0 directory, 1 file
    std::int32_t nameLength;
    std::int32_t unused;
    char name[64]; // the name bytes and the zero word that ends them
};
static_assert(sizeof(DirEntryInfo) == 76, "directory entries are handed out as 76-byte records");

// Sets up and tears down the tree lock (file-system start and shutdown).
void MountTree_Init();
void MountTree_Shutdown();
// The tree lock (recursive), for the mount calls that find, create and insert a device as one step.
void MountTree_Lock();
void MountTree_Unlock();

// Inserts a device below the node named by the components, creating nodes as needed. The device's
// reference is the caller's; the tree holds it until FileSystem_Unmount. E_OUTOFMEMORY leaves the
// tree as it was.
HRESULT FileSystem_Mount(const PathComponents* dir, ParArchive* device);
// The device of that name mounted at that place, with one more reference on it and its nodes; null
// when there is none.
ParArchive* FileSystem_FindMounted(const PathComponents* dir, const PathKey* name);
// Drops one reference of a valid device id (invalid or stale ids are ignored).
void FileSystem_Unmount(DeviceId id);
// 0 found (id and file index stored), 1 covered by a device that lacks the file, -1 not covered.
// A path the splitter refuses (too long or too deep) gives 1, so no caller looks for it on disk.
int FileSystem_Resolve(const char* path, DeviceId* outId, std::int32_t* outFile);
// A resolution its asker keeps (a queued request, for the opening of its file): the answer stays good
// while nothing is mounted or unmounted. Zero-initialised it holds nothing.
struct FileResolution
{
    std::uint64_t generation; // 0: nothing kept
    std::int32_t status;
    DeviceId id;
    std::int32_t file;
    bool idSet;
    bool fileSet;
};
// FileSystem_Resolve answered from `kept` while no mount or unmount happened since it was made (no
// hashing or walking of the path); otherwise resolved afresh and kept.
int FileSystem_ResolveKept(const char* path, FileResolution* kept, DeviceId* outId, std::int32_t* outFile);
// The directory index inside a device named by an absolute-in-tree path ("data/chara/models").
HRESULT FileSystem_FindDirInDevice(const char* path, DeviceId id, std::int32_t* outDir);

// Iteration of one directory of a device: null when out of memory, kDirIteratorNotFound when the
// directory is not found. Free the iterator with DirIterator_Close.
inline DirIterator* const kDirIteratorNotFound = reinterpret_cast<DirIterator*>(static_cast<std::intptr_t>(-1));
DirIterator* DirIterator_Open(const char* path, DeviceId id);
// 0 and the next entry (subdirectories first, then files), or E_FAIL at the end or for a stale device.
HRESULT DirIterator_Next(DirIterator* iterator, DirEntryInfo* out);
void DirIterator_Close(DirIterator* iterator);

// For tests and tools: the node reached by the components (null when absent) and its count.
const MountNode* MountTree_FindNode(const PathComponents* dir);
const MountNode* MountTree_Root();
