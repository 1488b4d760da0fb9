// The file layer over the audio kit's file system: while the sound manager runs, loose files opened
// for reading are found and read through the kit's binder (so loose files and the kit's archives
// share one reader); every other operation goes to the layer that was in place before.
//
//   KitFileLayer* layer = KitFileLayer_Install(binder);    // the sound manager's start-up
//   ... File_Open / File_Read go through it ...
//   KitFileLayer_Uninstall(layer);                          // puts the previous layer back
//
// A file the kit reads is still opened by the previous layer as well, because the platform reads
// some files by position straight from their OS file (archives streamed from disk) and those reads
// do not pass through any layer.
// Thread contract: each open file is used by one thread at a time; install and uninstall while no
// file request runs.
#pragma once

#include "platform/file_backend.h"

#include <atomic>

struct KitBinder;

class KitFileLayer final : public FileBackend
{
public:
    KitFileLayer(FileBackend* previous, KitBinder* binder);
    int Open(const char* path, FileHandle handle) override;
    int Create(const char* path, FileHandle handle) override;
    int Delete(const char* path) override;
    int Close(FileHandle handle) override;
    int Exists(const char* path) override;
    std::int64_t Read(FileHandle handle, void* buffer, std::uint32_t size) override;
    std::int64_t Write(FileHandle handle, const void* buffer, std::uint32_t size) override;
    std::int64_t Size(FileHandle handle) override;
    int Seek(FileHandle handle, std::int64_t offset, int fromCurrent) override;
    int BeginRequest(int priority) override;

    FileBackend* previous;
    // Null once uninstalled: every operation then goes to the previous layer.
    std::atomic<KitBinder*> binder;
    struct KitFile
    {
        std::int32_t bindId;
        std::int64_t size;
        char path[260];
    };
    bool forwarded[kFileRecordCount] = {};
    KitFile* files[kFileRecordCount] = {};
};

// Puts a kit layer over the OS layer in place; null (nothing changed) without a binder.
KitFileLayer* KitFileLayer_Install(KitBinder* binder);
// Puts the previous layer back. The object itself stays, forwarding every call, for the life of the
// process: the file threads may still hold it for a call in flight, and files it opened are closed
// later through it.
void KitFileLayer_Uninstall(KitFileLayer* layer);
