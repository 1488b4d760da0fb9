// Weak references: a small node linked into its target's anchor; when the target dies every node that
// points at it reads null.
//
//   class Squad : public WeakRefTarget { ... };   // destructor clears the anchor
//   WeakRefNode leader;                          // empty
//   WeakRef_Set(&leader, squad);
//   if (Squad* s = static_cast<Squad*>(WeakRef_Get(&leader))) { ... }
//   WeakRef_Set(&leader, nullptr);               // detach
//
// Nodes must stay at one address while linked (copying a linked node would break the list; move one
// with WeakRef_Assign). Detach a node before its memory goes away (WeakRefNode's destructor does).
// Thread contract: WeakRef_Set locks the node, then the anchor, always in that order;
// WeakRefAnchor_Clear takes only the anchor lock. Reading the target is a single load.
#pragma once

#include "core/lock.h"

#include <cstdint>

// The two link words shared by nodes and the anchor's list sentinel.
struct WeakRefLinks
{
    WeakRefLinks* next = nullptr;
    WeakRefLinks* previous = nullptr;
};

struct WeakRefAnchor
{
    SpinLock lock;
    WeakRefLinks list; // {first, last}; circular through itself, empty = both point at the list
    std::int32_t count;
};

class WeakRefTarget
{
public:
    WeakRefTarget();
    virtual ~WeakRefTarget(); // clears every weak reference to this object
    WeakRefTarget(const WeakRefTarget&) = delete;
    WeakRefTarget& operator=(const WeakRefTarget&) = delete;

    WeakRefAnchor anchor;
};

struct WeakRefNode : WeakRefLinks
{
    WeakRefTarget* target = nullptr;
    SpinLock lock = 0;

    WeakRefNode() = default;
    ~WeakRefNode(); // detaches
    WeakRefNode(const WeakRefNode&) = delete;
    WeakRefNode& operator=(const WeakRefNode&) = delete;
};

// Point holder used by AI and camera code: a fixed point, or an object while `isPoint` is 0.
struct WeakTargetOrPoint
{
    float point[4] = {0, 0, 0, 0};
    WeakRefNode node;
    std::uint32_t isPoint = 0;
};

// Resets an anchor to empty (also used when constructing targets in place).
void WeakRefAnchor_Init(WeakRefAnchor* anchor);
// Points the node at the target (null detaches).
void WeakRef_Set(WeakRefNode* node, WeakRefTarget* target);
// WeakRef_Set(node, other's target), then detaches `other`: a move. An empty `other` empties `node`.
void WeakRef_Assign(WeakRefNode* node, WeakRefNode* other);
inline WeakRefTarget* WeakRef_Get(const WeakRefNode* node)
{
    return __atomic_load_n(&node->target, __ATOMIC_ACQUIRE);
}
// Removes one node from the anchor's list (caller holds the anchor lock).
void WeakRefAnchor_Unlink(WeakRefAnchor* anchor, WeakRefNode* node);
// Empties the list: every node still listed gets null links; count 0 (caller holds the anchor lock).
void WeakRefAnchor_Reset(WeakRefAnchor* anchor);
// Under the anchor lock sets every listed node's target to null, then resets the list.
void WeakRefAnchor_Clear(WeakRefTarget* target);
// isPoint = 1, the node is detached from its target, the point is stored.
void WeakRef_ResetWith(WeakTargetOrPoint* holder, const float point[4]);
