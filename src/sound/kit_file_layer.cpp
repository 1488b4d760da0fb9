#include "sound/kit_file_layer.h"

#include "host/media/audio_kit.h"

#include <cstdio>
#include <new>
#include <vector>

namespace kit_file_layer_cpp
{

int SlotOf(FileHandle handle)
{
    const FileRecord* record = FileRecord_FromHandle(handle);
    return record != nullptr ? record->index : -1;
}

} // namespace kit_file_layer_cpp

KitFileLayer::KitFileLayer(FileBackend* previousLayer, KitBinder* kitBinder)
    : previous(previousLayer), binder(kitBinder)
{
}

int KitFileLayer::Open(const char* path, FileHandle handle)
{
    KitBinder* kit = binder.load();
    if (kit == nullptr)
        return previous->Open(path, handle);
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    if (slot < 0 || slot >= kFileRecordCount || path == nullptr)
        return 0;
    forwarded[slot] = false;
    delete files[slot];
    files[slot] = nullptr;
    const std::int32_t bind = KitBinder_BindFile(kit, path);
    const std::int64_t size = KitBinder_Status(bind) == kKitBindComplete ? KitBinder_FindSize(kit, path) : -1;
    if (size < 0 || previous->Open(path, handle) == 0)
    {
        KitBinder_Unbind(bind);
        return 0;
    }
    auto* file = new (std::nothrow) KitFile{bind, size, {}};
    if (file == nullptr)
    {
        KitBinder_Unbind(bind);
        previous->Close(handle);
        return 0;
    }
    std::snprintf(file->path, sizeof file->path, "%s", path);
    files[slot] = file;
    if (FileRecord* record = FileRecord_FromHandle(handle))
        record->position = 0;
    return 1;
}

int KitFileLayer::Create(const char* path, FileHandle handle)
{
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    if (slot >= 0 && slot < kFileRecordCount)
        forwarded[slot] = true;
    return previous->Create(path, handle);
}

int KitFileLayer::Delete(const char* path)
{
    return previous->Delete(path);
}

int KitFileLayer::Close(FileHandle handle)
{
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    if (slot < 0 || slot >= kFileRecordCount)
        return 1;
    if (forwarded[slot])
    {
        forwarded[slot] = false;
        return previous->Close(handle);
    }
    if (files[slot] != nullptr)
    {
        KitBinder_Unbind(files[slot]->bindId);
        delete files[slot];
        files[slot] = nullptr;
        previous->Close(handle);
        return 1;
    }
    return binder.load() == nullptr ? previous->Close(handle) : 1;
}

int KitFileLayer::Exists(const char* path)
{
    KitBinder* kit = binder.load();
    if (kit == nullptr)
        return previous->Exists(path);
    return KitBinder_FindSize(kit, path) >= 0 ? 1 : 0;
}

std::int64_t KitFileLayer::Read(FileHandle handle, void* buffer, std::uint32_t size)
{
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    KitBinder* kit = binder.load();
    if (kit == nullptr)
        return previous->Read(handle, buffer, size);
    if (slot < 0 || slot >= kFileRecordCount || forwarded[slot] || files[slot] == nullptr)
        return 0;
    FileRecord* record = FileRecord_FromHandle(handle);
    const std::int64_t n = KitBinder_Read(kit, files[slot]->path, record->position, buffer, size);
    if (n <= 0)
        return 0;
    record->position += static_cast<std::uint64_t>(n);
    return n;
}

std::int64_t KitFileLayer::Write(FileHandle handle, const void* buffer, std::uint32_t size)
{
    if (binder.load() == nullptr)
        return previous->Write(handle, buffer, size);
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    if (slot < 0 || slot >= kFileRecordCount || !forwarded[slot])
        return 0;
    return previous->Write(handle, buffer, size);
}

std::int64_t KitFileLayer::Size(FileHandle handle)
{
    if (binder.load() == nullptr)
        return previous->Size(handle);
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    if (slot < 0 || slot >= kFileRecordCount)
        return -1;
    if (forwarded[slot])
        return previous->Size(handle);
    return files[slot] != nullptr ? static_cast<std::int64_t>(static_cast<std::uint32_t>(files[slot]->size)) : -1;
}

int KitFileLayer::Seek(FileHandle handle, std::int64_t offset, int fromCurrent)
{
    if (binder.load() == nullptr)
        return previous->Seek(handle, offset, fromCurrent);
    const int slot = kit_file_layer_cpp::SlotOf(handle);
    if (slot < 0 || slot >= kFileRecordCount)
        return 0;
    if (forwarded[slot])
        return previous->Seek(handle, offset, fromCurrent);
    if (files[slot] == nullptr)
        return 0;
    FileRecord* record = FileRecord_FromHandle(handle);
    // Origin 1 is relative; every other origin is absolute.
    const std::int64_t base = fromCurrent == 1 ? static_cast<std::int64_t>(record->position) : 0;
    const std::int64_t target = base + offset;
    record->position = target < 0 ? 0 : static_cast<std::uint64_t>(target);
    return 1;
}

int KitFileLayer::BeginRequest(int priority)
{
    return previous->BeginRequest(priority);
}

KitFileLayer* KitFileLayer_Install(KitBinder* binder)
{
    FileBackend* current = FileBackend_Os();
    if (binder == nullptr || current == nullptr)
        return nullptr;
    auto* layer = new (std::nothrow) KitFileLayer(current, binder);
    if (layer != nullptr)
        FileBackend_SetOs(layer);
    return layer;
}

void KitFileLayer_Uninstall(KitFileLayer* layer)
{
    if (layer == nullptr)
        return;
    if (FileBackend_Os() == layer)
        FileBackend_SetOs(layer->previous);
    layer->binder.store(nullptr);
    static std::vector<KitFileLayer*>* retired = new std::vector<KitFileLayer*>;
    retired->push_back(layer);
}
