#include "entity/module/chara_draw.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/task_registry.h"

#include <cstring>
#include <initializer_list>

namespace chara_draw_cpp
{

void SetBit(std::uint32_t* word, std::uint32_t bit, std::int32_t on)
{
    if (on != 0)
        *word |= bit;
    else
        *word &= ~bit;
}

Vec4* AllocTransforms(std::int32_t count)
{
    const std::size_t bytes = static_cast<std::size_t>(count) * 3 * sizeof(Vec4);
    auto* block = static_cast<Vec4*>(Mem_AllocAligned(bytes, 16));
    if (block != nullptr)
    {
        std::memset(static_cast<void*>(block), 0, bytes);
    }
    return block;
}

} // namespace chara_draw_cpp

void LightEnv_Construct(LightEnv* environment)
{
    for (Vec4& v : environment->coefficients)
    {
        v = Vec4{0, 0, 0, 0};
    }
}

void LightEnvPair_Construct(LightEnvPair* pair)
{
    LightEnv_Construct(&pair->current);
    LightEnv_Construct(&pair->target);
    pair->blend = 1.0f;
}

void LightEnv_ScaleByColour(const LightEnv* source, std::uint32_t colour, LightEnv* destination)
{
    if ((colour & 0xFFFFFFu) == 0)
    {
        *destination = *source;
        return;
    }
    for (int i = 0; i < 12; ++i)
    {
        const std::uint32_t byte = (colour >> (8 * (i / 4))) & 0xFF;
        destination->coefficients[i] = Vec4_Scale(source->coefficients[i], static_cast<float>(byte) / 255.0f);
    }
}

bool TransformBuffer_Init(std::int32_t count, TransformBuffer* buffer)
{
    *buffer = TransformBuffer{};
    if (count <= 0)
    {
        return false;
    }
    buffer->current = chara_draw_cpp::AllocTransforms(count);
    buffer->previous = chara_draw_cpp::AllocTransforms(count);
    if (buffer->current == nullptr || buffer->previous == nullptr)
    {
        Diag_Print("TransformBuffer_Init: no memory for %d bone transforms\n", count);
        TransformBuffer_Release(buffer);
        return false;
    }
    buffer->count = count;
    buffer->valid = 1;
    return true;
}

void TransformBuffer_Release(TransformBuffer* buffer)
{
    Mem_Free(buffer->current);
    Mem_Free(buffer->previous);
    *buffer = TransformBuffer{};
}

bool TransformHistory_Init(TransformHistory* history, std::int32_t boneCount)
{
    *history = TransformHistory{};
    if (boneCount <= 0)
    {
        return false;
    }
    for (Vec4*& array : history->arrays)
    {
        array = chara_draw_cpp::AllocTransforms(boneCount);
        if (array == nullptr)
        {
            Diag_Print("TransformHistory_Init: no memory for eight frames of %d bones\n", boneCount);
            TransformHistory_Release(history);
            return false;
        }
    }
    history->boneCount = boneCount;
    return true;
}

void TransformHistory_Update(TransformHistory* history)
{
    for (int i = 0; i < TransformHistory::kFrames; ++i)
    {
        const float w = history->vectors[i].w + history->steps[i];
        history->vectors[i].w = w < 0.0f ? 0.0f : w;
    }
    if (history->pending == 0 || history->pendingArray == nullptr || history->boneCount == 0)
    {
        return;
    }
    history->head = history->head == 0 ? TransformHistory::kFrames - 1 : history->head - 1;
    std::memcpy(static_cast<void*>(history->arrays[history->head]), history->pendingArray,
                static_cast<std::size_t>(history->boneCount) * 3 * sizeof(Vec4));
    history->vectors[history->head] = history->pendingVector;
    history->steps[history->head] = history->pendingStep;
    if (history->count < TransformHistory::kFrames)
    {
        history->count += 1;
    }
    history->pending = 0;
}

void TransformHistory_Release(TransformHistory* history)
{
    for (Vec4*& array : history->arrays)
    {
        Mem_Free(array);
        array = nullptr;
    }
    history->boneCount = 0;
    history->count = 0;
}

void CharaDraw::OnDetach()
{
    TaskList_FreeAll(&taskList);
    AutomataModule::OnDetach();
}

void CharaDraw::SetHiddenFlag(std::int32_t on)
{
    RecursiveLockGuard guard(&drawLock);
    chara_draw_cpp::SetBit(&drawFlags, kDrawFlagHidden, on);
}

void CharaDraw::SetFlags28And29(std::int32_t a, std::int32_t b)
{
    RecursiveLockGuard guard(&drawLock);
    chara_draw_cpp::SetBit(&drawFlags, kDrawFlagPair1High, a);
    chara_draw_cpp::SetBit(&drawFlags, kDrawFlagPair1Low, b);
}

void CharaDraw::SetFlags26And27(std::int32_t a, std::int32_t b)
{
    RecursiveLockGuard guard(&drawLock);
    chara_draw_cpp::SetBit(&drawFlags, kDrawFlagPair2High, a);
    chara_draw_cpp::SetBit(&drawFlags, kDrawFlagPair2Low, b);
}

HumanDrawHologram::HumanDrawHologram()
{
    LightEnv_Construct(&baseEnvironment);
    LightEnv_Construct(&tintedEnvironment);
}

void HumanDrawHologram::SetTintColour(std::uint32_t colour)
{
    tintColour = colour;
    LightEnv_ScaleByColour(&baseEnvironment, tintColour, &tintedEnvironment);
}

void HumanDrawHologram::SetBaseEnvironment(const LightEnv& environment)
{
    baseEnvironment = environment;
    LightEnv_ScaleByColour(&baseEnvironment, tintColour, &tintedEnvironment);
}

void RobotDraw_SortDisplayParts(RobotDisplayPart* parts)
{
    RobotDisplayPart scratch[kRobotDisplayParts];
    for (int width = 1; width < kRobotDisplayParts; width *= 2)
    {
        for (int left = 0; left < kRobotDisplayParts; left += 2 * width)
        {
            const int mid = left + width < kRobotDisplayParts ? left + width : kRobotDisplayParts;
            const int end = left + 2 * width < kRobotDisplayParts ? left + 2 * width : kRobotDisplayParts;
            int a = left;
            int b = mid;
            int out = left;
            while (a < mid && b < end)
            {
                // The later run's element goes first on equal keys.
                scratch[out++] = parts[b].key <= parts[a].key ? parts[b++] : parts[a++];
            }
            while (a < mid)
                scratch[out++] = parts[a++];
            while (b < end)
                scratch[out++] = parts[b++];
        }
        std::memcpy(parts, scratch, sizeof(scratch));
    }
}

RobotDraw::~RobotDraw()
{
    for (RobotPartEffect** list : {&liveEffects, &freeEffects})
    {
        while (RobotPartEffect* node = *list)
        {
            *list = node->next;
            EmitterHandle_Resolve(&node->emitter);
            Mem_Free(node);
        }
    }
    for (int i = 0; i < partObjectCount; ++i)
    {
        Object_Destroy(static_cast<HandleObject*>(HandleTable_Lookup(partObjects[i], kHandleTypePartObject)));
    }
    partObjectCount = 0;
}

void RobotDraw::SetFlags28And29(std::int32_t a, std::int32_t b)
{
    CharaDraw::SetFlags28And29(a, b);
    ShowAllPartEffects(a);
}

bool RobotDraw_TestPartMask(std::int32_t part, const RobotDraw* draw)
{
    if (part < 0 || part > 63)
    {
        return false;
    }
    return (draw->partMasks[0] >> (63 - part) & 1) != 0;
}

bool RobotDraw_TestSecondPartMask(std::int32_t part, const RobotDraw* draw)
{
    if (part < 0 || part > 63)
    {
        return false;
    }
    return (draw->partMasks[1] >> (63 - part) & 1) != 0;
}

bool RobotDraw_TestPartMaskAny(const RobotDraw* draw, std::int32_t part)
{
    return RobotDraw_TestPartMask(part, draw) || RobotDraw_TestSecondPartMask(part, draw);
}

void RobotDraw_SetFlagWord(RobotDraw* draw, std::uint32_t word)
{
    RecursiveLockGuard guard(&draw->drawLock);
    draw->flagWord = word;
}

RobotPartObject* RobotDraw_AttachPartObject(RobotDraw* draw, const RobotPartPlacement& placement)
{
    RecursiveLockGuard guard(&draw->drawLock);
    if (draw->partObjectCount >= kRobotPartObjectLimit)
    {
        // The oldest object makes room: the list never passes 256 handles.
        Object_Destroy(static_cast<HandleObject*>(HandleTable_Lookup(draw->partObjects[0], kHandleTypePartObject)));
        std::memmove(&draw->partObjects[0], &draw->partObjects[1], (kRobotPartObjectLimit - 1) * sizeof(Handle));
        draw->partObjectCount = kRobotPartObjectLimit - 1;
    }
    auto* object = new RobotPartObject(placement);
    if (object == nullptr)
    {
        Diag_Print("RobotDraw_AttachPartObject: no memory for an object at part %u\n",
                   static_cast<unsigned>(placement.part));
        return nullptr;
    }
    draw->partObjects[draw->partObjectCount++] = object->handle;
    return object;
}
