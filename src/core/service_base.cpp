#include "core/service_base.h"

#include "core/heap.h"
#include "core/task_registry.h"

namespace
{

constexpr std::uint32_t kServiceAlignment = 128;

} // namespace

ServiceBase::~ServiceBase()
{
    TaskList_FreeAll(&tasks);
}

void* ServiceBase::operator new(std::size_t size) noexcept
{
    return Mem_AllocAligned(size, kServiceAlignment);
}

void ServiceBase::operator delete(void* block)
{
    Mem_Free(block);
}

bool ServiceBase_AddFrameTask(ServiceBase* service, int phase, ServiceTaskFn task)
{
    TaskNode* node = TaskRegistry_Add(phase, task, service, 0);
    if (node == nullptr)
        return false;
    TaskNode_PushFront(&service->tasks, node);
    return true;
}
