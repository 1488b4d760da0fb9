// The load pipelines: one step advances an active request as far as it can without blocking.
//
//   std::uint32_t r = ResourceLoader_Step(loader, request);   // the loader's update, lock held
//   if (r & kStepImageComplete) ... parse                      // state 31
//
// Four pipelines share the states 0..32; a kind chooses its entry state: 0 plain files, 6 archive
// mounts that keep the file open and read only the directory, 13 archive mounts read whole, 20 model
// files built by the mesh-loader worker. 31 is "image complete", 32 "failed". Opens, reads and closes
// go to the platform's file-access threads; their completion only stores the request's I/O status
// word (bits 0..7 the operation, 0x100 complete, 0x800 issued, bits 16..23 an error).
//
// Files stored plainly inside archives are read synchronously inside the step when they are under
// 512 KiB (whatever their size while the screen is hidden); other reads are asynchronous. Such a file
// of an archive held in memory is copied straight from the archive's image, without a file record, so
// it completes in the step that first runs it, ending as the open, read and close states leave it. A TEMP heap
// that cannot give the image now is not an error: the step is tried again on a later update.
// Thread contract: the loader's thread, with the loader's lock held.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

class FileRequest;
struct ResourceLoader;

// Step results.
inline constexpr std::uint32_t kStepBlocked = 0;
inline constexpr std::uint32_t kStepImageComplete = 0x1;
inline constexpr std::uint32_t kStepWaitingForIo = 0x2;
inline constexpr std::uint32_t kStepFailed = 0x80000000u;
inline constexpr std::uint32_t kStepCancelled = 0x40000000u;
inline constexpr std::uint32_t kStepCancelledDestroy = 0x20000000u;
inline constexpr std::uint32_t kStepEnded = kStepImageComplete | kStepFailed | kStepCancelled | kStepCancelledDestroy;

// Pipeline states.
enum RequestState : std::uint8_t
{
    kStateOpen = 0,
    kStateDirectoryOpen = 6,
    kStateDirectoryMount = 12,
    kStateImageOpen = 13,
    kStateImageMount = 19,
    kStateModelOpen = 20,
    kStateModelWorker = 26,
    kStateComplete = 31,
    kStateFailed = 32,
};

// I/O status word.
inline constexpr std::uint32_t kIoOpen = 1;
inline constexpr std::uint32_t kIoClose = 3;
inline constexpr std::uint32_t kIoRead = 4;
inline constexpr std::uint32_t kIoIssued = 0x800;
inline constexpr std::uint32_t kIoComplete = 0x100;

// Files inside archives below this size are read inside the step.
inline constexpr std::uint32_t kSyncReadLimit = 0x80000;
// Two model images above this total are not resident at once.
inline constexpr std::uint32_t kModelPairLimit = 0x800000;
inline constexpr std::uint32_t kArchiveHeadBytes = 2048;
inline constexpr std::uint32_t kImageAlignment = 128;

std::uint32_t ResourceLoader_Step(ResourceLoader* loader, FileRequest* request);
int ResourceLoader_MayStep(ResourceLoader* loader, FileRequest* request);
int ResourceLoader_MayAllocate(ResourceLoader* loader, FileRequest* request);
// Ends the request as failed (state 32): cancels and closes its file, gives the worker back and
// frees the image unless it is the caller's.
void ResourceLoader_AbortRequest(ResourceLoader* loader, FileRequest* request);
// The archive request that mounted `device` (active first, then Mounted), or null.
FileRequest* ResourceLoader_FindArchiveByDevice(ResourceLoader* loader, std::int32_t device);
void* ResourceLoader_AcquireWorker(ResourceLoader* loader, FileRequest* request);
void ResourceLoader_ReleaseWorker(ResourceLoader* loader, FileRequest* request);
// The completion callback of every file operation: stores the code into the request's I/O status.
void ResourceLoader_OnIoComplete(std::int32_t handle, std::uint32_t code, void* request);
// I/O priority of a request: 1 when its priority is at most 0x4000, else 3.
int Request_IoPriority(const FileRequest* request);

// Allocation callbacks of the model worker: TEMP heap (its pool when the block fits), from the top.
void* ResourceLoader_WorkerAlloc(std::size_t size, std::size_t alignment);
void ResourceLoader_WorkerFree(void* block);
