// Accelerator tables of the window stand-in: key chords that become WM_COMMAND messages.
#include "host/window/window_internal.h"

using namespace hostwin;

HACCEL CreateAcceleratorTableA(const AcceleratorEntry* entries, int count)
{
    if (entries == nullptr || count <= 0 || count > 32767)
        return nullptr;
    AcceleratorRecord record;
    record.entries.assign(entries, entries + count);
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return reinterpret_cast<HACCEL>(state.accelerators.Add(std::move(record)));
}

bool DestroyAcceleratorTable(HACCEL table)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.accelerators.Remove(reinterpret_cast<std::uintptr_t>(table));
}

int TranslateAcceleratorA(HWND window, HACCEL table, const MSG* msg)
{
    if (msg == nullptr || (msg->message != kWmKeyDown && msg->message != kWmSysKeyDown))
        return 0;
    std::uint16_t command = 0;
    bool matched = false;
    {
        State& state = GetState();
        std::lock_guard guard(state.lock);
        AcceleratorRecord* record = state.accelerators.Find(reinterpret_cast<std::uintptr_t>(table));
        if (record == nullptr || state.windows.Find(HandleValue(window)) == nullptr)
            return 0;
        // The chord must match exactly: Ctrl+Home is not Ctrl+Shift+Home.
        bool shift = state.keyState[kVkShift] != 0;
        bool ctrl = state.keyState[kVkControl] != 0;
        bool alt = state.keyState[kVkMenu] != 0;
        for (const AcceleratorEntry& entry : record->entries)
        {
            if ((entry.flags & kFVirtKey) == 0 || entry.key != msg->wParam)
                continue;
            if (((entry.flags & kFShift) != 0) != shift || ((entry.flags & kFControl) != 0) != ctrl ||
                ((entry.flags & kFAlt) != 0) != alt)
                continue;
            command = entry.command;
            matched = true;
            break;
        }
    }
    if (!matched)
        return 0;
    SendMessageA(window, kWmCommand, static_cast<WPARAM>(command) | (WPARAM{1} << 16), 0);
    return 1;
}
