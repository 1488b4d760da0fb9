// The model worker the resource loader drives in its model pipeline: the mesh loader of the render
// layer, which fixes a model image up and builds its render model on its own thread, and the render
// model table that the finished model is taken from.
//
//   ModelWorkerOps ops;                     // the render layer fills these at start-up
//   ops.create = &MeshLoader_Create; ...
//   ResourceLoader_SetModelWorkerOps(&ops); // before ResourceLoader_Create
//
// MeshLoader_InstallModelWorker (render/model/mesh_loader.h) registers the mesh loader's.
// Without registered operations the loader runs without model support: a model request then fails
// when it reaches the worker step (a clear error, not a request that waits for ever).
// Thread contract: the operations are called on the loader's thread under the loader's lock; the
// worker serves one model request at a time.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>

using WorkerAllocFn = void* (*)(std::size_t size, std::size_t alignment);
using WorkerFreeFn = void (*)(void* block);
using WorkerSetJobFn = HRESULT (*)(void* worker, void* image, std::uint32_t size, const char* folder,
                                   const char* commonFolder, std::uint32_t flags, std::int32_t group);

struct ModelWorkerOps
{
    // Creates the worker with the loader's allocation callbacks; null when it cannot start.
    void* (*create)(WorkerAllocFn allocate, WorkerFreeFn free) = nullptr;
    void (*destroy)(void* worker) = nullptr; // stops its thread
    // Hands a model image to the worker: (worker, image, its size, texture folder, second folder, job
    // flags, group).
    WorkerSetJobFn setJob = nullptr;
    // Advances the job: negative failed; below 0x1000 finished (the built model's index); at or above
    // 0x1000 running, with bit 0x20000000 once the image is no longer needed.
    std::int32_t (*stepJob)(void* worker) = nullptr;
    void (*resetJob)(void* worker) = nullptr;
    // Device read by channel 0 or 1 (-1 when idle) and the file name it reads (empty when idle).
    std::int32_t (*channelDevice)(void* worker, int channel) = nullptr;
    const char* (*channelFileName)(void* worker, int channel) = nullptr;
    // The render model table: the model of an index with one more reference (null for -1 or none);
    // its preparation for drawing; and the releases a model request's destruction makes.
    void* (*modelAddRefByIndex)(std::int32_t index) = nullptr;
    void (*modelPrepare)(void* renderModel) = nullptr;
    void (*modelReleaseIndex)(std::int32_t index) = nullptr;
    void (*renderModelRelease)(void* renderModel) = nullptr;
};

inline constexpr std::uint32_t kModelJobFlagsAdded = 0x4008000u;
inline constexpr std::int32_t kModelStepRunning = 0x1000;
inline constexpr std::int32_t kModelStepImageFree = 0x20000000;

// The operations the next ResourceLoader_Create uses (copied); null removes them.
void ResourceLoader_SetModelWorkerOps(const ModelWorkerOps* ops);
const ModelWorkerOps& ResourceLoader_ModelWorkerOps();
