// The base of every long-lived service of the game: a reference count, the service's frame tasks
// and the six operations that the boot scenes and shutdown call. The services live in the service
// slots of the application (app/service_slots.h); their classes live with their subsystems.
//
//   class ParticleManager : public ServiceBase {
//   public:
//       std::int32_t GetLoadState() override { return shadersBuilt ? 0 : 1; }
//   };
//   TaskNode_PushFront(&service->tasks, TaskRegistry_Add(27, &Particles_Update, service, 0));
//
// Services come from the calling thread's current heap, 128-byte aligned; deleting one frees its
// tasks, then its memory. Thread contract: main thread only (the reference count is a plain integer).
#pragma once

#include <cstddef>
#include <cstdint>

struct TaskNode;

class ServiceBase
{
public:
    // Reference count 1, no tasks.
    ServiceBase() = default;
    // Frees the service's frame tasks.
    virtual ~ServiceBase();

    // 0 ready; any other value: not ready yet (the boot scene waits for every boot service).
    virtual std::int32_t GetLoadState() { return 0; }
    // The service's persistent part into a save stream, and back.
    virtual void SaveState(void* stream, std::int32_t argument) { (void)stream, (void)argument; }
    virtual void LoadState(void* stream, std::int32_t argument) { (void)stream, (void)argument; }
    // Once after the boot steps (and after the game-session services are made).
    virtual void OnCreated() {}
    // Before the releases at shutdown.
    virtual void Shutdown() {}

    ServiceBase(const ServiceBase&) = delete;
    ServiceBase& operator=(const ServiceBase&) = delete;
    // A 128-byte aligned block of the calling thread's current heap; null (and no construction)
    // when the heap is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

    std::int32_t referenceCount = 1;
    TaskNode* tasks = nullptr;
};

using ServiceTaskFn = void (*)(void* service, std::uint32_t value, std::uint64_t jobContext);

// The "task" finish of a boot step: one frame task for the service in `phase`, owned by its task list
// (freed with the service). False when the task pool is empty (nothing owned).
bool ServiceBase_AddFrameTask(ServiceBase* service, int phase, ServiceTaskFn task);
