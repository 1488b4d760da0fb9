// The registry of reference-counted resource objects (models, textures, collision objects and the
// other loaded things gameplay shares) and the objects' common base. An object lives until its last
// owner lets go; its content is then freed after a delay of a few frames, so that draw work recorded
// for earlier frames never touches freed content.
//
//   ModelResourceManager* registry = ModelResourceManager_Instance();   // boot step 3 made it
//   MyTexture* t = new MyTexture(...);                 // heap RESOURCE; a kind of ResourceObject
//   if (t->Bind(...) < 0) { ResourceObject_Release(t); t = nullptr; }
//   else ModelResourceManager_Register(registry, t);   // ready: callback now; else on the loading list
//   ...
//   ResourceObject_Release(t);                         // last one: queued for its delay, or freed
//   ... every frame, phase 38 (also while paused): ModelResourceManager_Update(registry);
//
// Flags: bit 0 ready, bits 16-18 the release delay in frames, bit 29 destruction scheduled, bit 30
// detaching, bit 31 failed. Lists: 0 loading, 1 settled, 2 release pending; list index 0xFFFF none.
// The registry also holds the storage of the resource loader's finished-request index.
// Thread contract: reference counts and the three lists change under the registry's recursive lock
// (a no-op outside parallel phases); the ready callback runs without the lock and with one extra
// reference. A destruction that happens inside a parallel phase is deferred to a phase-39 job.
#pragma once

#include "core/frame_phase.h"
#include "core/lock.h"
#include "core/result.h"
#include "core/service_base.h"
#include "resource/request_index.h"

#include <cstddef>
#include <cstdint>

struct TaskNode;
class ResourceObject;

inline constexpr std::uint32_t kResourceReady = 1u << 0;
inline constexpr std::uint32_t kResourceDelayShift = 16;
inline constexpr std::uint32_t kResourceDelayMask = 7u << kResourceDelayShift;
inline constexpr std::uint32_t kResourceDestroyScheduled = 1u << 29;
inline constexpr std::uint32_t kResourceDetaching = 1u << 30;
inline constexpr std::uint32_t kResourceFailed = 1u << 31;
inline constexpr std::uint16_t kResourceNoList = 0xFFFF;

enum ResourceObjectListIndex : std::uint16_t
{
    kResourceLoading = 0,
    kResourceSettled = 1,
    kResourceReleasePending = 2,
    kResourceListCount = 3,
};

using ResourceReadyFn = void (*)(ResourceObject* object, std::uintptr_t first, std::uintptr_t second);
struct ResourceReadyCallback
{
    ResourceReadyFn function = nullptr;
    std::uintptr_t first = 0;
    std::uintptr_t second = 0;
};

struct ResourceObjectList
{
    ResourceObject* first = nullptr;
    ResourceObject* last = nullptr;
    std::uint32_t count = 0;
};

// The base of every resource object. Objects come from heap 7 ("RESOURCE").
class ResourceObject
{
public:
    ResourceObject() = default;
    // Leaves its registry list and frees its own frame tasks.
    virtual ~ResourceObject();

    // The last reference went (called under the registry lock): not ready -> Discard; a delay ->
    // the release-pending list; else freed now (FreeContent(false)), or by a phase-39 job when a
    // phase runs in parallel.
    virtual void OnFinalRelease();
    // Destroys without waiting for the delay (FreeContent(true)).
    virtual void Discard();
    // The kind's content: device resource, built model, collision object, load request. `immediate`
    // when it may go at once. The base has none.
    virtual void FreeContent(bool immediate) { (void)immediate; }

    ResourceObject(const ResourceObject&) = delete;
    ResourceObject& operator=(const ResourceObject&) = delete;
    // A block of heap RESOURCE (16-byte aligned); null when the heap is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

    std::uint16_t type = 0;
    std::uint16_t listIndex = kResourceNoList;
    std::int32_t refCount = 1;
    std::uint32_t flags = 0;
    TaskNode* tasks = nullptr;
    ResourceObject* prev = nullptr;
    ResourceObject* next = nullptr;
    ResourceReadyCallback ready;

private:
    // Runs FreeContent and deletes now, or once from a phase-39 job inside a parallel phase.
    void DestroyNowOrLater(bool immediate);
};

class ModelResourceManager final : public ServiceBase
{
public:
    ModelResourceManager();
    // Runs the release countdown until the release-pending list is empty, unlinks every request of
    // the index and every object of the lists (without destroying them), and gives the loader back
    // its own index.
    ~ModelResourceManager() override;

    RecursiveLock lock;
    ResourceObjectList lists[kResourceListCount];
    RequestIndex requestIndex;
};

// The singleton (new + Init), or one more reference when it exists; null when no memory is left.
ModelResourceManager* ModelResourceManager_Create();
// Registers the frame task (phase 38, also while paused: ModelResourceManager_Update), publishes the
// singleton and lends its index storage to the loader. E_FAIL when the task pool is empty.
HRESULT ModelResourceManager_Init(ModelResourceManager* manager);
ModelResourceManager* ModelResourceManager_Instance();

// A ready object runs its ready callback at once (outside the lock, with one extra reference) and
// goes to the settled list; any other object goes to the loading list.
void ModelResourceManager_Register(ModelResourceManager* manager, ResourceObject* object);
void ModelResourceManager_Unregister(ResourceObject* object, ModelResourceManager* manager);
void ModelResourceManager_QueueRelease(ResourceObject* object, ModelResourceManager* manager);
// The frame task and the scene switch's deferred work: the release countdown (objects whose delay
// runs out are freed), then the settling of loading objects that became ready or failed.
void ModelResourceManager_Update(ModelResourceManager* manager);

// Under the registry lock; the new count. At 0 Release calls OnFinalRelease, ReleaseDiscard Discard.
std::int32_t ResourceObject_AddRef(ResourceObject* object);
std::int32_t ResourceObject_Release(ResourceObject* object);
std::int32_t ResourceObject_ReleaseDiscard(ResourceObject* object);
// Registers `poll` (with the object as its data) as one of the object's frame tasks in phase 38, also
// while the game is paused; false when the task pool is empty.
bool ResourceObject_AddPoll(ResourceObject* object, JobCallback poll);
