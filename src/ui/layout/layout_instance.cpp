#include "ui/layout/layout_instance.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "render/sprite_queue.h"
#include "ui/layout/text_layout.h"

#include <cmath>
#include <cstring>

namespace layout_instance_cpp
{

std::uint32_t MultiplyColor(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const std::uint32_t c = ((a >> shift & 0xFF) * (b >> shift & 0xFF) + 127) / 255;
        out |= c << shift;
    }
    return out;
}

std::uint32_t ScaleAlpha(std::uint32_t color, float factor)
{
    const auto alpha = static_cast<std::uint32_t>(static_cast<float>(color >> 24) * factor);
    return (color & 0x00FFFFFFu) | (alpha > 255 ? 255 : alpha) << 24;
}

struct Walk
{
    LayoutInstance* instance;
    SBLayoutManager* manager;
    float time;
    bool loop;
    float dt;
    float seconds;
};

LayoutNodeOverride* FindOverride(LayoutInstance* instance, std::uint32_t nodeId)
{
    for (std::uint32_t i = 0; i < instance->nodeCount; ++i)
        if ((instance->nodes[i].nodeId & 0xFFFF) == (nodeId & 0xFFFF))
            return &instance->nodes[i];
    return nullptr;
}

const SurbNode* FindIn(const SurbNode* node, std::uint32_t id, std::uint32_t depth)
{
    for (; node != nullptr && depth <= 64; node = node->nextSibling.Get())
    {
        if ((node->id & 0xFFFF) == id)
            return node;
        if (const SurbNode* found = FindIn(node->firstChild.Get(), id, depth + 1))
            return found;
    }
    return nullptr;
}

// The node's text, queued for phase 37 at the node's place, in the node's colour.
void NodeText(const Walk& walk, const LayoutNodeOverride& o, const LayoutDrawState& s)
{
    if (walk.manager != nullptr && o.entry >= 0 && o.entry < kLayoutNodeEntryCount)
    {
        LayoutNodeEntry& entry = walk.manager->nodeEntries[o.entry];
        entry.position[0] = s.origin[0];
        entry.position[1] = s.origin[1];
        entry.color = s.color;
    }
    FontManager* fonts = FontManager_Get();
    if (fonts == nullptr)
        return;
    TextStyle style = TextStyle_Default();
    style.x = s.origin[0];
    style.y = s.origin[1];
    style.scaleX = 0.9f;
    style.encoding = kTextCharsetCurrent | kTextProportional;
    style.color = MultiplyColor(s.color, walk.instance->color);
    if (o.text != nullptr)
        FontManager_QueueText(fonts, &style, o.text);
    else if (o.wideText != nullptr && fonts->queue != nullptr)
    {
        RecursiveLock_Acquire(&fonts->lock);
        if (fonts->queued < kFontQueueEntries)
            Text_LayoutWideInto(&style, fonts, &fonts->queue[fonts->queued++], o.wideText);
        RecursiveLock_Release(&fonts->lock);
    }
}

void Point(const LayoutDrawState& s, float x, float y, float* out)
{
    out[0] = s.origin[0] + x * s.axisX[0] + y * s.axisY[0];
    out[1] = s.origin[1] + x * s.axisX[1] + y * s.axisY[1];
    out[2] = 0.5f;
    out[3] = 1.0f;
}

void Quad(const Walk& walk, const LayoutDrawState& s, const SurbNode* node, float left, float top, float width,
          float height, const std::uint32_t* colors, std::uint32_t image, std::uint32_t evaluated)
{
    LayoutDrawRecord record{};
    record.kind = 1;
    Point(s, left, top, record.corners[0]);
    Point(s, left + width, top, record.corners[1]);
    Point(s, left, top + height, record.corners[2]);
    Point(s, left + width, top + height, record.corners[3]);
    for (int c = 0; c < 4; ++c)
        record.colors[c] = MultiplyColor(colors[c], s.color);
    record.secondColor = s.secondColor;
    record.drawSequence = LayoutNode_DrawSequence(evaluated, node->drawLag);
    record.nodeFlags = node->flags;
    SurbImageRect rect{};
    const std::int16_t over = walk.instance->textureOverride;
    record.texture = walk.instance->slot != nullptr ? LayoutImage_Lookup(&rect, image, walk.instance->slot) : 0;
    if (over > 0)
        record.texture = over;
    float r[4] = {rect.left, rect.top, rect.right, rect.bottom};
    if ((node->flags & kSurbNodeFlipHorizontal) != 0)
        std::swap(r[0], r[2]);
    if ((node->flags & kSurbNodeFlipVertical) != 0)
        std::swap(r[1], r[3]);
    std::memcpy(record.rect, r, sizeof r);
    record.spriteCounter = walk.instance->spriteCounter;
    LayoutInstance_AddDrawRecord(walk.instance, walk.manager, record);
}

void Evaluate(const Walk& walk, const SurbNode* node, const LayoutDrawState& parent, std::uint32_t depth)
{
    // The converted tree has no cycles; the depth bound only keeps a deep file off the stack.
    if (depth > 64)
        return;
    for (; node != nullptr; node = node->nextSibling.Get())
    {
        const SurbTrack* set = SurbNode_TrackSet(node, walk.instance->patternIndex);
        const LayoutNodeOverride* o = walk.instance->nodeCount != 0 ? FindOverride(walk.instance, node->id) : nullptr;
        const std::uint32_t bits = o != nullptr ? o->bits : 0;
        // A frozen node keeps the pose of its frame whatever the instance's time.
        const float t = (bits & kLayoutNodeFrozen) != 0 ? o->frozenFrame : walk.time;
        const bool loop = walk.loop;
        LayoutDrawState s = parent;
        const float x = SurbTrack_SampleFloat(&set[kSurbTrackTranslateX], t, loop);
        const float y = SurbTrack_SampleFloat(&set[kSurbTrackTranslateY], t, loop);
        // Translation relative to the parent's axes (the nodes of authored files carry it so).
        s.origin[0] = parent.origin[0] + x * parent.axisX[0] + y * parent.axisY[0];
        s.origin[1] = parent.origin[1] + x * parent.axisX[1] + y * parent.axisY[1];
        const float degrees = SurbTrack_SampleFloat(&set[kSurbTrackRotateZ], t, loop);
        if (degrees != 0.0f)
        {
            const float radians = degrees * -182.04445f * 9.58738e-5f;
            const float c = std::cos(radians);
            const float sn = std::sin(radians);
            const float ax[2] = {s.axisX[0], s.axisX[1]};
            const float ay[2] = {s.axisY[0], s.axisY[1]};
            s.axisX[0] = c * ax[0] + sn * ay[0];
            s.axisX[1] = c * ax[1] + sn * ay[1];
            s.axisY[0] = -sn * ax[0] + c * ay[0];
            s.axisY[1] = -sn * ax[1] + c * ay[1];
        }
        const float sx = SurbTrack_SampleFloat(&set[kSurbTrackScaleX], t, loop);
        const float sy = SurbTrack_SampleFloat(&set[kSurbTrackScaleY], t, loop);
        for (int i = 0; i < 2; ++i)
        {
            s.axisX[i] *= sx;
            s.axisY[i] *= sy;
        }
        const std::uint32_t color = SurbTrack_SampleColor(&set[kSurbTrackColor], t, loop);
        s.color = (node->flags & kSurbNodeMultiplyColor) != 0 ? MultiplyColor(parent.color, color) : color;
        const std::uint32_t second = SurbTrack_SampleColor(&set[kSurbTrackSecondColor], t, loop);
        s.secondColor =
            (node->flags & kSurbNodeMultiplySecondColor) != 0 ? MultiplyColor(parent.secondColor, second) : second;
        const std::uint32_t hidden = SurbTrack_SampleWord(&set[kSurbTrackDrawFlags], t, loop);
        s.hidden = (node->flags & kSurbNodeMergeHidden) != 0 ? (parent.hidden | hidden) : hidden;
        if ((bits & kLayoutNodeHidden) != 0)
            s.hidden |= 1;
        if ((bits & kLayoutNodeText) != 0 && s.hidden == 0)
            NodeText(walk, *o, s);
        const std::uint32_t evaluated = walk.manager != nullptr ? ++walk.manager->nodeCounter : 0;
        const float width = SurbTrack_SampleFloat(&set[kSurbTrackWidth], t, loop);
        const float height = SurbTrack_SampleFloat(&set[kSurbTrackHeight], t, loop);
        const float left = -node->pivotX * width;
        const float top = -node->pivotY * height;
        if (s.hidden == 0 && (s.color >> 24) != 0)
        {
            if (const SurbGridCell* cells = SurbNode_GridCells(node))
            {
                const std::uint32_t rows = node->textStyleOrRows;
                const std::uint32_t columns = node->columns;
                float widths[3] = {};
                float heights[3] = {};
                LayoutGrid_Sizes(cells, rows, columns, width, true, widths);
                LayoutGrid_Sizes(cells, rows, columns, height, false, heights);
                float cy = top;
                for (std::uint32_t r = 0; r < rows; ++r)
                {
                    float cx = left;
                    for (std::uint32_t c = 0; c < columns; ++c)
                    {
                        const SurbGridCell& cell = cells[r * 3 + c];
                        std::uint32_t corners[4];
                        for (int k = 0; k < 4; ++k)
                            corners[k] = MultiplyColor(cell.corners[k], cell.tint);
                        Quad(walk, s, node, cx, cy, widths[c], heights[r], corners, cell.image, evaluated);
                        cx += widths[c];
                    }
                    cy += heights[r];
                }
            }
            else if ((node->flags & (kSurbNodeNoImageA | kSurbNodeNoImageB)) == 0)
            {
                std::uint32_t corners[4];
                for (int k = 0; k < 4; ++k)
                    corners[k] = SurbTrack_SampleColor(&set[kSurbTrackCorner0 + k], t, loop);
                Quad(walk, s, node, left, top, width, height, corners,
                     SurbTrack_SampleWord(&set[kSurbTrackImage], t, loop), evaluated);
            }
        }
        // Carried instances draw over the node that carries them.
        for (LayoutAttachment& attachment : walk.instance->attachments)
        {
            LayoutInstance* other = attachment.other;
            if (other == nullptr || (attachment.nodeId & 0xFFFF) != (node->id & 0xFFFF))
                continue;
            if ((bits & kLayoutNodeCarryState) != 0)
            {
                const std::uint32_t keep = other->base.color;
                other->base = s;
                other->base.color = keep;
            }
            if ((bits & kLayoutNodeCarryColor) != 0 || (node->flags & kSurbNodeMultiplyColor) != 0)
            {
                other->color = walk.instance->color;
                other->secondColor = MultiplyColor(s.color, walk.instance->secondColor);
                other->base.color = s.color;
            }
            if ((node->flags & kSurbNodeMergeHidden) != 0)
                other->base.hidden = s.hidden;
            other->drawOrder = walk.instance->drawOrder;
            walk.instance->spriteCounter =
                LayoutInstance_Update(other, walk.manager, walk.dt, walk.seconds, walk.instance->spriteCounter);
        }

        if (node->firstChild && (s.hidden == 0 || (node->flags & (kSurbNodeChildrenWhileHiddenA | 0x10)) != 0))
            Evaluate(walk, node->firstChild.Get(), s, depth + 1);
    }
}

} // namespace layout_instance_cpp

LayoutDrawState LayoutDrawState_Identity()
{
    return LayoutDrawState{{0, 0}, {1, 0}, {0, 1}, 0xFFFFFFFFu, 0, 0xFF000000u};
}

LayoutInstance* LayoutInstance_Create(SBLayoutManager* manager, LayoutPart* part, std::uint32_t element)
{
    if (manager == nullptr || part == nullptr)
        return nullptr;
    const SurbElement* record = UiResourceSet_GetElement(part->record, element);
    if (record == nullptr || part->slotIndex < 0 || part->slotIndex >= manager->slotCount)
        return nullptr;
    auto* instance = static_cast<LayoutInstance*>(Mem_AllocInHeap(16, sizeof(LayoutInstance), kHeap2D));
    if (instance == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(instance), 0, sizeof *instance);
    instance->slot = &manager->slots[part->slotIndex];
    instance->base = LayoutDrawState_Identity();
    instance->element = record;
    instance->color = 0xFFFFFFFFu;
    instance->secondColor = 0xFFFFFFFFu;
    instance->alpha = 1.0f;
    instance->part = part;
    if (record->drawRecordCount != 0)
    {
        // The element's count covers its sprites; more than a frame can hold is refused, not allocated.
        const std::uint32_t capacity = record->drawRecordCount < 4096 ? record->drawRecordCount : 4096;
        instance->records =
            static_cast<LayoutDrawRecord*>(Mem_AllocInHeap(16, sizeof(LayoutDrawRecord) * capacity, kHeap2D));
        instance->recordCapacity = instance->records != nullptr ? capacity : 0;
    }
    instance->prev = part->tail;
    if (part->tail != nullptr)
        part->tail->next = instance;
    else
        part->head = instance;
    part->tail = instance;
    part->count += 1;
    return instance;
}

void ModelPattern_Release(LayoutInstance* instance)
{
    if (instance == nullptr)
        return;
    Mem_Free(instance->records);
    instance->records = nullptr;
    instance->recordCapacity = 0;
    instance->recordCount = 0;
    LayoutPart* part = instance->part;
    if (part != nullptr)
    {
        (instance->prev != nullptr ? instance->prev->next : part->head) = instance->next;
        (instance->next != nullptr ? instance->next->prev : part->tail) = instance->prev;
        part->count -= 1;
    }
    instance->part = nullptr;
    instance->next = nullptr;
    instance->prev = nullptr;
}

void LayoutInstance_Destroy(LayoutInstance* instance)
{
    ModelPattern_Release(instance);
    Mem_Free(instance);
}

std::int32_t ModelPattern_IdAt(std::uint32_t position, const SurbElement* element)
{
    return element != nullptr && position < element->patternCount ? element->patternIds[position] : -1;
}

std::int32_t ModelPattern_IndexOf(const SurbElement* element, std::int32_t id)
{
    if (element == nullptr)
        return -1;
    for (std::uint32_t i = 0; i < element->patternCount; ++i)
        if (element->patternIds[i] == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

HRESULT ModelPattern_Select(LayoutInstance* instance, std::int32_t pattern, std::uint32_t flags)
{
    if (instance == nullptr || instance->element == nullptr)
        return E_FAIL;
    const std::int32_t position =
        (flags & PatternFlag_ByIndex) != 0 ? pattern : ModelPattern_IndexOf(instance->element, pattern);
    if (position < 0 || static_cast<std::uint32_t>(position) >= instance->element->patternCount)
        return E_FAIL;
    const HRESULT result = static_cast<std::uint32_t>(position) == instance->patternIndex &&
                                   (instance->flags & LayoutInstanceFlag_Active) != 0
                               ? 1
                               : 0;
    instance->patternIndex = static_cast<std::uint32_t>(position);
    if ((flags & PatternFlag_KeepTime) == 0)
        instance->frameTime = 0.0f;
    if ((flags & PatternFlag_KeepSpeed) == 0)
        instance->speed = 1.0f;
    if ((flags & PatternFlag_ResetTransform) != 0)
        instance->base = LayoutDrawState_Identity();
    std::uint16_t word = LayoutInstanceFlag_Active;
    if ((flags & PatternFlag_Paused) != 0)
        word |= LayoutInstanceFlag_Paused;
    if ((flags & PatternFlag_StopAtEnd) != 0)
        word |= LayoutInstanceFlag_StopAtEnd;
    if ((flags & PatternFlag_AlwaysEvaluate) != 0)
        word |= LayoutInstanceFlag_AlwaysEvaluate;
    word |= instance->flags & (LayoutInstanceFlag_FadeIn | LayoutInstanceFlag_FadeOut | LayoutInstanceFlag_Blink);
    instance->flags = word;
    return result;
}

HRESULT ModelPattern_QueueNext(LayoutInstance* instance, std::int32_t pattern, std::uint32_t flags)
{
    if (instance == nullptr || (instance->flags & LayoutInstanceFlag_Active) == 0)
        return E_FAIL;
    instance->queuedPattern = static_cast<std::uint32_t>(pattern);
    instance->queuedFlags = flags;
    instance->flags |= LayoutInstanceFlag_NextQueued;
    return S_OK;
}

void LayoutInstance_Stop(LayoutInstance* instance)
{
    if (instance != nullptr)
        instance->flags = 0;
}

void LayoutInstance_SetAlpha(LayoutInstance* instance, float alpha)
{
    alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const auto byte = static_cast<std::uint32_t>(std::lround(alpha * 255.0f));
    instance->base.color = (instance->base.color & 0x00FFFFFFu) | byte << 24;
}

std::uint16_t LayoutNode_DrawSequence(std::uint32_t evaluated, std::uint8_t lag)
{
    const std::int64_t value = static_cast<std::int64_t>(evaluated) - lag;
    return static_cast<std::uint16_t>(value < 0 ? 0 : (value > 65535 ? 65535 : value));
}

void LayoutGrid_Sizes(const SurbGridCell* cells, std::uint32_t rows, std::uint32_t columns, float total,
                      bool horizontal, float* out)
{
    const std::uint32_t count = horizontal ? columns : rows;
    const std::uint16_t fixedBit = horizontal ? 1 : 2;
    float fixedSum = 0;
    std::uint32_t shared = 0;
    for (std::uint32_t i = 0; i < count && i < 3; ++i)
    {
        out[i] = -1.0f;
        // A line of cells is fixed when one of its cells is.
        for (std::uint32_t j = 0; j < (horizontal ? rows : columns) && j < 3; ++j)
        {
            const SurbGridCell& cell = horizontal ? cells[j * 3 + i] : cells[i * 3 + j];
            if ((cell.flags & fixedBit) != 0)
                out[i] = horizontal ? cell.width : cell.height;
        }
        if (out[i] >= 0)
            fixedSum += out[i];
        else
            ++shared;
    }
    const float rest = total - fixedSum > 0 ? total - fixedSum : 0;
    for (std::uint32_t i = 0; i < count && i < 3; ++i)
        if (out[i] < 0)
            out[i] = rest / static_cast<float>(shared);
}

void LayoutInstance_AddDrawRecord(LayoutInstance* instance, const SBLayoutManager* manager,
                                  const LayoutDrawRecord& record)
{
    if (manager != nullptr)
    {
        if (manager->hideAll != 0 || (manager->uiPaused != 0 && (instance->groupBits & 1) == 0))
            return;
        for (int group = 0; group < 4; ++group)
            if (manager->groupSwitches[group] != 0 && (instance->groupBits & (2u << group)) == 0)
                return;
    }
    if (instance->recordCount >= instance->recordCapacity)
        return; // the element's count is the bound: nothing is written past it
    LayoutDrawRecord& stored = instance->records[instance->recordCount++];
    stored = record;
    if (record.kind == 1)
    {
        if ((instance->groupBits & 1) == 0 && manager != nullptr)
        {
            const float keep = (1.0f - manager->fadeA) * (1.0f - manager->fadeB);
            for (std::uint32_t& color : stored.colors)
                color = layout_instance_cpp::ScaleAlpha(color, keep);
        }
        instance->spriteCounter += 1;
    }
}

std::uint32_t LayoutInstance_Update(LayoutInstance* instance, SBLayoutManager* manager, float dt, float seconds,
                                    std::uint32_t spriteCounter)
{
    instance->spriteCounter = spriteCounter;
    instance->recordCount = 0;
    if ((instance->flags & LayoutInstanceFlag_Active) != 0 && instance->element != nullptr)
    {
        instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_AtEnd);
        instance->frameTime =
            instance->frameTime < 0.0f
                ? 0.0f
                : (instance->frameTime > kLayoutMaxFrameTime ? kLayoutMaxFrameTime : instance->frameTime);
        if (instance->base.hidden == 0 || (instance->flags & LayoutInstanceFlag_AlwaysEvaluate) != 0)
        {
            const layout_instance_cpp::Walk walk{
                instance, manager, instance->frameTime, (instance->flags & LayoutInstanceFlag_LoopTracks) != 0,
                dt,       seconds};
            layout_instance_cpp::Evaluate(walk, instance->element->root.Get(), instance->base, 0);
        }
        const float length = static_cast<float>(instance->element->patternLengths[instance->patternIndex]);
        const bool ended = instance->speed >= 0.0f ? instance->frameTime >= length : instance->frameTime <= 0.0f;
        if (ended)
        {
            if ((instance->flags & LayoutInstanceFlag_NextQueued) != 0)
            {
                instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_NextQueued);
                ModelPattern_Select(instance, static_cast<std::int32_t>(instance->queuedPattern),
                                    instance->queuedFlags);
                instance->queuedPattern = 0;
                instance->queuedFlags = 0;
            }
            else if ((instance->flags & LayoutInstanceFlag_StopAtEnd) != 0)
                instance->flags = 0;
            else
                instance->flags |= LayoutInstanceFlag_AtEnd;
        }
        if ((instance->flags & LayoutInstanceFlag_FadeIn) != 0)
        {
            instance->alpha += dt * kLayoutFadeRate;
            if (instance->alpha >= 1.0f)
            {
                instance->alpha = 1.0f;
                instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_FadeIn);
            }
            LayoutInstance_SetAlpha(instance, instance->alpha);
        }
        if ((instance->flags & LayoutInstanceFlag_FadeOut) != 0)
        {
            instance->alpha -= dt * kLayoutFadeRate;
            if (instance->alpha <= 0.0f)
            {
                instance->alpha = 0.0f;
                instance->stateBits |= LayoutInstanceState_Hidden;
                instance->flags &= static_cast<std::uint16_t>(~LayoutInstanceFlag_FadeOut);
            }
            LayoutInstance_SetAlpha(instance, instance->alpha);
        }
        if ((instance->flags & LayoutInstanceFlag_Blink) != 0)
        {
            instance->alpha = 0.775f + 0.225f * std::sin(seconds * 6.2831853f * 1.0526316f) - 0.15f;
            LayoutInstance_SetAlpha(instance, instance->alpha);
        }
        if ((instance->flags & (LayoutInstanceFlag_Active | LayoutInstanceFlag_Paused)) == LayoutInstanceFlag_Active)
        {
            const float scale = manager != nullptr ? manager->timeScale : 1.0f;
            instance->frameTime += scale * instance->speed * dt * 30.0f;
            instance->frameTime = instance->frameTime < 0.0f                  ? 0.0f
                                  : instance->frameTime > kLayoutMaxFrameTime ? kLayoutMaxFrameTime
                                                                              : instance->frameTime;
        }
    }
    if (instance->updateCallback != nullptr)
        instance->updateCallback(instance, instance->callbackArgument);
    return instance->spriteCounter;
}

std::uint32_t LayoutInstance_SortKey(const LayoutInstance* instance)
{
    return ((instance->drawOrder & 0xFFFFu) | 0x10000u) << 14;
}

std::uint32_t LayoutInstance_Bucket(const LayoutInstance* instance)
{
    return instance->slot != nullptr && (instance->slot->flags & kUiSlotEffectBucket) != 0 ? kLayoutBucket2dEffect
                                                                                           : kLayoutBucket2d;
}

void LayoutInstance_Render(const LayoutInstance* instance)
{
    for (std::uint32_t i = 0; i < instance->recordCount; ++i)
    {
        const LayoutDrawRecord& record = instance->records[i];
        if (record.kind != 1)
            continue;
        SpritePoint corners[4];
        for (int c = 0; c < 4; ++c)
            corners[c] = SpritePoint{std::round(record.corners[c][0]) - 0.5f, std::round(record.corners[c][1]) - 0.5f,
                                     layout_instance_cpp::MultiplyColor(record.colors[c], instance->color)};
        const float eps = 1.1920929e-7f;
        SpriteTexture texture{record.texture > 0 ? record.texture : 0,
                              0,
                              0,
                              {record.rect[0] + eps, record.rect[1] + eps, record.rect[2] + eps, record.rect[3] + eps}};
        // The sprite queue's layer orders the instances as the bucket's sort key does.
        Sprite_Add(&texture, corners, static_cast<std::uint16_t>(instance->drawOrder & 0xFFFF), kSpriteFlagQuad);
    }
    for (const LayoutAttachment& attachment : instance->attachments)
        if (attachment.other != nullptr && (attachment.other->stateBits & LayoutInstanceState_Hidden) == 0 &&
            attachment.other->base.hidden == 0)
            LayoutInstance_Render(attachment.other);
}

const SurbNode* LayoutInstance_FindNode(const LayoutInstance* instance, std::uint32_t nodeId)
{
    if (instance == nullptr || instance->element == nullptr)
        return nullptr;
    return layout_instance_cpp::FindIn(instance->element->root.Get(), nodeId & 0xFFFF, 0);
}

LayoutNodeOverride* LayoutInstance_NodeOverride(LayoutInstance* instance, std::uint32_t nodeId)
{
    if (LayoutInstance_FindNode(instance, nodeId) == nullptr)
        return nullptr;
    if (LayoutNodeOverride* found = layout_instance_cpp::FindOverride(instance, nodeId))
        return found;
    if (instance->nodeCount >= static_cast<std::uint32_t>(kLayoutNodeOverrides))
    {
        Diag_Print("layout instance: more than %d nodes set by their owner\n", kLayoutNodeOverrides);
        return nullptr;
    }
    LayoutNodeOverride& added = instance->nodes[instance->nodeCount++];
    added = LayoutNodeOverride{nodeId, 0, 0.0f, nullptr, nullptr, -1};
    return &added;
}

void LayoutInstance_SetNodeHidden(LayoutInstance* instance, std::uint32_t nodeId, bool hidden)
{
    if (LayoutNodeOverride* o = LayoutInstance_NodeOverride(instance, nodeId))
        o->bits = hidden ? (o->bits | kLayoutNodeHidden) : (o->bits & ~kLayoutNodeHidden);
}

const SurbNode* LayoutInstance_SetNodeTime(LayoutInstance* instance, std::uint32_t nodeId, float frame)
{
    LayoutNodeOverride* o = LayoutInstance_NodeOverride(instance, nodeId);
    if (o == nullptr)
        return nullptr;
    if (frame >= 0.0f)
    {
        o->bits |= kLayoutNodeFrozen;
        o->frozenFrame = frame;
    }
    else
        o->bits &= ~kLayoutNodeFrozen;
    return LayoutInstance_FindNode(instance, nodeId);
}

namespace layout_instance_cpp
{

std::int32_t SetText(LayoutInstance* instance, SBLayoutManager* manager, std::uint32_t nodeId, const char* text,
                     const char16_t* wide)
{
    LayoutNodeOverride* o = LayoutInstance_NodeOverride(instance, nodeId);
    if (o == nullptr || manager == nullptr)
        return -1;
    if (o->entry < 0)
        o->entry = SBLayout_AllocNodeEntry(manager, nodeId);
    o->bits |= kLayoutNodeText;
    o->text = text;
    o->wideText = text != nullptr ? nullptr : wide;
    return o->entry;
}

// True when `carrier` carries `target`, directly or through the instances it carries.
bool Carries(const LayoutInstance* carrier, const LayoutInstance* target, std::uint32_t depth)
{
    if (depth > 16)
        return true;
    for (const LayoutAttachment& attachment : carrier->attachments)
        if (attachment.other != nullptr && (attachment.other == target || Carries(attachment.other, target, depth + 1)))
            return true;
    return false;
}

} // namespace layout_instance_cpp

std::int32_t LayoutInstance_SetNodeText(LayoutInstance* instance, SBLayoutManager* manager, std::uint32_t nodeId,
                                        const char* text)
{
    return layout_instance_cpp::SetText(instance, manager, nodeId, text, nullptr);
}

std::int32_t LayoutInstance_SetNodeWideText(LayoutInstance* instance, SBLayoutManager* manager, std::uint32_t nodeId,
                                            const char16_t* text)
{
    return layout_instance_cpp::SetText(instance, manager, nodeId, nullptr, text);
}

void LayoutInstance_ClearNodeText(std::int32_t index, LayoutInstance* instance, SBLayoutManager* manager)
{
    if (instance == nullptr || index < 0)
        return;
    for (std::uint32_t i = 0; i < instance->nodeCount; ++i)
    {
        LayoutNodeOverride& o = instance->nodes[i];
        if (o.entry != index)
            continue;
        if (manager != nullptr && index < kLayoutNodeEntryCount)
            SBLayout_ReleaseNodeEntry(manager, index);
        o.entry = -1;
        o.bits &= ~kLayoutNodeText;
        o.text = nullptr;
        o.wideText = nullptr;
    }
}

const SurbNode* LayoutInstance_AttachObject(LayoutInstance* instance, std::uint32_t nodeId, LayoutInstance* other,
                                            bool copyState, bool copyColor)
{
    if (instance == nullptr || other == nullptr || other == instance ||
        (other->stateBits & LayoutInstanceState_Attached) != 0 || layout_instance_cpp::Carries(other, instance, 0))
        return nullptr; // carried once, and never by something it carries itself
    LayoutNodeOverride* o = LayoutInstance_NodeOverride(instance, nodeId);
    if (o == nullptr)
        return nullptr;
    for (LayoutAttachment& attachment : instance->attachments)
        if (attachment.other == nullptr)
        {
            attachment = LayoutAttachment{other, nodeId};
            if (copyState)
                o->bits |= kLayoutNodeCarryState;
            if (copyColor)
                o->bits |= kLayoutNodeCarryColor;
            other->stateBits |= LayoutInstanceState_Attached;
            return LayoutInstance_FindNode(instance, nodeId);
        }
    return nullptr;
}

void LayoutInstance_DetachObject(LayoutInstance* instance, LayoutInstance* other)
{
    if (instance == nullptr || other == nullptr)
        return;
    for (LayoutAttachment& attachment : instance->attachments)
        if (attachment.other == other)
        {
            if (LayoutNodeOverride* o = layout_instance_cpp::FindOverride(instance, attachment.nodeId))
                o->bits &= ~(kLayoutNodeCarryState | kLayoutNodeCarryColor);
            attachment = LayoutAttachment{nullptr, 0};
            other->stateBits &= static_cast<std::uint16_t>(~LayoutInstanceState_Attached);
        }
}
