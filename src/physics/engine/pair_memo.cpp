#include "physics/engine/pair_memo.h"

#include "physics/engine/rigid_body.h"

#include <cstring>

namespace pair_memo
{

// The flags that the box pair routine and the material combination read.
constexpr std::uint32_t kReadFlags = kBodyHeld | kBodyNearlyStill;

bool SameBits(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// The frame of slot `index` for this pass: made from `box` unless it was made from that block already.
BoxFrame* FrameForPass(PairMemo* memo, std::uint32_t index, const Vec4* box)
{
    BoxFrame* frame = &memo->frames[index];
    if (memo->frameStamp[index] != memo->framePass || memo->frameBlock[index] != box)
    {
        BoxFrame_Make(frame, box);
        memo->frameStamp[index] = memo->framePass;
        memo->frameBlock[index] = box;
    }
    return frame;
}

} // namespace pair_memo

void PairMemo_Reset(PairMemo* memo)
{
    memo->active = false;
    memo->current = 0;
    for (std::uint32_t i = 0; i < kSubWorldDynamicCapacity; ++i)
    {
        memo->still[i] = 0;
        memo->slots[i].body = nullptr;
    }
    for (PairMemoPass& pass : memo->passes)
    {
        pass.entryCount = pass.recordCount = 0;
        std::memset(pass.head, 0xFF, sizeof(pass.head));
    }
    memo->framePass = 1;
    std::memset(memo->frameStamp, 0, sizeof(memo->frameStamp));
}

void PairMemo_BeginPass(PhysicsSubWorld* sub)
{
    PairMemo* memo = sub->pairMemo;
    if (!memo)
        return;
    if (!pair_memo::SameBits(&memo->gravityDirection, &sub->gravityDirection, sizeof(Vec4)))
    {
        PairMemo_Reset(memo);
        memo->gravityDirection = sub->gravityDirection;
    }
    const std::uint32_t count = sub->lists[kListDynamic].count;
    auto* const* rigid = static_cast<PhysicsElement* const*>(sub->lists[kListDynamic].items);
    const std::uint32_t lastPass = memo->framePass;
    if (++memo->framePass == 0)
    {
        // After 2^32 passes the stamps start again from a clean table.
        std::memset(memo->frameStamp, 0, sizeof(memo->frameStamp));
        memo->framePass = 1;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        PairMemoSlot& slot = memo->slots[i];
        const PhysicsElement* e = rigid[i];
        if (e->kind != kBodyBox)
        {
            memo->still[i] = 0;
            slot.body = nullptr;
            continue;
        }
        const auto* body = static_cast<const RigidBody*>(e);
        const std::uint32_t flags = body->flags & pair_memo::kReadFlags;
        const bool same = slot.body == e && slot.flags == flags &&
                          pair_memo::SameBits(&slot.material, &body->material, sizeof(PhysicsMaterial)) &&
                          pair_memo::SameBits(slot.block, body->shape, sizeof(slot.block));
        memo->still[i] = same ? 1 : 0;
        // The same block bits make the same frame.
        if (same && memo->frameStamp[i] == lastPass && lastPass != 0)
            memo->frameStamp[i] = memo->framePass;
        if (!same)
        {
            slot.body = e;
            slot.flags = flags;
            slot.material = body->material;
            std::memcpy(slot.block, body->shape, sizeof(slot.block));
        }
        // Every box of the list meets its neighbours or the ground in the pass, so its frame is made
        // here rather than at its first pair, where whether some earlier pair made it already is a
        // branch that mispredicts about once a box. The block does not change during the pass.
        pair_memo::FrameForPass(memo, i, body->shape);
    }
    memo->current ^= 1u;
    PairMemoPass& pass = memo->passes[memo->current];
    pass.entryCount = pass.recordCount = 0;
    std::memset(pass.head, 0xFF, sizeof(pass.head));
    memo->active = true;
}

void PairMemo_EndPass(PhysicsSubWorld* sub)
{
    if (sub->pairMemo)
        sub->pairMemo->active = false;
}

bool PairMemo_Replay(PhysicsSubWorld* sub, std::uint32_t first, std::uint32_t second, std::uint32_t* result)
{
    const PairMemo* memo = sub->pairMemo;
    if (!memo || !memo->active || !memo->still[first] || !memo->still[second])
        return false;
    const PairMemoPass& last = memo->passes[memo->current ^ 1u];
    for (std::uint16_t k = last.head[first]; k != kPairMemoNone; k = last.entries[k].next)
    {
        const PairMemoEntry& entry = last.entries[k];
        if (entry.second != second)
            continue;
        SubWorldListHeader& pairs = sub->lists[kListPairs];
        if (!pairs.items || pairs.capacity - pairs.count < entry.count)
            return false;
        std::memcpy(static_cast<PhysicsContact*>(pairs.items) + pairs.count, &last.records[entry.start],
                    entry.count * sizeof(PhysicsContact));
        pairs.count += entry.count;
        *result = entry.result;
        // Kept again for the pass after this one.
        PairMemo_Keep(sub, first, second, entry.result, pairs.count - entry.count, pairs.count,
                      sub->leftOut[kListPairs]);
        return true;
    }
    return false;
}

const BoxFrame* PairMemo_BoxFrame(PairMemo* memo, std::uint32_t ref, const Vec4* box, BoxFrame* local)
{
    const std::uint32_t list = ref >> 16, slot = ref & 0xFFFFu;
    std::uint32_t index = kPairMemoFrames;
    if (list == kListDynamic && slot < kSubWorldDynamicCapacity)
        index = slot;
    else if (list == kListPrimitives && slot < kSubWorldPrimitiveCapacity)
        index = kSubWorldDynamicCapacity + slot;
    if (!memo || !memo->active || index == kPairMemoFrames)
    {
        BoxFrame_Make(local, box);
        return local;
    }
    return pair_memo::FrameForPass(memo, index, box);
}

void PairMemo_Keep(PhysicsSubWorld* sub, std::uint32_t first, std::uint32_t second, std::uint32_t result,
                   std::uint32_t from, std::uint32_t to, std::uint32_t leftOutBefore)
{
    PairMemo* memo = sub->pairMemo;
    if (!memo || !memo->active || sub->leftOut[kListPairs] != leftOutBefore)
        return;
    auto* const* rigid = static_cast<PhysicsElement* const*>(sub->lists[kListDynamic].items);
    if ((rigid[first]->flags & rigid[second]->flags & kBodyAsleep) == 0)
        return;
    PairMemoPass& pass = memo->passes[memo->current];
    const std::uint32_t n = to - from;
    if (pass.entryCount >= kPairMemoEntries || kPairMemoRecords - pass.recordCount < n)
        return;
    PairMemoEntry& entry = pass.entries[pass.entryCount];
    entry.first = static_cast<std::uint16_t>(first);
    entry.second = static_cast<std::uint16_t>(second);
    entry.next = pass.head[first];
    entry.count = static_cast<std::uint16_t>(n);
    entry.result = result;
    entry.start = pass.recordCount;
    std::memcpy(&pass.records[pass.recordCount],
                static_cast<const PhysicsContact*>(sub->lists[kListPairs].items) + from, n * sizeof(PhysicsContact));
    pass.recordCount += n;
    pass.head[first] = static_cast<std::uint16_t>(pass.entryCount++);
}
