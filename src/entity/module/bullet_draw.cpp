#include "entity/module/bullet_draw.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/task_registry.h"

#include <cstring>

BulletDraw::~BulletDraw()
{
    Mem_Free(boneBuffer);
}

void BulletDraw::OnDetach()
{
    TaskList_FreeAll(&taskList);
    EntityModule::OnDetach();
}

bool BulletDraw_EnsureBoneBuffer(BulletDraw* draw, std::int32_t boneCount)
{
    if (boneCount == draw->boneCount && (boneCount == 0 || draw->boneBuffer != nullptr))
    {
        return true;
    }
    if (boneCount <= 0)
    {
        Mem_Free(draw->boneBuffer);
        draw->boneBuffer = nullptr;
        draw->boneCount = 0;
        return true;
    }
    const std::size_t bytes = static_cast<std::size_t>(boneCount) * 3 * sizeof(Vec4);
    auto* buffer = static_cast<Vec4*>(Mem_AllocAligned(bytes, 16));
    if (buffer == nullptr)
    {
        Diag_Print("BulletDraw_EnsureBoneBuffer: no memory for %d bones\n", boneCount);
        return false;
    }
    std::memset(static_cast<void*>(buffer), 0, bytes);
    Mem_Free(draw->boneBuffer);
    draw->boneBuffer = buffer;
    draw->boneCount = boneCount;
    return true;
}
