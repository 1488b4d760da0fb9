// A table of records named by generation-carrying handles, shared by the stand-ins that hand out
// handles (windows, accelerator tables, notifications, kernel objects).
//
//   SlotTable<Record> table;
//   std::uintptr_t h = table.Add(record);   // 0 when full
//   if (Record* r = table.Find(h)) ...       // null once removed, even after the slot is reused
//
// Thread contract: none; the owner locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace hostobj
{

// A table of records named by handles {generation:16, index+1:20}. A freed slot bumps its
// generation, so handles of freed records never resolve again.
template <typename Record>
class SlotTable
{
public:
    static constexpr std::uintptr_t kIndexBits = 20;
    static constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << kIndexBits) - 1;

    std::uintptr_t Add(Record record)
    {
        std::size_t index = 0;
        while (index < slots_.size() && slots_[index].live)
            ++index;
        if (index == slots_.size())
        {
            if (index >= kIndexMask)
                return 0;
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.live = true;
        slot.record = std::move(record);
        return (static_cast<std::uintptr_t>(slot.generation) << kIndexBits) | (index + 1);
    }

    Record* Find(std::uintptr_t handle)
    {
        std::uintptr_t low = handle & kIndexMask;
        if (low == 0 || low > slots_.size())
            return nullptr;
        Slot& slot = slots_[low - 1];
        if (!slot.live || slot.generation != static_cast<std::uint16_t>(handle >> kIndexBits))
            return nullptr;
        return &slot.record;
    }

    bool Remove(std::uintptr_t handle)
    {
        if (Find(handle) == nullptr)
            return false;
        Slot& slot = slots_[(handle & kIndexMask) - 1];
        slot.live = false;
        slot.record = Record{};
        slot.generation = static_cast<std::uint16_t>(slot.generation + 1 == 0 ? 1 : slot.generation + 1);
        return true;
    }

    // Calls fn(handle, record) for every live record in creation-slot order.
    template <typename Fn>
    void ForEach(Fn&& fn)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].live)
                fn((static_cast<std::uintptr_t>(slots_[i].generation) << kIndexBits) | (i + 1), slots_[i].record);
    }

    void Clear()
    {
        for (Slot& slot : slots_)
        {
            if (slot.live)
            {
                slot.live = false;
                slot.record = Record{};
                slot.generation = static_cast<std::uint16_t>(slot.generation + 1 == 0 ? 1 : slot.generation + 1);
            }
        }
    }

private:
    struct Slot
    {
        bool live = false;
        std::uint16_t generation = 1;
        Record record{};
    };
    std::vector<Slot> slots_;
};

} // namespace hostobj
