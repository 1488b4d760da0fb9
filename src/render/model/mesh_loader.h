// The mesh loader: one worker thread ("qvl::cgs_mesh_loader") and the state of one model build job
// with two texture load slots. The resource loader hands it a loaded ".gmd" image; the heavy steps
// (fix-up, render-model build, DDS parsing, device texture creation) run on the thread, everything else
// advances one step per MeshLoader_StepJob call on the loader's thread, never blocking.
//
//   MeshLoader* loader = MeshLoader_Create();                 // null: models cannot load
//   MeshLoader_SetJob(loader, image, size, "chara/", "common/tex/", flags, 0);
//   std::int32_t r;
//   while ((r = MeshLoader_StepJob(loader)) >= kMeshLoaderRunning) ... // other work meanwhile
//   // r >= 0: the model table slot of the built model, with one reference for the caller; -1 failed
//   MeshLoader_ResetJob(loader);
//   MeshLoader_Destroy(loader);                                // waits for a running request
//
// Textures of the model are found by name in the texture table or read from "%s%s.dds" in the job's
// first directory, then its second; a texture that cannot be read becomes the white default (slot 3),
// or "error_white" (slot 25) when job flag 0x10 asks for the file to exist first.
// A new plain 2D texture whose file's header is at hand when it opens (an archive in memory, or
// cached) and whose bytes are stored as they are is not read into the buffer and copied: it is
// registered at once and its file's levels go straight into its locked levels (slot state 9), so the
// mesh loader thread is not asked for it. When those bytes are at hand too, the first slot reads them
// in that step, which then ends the texture without waiting to be woken, while the file-access thread
// reads the second slot's: two copies at once. A slot takes at most one such texture per step. Every
// other texture takes the buffer.
// Thread contract: every call on one thread (the resource loader's); the worker thread touches only
// the mailbox and the job and slot fields its request names. Only one request is with it at a time.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "platform/file_record.h"
#include "render/texture_desc.h"

#include <cstdint>

struct FileImage;
struct MeshLoader;
struct RenderModel;
struct ThreadRecord;
struct Semaphore;

// Progress flags of a running job (returned with kMeshLoaderRunning set).
inline constexpr std::uint32_t kMeshLoaderTexturesDone = 0x10000000u;
inline constexpr std::uint32_t kMeshLoaderBuilt = 0x20000000u;
inline constexpr std::uint32_t kMeshLoaderFound = 0x30000000u;
inline constexpr std::int32_t kMeshLoaderRunning = 0x1000;
inline constexpr std::int32_t kMeshLoaderIdle = -2;

// Job flags of the loader itself (the others go to the render-model build).
inline constexpr std::uint32_t kMeshJobNoTextures = 0x8;
inline constexpr std::uint32_t kMeshJobCheckFiles = 0x10;

// A 1024 x 1024 DXT5 file with its header and full mip chain fits the preallocated read buffer.
inline constexpr std::uint32_t kTextureReadBufferBytes = 1398400;
inline constexpr std::uint32_t kMeshLoaderPathBytes = 260;

// Slot step results: below 0x4000 the finished texture id.
inline constexpr std::int32_t kSlotInProgress = 0x4000;
inline constexpr std::int32_t kSlotWaitingForFile = 0x4001;

struct TextureLoadSlot
{
    MeshLoader* owner;
    std::uint32_t state; // 0 idle, 1 open .. 8 closing, 9 read straight into the texture
    std::uint32_t group;
    FileHandle file; // -1 none
    std::uint32_t closing;
    FileImage* buffer; // the read buffer with one reference, or null
    TextureDesc* desc;
    std::int32_t texture;      // -1 none
    std::int32_t textureIndex; // the model's texture id this slot fills
    std::int32_t device;       // the archive device read, -1 a loose file
    FileImage* preallocated;   // null when the owner allocates through its callback
    std::uint32_t fileStatus;  // the last file operation's completion code; 0 while one is outstanding
    std::uint32_t posted;      // 1 while a request of this slot is with the thread
    std::int32_t result;       // the thread's result for it
    char path[kMeshLoaderPathBytes];
    char fallback[kMeshLoaderPathBytes];
    // State 9: the texture's levels, locked, that the file's level data is read into, and the bytes
    // a read there at once delivered (the file-access thread's read counts its own).
    TextureFileTarget levels;
    std::uint32_t levelBytesRead;
};

using MeshLoaderCallback = void (*)(std::int32_t, HRESULT result, void* argument);

struct alignas(128) MeshLoader
{
    std::uint32_t state; // job state: 0 idle, 1..6
    void* model;         // the GSGM image
    std::uint32_t modelSize;
    std::uint32_t flags;
    std::uint32_t group;
    std::uint32_t progress;
    std::int32_t renderModelId; // -1 none
    RenderModel* object;        // the render object of that id (one reference), or null
    std::uint32_t textureCount;
    std::uint32_t nextTexture;
    std::uint32_t texturesDone;
    NameKey key;
    char directory[kMeshLoaderPathBytes];
    char secondDirectory[kMeshLoaderPathBytes];

    // Mailbox: every word read and written with interlocked operations.
    ThreadRecord* thread;
    Semaphore* semaphore;
    MeshLoaderCallback callback;
    void* callbackArgument;
    TextureLoadSlot* requestSlot; // the slot a request 3 or 4 works for
    std::int32_t code;
    std::int32_t busy; // -1 starting, 0 idle, 1 busy, -2 exited
    std::int32_t result;

    TextureLoadSlot slots[2];
    std::uint16_t* order;      // texture indexes in load order (platform allocator), or null
    std::uint32_t readsAtOnce; // textures whose file was read in the step that opened it
};

// Null when the block, the semaphore, the read buffers or the thread cannot be made (nothing is left).
MeshLoader* MeshLoader_Create();
void MeshLoader_Destroy(MeshLoader* loader);
// 0, or E_FAIL when a job is active, the image is not "GSGM" or shorter than its header.
HRESULT MeshLoader_SetJob(MeshLoader* loader, void* image, std::uint32_t size, const char* directory,
                          const char* secondDirectory, std::uint32_t flags, std::uint32_t group);
// kMeshLoaderIdle without a job; while running the progress flags | kMeshLoaderRunning; at the end the
// model table slot (one reference for the caller) or -1.
std::int32_t MeshLoader_StepJob(MeshLoader* loader);
// Waits while the thread works, resets both slots, drops the job's references (a model not finished
// goes with them) and clears the job.
void MeshLoader_ResetJob(MeshLoader* loader);
std::uint32_t MeshLoader_ThreadMain(void* loader, void*);

// One step of a texture slot: kSlotInProgress, kSlotWaitingForFile, or the finished texture id.
std::int32_t TextureLoadSlot_Step(TextureLoadSlot* slot);

// Connects the mesh loader and the model table to the resource loader (model requests) and to the
// resource registry's model objects. Start-up, before the resource loader is made.
void MeshLoader_InstallModelWorker();
