#include "render/model/mesh_loader.h"

#include "core/diagnostics.h"
#include "core/sync.h"
#include "core/thread.h"
#include "platform/async_file.h"
#include "platform/device_table.h"
#include "platform/file_api.h"
#include "platform/file_image.h"
#include "platform/mount_tree.h"
#include "platform/par_format.h"
#include "platform/platform_allocator.h"
#include "render/chara/model_prepare.h"
#include "render/device/graphics_lock.h"
#include "render/device/list_helpers.h"
#include "render/model/gsgm.h"
#include "render/model/model_table.h"
#include "render/model/render_model.h"
#include "render/resource_kinds.h"
#include "render/texture_desc.h"
#include "render/texture_record.h"
#include "render/texture_table.h"
#include "resource/model_worker.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace mesh_loader_cpp
{

// The thread's stack: the build and the texture creation run on it. Sanitizer builds need more room
// for their instrumented frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kThreadStack = 0x80000;
#else
constexpr std::uint32_t kThreadStack = 0x10000;
#endif
// Requests come a texture read apart (tens of microseconds), longer than the thread's work on the one
// before: the thread sleeps at once instead of spinning on the processor that the file-access thread
// and the loader's thread need, above all on a busy machine.
constexpr std::uint32_t kThreadSpinMicroseconds = 1;
constexpr int kTexturePriority = 3;
constexpr std::int32_t kTextureWhite = 3;
constexpr std::int32_t kTextureErrorWhite = 25;
constexpr std::uint32_t kIoDone = 0x100;
// Texture data at hand is read inside a step only below this size, as the resource loader reads the
// small members of archives inside its steps: a step stays short whatever the texture.
constexpr std::uint32_t kReadAtOnceBytes = 0x80000;

constexpr std::int32_t kRequestQuit = -1;
constexpr std::int32_t kRequestFixup = 1;
constexpr std::int32_t kRequestBuild = 2;
constexpr std::int32_t kRequestParse = 3;
constexpr std::int32_t kRequestCreateTexture = 4;

template <class T>
T Load(T& word)
{
    return std::atomic_ref<T>(word).load(std::memory_order_acquire);
}

template <class T>
void Store(T& word, T value)
{
    std::atomic_ref<T>(word).store(value, std::memory_order_release);
}

void* AllocReadBuffer(std::size_t bytes)
{
    return PlatformAllocator_Default()->AllocAligned(bytes, kFileImageAlignment);
}

void FreeReadBuffer(FileImage* image)
{
    PlatformAllocator_Default()->FreeAligned(image);
}

// The flags a model is registered (laid out) and then built with: the loader's own file test is not the
// build's, and the build binds no texture, which the slots load afterwards.
std::uint32_t RegisterFlags(std::uint32_t jobFlags)
{
    return (jobFlags & ~kMeshJobCheckFiles) | kRenderModelNoTextures | kRenderModelLayoutOnly;
}

std::uint32_t BuildFlags(std::uint32_t jobFlags)
{
    return RegisterFlags(jobFlags) & ~kRenderModelLayoutOnly;
}

bool IoFailed(std::uint32_t code)
{
    return ((code >> 16) & 0xFF) != 0;
}

void SlotIoDone(FileHandle, std::uint32_t code, void* context)
{
    Store(static_cast<TextureLoadSlot*>(context)->fileStatus, code | kIoDone);
}

// Starts closing the slot's file; the close completes while the slot goes on, and the close state
// waits for it.
void BeginSlotClose(TextureLoadSlot* slot)
{
    slot->closing = 1;
    Store(slot->fileStatus, 0u);
    const FileHandle file = slot->file;
    slot->file = kInvalidFileHandle;
    File_CloseAsync(file, &SlotIoDone, slot, kTexturePriority);
}

void SlotRequestDone(std::int32_t, HRESULT result, void* argument)
{
    auto* slot = static_cast<TextureLoadSlot*>(argument);
    Store(slot->result, static_cast<std::int32_t>(result));
    Store(slot->posted, 0u);
}

// Hands a request to the thread when it is idle; false when it is busy (the caller tries again later).
bool Post(MeshLoader* loader, std::int32_t code, TextureLoadSlot* slot)
{
    if (Load(loader->busy) != 0)
        return false;
    Store(loader->code, code);
    Store(loader->result, 0);
    Store(loader->requestSlot, slot);
    Store(loader->callback, slot != nullptr ? &SlotRequestDone : static_cast<MeshLoaderCallback>(nullptr));
    Store(loader->callbackArgument, static_cast<void*>(slot));
    if (slot != nullptr)
        Store(slot->posted, 1u);
    Store(loader->busy, 1);
    Semaphore_Release(loader->semaphore, 1);
    return true;
}

void WaitWhileBusy(MeshLoader* loader)
{
    while (Load(loader->busy) == 1)
        Thread_Sleep(0);
}

HRESULT Work(MeshLoader* loader, std::int32_t code)
{
    TextureLoadSlot* slot = Load(loader->requestSlot);
    switch (code)
    {
    case kRequestFixup:
        return Gsgm_Fixup(loader->model, loader->modelSize);
    case kRequestBuild:
        return RenderModel_Build(loader->model, loader->modelSize, loader->object, loader->directory,
                                 BuildFlags(loader->flags));
    case kRequestParse:
    {
        slot->desc = TextureDesc_FromDds(slot->buffer);
        FileImage_ReleaseHeld(&slot->buffer);
        return slot->desc != nullptr ? S_OK : E_FAIL;
    }
    case kRequestCreateTexture:
    {
        TextureRecord* record = nullptr;
        {
            GraphicsLockScope lock;
            record = TextureSlot_Record(slot->texture);
        }
        if (record != nullptr && FAILED(Texture_CreateFromDesc(slot->desc, record)))
            Diag_Print("mesh loader: the texture of %s could not be filled\n", slot->path);
        TextureDesc_Drop(&slot->desc);
        return 1;
    }
    default:
        return 1;
    }
}

// ---- texture slots ----

void ResetSlotFields(TextureLoadSlot* slot)
{
    slot->state = 0;
    slot->file = kInvalidFileHandle;
    slot->closing = 0;
    slot->texture = -1;
    slot->textureIndex = -1;
    slot->device = -1;
    slot->fileStatus = kIoDone;
    slot->posted = 0;
    slot->result = 0;
    slot->path[0] = '\0';
    slot->fallback[0] = '\0';
    slot->levels.pieceCount = 0;
    slot->levels.lockedLevels = 0;
    slot->levels.bytes = 0;
    slot->levelBytesRead = 0;
}

// Unlocks the levels of the slot's texture that a read straight into it had locked.
void UnlockSlotLevels(TextureLoadSlot* slot)
{
    if (slot->levels.lockedLevels == 0)
        return;
    GraphicsLockScope lock;
    TextureRecord* record = slot->texture >= 0 ? TextureSlot_Record(slot->texture) : nullptr;
    Texture_UnlockForFile(record != nullptr ? &record->texture : nullptr, &slot->levels);
    slot->levels.lockedLevels = 0;
}

// Gives back the slot's file, buffers, description and texture, and leaves it idle.
void ResetSlot(TextureLoadSlot* slot)
{
    while (Load(slot->posted) != 0)
        Thread_Sleep(0);
    if (slot->file != kInvalidFileHandle)
    {
        File_CancelRequest(slot->file);
        File_CloseAsync(slot->file, nullptr, nullptr, kTexturePriority);
    }
    // A close is never cancelled: its completion writes into the slot, so it is waited for.
    while (slot->closing != 0 && Load(slot->fileStatus) == 0)
        Thread_Sleep(1);
    // No read writes into the texture any more: its levels unlock before it is released.
    UnlockSlotLevels(slot);
    FileImage_ReleaseHeld(&slot->buffer);
    TextureDesc_Drop(&slot->desc);
    if (slot->texture >= 0)
        RenderResource_Release(slot->texture);
    if (slot->preallocated != nullptr)
        slot->preallocated->dataSize = kTextureReadBufferBytes;
    ResetSlotFields(slot);
}

std::int32_t EndWithDefault(TextureLoadSlot* slot)
{
    ResetSlot(slot);
    TextureSlot_AddRef(kTextureWhite);
    return kTextureWhite;
}

// The device a path is read from (-1 a loose file) and the file's position in it, when it exists.
bool Locate(const char* path, std::int32_t* device, std::uint32_t* position)
{
    DeviceId id = kInvalidDeviceId;
    std::int32_t file = -1;
    const int found = FileSystem_Resolve(path, &id, &file);
    if (found == 0)
    {
        const ParFileEntry* entry = Device_FileEntry(id, file);
        *device = id;
        *position = entry != nullptr ? entry->offsetLow : 0;
        return true;
    }
    *device = -1;
    *position = 0;
    return found < 0 && File_Exists(path) != 0;
}

bool OpenSlotFile(TextureLoadSlot* slot)
{
    Store(slot->fileStatus, 0u);
    // A refused open has already called back with its error; the open step handles it.
    slot->file = File_OpenAsync(slot->path, &SlotIoDone, slot, kTexturePriority);
    // The open found the file's device as it resolved the path (a file in a mounted archive is bound
    // to it at once): a loose file, or none, reads from no device.
    slot->device = File_GetDeviceId(slot->file);
    return true;
}

// Reads the slot's levels here when their bytes are at hand and the step may take them (state 9 then
// ends the texture). False with nothing read.
bool ReadLevelsHere(TextureLoadSlot* slot)
{
    if (slot->levels.bytes >= kReadAtOnceBytes)
        return false;
    const auto count = static_cast<std::int32_t>(slot->levels.pieceCount);
    if (File_ReadPiecesAtHand(slot->file, 128, slot->levels.pieces, count) !=
        static_cast<std::int64_t>(slot->levels.bytes))
        return false;
    slot->levelBytesRead = slot->levels.bytes;
    ++slot->owner->readsAtOnce;
    Store(slot->fileStatus, kIoDone);
    return true;
}

// A read the file-access thread has not begun by the time its slot is stepped again (the loader's
// update did other work meanwhile: the thread is held up) is taken back and read here, so that a
// busy machine delays the model by a thread's turn at most once. True when the read has ended,
// here or by the thread that took it up after all; false with the read queued as before.
bool TakeBackQueuedRead(TextureLoadSlot* slot)
{
    if (slot->levels.bytes >= kReadAtOnceBytes ||
        ((File_GetRequestState(slot->file) >> 8) & 0xFFu) != kAsyncPhaseQueued)
        return false;
    // A request the thread has begun meanwhile is waited for (one step) and calls back as usual.
    File_CancelRequest(slot->file);
    if (Load(slot->fileStatus) != 0 || ReadLevelsHere(slot))
        return true;
    File_ReadAsyncPieces(slot->file, 128, slot->levels.pieces, static_cast<std::int32_t>(slot->levels.pieceCount),
                         kTexturePriority, &SlotIoDone, slot);
    return Load(slot->fileStatus) != 0;
}

// Reads a new texture's file straight into its levels (state 9) when its header is at hand: the
// texture is registered from the header, its levels locked and one read from byte 128 fills them. False
// with nothing changed where that does not apply, and with the texture kept (slot->texture) when one of
// the name existed already, which is then filled from the whole file as usual (it may be in use).
bool StartReadIntoTexture(TextureLoadSlot* slot, std::int64_t size)
{
    std::uint8_t* header = slot->preallocated->data;
    if (File_ReadAtHand(slot->file, 0, header, 128) != 128)
        return false;
    TextureDesc* desc = TextureDesc_FromHeader(header, static_cast<std::uint32_t>(size));
    if (desc == nullptr || desc->kind != kTextureDesc2D)
    {
        TextureDesc_Release(desc);
        return false;
    }
    const std::int32_t texture = TextureSlot_CreateFromDescByName(slot->path, desc, slot->group);
    bool locked = false;
    if (texture >= 0)
    {
        slot->texture = texture;
        GraphicsLockScope lock;
        TextureRecord* record = TextureSlot_Record(texture);
        locked = record != nullptr && record->refCount == 1 &&
                 Texture_LockForFile(desc, &record->texture, &slot->levels) == S_OK;
    }
    TextureDesc_Release(desc);
    if (!locked)
        return false;
    // The first slot reads bytes at hand now, while the file-access thread reads the second slot's
    // texture: two copies run at once, the loader's update spends no time waiting to be woken for its
    // own, and a thread that is held up only delays the texture it reads (the other slot takes on
    // the next ones meanwhile).
    slot->levelBytesRead = 0;
    if (slot == &slot->owner->slots[0] && ReadLevelsHere(slot))
        return true;
    Store(slot->fileStatus, 0u);
    // A refused read has already called back with its error; state 9 handles it.
    File_ReadAsyncPieces(slot->file, 128, slot->levels.pieces, static_cast<std::int32_t>(slot->levels.pieceCount),
                         kTexturePriority, &SlotIoDone, slot);
    return true;
}

// The main thread parses block-compressed files itself; the float formats and uncompressed files go
// to the thread.
bool ParseHere(const FileImage* file)
{
    if (file->dataSize < 128)
        return false;
    std::uint32_t fourCc = 0;
    std::memcpy(&fourCc, file->data + 84, 4);
    return fourCc != 0 && fourCc != 0x71 && fourCc != 0x72 && fourCc != 0x74;
}

// ---- the job ----

std::int32_t Running(const MeshLoader* loader)
{
    return static_cast<std::int32_t>(loader->progress) | kMeshLoaderRunning;
}

// In progress, with the next state runnable at once: the caller's alertable wait for I/O must not
// sleep on it, as no completion would end that sleep.
std::int32_t RunningAndReady(const MeshLoader* loader)
{
    Thread_AlertSleepers();
    return Running(loader);
}

void FreeOrder(MeshLoader* loader)
{
    if (loader->order != nullptr)
        PlatformAllocator_Get()->Free(loader->order);
    loader->order = nullptr;
}

// The end of a job: the job's own reference of the render object goes; the result is the id, whose
// registration reference passes to the caller.
std::int32_t Finish(MeshLoader* loader, std::int32_t id)
{
    loader->state = 0;
    RenderResource_ReleaseObject(loader->object);
    loader->object = nullptr;
    loader->renderModelId = -1;
    FreeOrder(loader);
    return id;
}

std::int32_t FailJob(MeshLoader* loader, const char* why)
{
    char name[kNameKeyLength + 1];
    std::memcpy(name, loader->key.name, kNameKeyLength);
    name[kNameKeyLength] = '\0';
    Diag_Print("mesh loader: model \"%s\" %s\n", name, why);
    for (TextureLoadSlot& slot : loader->slots)
        ResetSlot(&slot);
    const std::int32_t registered = loader->renderModelId;
    Finish(loader, -1);
    // A model that was registered but never finished goes with its registration.
    ModelTable_ReleaseIndex(registered);
    return -1;
}

// "%s%s.dds" of the directory and the name, put together by hand: paths are built for every texture
// of every model. False when it does not fit.
bool TexturePath(char (&path)[kMeshLoaderPathBytes], const char* directory, const NameKey& key)
{
    const std::size_t folder = strnlen(directory, sizeof path);
    const std::size_t name = strnlen(key.name, kNameKeyLength);
    if (folder + name + 4 >= sizeof path)
        return false;
    std::memcpy(path, directory, folder);
    std::memcpy(path + folder, key.name, name);
    std::memcpy(path + folder + name, ".dds", 5);
    return true;
}

// Copies a path built by TexturePath (or the empty text) into a slot's path field.
void CopyPath(char (&to)[kMeshLoaderPathBytes], const char* from)
{
    std::memcpy(to, from, strnlen(from, kMeshLoaderPathBytes - 1) + 1);
    to[kMeshLoaderPathBytes - 1] = '\0';
}

// Puts a texture id at a model texture index in place of the placeholder, whose reference goes.
void StoreTexture(MeshLoader* loader, std::int32_t index, std::int32_t texture)
{
    std::int32_t& entry = loader->object->textureIds[index];
    const std::int32_t old = entry;
    entry = texture;
    if (old >= 0)
        RenderResource_Release(old);
    ++loader->texturesDone;
}

// Step 5: where each texture lies, and the order that reads them in file order.
bool PlanTextures(MeshLoader* loader)
{
    RenderModel* model = loader->object;
    const std::uint32_t count = model->textureCount;
    loader->textureCount = count;
    loader->nextTexture = 0;
    loader->texturesDone = 0;
    if (count == 0)
        return true;
    loader->order = static_cast<std::uint16_t*>(PlatformAllocator_Get()->Alloc(2u * count));
    if (loader->order == nullptr)
        return false;
    struct Location
    {
        std::uint32_t position;
        std::uint32_t device;
        std::uint32_t index;
    };
    std::vector<Location> locations(count);
    std::vector<const void*> sorted(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Location& at = locations[i];
        at = Location{0, 0, i};
        sorted[i] = &at;
        const NameKey& key = model->textureNames[i];
        if (Texture_FindByName(key, loader->group) >= 0)
            continue;
        char path[kMeshLoaderPathBytes];
        std::int32_t device = -1;
        bool found = TexturePath(path, loader->directory, key) && Locate(path, &device, &at.position);
        if (!found && loader->secondDirectory[0] != '\0' && TexturePath(path, loader->secondDirectory, key))
            Locate(path, &device, &at.position);
        at.device = static_cast<std::uint32_t>(device);
    }
    if (count >= 2)
        Sort_ByKeyPair(sorted.data(), count);
    for (std::uint32_t i = 0; i < count; ++i)
        loader->order[i] = static_cast<std::uint16_t>(static_cast<const Location*>(sorted[i])->index);
    return true;
}

// Gives an idle slot the next texture to load; textures that need no load are counted on the way.
void FeedSlot(MeshLoader* loader, TextureLoadSlot* slot)
{
    RenderModel* model = loader->object;
    while (slot->state == 0 && loader->nextTexture < loader->textureCount)
    {
        const std::int32_t index = loader->order[loader->nextTexture++];
        if (model->textureIds[index] != kTextureWhite)
        {
            ++loader->texturesDone;
            continue;
        }
        const NameKey& key = model->textureNames[index];
        const std::int32_t known = Texture_FindByName(key, loader->group);
        if (known > 0)
        {
            TextureSlot_AddRef(known);
            StoreTexture(loader, index, known);
            continue;
        }
        if (known == 0)
        {
            ++loader->texturesDone; // the registry's slot 0 stands for the placeholder
            continue;
        }
        char first[kMeshLoaderPathBytes];
        char second[kMeshLoaderPathBytes] = {};
        if (!TexturePath(first, loader->directory, key) ||
            (loader->secondDirectory[0] != '\0' && !TexturePath(second, loader->secondDirectory, key)))
        {
            ++loader->texturesDone; // a load that cannot start keeps the placeholder
            continue;
        }
        const char* path = first;
        const char* fallback = second;
        if ((loader->flags & kMeshJobCheckFiles) != 0)
        {
            std::int32_t device = -1;
            std::uint32_t position = 0;
            if (!Locate(first, &device, &position))
            {
                if (second[0] == '\0' || !Locate(second, &device, &position))
                {
                    TextureSlot_AddRef(kTextureErrorWhite);
                    StoreTexture(loader, index, kTextureErrorWhite);
                    continue;
                }
                path = second;
                fallback = "";
            }
        }
        CopyPath(slot->path, path);
        CopyPath(slot->fallback, fallback);
        slot->group = loader->group;
        slot->textureIndex = index;
        slot->state = 1;
        OpenSlotFile(slot);
    }
}

void StepSlot(MeshLoader* loader, TextureLoadSlot* slot)
{
    const std::int32_t index = slot->textureIndex;
    const std::int32_t result = TextureLoadSlot_Step(slot);
    if (result < kSlotInProgress)
        StoreTexture(loader, index, result);
}

// A slot whose texture only waits for the thread to take it.
bool WaitsToPost(const TextureLoadSlot& slot)
{
    return slot.state == 3 || slot.state == 6;
}

// A slot that is idle, opening, or whose texture is with the thread or closing: its next steps give
// the file-access thread its next read.
bool NextIsARead(const TextureLoadSlot& slot)
{
    return slot.state <= 1 || slot.state >= 7;
}

// An idle slot takes the next texture; when its open completed at once (a file in a mounted archive)
// the read starts in the same pass.
void RefillSlot(MeshLoader* loader, TextureLoadSlot* slot)
{
    while (slot->state == 0 && loader->nextTexture < loader->textureCount)
    {
        FeedSlot(loader, slot);
        if (slot->state != 1 || Load(slot->fileStatus) == 0)
            break;
        // One texture read in this step is this slot's share of the step: the next waits for the
        // next step, so that a step stays short and the loader's budget holds.
        const std::uint32_t reads = loader->readsAtOnce;
        StepSlot(loader, slot);
        if (loader->readsAtOnce != reads)
            break;
    }
}

// Step 6: the two slots in turn. The file-access thread reads one texture while the thread fills the
// other, so a pass first hands the thread the texture that waits for it, then gives the file-access
// thread its next read, and only then parses and registers a texture whose read just completed.
bool LoadTextures(MeshLoader* loader)
{
    for (TextureLoadSlot& slot : loader->slots)
        if (WaitsToPost(slot))
            StepSlot(loader, &slot);
    for (TextureLoadSlot& slot : loader->slots)
        if (NextIsARead(slot))
        {
            if (slot.state != 0)
                StepSlot(loader, &slot);
            RefillSlot(loader, &slot);
        }
    for (TextureLoadSlot& slot : loader->slots)
        if (!NextIsARead(slot))
        {
            StepSlot(loader, &slot);
            RefillSlot(loader, &slot);
        }
    return loader->texturesDone >= loader->textureCount;
}

void InitSlot(MeshLoader* loader, TextureLoadSlot* slot)
{
    slot->owner = loader;
    slot->buffer = nullptr;
    slot->desc = nullptr;
    slot->group = 0;
    ResetSlotFields(slot);
}

// ---- the resource loader's model worker and the registry's model operations ----

void* WorkerCreate(WorkerAllocFn, WorkerFreeFn)
{
    // Texture reads go to the loader's own preallocated buffers, not to the resource loader's heap.
    return MeshLoader_Create();
}

void WorkerDestroy(void* worker)
{
    MeshLoader_Destroy(static_cast<MeshLoader*>(worker));
}

HRESULT WorkerSetJob(void* worker, void* image, std::uint32_t size, const char* folder, const char* commonFolder,
                     std::uint32_t flags, std::int32_t group)
{
    return MeshLoader_SetJob(static_cast<MeshLoader*>(worker), image, size, folder, commonFolder, flags,
                             static_cast<std::uint32_t>(group));
}

std::int32_t WorkerStep(void* worker)
{
    return MeshLoader_StepJob(static_cast<MeshLoader*>(worker));
}

void WorkerReset(void* worker)
{
    MeshLoader_ResetJob(static_cast<MeshLoader*>(worker));
}

std::int32_t WorkerChannelDevice(void* worker, int channel)
{
    const TextureLoadSlot& slot = static_cast<MeshLoader*>(worker)->slots[channel & 1];
    return slot.state != 0 ? slot.device : -1;
}

const char* WorkerChannelFileName(void* worker, int channel)
{
    const TextureLoadSlot& slot = static_cast<MeshLoader*>(worker)->slots[channel & 1];
    return slot.state != 0 ? slot.path : "";
}

void* ModelAddRefByIndex(std::int32_t index)
{
    return ModelTable_GetAddRef(index);
}

void ModelReleaseIndex(std::int32_t index)
{
    ModelTable_ReleaseIndex(index);
}

void ModelRelease(void* model)
{
    RenderResource_ReleaseObject(static_cast<RenderModel*>(model));
}

void* ModelFindByKey(const NameKey& key, bool* built)
{
    return RenderObject_FindByKey(key, built);
}

void ModelAddRef(void* model)
{
    RenderModel_AddRef(static_cast<RenderModel*>(model));
}

} // namespace mesh_loader_cpp

std::int32_t TextureLoadSlot_Step(TextureLoadSlot* slot)
{
    namespace ml = mesh_loader_cpp;
    MeshLoader* loader = slot->owner;
    for (;;)
    {
        switch (slot->state)
        {
        case 1: // open
        {
            const std::uint32_t status = ml::Load(slot->fileStatus);
            if (status == 0)
                return kSlotWaitingForFile;
            if (ml::IoFailed(status))
            {
                if (slot->file != kInvalidFileHandle)
                    File_CloseAsync(slot->file, nullptr, nullptr, ml::kTexturePriority);
                slot->file = kInvalidFileHandle;
                if (slot->fallback[0] == '\0')
                    return ml::EndWithDefault(slot);
                std::memcpy(slot->path, slot->fallback, sizeof slot->path);
                slot->fallback[0] = '\0';
                ml::OpenSlotFile(slot);
                return kSlotWaitingForFile;
            }
            const std::int64_t size = File_GetSizeAtOpen(slot->file);
            if (size < 128 || slot->preallocated == nullptr || size > std::int64_t{kTextureReadBufferBytes})
                return ml::EndWithDefault(slot);
            if (slot->texture < 0 && ml::StartReadIntoTexture(slot, size))
            {
                slot->state = 9;
                // Read at once: the texture ends in this step. A read handed to the file-access
                // thread is taken up in a later step, however soon it completes.
                if (slot->levelBytesRead == 0)
                    return kSlotInProgress;
                continue;
            }
            FileImage_AddRef(slot->preallocated);
            slot->buffer = slot->preallocated;
            slot->buffer->dataSize = static_cast<std::size_t>(size);
            ml::Store(slot->fileStatus, 0u);
            // A refused read has already called back with its error; the parse step handles it.
            File_ReadAsyncSimple(slot->file, static_cast<std::uint32_t>(size), ml::kTexturePriority, slot->buffer->data,
                                 &ml::SlotIoDone, slot);
            slot->state = 2;
            return kSlotInProgress;
        }
        case 2: // parse
        {
            const std::uint32_t status = ml::Load(slot->fileStatus);
            if (status == 0)
                return kSlotWaitingForFile;
            if (ml::IoFailed(status))
                return ml::EndWithDefault(slot);
            // The close completes while the data is parsed; the last step waits for it.
            ml::BeginSlotClose(slot);
            if (ml::ParseHere(slot->buffer))
            {
                TextureDesc* desc = TextureDesc_FromDds(slot->buffer);
                if (desc != nullptr && desc->kind == kTextureDesc2D)
                {
                    FileImage_ReleaseHeld(&slot->buffer);
                    slot->desc = desc;
                    slot->state = 5;
                    continue;
                }
                TextureDesc_Release(desc);
            }
            slot->state = ml::Post(loader, ml::kRequestParse, slot) ? 4 : 3;
            return kSlotInProgress;
        }
        case 3: // posting the parse again
            if (!ml::Post(loader, ml::kRequestParse, slot))
                return kSlotInProgress;
            slot->state = 4;
            return kSlotInProgress;
        case 4: // waiting for the parse
            if (ml::Load(slot->posted) != 0)
                return kSlotInProgress;
            if (ml::Load(slot->result) < 0)
                return ml::EndWithDefault(slot);
            slot->state = 5;
            continue;
        case 5: // register and create
        {
            // A texture registered when the slot tried to read straight into it is filled here instead.
            const std::int32_t texture = slot->texture >= 0
                                             ? slot->texture
                                             : TextureSlot_CreateFromDescByName(slot->path, slot->desc, slot->group);
            if (texture < 0)
                return ml::EndWithDefault(slot);
            slot->texture = texture;
            if (DeviceThreadedFlag == 0)
            {
                TextureRecord* record = nullptr;
                {
                    GraphicsLockScope lock;
                    record = TextureSlot_Record(texture);
                }
                if (record != nullptr)
                    Texture_CreateFromDesc(slot->desc, record);
                TextureDesc_Drop(&slot->desc);
                slot->state = 8;
                continue;
            }
            slot->state = ml::Post(loader, ml::kRequestCreateTexture, slot) ? 7 : 6;
            return kSlotInProgress;
        }
        case 6: // posting the creation again
            if (!ml::Post(loader, ml::kRequestCreateTexture, slot))
                return kSlotInProgress;
            slot->state = 7;
            return kSlotInProgress;
        case 7: // waiting for the creation
            if (ml::Load(slot->posted) != 0)
                return kSlotInProgress;
            slot->state = 8;
            continue;
        case 9: // the file read straight into the texture's levels
        {
            std::uint32_t status = ml::Load(slot->fileStatus);
            if (status == 0 && ml::TakeBackQueuedRead(slot))
                status = ml::Load(slot->fileStatus);
            if (status == 0)
                return kSlotWaitingForFile;
            const std::uint32_t wanted = slot->levels.bytes;
            ml::UnlockSlotLevels(slot);
            const FileRecord* record = FileRecord_FromHandle(slot->file);
            if (slot->levelBytesRead == 0 && record != nullptr)
                slot->levelBytesRead = record->progress;
            // A file that shrank since its open ends the read early: levels not filled are no texture.
            if (ml::IoFailed(status) || slot->levelBytesRead != wanted)
                return ml::EndWithDefault(slot);
            ml::BeginSlotClose(slot);
            slot->state = 8;
            continue;
        }
        case 8: // the close
        {
            const std::uint32_t status = ml::Load(slot->fileStatus);
            if (status == 0)
                return kSlotWaitingForFile;
            slot->closing = 0;
            if (ml::IoFailed(status))
                return ml::EndWithDefault(slot);
            const std::int32_t texture = slot->texture;
            slot->texture = -1;
            ml::ResetSlot(slot);
            return texture;
        }
        default:
            return kSlotInProgress;
        }
    }
}

std::uint32_t MeshLoader_ThreadMain(void* argument, void*)
{
    namespace ml = mesh_loader_cpp;
    auto* loader = static_cast<MeshLoader*>(argument);
    for (;;)
    {
        ml::Store(loader->busy, 0);
        // The request just done is polled for from an alertable sleep; the thread now takes the next.
        Thread_AlertSleepers();
        Semaphore_WaitSpinning(loader->semaphore, ml::kThreadSpinMicroseconds);
        const std::int32_t code = ml::Load(loader->code);
        if (code == ml::kRequestQuit)
            break;
        const HRESULT result = ml::Work(loader, code);
        ml::Store(loader->code, 0);
        ml::Store(loader->result, static_cast<std::int32_t>(result));
        if (MeshLoaderCallback callback = ml::Load(loader->callback); callback != nullptr)
            callback(0, result, ml::Load(loader->callbackArgument));
    }
    ml::Store(loader->busy, -2);
    return 0;
}

MeshLoader* MeshLoader_Create()
{
    namespace ml = mesh_loader_cpp;
    void* block = PlatformAllocator_Get()->AllocAligned(sizeof(MeshLoader), alignof(MeshLoader));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, sizeof(MeshLoader));
    auto* loader = new (block) MeshLoader{};
    loader->renderModelId = -1;
    loader->busy = -1;
    for (TextureLoadSlot& slot : loader->slots)
    {
        ml::InitSlot(loader, &slot);
        slot.preallocated = FileImage_AllocWith(kTextureReadBufferBytes, &ml::AllocReadBuffer, &ml::FreeReadBuffer);
    }
    loader->semaphore = Semaphore_Create();
    if (loader->semaphore != nullptr && loader->slots[0].preallocated != nullptr &&
        loader->slots[1].preallocated != nullptr)
        loader->thread =
            Thread_Create(&MeshLoader_ThreadMain, loader, nullptr, "qvl::cgs_mesh_loader", 1, ml::kThreadStack);
    if (loader->thread == nullptr)
    {
        Diag_Print("mesh loader: the thread could not be started\n");
        for (TextureLoadSlot& slot : loader->slots)
            FileImage_Release(slot.preallocated);
        if (loader->semaphore != nullptr)
            Semaphore_Close(loader->semaphore);
        loader->~MeshLoader();
        PlatformAllocator_Get()->FreeAligned(block);
        return nullptr;
    }
    while (ml::Load(loader->busy) == -1)
        Thread_Sleep(0);
    return loader;
}

void MeshLoader_Destroy(MeshLoader* loader)
{
    namespace ml = mesh_loader_cpp;
    if (loader == nullptr)
        return;
    MeshLoader_ResetJob(loader);
    // A request still running ends before the thread is told to quit.
    while (!ml::Post(loader, ml::kRequestQuit, nullptr))
        Thread_Sleep(0);
    while (ml::Load(loader->busy) != -2)
        Thread_Sleep(0);
    Thread_Join(loader->thread);
    Semaphore_Close(loader->semaphore);
    for (TextureLoadSlot& slot : loader->slots)
        FileImage_Release(slot.preallocated);
    loader->~MeshLoader();
    PlatformAllocator_Get()->FreeAligned(loader);
}

HRESULT MeshLoader_SetJob(MeshLoader* loader, void* image, std::uint32_t size, const char* directory,
                          const char* secondDirectory, std::uint32_t flags, std::uint32_t group)
{
    if (loader == nullptr || loader->state != 0 || !ModelTable_ImageKey(image, size, &loader->key))
        return E_FAIL;
    const char* first = directory != nullptr ? directory : "";
    const char* second = secondDirectory != nullptr ? secondDirectory : "";
    if (std::strlen(first) >= kMeshLoaderPathBytes || std::strlen(second) >= kMeshLoaderPathBytes)
        return E_FAIL;
    std::strcpy(loader->directory, first);
    std::strcpy(loader->secondDirectory, second);
    loader->model = image;
    loader->modelSize = size;
    loader->flags = flags;
    loader->group = group;
    loader->progress = 0;
    loader->renderModelId = -1;
    loader->object = nullptr;
    loader->textureCount = loader->nextTexture = loader->texturesDone = 0;
    loader->state = 1;
    return S_OK;
}

std::int32_t MeshLoader_StepJob(MeshLoader* loader)
{
    namespace ml = mesh_loader_cpp;
    switch (loader->state)
    {
    case 0:
        return kMeshLoaderIdle;
    case 1: // already registered, or the fix-up
    {
        const std::int32_t found = ModelTable_FindIndexAddRef(loader->key, 0);
        if (found >= 0)
        {
            loader->progress |= kMeshLoaderFound;
            return ml::Finish(loader, found);
        }
        if (ml::Post(loader, ml::kRequestFixup, nullptr))
            loader->state = 2;
        return ml::Running(loader);
    }
    case 2:
        if (ml::Load(loader->busy) != 0)
            return ml::Running(loader);
        if (ml::Load(loader->result) < 0)
            return ml::FailJob(loader, "cannot be fixed up");
        loader->state = 3;
        return ml::RunningAndReady(loader);
    case 3: // registration (laid out, nothing built yet), then the build on the thread
        if (loader->renderModelId < 0)
        {
            loader->renderModelId = ModelTable_Register(-1, loader->model, loader->modelSize, loader->directory,
                                                        ml::RegisterFlags(loader->flags), 0);
            if (loader->renderModelId < 0)
                return ml::FailJob(loader, "cannot be registered");
            loader->object = ModelTable_GetAddRef(loader->renderModelId);
            if (loader->object == nullptr)
                return ml::FailJob(loader, "lost its registration");
            loader->object->group = loader->group;
        }
        if (ml::Post(loader, ml::kRequestBuild, nullptr))
            loader->state = 4;
        return ml::Running(loader);
    case 4:
        if (ml::Load(loader->busy) != 0)
            return ml::Running(loader);
        if (ml::Load(loader->result) < 0)
            return ml::FailJob(loader, "cannot be built");
        loader->progress |= kMeshLoaderBuilt;
        if ((loader->flags & kMeshJobNoTextures) != 0)
            return ml::Finish(loader, loader->renderModelId);
        loader->state = 5;
        return ml::RunningAndReady(loader);
    case 5:
        if (!ml::PlanTextures(loader))
            return ml::FailJob(loader, "has no memory for its texture list");
        loader->state = 6;
        return ml::RunningAndReady(loader);
    case 6:
    {
        const std::uint32_t reads = loader->readsAtOnce;
        if (!ml::LoadTextures(loader))
        {
            // A texture read in this step leaves the next one runnable at once.
            return loader->readsAtOnce != reads ? ml::RunningAndReady(loader) : ml::Running(loader);
        }
        loader->progress |= kMeshLoaderTexturesDone;
        return ml::Finish(loader, loader->renderModelId);
    }
    default:
        return ml::FailJob(loader, "is in an unknown state");
    }
}

void MeshLoader_ResetJob(MeshLoader* loader)
{
    namespace ml = mesh_loader_cpp;
    if (loader == nullptr)
        return;
    ml::WaitWhileBusy(loader);
    for (TextureLoadSlot& slot : loader->slots)
        ml::ResetSlot(&slot);
    const std::int32_t registered = loader->renderModelId;
    ml::Finish(loader, -1);
    ModelTable_ReleaseIndex(registered);
    loader->model = nullptr;
    loader->modelSize = 0;
    loader->progress = 0;
    loader->textureCount = loader->nextTexture = loader->texturesDone = 0;
}

void MeshLoader_InstallModelWorker()
{
    namespace ml = mesh_loader_cpp;
    ModelWorkerOps ops;
    ops.create = &ml::WorkerCreate;
    ops.destroy = &ml::WorkerDestroy;
    ops.setJob = &ml::WorkerSetJob;
    ops.stepJob = &ml::WorkerStep;
    ops.resetJob = &ml::WorkerReset;
    ops.channelDevice = &ml::WorkerChannelDevice;
    ops.channelFileName = &ml::WorkerChannelFileName;
    ops.modelAddRefByIndex = &ml::ModelAddRefByIndex;
    // Every model the loader hands out is prepared for drawing first.
    ops.modelPrepare = [](void* model) { Model_Prepare(static_cast<RenderModel*>(model)); };
    ops.modelReleaseIndex = &ml::ModelReleaseIndex;
    ops.renderModelRelease = &ml::ModelRelease;
    ResourceLoader_SetModelWorkerOps(&ops);

    ModelResourceRenderOps models;
    models.findByKeyAddRef = &ml::ModelFindByKey;
    models.addRef = &ml::ModelAddRef;
    // Released content already waited out the registry's delay, and a model frees its device objects
    // at its last reference: both releases are the counted one.
    models.releaseImmediate = &ml::ModelRelease;
    models.releaseDeferred = &ml::ModelRelease;
    ModelResource_SetRenderOps(models);
}
