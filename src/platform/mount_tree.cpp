#include "platform/mount_tree.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/sync.h"
#include "platform/par_archive.h"

#include <cstring>
#include <new>

namespace
{

CriticalSection g_treeLock;
MountNode* g_root = nullptr;

constexpr std::int32_t kArrayGrowth = 16;

// Makes room for one more item; false when the process heap is exhausted.
template <typename T>
bool Reserve(PointerArray<T>& array, std::int32_t needed)
{
    if (needed <= array.capacity)
        return true;
    const std::int32_t capacity = needed > array.capacity + kArrayGrowth ? needed : array.capacity + kArrayGrowth;
    auto** items = static_cast<T**>(ProcessHeap_AllocAligned(16, sizeof(T*) * static_cast<std::size_t>(capacity)));
    if (items == nullptr)
        return false;
    if (array.count > 0)
        std::memcpy(items, array.items, sizeof(T*) * static_cast<std::size_t>(array.count));
    ProcessHeap_FreeAligned(array.items);
    array.items = items;
    array.capacity = capacity;
    return true;
}

template <typename T>
void FreeArray(PointerArray<T>& array)
{
    ProcessHeap_FreeAligned(array.items);
    array.items = nullptr;
    array.capacity = 0;
    array.count = 0;
}

// Inserts before the first item whose name is greater (after equal names). Room must be reserved.
template <typename T>
void InsertSorted(PointerArray<T>& array, T* item)
{
    std::int32_t at = 0;
    while (at < array.count && PathKey_Compare(array.items[at]->name, item->name) <= 0)
        ++at;
    std::memmove(array.items + at + 1, array.items + at, sizeof(T*) * static_cast<std::size_t>(array.count - at));
    array.items[at] = item;
    ++array.count;
}

template <typename T>
void RemoveItem(PointerArray<T>& array, const T* item)
{
    for (std::int32_t i = 0; i < array.count; ++i)
        if (array.items[i] == item)
        {
            std::memmove(array.items + i, array.items + i + 1,
                         sizeof(T*) * static_cast<std::size_t>(array.count - i - 1));
            --array.count;
            return;
        }
}

MountNode* NewNode(const PathKey& name)
{
    void* block = ProcessHeap_AllocAligned(16, sizeof(MountNode));
    if (block == nullptr)
        return nullptr;
    auto* node = new (block) MountNode();
    node->name = name;
    return node;
}

void DeleteNode(MountNode* node)
{
    node->~MountNode();
    ProcessHeap_FreeAligned(node);
}

MountNode* FindChild(const MountNode* node, const PathKey& name)
{
    for (std::int32_t i = 0; i < node->children.count; ++i)
        if (PathKey_Equal(node->children.items[i]->name, name))
            return node->children.items[i];
    return nullptr;
}

// Binary search of a node's sorted device list.
ParArchive* FindDevice(const MountNode* node, const PathKey& name)
{
    const PointerArray<ParArchive>& list = node->devices;
    const int at = PathKey_SearchSorted(static_cast<std::uint32_t>(list.count), name,
                                        [&list](std::uint32_t i) -> const PathKey& { return list.items[i]->name; });
    return at >= 0 ? list.items[at] : nullptr;
}

// Devices still mounted at shutdown go whatever their count: one release each then destroys them.
void DropExtraReferences(MountNode* node)
{
    for (std::int32_t i = 0; i < node->devices.count; ++i)
        node->devices.items[i]->refCount = 1;
    for (std::int32_t i = 0; i < node->children.count; ++i)
        DropExtraReferences(node->children.items[i]);
}

const MountNode* FindNodeLocked(const PathComponents* dir)
{
    const MountNode* node = g_root;
    for (int i = 0; node != nullptr && dir != nullptr && i < dir->count; ++i)
        node = FindChild(node, dir->keys[i]);
    return node;
}

} // namespace

MountNode::~MountNode()
{
    for (std::int32_t i = 0; i < devices.count; ++i)
        devices.items[i]->Release();
    for (std::int32_t i = 0; i < children.count; ++i)
        DeleteNode(children.items[i]);
    FreeArray(devices);
    FreeArray(children);
}

namespace mount_tree_cpp
{

// Recent resolutions by path text. A path is resolved when its request is queued and again when its
// file is opened; what it resolves to changes only when something is mounted or unmounted, which
// moves the generation on and so empties the table. Guarded by the tree lock.
struct Resolution
{
    std::uint32_t generation; // 0: empty
    int status;
    bool idSet;
    bool fileSet;
    DeviceId id;
    std::int32_t file;
    std::uint32_t length;
    std::uint32_t lastUse; // of the ways of a set, the one used longest ago is replaced
    char path[kPathBufferSize];
};

// Four ways per set: a boot queues some fifty table and archive paths at once, and with one or two
// ways per set the few that shared a set pushed each other out between the queueing and the opening
// (and on every boot after), each of them split and walked again.
constexpr std::uint32_t kResolutionSets = 64;
constexpr std::uint32_t kResolutionWays = 4;
Resolution g_resolutions[kResolutionSets * kResolutionWays];
std::uint32_t g_generation = 1;
std::uint32_t g_resolutionUse = 0;

// Mounts and unmounts so far (from 1): what a kept resolution is checked against. 64 bits, so it never
// comes round to a number a kept resolution could still hold. Written under the tree lock, before the
// tree changes; read without it by the check of a kept resolution (which is then as good as one made
// with the lock just before that mount or unmount).
std::uint64_t g_mountChanges = 1;

void ForgetResolutions()
{
    __atomic_store_n(&g_mountChanges, g_mountChanges + 1, __ATOMIC_RELEASE);
    g_generation = g_generation + 1 != 0 ? g_generation + 1 : 1;
    if (g_generation == 1)
        for (Resolution& r : g_resolutions)
            r.generation = 0;
}

std::uint32_t SlotOf(const char* path, std::size_t length)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, path + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    }
    if (i < length && length >= 8)
    {
        // The last 1 to 7 bytes as the end of one overlapping word, not byte by byte.
        std::uint64_t word;
        std::memcpy(&word, path + length - 8, 8);
        hash = (hash ^ word) * 0x100000001B3ull;
    }
    else
    {
        for (; i < length; ++i)
            hash = (hash ^ static_cast<unsigned char>(path[i])) * 0x100000001B3ull;
    }
    return static_cast<std::uint32_t>((hash ^ (hash >> 29)) % kResolutionSets);
}

} // namespace mount_tree_cpp

void MountTree_Init()
{
    CriticalSection_Init(&g_treeLock, 4096);
    g_root = nullptr;
    mount_tree_cpp::ForgetResolutions();
}

void MountTree_Shutdown()
{
    {
        CriticalSectionScope scope(&g_treeLock);
        if (g_root != nullptr)
        {
            DropExtraReferences(g_root);
            DeleteNode(g_root);
            g_root = nullptr;
        }
    }
    CriticalSection_Delete(&g_treeLock);
}

void MountTree_Lock()
{
    CriticalSection_Enter(&g_treeLock);
}

void MountTree_Unlock()
{
    CriticalSection_Leave(&g_treeLock);
}

HRESULT FileSystem_Mount(const PathComponents* dir, ParArchive* device)
{
    if (device == nullptr)
        return E_INVALIDARG;
    CriticalSectionScope scope(&g_treeLock);
    const int count = dir != nullptr ? dir->count : 0;

    // Every allocation first, so a failure leaves the tree as it was.
    MountNode* root = g_root != nullptr ? g_root : NewNode(PathKey_FromText("."));
    if (root == nullptr)
    {
        Diag_Print("mount: out of memory for the mount tree\n");
        return E_OUTOFMEMORY;
    }
    MountNode* node = root;
    int i = 0;
    for (; i < count; ++i)
    {
        MountNode* child = FindChild(node, dir->keys[i]);
        if (child == nullptr)
            break;
        node = child;
    }
    MountNode* chain = nullptr; // the new nodes, linked top down through their children arrays
    MountNode* chainEnd = nullptr;
    bool ok = true;
    for (int k = i; k < count && ok; ++k)
    {
        MountNode* created = NewNode(dir->keys[k]);
        ok = created != nullptr && Reserve(created->children, 1);
        if (created != nullptr && chain == nullptr)
            chain = created;
        if (created != nullptr && chainEnd != nullptr)
        {
            chainEnd->children.items[chainEnd->children.count++] = created;
            created->parent = chainEnd;
        }
        if (created != nullptr)
            chainEnd = created;
    }
    MountNode* final = chainEnd != nullptr ? chainEnd : node;
    ok = ok && Reserve(final->devices, final->devices.count + 1) &&
         (chain == nullptr || Reserve(node->children, node->children.count + 1));
    if (!ok)
    {
        if (chain != nullptr)
            DeleteNode(chain);
        if (root != g_root)
            DeleteNode(root);
        Diag_Print("mount: out of memory for the mount tree\n");
        return E_OUTOFMEMORY;
    }

    mount_tree_cpp::ForgetResolutions();
    g_root = root;
    for (MountNode* n = node; n != nullptr; n = n->parent)
        ++n->refCount;
    if (chain != nullptr)
    {
        InsertSorted(node->children, chain);
        chain->parent = node;
        for (MountNode* n = chain; n != nullptr; n = n->children.count > 0 ? n->children.items[0] : nullptr)
            ++n->refCount;
    }
    device->parent = final;
    InsertSorted(final->devices, device);
    return S_OK;
}

ParArchive* FileSystem_FindMounted(const PathComponents* dir, const PathKey* name)
{
    if (name == nullptr)
        return nullptr;
    CriticalSectionScope scope(&g_treeLock);
    if (g_root == nullptr)
        return nullptr;
    const MountNode* node = FindNodeLocked(dir);
    if (node == nullptr)
        return nullptr;
    ParArchive* device = FindDevice(node, *name);
    if (device == nullptr)
        return nullptr;
    device->AddRef();
    for (MountNode* n = device->parent; n != nullptr; n = n->parent)
        ++n->refCount;
    return device;
}

void FileSystem_Unmount(DeviceId id)
{
    CriticalSectionScope scope(&g_treeLock);
    ParArchive* device = Device_FromId(id);
    if (device == nullptr)
        return;
    mount_tree_cpp::ForgetResolutions();
    MountNode* node = device->parent;
    if (device->refCount == 1 && node != nullptr)
        RemoveItem(node->devices, device);
    device->Release();
    while (node != nullptr)
    {
        MountNode* parent = node->parent;
        if (node->refCount == 1)
        {
            if (parent != nullptr)
                RemoveItem(parent->children, node);
            else
                g_root = nullptr;
        }
        if (--node->refCount == 0)
            DeleteNode(node);
        node = parent;
    }
}

namespace mount_tree_cpp
{

// The walk of FileSystem_Resolve, its outputs kept apart (a status of 1 may come with a device id).
Resolution Walk(const PathComponents& parts)
{
    Resolution result{};
    result.status = -1;
    const int k = parts.count - 1;
    if (k <= 0)
        return result;
    int status = E_FAIL;
    const MountNode* node = g_root;
    for (int i = 0; i < k;)
    {
        ParArchive* device = FindDevice(node, parts.keys[i]);
        std::int32_t file = -1;
        if (device != nullptr)
        {
            status = ParArchive_FindFile(device, parts.keys + i + 1, parts.count - i - 1, &file);
            if (status == 0)
            {
                result.status = 0;
                result.idSet = result.fileSet = true;
                result.id = device->deviceId;
                result.file = file;
                return result;
            }
        }
        const MountNode* child = FindChild(node, parts.keys[i]);
        if (child == nullptr)
        {
            if (device != nullptr)
            {
                result.idSet = true;
                result.id = device->deviceId;
            }
            break;
        }
        node = child;
        ++i;
    }
    result.status = status < 0 ? -1 : (status != 0 ? 1 : 0);
    return result;
}

} // namespace mount_tree_cpp

namespace mount_tree_cpp
{

// FileSystem_Resolve with the tree lock held. `fromTable`, when given, tells whether the answer is the
// table's (a path it refused is answered, and reported, on every call instead).
int ResolveLocked(const char* path, DeviceId* outId, std::int32_t* outFile, bool* fromTable = nullptr)
{
    if (fromTable != nullptr)
        *fromTable = false;
    if (g_root == nullptr)
        return -1;
    const std::size_t length = path != nullptr ? strnlen(path, kPathBufferSize) : kPathBufferSize;
    Resolution* cached = nullptr;
    if (length <= kPathMaxChars)
    {
        Resolution* set = &g_resolutions[SlotOf(path, length) * kResolutionWays];
        const auto holds = [path, length](const Resolution& r)
        { return r.generation == g_generation && r.length == length && std::memcmp(r.path, path, length) == 0; };
        for (std::uint32_t way = 0; way < kResolutionWays && cached == nullptr; ++way)
            cached = holds(set[way]) ? &set[way] : nullptr;
        if (cached == nullptr)
        {
            // An empty or stale way first, else the one used longest ago (the use count wraps).
            cached = &set[0];
            for (std::uint32_t way = 0; way < kResolutionWays && cached->generation == g_generation; ++way)
            {
                Resolution* candidate = &set[way];
                if (candidate->generation != g_generation ||
                    static_cast<std::int32_t>(candidate->lastUse - cached->lastUse) < 0)
                    cached = candidate;
            }
            PathComponents parts;
            if (Path_SplitComponents(path, &parts) < 0)
            {
                Diag_Print("file: path refused (too long or more than %d components)\n", kPathMaxComponents);
                return 1;
            }
            *cached = Walk(parts);
            cached->generation = g_generation;
            cached->length = static_cast<std::uint32_t>(length);
            std::memcpy(cached->path, path, length);
        }
        cached->lastUse = ++g_resolutionUse;
    }
    else
    {
        Diag_Print("file: path refused (too long or more than %d components)\n", kPathMaxComponents);
        return 1;
    }
    if (fromTable != nullptr)
        *fromTable = true;
    if (cached->idSet && outId != nullptr)
        *outId = cached->id;
    if (cached->fileSet && outFile != nullptr)
        *outFile = cached->file;
    return cached->status;
}

} // namespace mount_tree_cpp

namespace mount_tree_cpp
{

int KeptAnswer(const FileResolution* kept, DeviceId* outId, std::int32_t* outFile)
{
    if (kept->idSet && outId != nullptr)
        *outId = kept->id;
    if (kept->fileSet && outFile != nullptr)
        *outFile = kept->file;
    return kept->status;
}

// The kept resolutions of the calling thread's latest paths, by path text: a request made afresh for a
// path resolved before (the same tables at every boot) takes its answer from here, under the same rule
// as a kept one (nothing mounted or unmounted since), without the tree lock. Made at the thread's first
// resolution; four ways per set, replaced in turn.
struct MemoEntry
{
    FileResolution answer; // generation 0: empty
    std::uint32_t length;
    char path[kPathBufferSize];
};
constexpr std::uint32_t kMemoSets = 32;
constexpr std::uint32_t kMemoWays = 4;
static_assert(kResolutionSets % kMemoSets == 0, "a memo set is a table set folded");
struct ResolutionMemo
{
    MemoEntry entries[kMemoSets * kMemoWays];
    std::uint8_t older[kMemoSets]; // the way to replace next
};

struct MemoOwner
{
    ResolutionMemo* memo = nullptr;
    ~MemoOwner() { ProcessHeap_FreeAligned(memo); }
};
thread_local MemoOwner t_memo;

ResolutionMemo* ThreadMemo()
{
    if (t_memo.memo == nullptr)
    {
        void* block = ProcessHeap_AllocAligned(16, sizeof(ResolutionMemo));
        if (block != nullptr)
            t_memo.memo = new (block) ResolutionMemo{};
    }
    return t_memo.memo;
}

} // namespace mount_tree_cpp

int FileSystem_ResolveKept(const char* path, FileResolution* kept, DeviceId* outId, std::int32_t* outFile)
{
    using namespace mount_tree_cpp;
    // Still good (nothing mounted or unmounted since it was made): answered without the tree lock.
    // A kept answer has a generation only when the tree had a root then.
    const std::uint64_t changes = __atomic_load_n(&g_mountChanges, __ATOMIC_ACQUIRE);
    if (kept->generation != 0 && kept->generation == changes)
        return KeptAnswer(kept, outId, outFile);
    const std::size_t length = path != nullptr ? strnlen(path, kPathBufferSize) : kPathBufferSize;
    ResolutionMemo* memo = length <= kPathMaxChars ? ThreadMemo() : nullptr;
    const std::uint32_t set = memo != nullptr ? SlotOf(path, length) % kMemoSets : 0;
    if (memo != nullptr)
    {
        for (std::uint32_t way = 0; way < kMemoWays; ++way)
        {
            const MemoEntry& entry = memo->entries[set * kMemoWays + way];
            if (entry.answer.generation == changes && entry.length == length &&
                std::memcmp(entry.path, path, length) == 0)
            {
                *kept = entry.answer;
                return KeptAnswer(kept, outId, outFile);
            }
        }
    }
    CriticalSectionScope scope(&g_treeLock);
    if (kept->generation != g_mountChanges || g_root == nullptr)
    {
        DeviceId id = kInvalidDeviceId;
        std::int32_t file = -1;
        bool fromTable = false;
        kept->status = ResolveLocked(path, &id, &file, &fromTable);
        // The outputs the resolution set: a walk leaves the ones it did not find untouched.
        kept->idSet = id != kInvalidDeviceId;
        kept->fileSet = file != -1;
        kept->id = id;
        kept->file = file;
        kept->generation = g_root != nullptr ? g_mountChanges : 0;
        if (memo != nullptr && fromTable && kept->generation != 0)
        {
            MemoEntry& entry = memo->entries[set * kMemoWays + memo->older[set]];
            memo->older[set] = static_cast<std::uint8_t>((memo->older[set] + 1) % kMemoWays);
            entry.answer = *kept;
            entry.length = static_cast<std::uint32_t>(length);
            std::memcpy(entry.path, path, length);
        }
    }
    return KeptAnswer(kept, outId, outFile);
}

int FileSystem_Resolve(const char* path, DeviceId* outId, std::int32_t* outFile)
{
    CriticalSectionScope scope(&g_treeLock);
    return mount_tree_cpp::ResolveLocked(path, outId, outFile);
}

HRESULT FileSystem_FindDirInDevice(const char* path, DeviceId id, std::int32_t* outDir)
{
    CriticalSectionScope scope(&g_treeLock);
    ParArchive* device = Device_FromId(id);
    if (device == nullptr)
        return E_FAIL;
    PathComponents parts;
    if (Path_SplitComponents(path, &parts) < 0)
        return E_FAIL;
    // The device's chain of mount nodes, outermost first (the root excluded).
    const MountNode* chain[kPathMaxComponents + 1];
    int chainLength = 0;
    for (const MountNode* n = device->parent; n != nullptr && n->parent != nullptr; n = n->parent)
    {
        if (chainLength == kPathMaxComponents)
            return E_FAIL;
        chain[chainLength++] = n;
    }
    if (chainLength >= parts.count)
        return E_FAIL;
    for (int i = 0; i < chainLength; ++i)
        if (!PathKey_Equal(chain[chainLength - 1 - i]->name, parts.keys[i]))
            return E_FAIL;
    if (!PathKey_Equal(device->name, parts.keys[chainLength]))
        return E_FAIL;
    std::int32_t dir = 0;
    if (FAILED(ParArchive_FindPath(device, parts.keys, chainLength + 1, parts.count, &dir)))
        return E_FAIL;
    if (outDir != nullptr)
        *outDir = dir;
    return S_OK;
}

DirIterator* DirIterator_Open(const char* path, DeviceId id)
{
    std::int32_t dir = 0;
    if (FAILED(FileSystem_FindDirInDevice(path, id, &dir)))
        return kDirIteratorNotFound;
    auto* iterator = static_cast<DirIterator*>(Mem_Alloc(sizeof(DirIterator)));
    if (iterator == nullptr)
        return nullptr;
    *iterator = DirIterator{id, dir, 0, 0};
    return iterator;
}

HRESULT DirIterator_Next(DirIterator* iterator, DirEntryInfo* out)
{
    if (iterator == nullptr || iterator == kDirIteratorNotFound || out == nullptr)
        return E_FAIL;
    CriticalSectionScope scope(&g_treeLock);
    const ParArchive* device = Device_FromId(iterator->deviceId);
    if (device == nullptr)
        return E_FAIL;
    const std::int32_t n = iterator->nextEntry++;
    const std::int32_t subdirs = device->SubdirCount(iterator->directory);
    const std::int32_t files = device->FileCount(iterator->directory);
    // Names of a name-keeping archive are handed out up to 55 characters, compact ones whole.
    const int capacity = device->compact ? static_cast<int>(sizeof out->name) : 56;
    std::memset(out, 0, sizeof *out);
    if (n < subdirs)
    {
        out->isFile = 0;
        out->nameLength = device->SubdirName(iterator->directory, n, out->name, capacity);
        return S_OK;
    }
    if (n - subdirs < files)
    {
        out->isFile = 1;
        out->nameLength = device->FileName(iterator->directory, n - subdirs, out->name, capacity);
        return S_OK;
    }
    return E_FAIL;
}

void DirIterator_Close(DirIterator* iterator)
{
    if (iterator != nullptr && iterator != kDirIteratorNotFound)
        Mem_Free(iterator);
}

const MountNode* MountTree_FindNode(const PathComponents* dir)
{
    CriticalSectionScope scope(&g_treeLock);
    return FindNodeLocked(dir);
}

const MountNode* MountTree_Root()
{
    return g_root;
}
