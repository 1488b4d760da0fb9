#include "core/weak_ref.h"

namespace
{

inline void SetTarget(WeakRefNode* node, WeakRefTarget* target)
{
    __atomic_store_n(&node->target, target, __ATOMIC_RELEASE);
}

} // namespace

WeakRefTarget::WeakRefTarget()
{
    WeakRefAnchor_Init(&anchor);
}

WeakRefTarget::~WeakRefTarget()
{
    WeakRefAnchor_Clear(this);
}

WeakRefNode::~WeakRefNode()
{
    WeakRef_Set(this, nullptr);
}

void WeakRefAnchor_Init(WeakRefAnchor* anchor)
{
    anchor->lock = 0;
    anchor->list.next = &anchor->list;
    anchor->list.previous = &anchor->list;
    anchor->count = 0;
}

void WeakRefAnchor_Reset(WeakRefAnchor* anchor)
{
    WeakRefLinks* cursor = anchor->list.next;
    while (cursor != nullptr && cursor != &anchor->list)
    {
        WeakRefLinks* next = cursor->next;
        cursor->next = nullptr;
        cursor->previous = nullptr;
        cursor = next;
    }
    anchor->list.next = &anchor->list;
    anchor->list.previous = &anchor->list;
    anchor->count = 0;
}

void WeakRefAnchor_Unlink(WeakRefAnchor* anchor, WeakRefNode* node)
{
    if (node->next == nullptr || node->previous == nullptr)
    {
        return; // not listed (the anchor was cleared under it)
    }
    if (node->next == &anchor->list && node->previous == &anchor->list)
    {
        WeakRefAnchor_Reset(anchor);
        return;
    }
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
    anchor->count -= 1;
}

void WeakRefAnchor_Clear(WeakRefTarget* target)
{
    WeakRefAnchor* anchor = &target->anchor;
    SpinLockGuard guard(&anchor->lock);
    for (WeakRefLinks* cursor = anchor->list.next; cursor != nullptr && cursor != &anchor->list; cursor = cursor->next)
    {
        SetTarget(static_cast<WeakRefNode*>(cursor), nullptr);
    }
    WeakRefAnchor_Reset(anchor);
}

void WeakRef_Set(WeakRefNode* node, WeakRefTarget* target)
{
    if (WeakRef_Get(node) == target)
    {
        return;
    }
    SpinLockGuard nodeGuard(&node->lock);
    if (WeakRefTarget* old = node->target)
    {
        SpinLockGuard anchorGuard(&old->anchor.lock);
        WeakRefAnchor_Unlink(&old->anchor, node);
    }
    node->next = nullptr;
    node->previous = nullptr;
    if (target != nullptr)
    {
        WeakRefAnchor* anchor = &target->anchor;
        SpinLockGuard anchorGuard(&anchor->lock);
        // Appended before the anchor's own links; on an empty list those are both ends.
        node->next = &anchor->list;
        node->previous = anchor->list.previous;
        anchor->list.previous->next = node;
        anchor->list.previous = node;
        anchor->count += 1;
    }
    SetTarget(node, target);
}

void WeakRef_Assign(WeakRefNode* node, WeakRefNode* other)
{
    if (node == other)
    {
        return;
    }
    WeakRef_Set(node, WeakRef_Get(other));
    WeakRef_Set(other, nullptr);
}

void WeakRef_ResetWith(WeakTargetOrPoint* holder, const float point[4])
{
    holder->isPoint = 1;
    WeakRef_Set(&holder->node, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        holder->point[i] = point[i];
    }
}
