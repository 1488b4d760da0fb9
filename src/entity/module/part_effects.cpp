// The body-part effects of the character draw modules.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "entity/module/chara_draw.h"

#include <new>

namespace part_effects_cpp
{

std::int32_t (*g_partNameLookup)(const char* name) = nullptr;
std::uint32_t (*g_globalFlags)() = nullptr;

bool Takes(const PartEffectEntry& entry)
{
    return entry.present != 0 && entry.active != 0;
}

void Show(const EmitterHandle& holder, std::int32_t show)
{
    if (ParticleEmitter* emitter = ParticleEmitter_FromHandle(holder.handle))
    {
        if (show != 0)
            emitter->flags |= kEmitterFlagShown;
        else
            emitter->flags &= ~kEmitterFlagShown;
    }
}

// With a fade the emitter runs out by itself; without one it is stopped unless it has an end time.
// The holder forgets it either way.
void Stop(EmitterHandle* holder, float fadeTime)
{
    if (fadeTime > 0.0f)
    {
        ParticleEmitter_SetEndTime(ParticleEmitter_FromHandle(holder->handle), fadeTime);
        holder->handle = 0;
        return;
    }
    EmitterHandle_Resolve(holder);
}

bool ValidPart(std::int32_t part)
{
    return part >= 0 && part < kBodyPartCount;
}

} // namespace part_effects_cpp

void CharaDraw_SetPartNameLookup(std::int32_t (*lookup)(const char* name))
{
    part_effects_cpp::g_partNameLookup = lookup;
}

std::int32_t CharaDraw_PartIndexOfName(const char* name)
{
    if (name == nullptr || part_effects_cpp::g_partNameLookup == nullptr)
    {
        return kNoBodyPart;
    }
    const std::int32_t part = part_effects_cpp::g_partNameLookup(name);
    return part_effects_cpp::ValidPart(part) ? part : kNoBodyPart;
}

void CharaDraw_SetGlobalFlagSource(std::uint32_t (*globalFlags)())
{
    part_effects_cpp::g_globalFlags = globalFlags;
}

HumanDraw::~HumanDraw()
{
    if (partEffects == nullptr)
    {
        return;
    }
    for (int part = 0; part < kBodyPartCount; ++part)
    {
        for (PartEffectEntry& entry : partEffects[part].entries)
        {
            EmitterHandle_Resolve(&entry.emitter);
        }
    }
    Mem_Free(partEffects);
    partEffects = nullptr;
}

bool HumanDraw::AddPartEffect(std::int32_t part, const PartEffectEntry& entry)
{
    if (!part_effects_cpp::ValidPart(part))
    {
        Diag_Print("HumanDraw::AddPartEffect: part %d is not a body part\n", part);
        return false;
    }
    if (partEffects == nullptr)
    {
        void* block = Mem_AllocAligned(sizeof(PartEffectList) * kBodyPartCount, 16);
        if (block == nullptr)
        {
            Diag_Print("HumanDraw::AddPartEffect: no memory for the part effect lists\n");
            return false;
        }
        partEffects = new (block) PartEffectList[kBodyPartCount];
    }
    PartEffectList& list = partEffects[part];
    if (list.count >= kPartEffectsPerPart)
    {
        Diag_Print("HumanDraw::AddPartEffect: part %d holds %d effects already\n", part, kPartEffectsPerPart);
        return false;
    }
    list.entries[list.count++] = entry;
    return true;
}

void HumanDraw::StopPartEffects(std::int32_t part, float fadeTime)
{
    if (partEffects == nullptr || !part_effects_cpp::ValidPart(part))
    {
        return;
    }
    PartEffectList& list = partEffects[part];
    for (int i = 0; i < list.count; ++i)
    {
        if (part_effects_cpp::Takes(list.entries[i]))
        {
            part_effects_cpp::Stop(&list.entries[i].emitter, fadeTime);
        }
    }
    list.count = 0;
}

void HumanDraw::ShowPartEffectsByName(const char* name, std::int32_t show)
{
    ShowPartEffects(CharaDraw_PartIndexOfName(name), show);
}

void HumanDraw::ShowPartEffects(std::int32_t part, std::int32_t show)
{
    if (partEffects == nullptr || !part_effects_cpp::ValidPart(part))
    {
        return;
    }
    const PartEffectList& list = partEffects[part];
    for (int i = 0; i < list.count; ++i)
    {
        if (part_effects_cpp::Takes(list.entries[i]))
        {
            part_effects_cpp::Show(list.entries[i].emitter, show);
        }
    }
}

void HumanDraw::ShowAllPartEffects(std::int32_t show)
{
    for (int part = 0; part < kBodyPartCount; ++part)
    {
        ShowPartEffects(part, show);
    }
}

void HumanDraw::UpdatePartEffects()
{
    if (partEffects == nullptr || boneMatrices == nullptr)
    {
        return;
    }
    const bool suppressed = part_effects_cpp::g_globalFlags != nullptr &&
                            (part_effects_cpp::g_globalFlags() & kGlobalFlagNoBodyPartEffects) != 0;
    for (int part = 0; part < kBodyPartCount; ++part)
    {
        PartEffectList& list = partEffects[part];
        for (int i = 0; i < list.count; ++i)
        {
            const PartEffectEntry& entry = list.entries[i];
            if (!part_effects_cpp::Takes(entry) || entry.bone < 0 || entry.bone >= boneCount)
            {
                continue;
            }
            Mat44 matrix = boneMatrices[entry.bone];
            if (entry.useLocalTransform != 0)
            {
                Mat44 local;
                Mat44_SetIdentity(&local);
                Mat44_RotateByQuat(&local, &local, entry.rotation);
                local.r[3] = Vec4{entry.offset.x, entry.offset.y, entry.offset.z, 1.0f};
                Mat44_Multiply(&matrix, &local, &boneMatrices[entry.bone]);
            }
            EmitterHandle_Place(&entry.emitter, entry.parameters, &matrix);
            if (ParticleEmitter* emitter = ParticleEmitter_FromHandle(entry.emitter.handle))
            {
                emitter->parameters[1].w = entry.value;
            }
        }
        for (int i = 0; i < list.count; ++i)
        {
            if (ParticleEmitter* emitter = ParticleEmitter_FromHandle(list.entries[i].emitter.handle))
            {
                if (suppressed)
                    emitter->flags &= ~kEmitterFlagBodyPart;
                else
                    emitter->flags |= kEmitterFlagBodyPart;
            }
        }
    }
}

bool RobotDraw::AddPartEffect(std::int32_t part, Handle emitter)
{
    RecursiveLockGuard guard(&drawLock);
    RobotPartEffect* node = freeEffects;
    if (node != nullptr)
    {
        freeEffects = node->next;
    }
    else
    {
        void* block = Mem_Alloc(sizeof(RobotPartEffect));
        if (block == nullptr)
        {
            Diag_Print("RobotDraw::AddPartEffect: no memory for a part effect of part %d\n", part);
            return false;
        }
        node = new (block) RobotPartEffect;
    }
    *node = RobotPartEffect{};
    node->part = part;
    node->present = 1;
    node->active = 1;
    node->emitter.handle = emitter;
    node->next = liveEffects;
    liveEffects = node;
    return true;
}

void RobotDraw::StopPartEffects(std::int32_t part, float fadeTime)
{
    RecursiveLockGuard guard(&drawLock);
    RobotPartEffect** link = &liveEffects;
    while (*link != nullptr)
    {
        RobotPartEffect* node = *link;
        if (node->part != part)
        {
            link = &node->next;
            continue;
        }
        if (node->present != 0 && node->active != 0)
        {
            part_effects_cpp::Stop(&node->emitter, fadeTime);
        }
        *link = node->next;
        node->next = freeEffects;
        freeEffects = node;
    }
}

void RobotDraw::ShowPartEffectsByName(const char* name, std::int32_t show)
{
    ShowPartEffects(CharaDraw_PartIndexOfName(name), show);
}

void RobotDraw::ShowPartEffects(std::int32_t part, std::int32_t show)
{
    RecursiveLockGuard guard(&drawLock);
    for (RobotPartEffect* node = liveEffects; node != nullptr; node = node->next)
    {
        if (node->part == part && node->present != 0 && node->active != 0)
        {
            part_effects_cpp::Show(node->emitter, show);
        }
    }
}

void RobotDraw::ShowAllPartEffects(std::int32_t show)
{
    RecursiveLockGuard guard(&drawLock);
    for (RobotPartEffect* node = liveEffects; node != nullptr; node = node->next)
    {
        if (node->present != 0 && node->active != 0)
        {
            part_effects_cpp::Show(node->emitter, show);
        }
    }
}
