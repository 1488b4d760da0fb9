// Small members that many module classes share: the dying test of their frame-task trampolines,
// the weak-reference arrays and rings they keep, and a few one-line decoders.
//
//   TaskRegistry_Add(16, &Module_Trampoline<Finger, &Finger::Update>, finger, 0);  // skipped once dying
//   WeakRefArray<CoverCandidateWords, 32> candidates;
//   candidates.InsertAt(0, coverPoint, {index, value});
//   candidates.Erase(2, 5);                    // entries 2..4 go; the freed tail is cleared
//   WeakRefRing<CoverHistoryWords, 6> recent;  // pushing into a full ring overwrites the oldest
//
// Thread contract: the containers belong to their owner module and are used under its locks; the
// weak references lock themselves (core/weak_ref.h).
#pragma once

#include "core/handle_object.h"
#include "core/weak_ref.h"
#include "entity/entity_module.h"

#include <cstdint>

// A frame-task callback that does nothing once the object was handed to deferred destruction.
template <class Owner, void (Owner::*Method)()>
void Module_Trampoline(void* data, std::uint32_t, std::uint64_t)
{
    auto* owner = static_cast<Owner*>(data);
    if (Module_IsDying(owner))
    {
        return;
    }
    (owner->*Method)();
}

// Entries of a weak reference and a payload, moved with WeakRef_Assign so the references stay linked.
template <class Payload>
struct WeakRefEntry
{
    WeakRefNode reference;
    Payload payload{};
};

template <class Payload, int Capacity>
class WeakRefArray
{
public:
    static_assert(Capacity > 0, "an array holds entries");
    int Count() const { return count_; }
    WeakRefEntry<Payload>& At(int index) { return entries_[index]; }
    // Moves the tail up one entry and fills `index`; false when full or `index` is past the count.
    bool InsertAt(int index, WeakRefTarget* target, const Payload& payload)
    {
        if (count_ >= Capacity || index < 0 || index > count_)
        {
            return false;
        }
        for (int i = count_; i > index; --i)
        {
            WeakRef_Assign(&entries_[i].reference, &entries_[i - 1].reference);
            entries_[i].payload = entries_[i - 1].payload;
        }
        WeakRef_Set(&entries_[index].reference, target);
        entries_[index].payload = payload;
        count_ += 1;
        return true;
    }
    bool Append(WeakRefTarget* target, const Payload& payload) { return InsertAt(count_, target, payload); }
    // Erases [first, last): moves the tail down, then clears the references of the entries that fell
    // off the end before the count shrinks.
    void Erase(int first, int last)
    {
        if (first < 0 || last > count_ || first >= last)
        {
            return;
        }
        const int removed = last - first;
        for (int i = last; i < count_; ++i)
        {
            WeakRef_Assign(&entries_[i - removed].reference, &entries_[i].reference);
            entries_[i - removed].payload = entries_[i].payload;
        }
        for (int i = count_ - removed; i < count_; ++i)
        {
            WeakRef_Set(&entries_[i].reference, nullptr);
            entries_[i].payload = Payload{};
        }
        count_ -= removed;
    }
    void Clear() { Erase(0, count_); }

private:
    WeakRefEntry<Payload> entries_[Capacity];
    int count_ = 0;
};

// A ring of weak-reference entries: a push writes at head - 1 (wrapping from 0 to the last entry), so
// the newest entry is at the head; a full ring overwrites its oldest entry.
template <class Payload, int Capacity>
class WeakRefRing
{
public:
    int Count() const { return count_; }
    int Head() const { return head_; }
    // The n-th newest entry (0 the newest); n below the count.
    WeakRefEntry<Payload>& Newest(int n) { return entries_[(head_ + n) % Capacity]; }
    void Push(WeakRefTarget* target, const Payload& payload)
    {
        head_ = head_ == 0 ? Capacity - 1 : head_ - 1;
        WeakRef_Set(&entries_[head_].reference, target);
        entries_[head_].payload = payload;
        if (count_ < Capacity)
        {
            count_ += 1;
        }
    }
    // Walks the ring from the head and clears every reference.
    void Clear()
    {
        for (int n = 0; n < count_; ++n)
        {
            WeakRefEntry<Payload>& entry = Newest(n);
            WeakRef_Set(&entry.reference, nullptr);
            entry.payload = Payload{};
        }
        count_ = 0;
    }

private:
    WeakRefEntry<Payload> entries_[Capacity];
    int head_ = 0;
    int count_ = 0;
};

// The words after the references of the Cover lists and the BattleEvaluation lists.
struct CoverHistoryWords
{
    std::int32_t a;
    std::int32_t b;
};
struct CoverCandidateWords
{
    std::int32_t index = -1;
    std::int32_t value = 0;
    std::uint32_t entityId = 0xFFFFFFFFu;
};
struct NoWords
{
};

// The Navigator's ring of 32-bit entries: 17 slots with a head, a tail and a count; an index i + n
// above 16 wraps to i + n - 17.
class Ring17
{
public:
    static constexpr int kSlots = 17;
    int Count() const { return count_; }
    static int Wrap(int index) { return index >= kSlots ? index - kSlots : index; }
    // The n-th entry from the front.
    std::uint32_t At(int n) const { return slots_[Wrap(head_ + n)]; }
    // False when all 17 slots are used.
    bool Append(std::uint32_t value)
    {
        if (count_ == kSlots)
        {
            return false;
        }
        slots_[tail_] = value;
        tail_ = Wrap(tail_ + 1);
        count_ += 1;
        return true;
    }
    // False when empty.
    bool PopFront(std::uint32_t* out)
    {
        if (count_ == 0)
        {
            return false;
        }
        *out = slots_[head_];
        head_ = Wrap(head_ + 1);
        count_ -= 1;
        return true;
    }
    // Removes entries [first, last) counted from the front, keeping the order of the rest.
    void Erase(int first, int last)
    {
        if (first < 0 || last > count_ || first >= last)
        {
            return;
        }
        const int removed = last - first;
        for (int n = last; n < count_; ++n)
        {
            slots_[Wrap(head_ + n - removed)] = slots_[Wrap(head_ + n)];
        }
        count_ -= removed;
        tail_ = Wrap(head_ + count_);
    }

private:
    std::uint32_t slots_[kSlots] = {};
    int head_ = 0;
    int tail_ = 0;
    int count_ = 0;
};

// Bit (31 - n) of a word: the bit order of the Cover flags and of the robot part masks.
inline bool Bits_TestFromTop(std::uint32_t word, int n)
{
    return n >= 0 && n < 32 && (word & (0x80000000u >> n)) != 0;
}
// The Balancer's packed value: (a >> 3) & 0x3FFF.
inline std::uint32_t Balancer_Decode(std::uint32_t packed)
{
    return (packed >> 3) & 0x3FFF;
}
// An index table lookup: an entry number outside 0..length-1 selects entry 0.
template <class T>
const T& IndexTable_Select(const T* table, int length, int entry)
{
    return table[entry >= 0 && entry < length ? entry : 0];
}

// The AttackColi's hit entries: bit 30 of the flags of the first entry with the id, else 0.
struct AttackColiEntry
{
    std::uint32_t id;
    std::uint32_t flags;
};
inline std::uint32_t AttackColi_FindFlag(const AttackColiEntry* list, int count, std::uint32_t id)
{
    for (int i = 0; i < count; ++i)
    {
        if (list[i].id == id)
        {
            return (list[i].flags >> 30) & 1;
        }
    }
    return 0;
}
