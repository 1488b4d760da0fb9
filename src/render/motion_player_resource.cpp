#include "render/motion_player_resource.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "render/resource_kinds.h"

namespace motion_player_resource_cpp
{

MotionPlayerOps g_ops;
RecursiveLock g_lockWithoutRegistry;

RecursiveLock* ObjectLock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_lockWithoutRegistry;
}

// The player from the ready source: its channel and motion from the settings, the loop flag from the
// motion's entry, the start time by the start mode. Failed when no player can be made.
void MakePlayer(MotionPlayerResource* object)
{
    const auto* animation = static_cast<const AnimationResource*>(object->source);
    const std::uint32_t packed = object->settings.packed;
    const auto channel = static_cast<std::int32_t>((packed >> 12) & 0xF);
    void* player = g_ops.create != nullptr ? g_ops.create(animation->animation, channel) : nullptr;
    if (player == nullptr || g_ops.setState == nullptr)
    {
        if (player != nullptr && g_ops.release != nullptr)
            g_ops.release(player);
        Diag_Print("resource: no motion player could be made for channel %d\n", channel);
        object->flags |= kResourceFailed;
        return;
    }
    const std::uint32_t motion = packed & 0xFF;
    std::uint16_t entryFlag = 0;
    std::int32_t entryStart = 0;
    if (motion != 0xFF && g_ops.motionEntry != nullptr)
        g_ops.motionEntry(animation->animation, motion, &entryFlag, &entryStart);
    const std::uint32_t startMode = (packed >> 8) & 0xF;
    MotionPlayerState state{};
    state.motionIndex = motion == 0xFF ? 0xFFFF : static_cast<std::uint16_t>(motion);
    state.loopFlag = entryFlag != 0 ? 1 : 0;
    state.startTime = startMode == 1   ? static_cast<float>(entryStart)
                      : startMode == 2 ? object->settings.startTime
                                       : 0.0f;
    g_ops.setState(player, state);
    object->player = player;
    if ((object->flags & kResourceFailed) == 0)
        object->flags |= kResourceReady;
}

void Poll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<MotionPlayerResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if ((object->flags & kResourceDestroyScheduled) != 0)
            return;
        if ((object->source->flags & kResourceReady) != 0)
            MakePlayer(object);
        else if ((object->source->flags & kResourceFailed) != 0)
            object->flags |= kResourceFailed;
        else
            return;
    }
    TaskList_FreeAll(&object->tasks);
}

} // namespace motion_player_resource_cpp

void MotionPlayerResource_SetOps(const MotionPlayerOps& ops)
{
    motion_player_resource_cpp::g_ops = ops;
}

MotionPlayerResource::MotionPlayerResource()
{
    type = kResourceTypeMotionPlayer;
}

MotionPlayerResource::~MotionPlayerResource()
{
    if (source != nullptr)
        ResourceObject_Release(source);
    source = nullptr;
    if (player != nullptr && motion_player_resource_cpp::g_ops.release != nullptr)
        motion_player_resource_cpp::g_ops.release(player);
    player = nullptr;
}

HRESULT MotionPlayerResource_Bind(ResourceObject* source, MotionPlayerResource* object,
                                  const MotionPlayerSettings& settings, const ResourceReadyCallback* callback)
{
    if (callback != nullptr)
        object->ready = *callback;
    if (source == nullptr || source->type != kResourceTypeAnimation)
        return E_FAIL;
    ResourceObject_AddRef(source);
    object->source = source;
    object->settings = settings;
    if ((source->flags & kResourceReady) != 0)
    {
        RecursiveLockGuard guard(motion_player_resource_cpp::ObjectLock());
        motion_player_resource_cpp::MakePlayer(object);
        return (object->flags & kResourceReady) != 0 ? 1 : 0;
    }
    if (!ResourceObject_AddPoll(object, &motion_player_resource_cpp::Poll))
        return E_FAIL;
    return 0;
}

MotionPlayerResource* ModelResource_RequestMotionPlayer(ModelResourceManager* manager, ResourceObject* source,
                                                        const MotionPlayerSettings& settings,
                                                        const ResourceReadyCallback* callback)
{
    ScopedHeap scope(kHeapResource);
    auto* object = new MotionPlayerResource;
    if (object == nullptr)
        return nullptr;
    if (MotionPlayerResource_Bind(source, object, settings, callback) < 0)
    {
        ResourceObject_Release(object);
        return nullptr;
    }
    ModelResourceManager_Register(manager, object);
    return object;
}
