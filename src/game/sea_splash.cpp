#include "game/sea_splash.h"

#include "core/quat.h"
#include "core/shared_random.h"
#include "core/task_registry.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "game/statics/static_keys.h"
#include "platform/frame/frame_time.h"

namespace sea_splash_cpp
{

SeaLinks g_links;
SeaSplash* g_splash = nullptr;

void AttachTask(void* data, std::uint32_t, std::uint64_t)
{
    SeaSplash_Attach(static_cast<SeaSplash*>(data));
}

void FollowTask(void* data, std::uint32_t, std::uint64_t)
{
    SeaSplash_Follow(static_cast<SeaSplash*>(data), FrameTime_Get().dt);
}

Mat44 ShipMatrix(const Entity* ship)
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    Mat44_RotateByQuat(&m, &m, ship->rotation);
    m.r[3] = Vec4{ship->position.x, ship->position.y, ship->position.z, 1};
    return m;
}

Entity* Ship(const SeaSplash* splash)
{
    return static_cast<Entity*>(static_cast<HandleObject*>(WeakRef_Get(&splash->ship)));
}

} // namespace sea_splash_cpp

const SeaLinks& SeaLinks_Get()
{
    return sea_splash_cpp::g_links;
}

void SeaLinks_Set(const SeaLinks& links)
{
    sea_splash_cpp::g_links = links;
}

SeaSplash::SeaSplash()
{
    phase = static_cast<float>(SharedRandom_Next() & 0xFFFF) / 65535.0f;
    listLink.record = &surfaceParams;
}

SeaSplash::~SeaSplash()
{
    const SeaLinks& links = sea_splash_cpp::g_links;
    for (std::uint32_t& handle : splashes)
    {
        if (handle != 0 && links.effectDestroy != nullptr &&
            (links.effectAlive == nullptr || links.effectAlive(handle)))
            links.effectDestroy(handle);
        handle = 0;
    }
    if (linked && links.surfaceList != nullptr)
    {
        SeaSurfaceLink** head = links.surfaceList();
        if (listLink.previous != nullptr)
            listLink.previous->next = listLink.next;
        else if (head != nullptr && *head == &listLink)
            *head = listLink.next;
        if (listLink.next != nullptr)
            listLink.next->previous = listLink.previous;
    }
    linked = false;
    WeakRef_Set(&ship, nullptr);
    TaskList_FreeAll(&tasks);
    if (sea_splash_cpp::g_splash == this)
        sea_splash_cpp::g_splash = nullptr;
}

SeaSplash* SeaSplash_Create()
{
    if (SeaSplash* present = sea_splash_cpp::g_splash)
    {
        ++present->referenceCount;
        return present;
    }
    auto* splash = new SeaSplash;
    if (splash == nullptr)
        return nullptr;
    TaskNode_PushFront(&splash->tasks, TaskRegistry_Add(kSeaSplashAttachPhase, &sea_splash_cpp::AttachTask, splash, 0));
    TaskNode_PushFront(&splash->tasks, TaskRegistry_Add(kSeaSplashFollowPhase, &sea_splash_cpp::FollowTask, splash, 0));
    sea_splash_cpp::g_splash = splash;
    return splash;
}

SeaSplash* SeaSplash_Get()
{
    return sea_splash_cpp::g_splash;
}

void SeaSplash_Release(SeaSplash* splash)
{
    if (splash != nullptr && --splash->referenceCount <= 0)
        delete splash;
}

void SeaSplash_SetShip(SeaSplash* splash, std::uint32_t entityId)
{
    splash->shipId = entityId;
}

void SeaSplash_SetEnabled(SeaSplash* splash, std::uint32_t value)
{
    const SeaLinks& links = sea_splash_cpp::g_links;
    if (splash->enabled == 0 && !splash->linked && links.rendererActive != nullptr && links.rendererActive() &&
        links.surfaceList != nullptr)
    {
        // The renderer takes its surface parameters from the record at the head of its list.
        SeaSurfaceLink** head = links.surfaceList();
        if (head != nullptr)
        {
            splash->listLink.previous = nullptr;
            splash->listLink.next = *head;
            if (*head != nullptr)
                (*head)->previous = &splash->listLink;
            *head = &splash->listLink;
            splash->linked = true;
        }
    }
    splash->enabled = value;
}

void SeaSplash_Attach(SeaSplash* splash)
{
    if (sea_splash_cpp::Ship(splash) != nullptr)
        return;
    Entity* ship = EntityRegistry_Find(EntityRegistry_Get(), splash->shipId);
    if (ship == nullptr)
        return;
    WeakRef_Set(&splash->ship, ship);
    const Mat44 at = sea_splash_cpp::ShipMatrix(ship);
    const SeaLinks& links = sea_splash_cpp::g_links;
    for (int i = 0; i < 2; ++i)
    {
        std::uint32_t& handle = splash->splashes[i];
        if (handle != 0 && links.effectAlive != nullptr && links.effectAlive(handle) &&
            links.effectTranslationW != nullptr && links.effectTranslationW(handle) < 0.0f &&
            links.effectSetFlags != nullptr)
            links.effectSetFlags(handle, kSeaEffectHidden);
        handle = 0;
        if (links.effectCreate == nullptr)
            continue;
        handle = links.effectCreate(statickeys::sea_effect::kTankerSplash[i], at);
        if (handle != 0 && links.effectSetFlags != nullptr)
            links.effectSetFlags(handle, kSeaEffectFollows);
    }
}

void SeaSplash_Follow(SeaSplash* splash, float dt)
{
    const SeaLinks& links = sea_splash_cpp::g_links;
    if (splash->enabled != 0 && links.surfaceStep != nullptr)
        links.surfaceStep(&splash->phase, dt);
    const Entity* ship = sea_splash_cpp::Ship(splash);
    if (ship == nullptr || links.effectSetMatrix == nullptr)
        return;
    const Mat44 at = sea_splash_cpp::ShipMatrix(ship);
    for (std::uint32_t handle : splash->splashes)
    {
        if (handle != 0 && (links.effectAlive == nullptr || links.effectAlive(handle)))
            links.effectSetMatrix(handle, at);
    }
}
