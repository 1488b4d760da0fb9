// The sequence system's cutscene registry, play matrices, start points, macro names and AI goal
// offsets.
#include "core/quat.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "platform/path_key.h"
#include "script/sequence_manager.h"

#include <cstdio>
#include <cstring>

namespace sequence_cutscenes_cpp
{

enum : std::int32_t
{
    kStateReady = 5,
    kStatePrepared = 6,
    kStateReadyToStartFirst = 7,
    kStateReadyToStartLast = 9,
    kStatePlaying = 10,
    kStateFinished = 11,
    kStateReleased = 12,
};

NameKey KeyOfName(const char* name)
{
    char base[260];
    Path_GetPart(name != nullptr ? name : "", 0, base);
    NameKey key;
    NameKey_FromString(base, &key);
    return key;
}

SequenceCutscene* Find(SequenceManager* manager, const char* name)
{
    const NameKey key = KeyOfName(name);
    for (int i = 0; i < manager->cutsceneCount; ++i)
        if (NameKey_Equal(manager->cutscenes[i].key, key))
            return &manager->cutscenes[i];
    return nullptr;
}

// The state of the entry's event scene; 0 when it has none or the manager no longer knows it.
std::int32_t StateOf(const SequenceCutscene* entry)
{
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (entry == nullptr || entry->eventScene < 0 || hooks.eventSceneState == nullptr)
        return 0;
    return hooks.eventSceneState(entry->eventScene);
}

bool FlagSet(std::uint32_t flagId)
{
    if (flagId == kGameFlagAlways)
        return true;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    return hooks.gameFlagTest != nullptr && hooks.gameFlagTest(flagId);
}

void SetPending(SequenceManager* manager, const SequenceCutscene* entry, bool pending)
{
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    const bool resourceBit = hooks.eventSceneIsCutScene != nullptr && hooks.eventSceneIsCutScene(entry->eventScene);
    if (!resourceBit)
        manager->cutscenePending = pending;
}

void CopyName(char* out, std::size_t capacity, const char* text)
{
    std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}

} // namespace sequence_cutscenes_cpp

void Sequence_LoadAuth(SequenceManager* manager, const char* path, std::uint32_t flag0, std::uint32_t flag1)
{
    if (path == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (sequence_cutscenes_cpp::Find(manager, path) != nullptr)
        return;
    if (manager->cutsceneCount >= kSequenceCutsceneCapacity)
    {
        std::fprintf(stderr, "sequence: the cutscene list holds %d entries; \"%s\" is refused\n",
                     kSequenceCutsceneCapacity, path);
        return;
    }
    SequenceCutscene& entry = manager->cutscenes[manager->cutsceneCount++];
    entry = SequenceCutscene{};
    entry.key = sequence_cutscenes_cpp::KeyOfName(path);
    entry.flagIds[0] = flag0;
    entry.flagIds[1] = flag1;
    sequence_cutscenes_cpp::CopyName(entry.path, sizeof entry.path, path);
}

void Sequence_UnloadAuth(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    if (entry == nullptr)
        return;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (entry->eventScene >= 0 && hooks.eventSceneRelease != nullptr)
        hooks.eventSceneRelease(entry->eventScene);
    const auto index = static_cast<int>(entry - manager->cutscenes);
    for (int i = index; i + 1 < manager->cutsceneCount; ++i)
        manager->cutscenes[i] = manager->cutscenes[i + 1];
    manager->cutsceneCount -= 1;
}

void Sequence_StartAuth(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    if (entry == nullptr || entry->eventScene < 0)
        return;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (hooks.eventSceneStart != nullptr)
        hooks.eventSceneStart(entry->eventScene);
    sequence_cutscenes_cpp::SetPending(manager, entry, false);
}

std::uint32_t Sequence_PrepareFlags(std::int32_t mode)
{
    std::uint32_t flags = 0;
    if (mode >= 10 && mode <= 19)
    {
        flags |= 0x08;
        mode -= 10;
    }
    if (mode == 1)
        flags |= 0x04;
    else if (mode == 2)
        flags |= 0x02;
    else if (mode == 4)
        flags |= 0x10;
    return flags;
}

void Sequence_ReadyStartAuth(SequenceManager* manager, const char* name, std::int32_t mode)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    if (entry == nullptr || entry->eventScene < 0)
        return;
    const std::int32_t state = sequence_cutscenes_cpp::StateOf(entry);
    std::int32_t next = state;
    if (state == sequence_cutscenes_cpp::kStateReady || state == sequence_cutscenes_cpp::kStatePrepared)
        next = sequence_cutscenes_cpp::kStatePrepared;
    else if (state >= sequence_cutscenes_cpp::kStateReadyToStartFirst &&
             state <= sequence_cutscenes_cpp::kStateReleased)
        next = sequence_cutscenes_cpp::kStateReadyToStartFirst;
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (hooks.eventSceneSetPrepare != nullptr)
        hooks.eventSceneSetPrepare(entry->eventScene, Sequence_PrepareFlags(mode), next);
    sequence_cutscenes_cpp::SetPending(manager, entry, true);
}

std::int32_t Sequence_IsReadyStartAuth(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const std::int32_t state = sequence_cutscenes_cpp::StateOf(sequence_cutscenes_cpp::Find(manager, name));
    return state >= sequence_cutscenes_cpp::kStateReadyToStartFirst &&
                   state <= sequence_cutscenes_cpp::kStateReadyToStartLast
               ? 1
               : 0;
}

std::int32_t Sequence_IsAuthReady(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const std::int32_t state = sequence_cutscenes_cpp::StateOf(sequence_cutscenes_cpp::Find(manager, name));
    return state == sequence_cutscenes_cpp::kStateReady || state == sequence_cutscenes_cpp::kStateReleased ? 1 : 0;
}

std::int32_t Sequence_IsAuthFinished(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    if (entry == nullptr)
        return 1;
    return sequence_cutscenes_cpp::StateOf(entry) == sequence_cutscenes_cpp::kStateFinished ? 1 : 0;
}

std::int32_t Sequence_IsAuthReleased(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    if (entry == nullptr || entry->eventScene < 0)
        return 1;
    return sequence_cutscenes_cpp::StateOf(entry) == sequence_cutscenes_cpp::kStateReleased ? 1 : 0;
}

void Sequence_AuthRequest(SequenceManager* manager, const char* name, std::int32_t request)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (entry != nullptr && entry->eventScene >= 0 && hooks.eventSceneRequest != nullptr)
        hooks.eventSceneRequest(entry->eventScene, request);
}

void Sequence_SetAuthPlayFlag(SequenceManager* manager, const char* name, std::uint32_t bits, bool on)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (entry != nullptr && entry->eventScene >= 0 && hooks.eventSceneSetFlags != nullptr)
        hooks.eventSceneSetFlags(entry->eventScene, bits, on);
}

void Sequence_SetAuthRobotUid(SequenceManager* manager, const char* name, std::int32_t slot, std::uint32_t entityId)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (entry != nullptr && entry->eventScene >= 0 && hooks.eventSceneSetRobot != nullptr)
        hooks.eventSceneSetRobot(entry->eventScene, slot, entityId);
}

void Sequence_SetAuthParentAndPath(SequenceManager* manager, const char* child, const char* parent, bool setFlag,
                                   std::int32_t value)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* a = sequence_cutscenes_cpp::Find(manager, child);
    const SequenceCutscene* b = sequence_cutscenes_cpp::Find(manager, parent);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (a != nullptr && b != nullptr && a->eventScene >= 0 && b->eventScene >= 0 &&
        hooks.eventSceneSetParent != nullptr)
        hooks.eventSceneSetParent(a->eventScene, b->eventScene, setFlag, value);
}

bool Sequence_IsAuthCutScene(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceCutscene* entry = sequence_cutscenes_cpp::Find(manager, name);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    return entry != nullptr && entry->eventScene >= 0 && hooks.eventSceneIsCutScene != nullptr &&
           hooks.eventSceneIsCutScene(entry->eventScene);
}

std::int32_t Sequence_PlayingCutscene(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (int i = 0; i < manager->cutsceneCount; ++i)
        if (sequence_cutscenes_cpp::StateOf(&manager->cutscenes[i]) == sequence_cutscenes_cpp::kStatePlaying)
            return manager->cutscenes[i].eventScene;
    return -1;
}

std::int32_t Sequence_AuthPlacement(SequenceManager* manager, const NameKey& key, Vec4* out)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (int i = 0; i < manager->cutsceneCount; ++i)
    {
        const SequenceCutscene& entry = manager->cutscenes[i];
        if (!NameKey_Equal(entry.key, key))
            continue;
        const SequenceServiceHooks& hooks = SequenceServices_Get();
        if (entry.eventScene < 0 || hooks.eventScenePlacement == nullptr)
            return 1;
        return hooks.eventScenePlacement(entry.eventScene, out) == 0 ? 0 : 1;
    }
    return E_FAIL;
}

void Sequence_CutsceneJob(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const SequenceServiceHooks& hooks = SequenceServices_Get();
    if (hooks.eventSceneCreate == nullptr)
        return;
    for (int i = 0; i < manager->cutsceneCount; ++i)
    {
        SequenceCutscene& entry = manager->cutscenes[i];
        if (entry.eventScene >= 0)
            continue;
        if (sequence_cutscenes_cpp::FlagSet(entry.flagIds[0]) && sequence_cutscenes_cpp::FlagSet(entry.flagIds[1]))
            entry.eventScene = hooks.eventSceneCreate(entry.path);
    }
}

void Sequence_SetAuthPlayMatrix(SequenceManager* manager, const char* name, std::int32_t entityId, const Vec4& vector)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (entityId == -1)
    {
        int kept = 0;
        for (int i = 0; i < manager->playMatrixCount; ++i)
            if (std::strncmp(manager->playMatrices[i].name, name, kNameKeyLength) != 0)
                manager->playMatrices[kept++] = manager->playMatrices[i];
        manager->playMatrixCount = kept;
        return;
    }
    if (manager->playMatrixCount >= kSequencePlayMatrixCapacity)
    {
        std::fprintf(stderr, "sequence: the play-matrix list holds %d entries; \"%s\" is refused\n",
                     kSequencePlayMatrixCapacity, name);
        return;
    }
    SequencePlayMatrix& entry = manager->playMatrices[manager->playMatrixCount++];
    sequence_cutscenes_cpp::CopyName(entry.name, sizeof entry.name, name);
    entry.entityId = static_cast<std::uint32_t>(entityId);
    entry.vector = vector;
}

bool Sequence_IsSetAuthPlayMatrix(SequenceManager* manager, const char* name)
{
    if (name == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (int i = 0; i < manager->playMatrixCount; ++i)
        if (std::strncmp(manager->playMatrices[i].name, name, kNameKeyLength) == 0)
            return true;
    return false;
}

std::uint32_t Sequence_StartPointColour(const char* name)
{
    struct TypeRow
    {
        const char* name;
        const char* shortName;
        std::uint32_t colour;
    };
    constexpr TypeRow kTypes[] = {
        {"Battle", "BS", 0xFFFF7D7D}, {"PAuth", "PCS", 0xFF4BFF4B}, {"Cut", "CS", 0xFF4BFFFF}};
    if (name == nullptr)
        return 0xFFFFFFFF;
    const char* first = std::strchr(name, ' ');
    if (first == nullptr || std::strchr(first + 1, ' ') == nullptr)
        return 0xFFFFFFFF;
    const char* word = first + 1;
    for (const TypeRow& row : kTypes)
        if (std::strncmp(word, row.name, std::strlen(row.name)) == 0 ||
            std::strncmp(word, row.shortName, std::strlen(row.shortName)) == 0)
            return row.colour;
    return 0xFFFFFFFF;
}

bool Sequence_StartPointAdd(SequenceManager* manager, const char* name, const char* sceneName,
                            const std::uint16_t members[6], const std::uint16_t reserves[5], std::int32_t count,
                            std::int32_t flag0, std::int32_t flag1)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (manager->startPointCount >= kSequenceStartPointCapacity)
    {
        std::fprintf(stderr, "sequence: the start-point list holds %d entries; the addition is refused\n",
                     kSequenceStartPointCapacity);
        return false;
    }
    auto* point = new SequenceStartPoint;
    if (point == nullptr)
        return false;
    sequence_cutscenes_cpp::CopyName(point->name, sizeof point->name, name);
    sequence_cutscenes_cpp::CopyName(point->sceneName, sizeof point->sceneName, sceneName);
    point->typeColour = Sequence_StartPointColour(point->name);
    if (members != nullptr)
        std::memcpy(point->members, members, sizeof point->members);
    if (reserves != nullptr)
        std::memcpy(point->reserves, reserves, sizeof point->reserves);
    point->memberCount = count;
    point->flags[0] = flag0;
    point->flags[1] = flag1;
    manager->startPoints[manager->startPointCount++] = point;
    return true;
}

bool Sequence_SubStartPointAdd(SequenceManager* manager, const char* sceneName, const char* subName, std::int32_t value,
                               const std::uint16_t members[6], const std::uint16_t reserves[5], std::uint32_t flagId)
{
    if (sceneName == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (int i = 0; i < manager->startPointCount; ++i)
    {
        SequenceStartPoint* point = manager->startPoints[i];
        if (std::strcmp(point->sceneName, sceneName) != 0)
            continue;
        if (point->subCount >= kSequenceSubPointCapacity)
            return false;
        auto* sub = new SequenceSubPoint;
        if (sub == nullptr)
            return false;
        sequence_cutscenes_cpp::CopyName(sub->name, sizeof sub->name, subName);
        sub->value = value;
        if (members != nullptr)
            std::memcpy(sub->members, members, sizeof sub->members);
        if (reserves != nullptr)
            std::memcpy(sub->reserves, reserves, sizeof sub->reserves);
        sub->flagId = flagId;
        point->subs[point->subCount++] = sub;
        return true;
    }
    return false;
}

void Sequence_StartPointClear(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (int i = 0; i < manager->startPointCount; ++i)
    {
        SequenceStartPoint* point = manager->startPoints[i];
        for (int s = 0; s < point->subCount; ++s)
            delete point->subs[s];
        delete point;
        manager->startPoints[i] = nullptr;
    }
    manager->startPointCount = 0;
}

std::int32_t Sequence_CurrentStartPoint(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    const char* scene = manager->deferredSnapshot ? manager->previousSceneName : manager->sceneName;
    for (int i = 0; i < manager->startPointCount; ++i)
        if (std::strcmp(manager->startPoints[i]->sceneName, scene) == 0)
            return i;
    return -1;
}

bool Sequence_SubPointEnabled(const SequenceSubPoint* sub)
{
    return sub != nullptr && sequence_cutscenes_cpp::FlagSet(sub->flagId);
}

void Sequence_SetMacroName(SequenceManager* manager, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (manager->macroCount >= kSequenceMacroCapacity)
    {
        std::memmove(manager->macroNames[0], manager->macroNames[1],
                     sizeof manager->macroNames[0] * (kSequenceMacroCapacity - 1));
        manager->macroCount = kSequenceMacroCapacity - 1;
    }
    sequence_cutscenes_cpp::CopyName(manager->macroNames[manager->macroCount++], kSequenceNameBytes, name);
}

void Sequence_DeleteMacroName(SequenceManager* manager, const char* name)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    for (int i = 0; i < manager->macroCount; ++i)
    {
        if (std::strcmp(manager->macroNames[i], name) != 0)
            continue;
        std::memmove(manager->macroNames[i], manager->macroNames[i + 1],
                     sizeof manager->macroNames[0] * static_cast<std::size_t>(manager->macroCount - i - 1));
        manager->macroCount -= 1;
        return;
    }
}

bool Sequence_AddAiGoalOffset(SequenceManager* manager, std::uint32_t entityId, std::uint32_t targetId,
                              const Vec4& offset)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    if (manager->aiGoalCount >= kSequenceAiGoalCapacity)
        return false;
    manager->aiGoals[manager->aiGoalCount++] = SequenceAiGoalOffset{entityId, targetId, offset};
    return true;
}

void Sequence_AiGoalJob(SequenceManager* manager)
{
    std::lock_guard<std::recursive_mutex> guard(manager->lock);
    EntityRegistry* registry = EntityRegistry_Get();
    for (int i = 0; i < manager->aiGoalCount; ++i)
    {
        const SequenceAiGoalOffset& goal = manager->aiGoals[i];
        Entity* entity = EntityRegistry_Find(registry, goal.entityId);
        Entity* target = EntityRegistry_Find(registry, goal.targetId);
        if (entity == nullptr || target == nullptr)
            continue;
        // The offset is in the target's frame: turned by its rotation, then added to its position.
        Vec4 position = Vec4_Add(target->position, Quat_RotateVector(goal.offset, target->rotation));
        position.w = target->position.w;
        entity->SetPositionAndRotation(position, target->rotation);
    }
    manager->aiGoalCount = 0;
}
