// File requests: the unit of work of the resource loader. One request is one file to read, with
// what is needed to read it, to hand the image to its parser and to free it again.
//
//   FileRequest* r = FileRequest_CreateAndEnqueue("data/table.bin", kHeapTemp, 0);  // one reference
//   ...
//   if ((r->Flags() & kRequestDoneMask) != 0)          // complete: Parsed, Cancelled or Failed
//       if (r->Flags() & kRequestParsed) Use(r->buffer, r->size);
//   ResourceLoader_Release(r);                           // never delete a request directly
//
// A kind of content is a class derived from FileRequest with its own Parse and Destroy and a creator
// that allocates the request from the calling thread's current heap (Request_New), initialises it and
// enqueues it. Kinds that can be shared derive from KeyedFileRequest (a 32-byte key).
//
// Parse results: 0 parsed; 1 nothing to do (already fixed up, or not this kind); a negative HRESULT
// failed (the loader frees the image); E_PENDING (0x8000000A) call again on a later update.
//
// Thread contract: requests are created on any thread and shared once enqueued. Flags, reference
// count, list links and pipeline fields change only under the loader's lock; owners read the flags
// (atomically) without it. Parse runs on the loader's thread without the lock.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "platform/mount_tree.h"

#include <cstdint>
#include <new>
#include <utility>

// State flags.
inline constexpr std::uint32_t kRequestQueued = 0x1;
inline constexpr std::uint32_t kRequestActive = 0x2;
inline constexpr std::uint32_t kRequestDataRead = 0x4;
inline constexpr std::uint32_t kRequestParsed = 0x8;
inline constexpr std::uint32_t kRequestCancelled = 0x10;
inline constexpr std::uint32_t kRequestFailed = 0x20;
inline constexpr std::uint32_t kRequestModel = 0x40;
inline constexpr std::uint32_t kRequestMount = 0x80;
inline constexpr std::uint32_t kRequestMountKeepDevice = 0x100;
inline constexpr std::uint32_t kRequestInArchivePacked = 0x200;
inline constexpr std::uint32_t kRequestInArchive = 0x400;
inline constexpr std::uint32_t kRequestTexture = 0x800;
inline constexpr std::uint32_t kRequestRelocatable = 0x1000;
inline constexpr std::uint32_t kRequestAnimation = 0x2000;
inline constexpr std::uint32_t kRequestKeyed = 0x4000;
inline constexpr std::uint32_t kRequestPinned = 0x4000000;
inline constexpr std::uint32_t kRequestExclusive = 0x8000000;
inline constexpr std::uint32_t kRequestBarrier = 0x10000000;
inline constexpr std::uint32_t kRequestParsing = 0x20000000;
inline constexpr std::uint32_t kRequestCancelRequested = 0x40000000;
inline constexpr std::uint32_t kRequestReleasePending = 0x80000000;
// Complete: any of Parsed, Cancelled, Failed. Parsed alone means success.
inline constexpr std::uint32_t kRequestDoneMask = kRequestParsed | kRequestCancelled | kRequestFailed;
inline constexpr std::uint32_t kRequestMountKinds = kRequestMount | kRequestMountKeepDevice;
inline constexpr std::uint32_t kRequestInArchiveKinds = kRequestInArchive | kRequestInArchivePacked;
static_assert((kRequestDoneMask & kRequestMountKinds) == 0 && kRequestDoneMask == 0x38, "completion bits");

// Creation flags.
inline constexpr std::uint32_t kCreateAllocHigh = 0x1;
inline constexpr std::uint32_t kCreateReleaseWhenLoaded = 0x2;
inline constexpr std::uint32_t kCreateCallerBuffer = 0x4;
inline constexpr std::uint32_t kCreateSoundKitBuffer = 0x8; // carried by cue sheets; the loader ignores it
inline constexpr std::uint32_t kCreateMountKeepsFileOpen = 0x10;
// Creation flags copied into the state flags at initialisation.
inline constexpr std::uint32_t kCreateCopiedToFlags = kRequestExclusive | kRequestBarrier;

// Parse result asking the loader to call again on a later update.
inline constexpr HRESULT kParsePending = E_PENDING;

// Heap id 11 at creation: the creating thread's current heap.
inline constexpr std::int32_t kHeapCurrentAtCreation = 11;
inline constexpr std::uint32_t kDefaultRequestPriority = 0x8000;
inline constexpr std::uint32_t kUrgentRequestPriority = 0x4000;
inline constexpr int kRequestPathCapacity = 264;
inline constexpr int kRequestPathMaxChars = 260;
inline constexpr std::uint8_t kRequestInNoList = 0xFF;

// Optional allocator of a request's image (cue sheets use the sound kit's).
class ImageAllocator
{
public:
    virtual void Free(void* block) = 0;
    virtual void* Allocate(std::uint32_t size, std::uint32_t alignment) = 0;

protected:
    ~ImageAllocator() = default;
};

class KeyedFileRequest;
class ParArchiveRequest;
class ModelRequest;

class FileRequest
{
public:
    // The path is written (and its tail zero-filled) by FileResource_Init, which every creator runs:
    // the block is not cleared twice.
    FileRequest() { path[0] = '\0'; }
    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;
    virtual ~FileRequest() = default;

    // The loaded image; see the results above. The base kind is complete once read.
    virtual HRESULT Parse(void* image, std::uint32_t size);
    // The kind's clean-up, then FileResource_Destroy; frees the request when bit 0 of deleteFlag is set.
    virtual void Destroy(std::uint32_t deleteFlag);

    // Kind queries used by the loader instead of casting by flags.
    virtual KeyedFileRequest* AsKeyed() { return nullptr; }
    virtual ParArchiveRequest* AsArchive() { return nullptr; }
    virtual ModelRequest* AsModel() { return nullptr; }

    // The changes are made by one writer at a time: under the loader's lock, or by the creator before
    // the request is enqueued (shared with nobody yet). So a change is the word read and stored again,
    // no interlocked operation: an owner reading without the lock sees the old word or the new one whole.
    std::uint32_t Flags() const { return __atomic_load_n(&flags, __ATOMIC_ACQUIRE); }
    void SetFlags(std::uint32_t bits) { StoreFlags(__atomic_load_n(&flags, __ATOMIC_RELAXED) | bits); }
    void ClearFlags(std::uint32_t bits) { StoreFlags(__atomic_load_n(&flags, __ATOMIC_RELAXED) & ~bits); }
    // Clears `clear`, then sets `set`, as one change that readers see whole.
    void ChangeFlags(std::uint32_t clear, std::uint32_t set)
    {
        StoreFlags((__atomic_load_n(&flags, __ATOMIC_RELAXED) & ~clear) | set);
    }
    void StoreFlags(std::uint32_t word) { __atomic_store_n(&flags, word, __ATOMIC_RELEASE); }
    bool IsDone() const { return (Flags() & kRequestDoneMask) != 0; }
    bool Succeeded() const { return (Flags() & kRequestDoneMask) == kRequestParsed; }

    // Smaller is served first. A change goes through SetPriority at any time (queued or not), which
    // counts it: the loader orders its pending requests again at its next selection when the count
    // moved, instead of comparing every pending request's key with its priority on every pass.
    std::uint32_t Priority() const { return priority; }
    void SetPriority(std::uint32_t value);

    // `flags`, `ioStatus` and `refCount` are read and written only atomically (the accessors above,
    // std::atomic_ref in the loader); `flags` has one writer at a time (see SetFlags).
    std::uint32_t flags = 0;
    void* buffer = nullptr;  // the file image (for archives, the directory image)
    std::int32_t heapId = 0; // heap of the image
    std::uint32_t createFlags = 0;
    std::int32_t fileHandle = -1; // open file at the platform layer
    std::uint32_t sequence = 0;   // enqueue order stamp
    std::uint8_t listIndex = kRequestInNoList;
    std::uint8_t state = 0; // pipeline state
    FileRequest* prev = nullptr;
    FileRequest* next = nullptr;
    std::int32_t mountedDevice = -1; // file device this request mounted (archive kinds)
    std::int32_t sourceDevice = -1;  // archive device the file was found in, while open
    std::uint32_t size = 0;          // file size in bytes
    std::uint32_t locator = 0;       // disk position for ordering
    std::uint32_t ioStatus = 0;
    void* workerHeld = nullptr; // the model worker while this request owns it
    std::int32_t refCount = 1;
    ImageAllocator* allocator = nullptr;

private:
    friend void FileResource_Init(std::uint32_t, FileRequest*, const char*, std::int32_t);
    std::uint32_t priority = kDefaultRequestPriority; // Priority / SetPriority

public:
    std::int32_t kindWord = -1; // kind number of Keyed requests
    std::uint32_t sortKey = kDefaultRequestPriority;
    FileRequest* parentArchive = nullptr; // outer archive's request, referenced
    // Bytes the image buffer holds (the file, the directory of an archive, or the caller's capacity).
    std::uint32_t imageBytes = 0;
    char path[kRequestPathCapacity];
    // Ours: where the path resolved when the request was queued, for the opening of its file while
    // nothing was mounted or unmounted since.
    FileResolution resolution = {};
};

// Requests that may be shared: found again by a 32-byte key (texture, animation, collision, model and
// the keyed kinds), and filed in the finished-request index when Keyed.
class KeyedFileRequest : public FileRequest
{
public:
    KeyedFileRequest* AsKeyed() override { return this; }
    void Destroy(std::uint32_t deleteFlag) override;
    // The second word the texture find (param) and the model find (group) compare; 0 for other kinds.
    virtual std::int32_t ShareParam() const { return 0; }
    // The collision object built from a relocatable image (its image is what compaction moves); -1 none.
    virtual std::int32_t CollisionHandle() const { return -1; }

    NameKey key{};
    // Links of the finished-request index (RequestIndex), valid while `indexed`.
    KeyedFileRequest* indexPrev = nullptr;
    KeyedFileRequest* indexNext = nullptr;
    bool indexed = false;
};

// Allocates a request of kind T from the calling thread's current heap and constructs it; null when
// the heap is exhausted.
void* Request_AllocateBlock(std::size_t bytes);
template <typename T, typename... Args>
T* Request_New(Args&&... args)
{
    void* block = Request_AllocateBlock(sizeof(T));
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Fills the common record: flags = createFlags AND 0x18000000, heap 11 replaced by the current heap,
// the path zero-filled to 264 characters with at most 260 copied (a longer path is cut, reported).
void FileResource_Init(std::uint32_t createFlags, FileRequest* request, const char* path, std::int32_t heapId);
// Priority changes so far (FileRequest::SetPriority), for the loader's check of its reading order.
std::uint32_t FileRequest_PriorityChanges();
// Releases the outer archive, gives the worker back, closes the file and frees the image (unless the
// caller supplied it). Copes with a request in any state.
void FileResource_Destroy(FileRequest* request);
// The common free-image step: nothing for a caller buffer; else the allocator or Mem_Free; buffer null.
void FileRequest_FreeImage(FileRequest* request);
// Gives the request a buffer of the caller's (creation flag CallerBuffer): the file must fit into
// `capacity` bytes, or the request fails.
void FileRequest_SetCallerBuffer(FileRequest* request, void* buffer, std::uint32_t capacity);

// The plain file request: allocated, initialised and enqueued on the loader singleton; its image is
// the whole file. Null (nothing enqueued) when the allocation fails.
FileRequest* FileRequest_CreateAndEnqueue(const char* path, std::int32_t heapId, std::uint32_t createFlags);

// The NameKey of a path's base name (no folder, cut at the first '.').
void NameKey_FromBaseName(const char* path, NameKey* out);
