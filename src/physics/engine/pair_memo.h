// The box-pair memo of a sub-world: a box pair's contact records are a function of the two boxes' shape
// blocks, their held and nearly-still flags, their materials and the sub-world's gravity alone. A resting
// stack keeps most of its boxes asleep and unmoved from one contact pass to the next, so the records of
// every pair of two sleeping boxes are kept for one pass and copied again, bit for bit, while neither
// box has changed, instead of clipping the two boxes once more.
//
//   PairMemo_BeginPass(sub);                  // the solve, before the contact pass of a sub-step
//   ... RigidBody_GenerateContacts(...) ...   // pair tests look up and store through PairMemo_*
//   PairMemo_EndPass(sub);                    // after it: the pass's records serve the next pass
//
// Outside a pass (a test calling the pair routines directly) nothing is looked up or stored.
//
// The memo also keeps each box's frame (corners, face normals, face centres) for the pass: a box meets
// its neighbours in several pairs per pass and the ground once, and its frame is the same every time;
// a sleeping box whose block is unchanged keeps its frame from the pass before.
// Thread contract: used only by the thread stepping the sub-world.
#pragma once

#include "physics/engine/contact_helpers.h"
#include "physics/engine/physics_contact.h"
#include "physics/engine/physics_sub_world.h"

#include <cstdint>

inline constexpr std::uint32_t kPairMemoEntries = 512;
inline constexpr std::uint32_t kPairMemoRecords = 1024;
inline constexpr std::uint16_t kPairMemoNone = 0xFFFF;
// Frames of the dynamic slots, then of the static primitive slots.
inline constexpr std::uint32_t kPairMemoFrames = kSubWorldDynamicCapacity + kSubWorldPrimitiveCapacity;

// What a dynamic list slot held at the last pass: the body, the flags and material that the pair
// records read, and the box block's centre, axes and extents.
struct alignas(16) PairMemoSlot
{
    const PhysicsElement* body;
    std::uint32_t flags;
    PhysicsMaterial material;
    Vec4 block[6];
};

struct PairMemoEntry
{
    std::uint16_t first, second; // dynamic list slots, first < second as tested
    std::uint16_t next;          // the next entry of the same first slot
    std::uint16_t count;         // records
    std::uint32_t result;        // what the pair routine returned
    std::uint32_t start;         // first record
};

struct PairMemoPass
{
    std::uint32_t entryCount;
    std::uint32_t recordCount;
    std::uint16_t head[kSubWorldDynamicCapacity]; // per first slot, its latest entry
    PairMemoEntry entries[kPairMemoEntries];
    PhysicsContact records[kPairMemoRecords];
};

struct PairMemo
{
    Vec4 gravityDirection;
    bool active;                                  // between PairMemo_BeginPass and PairMemo_EndPass
    std::uint32_t current;                        // the pass being written (0 or 1)
    std::uint8_t still[kSubWorldDynamicCapacity]; // per slot: unchanged since the last pass
    PairMemoSlot slots[kSubWorldDynamicCapacity]; // per slot: as at the last pass
    PairMemoPass passes[2];
    // A frame serves while its stamp is the pass's and it was made from the same block.
    std::uint32_t framePass;
    std::uint32_t frameStamp[kPairMemoFrames];
    const Vec4* frameBlock[kPairMemoFrames];
    BoxFrame frames[kPairMemoFrames];
};

// Clears the memo (no slot known, no records kept).
void PairMemo_Reset(PairMemo* memo);
// Marks the dynamic slots whose box is unchanged since the last pass and starts a new pass.
void PairMemo_BeginPass(PhysicsSubWorld* subWorld);
void PairMemo_EndPass(PhysicsSubWorld* subWorld);
// The box pair of slots first < second, both unchanged since the last pass that kept their records:
// appends the kept records and gives the kept result (true); false when there is nothing to copy, or
// when the pair list could not take every record (the routine then runs and counts what is left out).
bool PairMemo_Replay(PhysicsSubWorld* subWorld, std::uint32_t first, std::uint32_t second, std::uint32_t* result);
// The frame of the box block of the body that `ref` names (a dynamic or static primitive slot) during a
// pass: kept from earlier in the pass (or from the last pass for an unchanged box), else made and kept.
// Outside a pass, or for another list, the frame is made in *local.
const BoxFrame* PairMemo_BoxFrame(PairMemo* memo, std::uint32_t ref, const Vec4* box, BoxFrame* local);
// PairMemo_BoxFrame with the common case inline: a dynamic slot's frame already made this pass.
inline const BoxFrame* PairMemo_KeptBoxFrame(PairMemo* memo, std::uint32_t ref, const Vec4* box, BoxFrame* local)
{
    const std::uint32_t slot = ref & 0xFFFFu;
    if (memo && memo->active && (ref >> 16) == kListDynamic && slot < kSubWorldDynamicCapacity &&
        memo->frameStamp[slot] == memo->framePass && memo->frameBlock[slot] == box)
        return &memo->frames[slot];
    return PairMemo_BoxFrame(memo, ref, box, local);
}
// Keeps the records [from, to) of the pair list that the routine appended for the pair, when both
// boxes sleep and nothing was left out.
void PairMemo_Keep(PhysicsSubWorld* subWorld, std::uint32_t first, std::uint32_t second, std::uint32_t result,
                   std::uint32_t from, std::uint32_t to, std::uint32_t leftOutBefore);
