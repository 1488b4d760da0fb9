// Processes and process lists: the application's top-level work.
//
//   class Fader : public Process { void Update(std::uintptr_t) override { ... } };
//   ProcessList* root = new ProcessList;
//   ProcessList_Add(root, new Fader);     // runs in the order added
//   ProcessList_Update(root, 0);           // deletes members with the kill bit, updates the others
//   fader->flags |= kProcessKill;          // deleted at the next update of its list
//   delete root;                           // deletes its members in list order
//
// Processes are allocated from the named heaps (operator new of the class is Mem_New) and deleted
// with `delete` by their list; never place one on the stack while it is in a list.
// Thread contract: main thread only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

class ProcessList;

inline constexpr std::uint32_t kProcessInList = 0x1;
inline constexpr std::uint32_t kProcessAddedClear = 0x2;
inline constexpr std::uint32_t kProcessKill = 0x80;

class Process
{
public:
    Process() = default; // Process_Construct: every field 0
    virtual ~Process();  // leaves its owner list
    virtual void Update(std::uintptr_t argument) { (void)argument; }

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Null (and no construction) when the current heap is exhausted or not up.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    Process* previous = nullptr;
    Process* next = nullptr;
    ProcessList* owner = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    std::uint32_t ownerSerial = 0;
};

class ProcessList : public Process
{
public:
    ProcessList();                                 // ProcessList_Construct: serial = ++ program-wide counter
    ~ProcessList() override;                       // clears itself (deleting every member) first
    void Update(std::uintptr_t argument) override; // ProcessList_Update

    Process* first = nullptr;
    Process* insertionPoint = nullptr;
    Process* walkNext = nullptr;
    Process* walkCurrent = nullptr;
    std::uint32_t idCounter = 0;
    std::uint32_t serial = 0;
};

// Links the process after the insertion point (at the front when there is none); returns its id
// ((++counter & 0x3FFFFFFF) | 0x40000000). A process added during an update right after the member being
// visited runs in the same walk. Null, or a process that already has an owner, gives 0 (the latter
// is reported).
std::uint32_t ProcessList_Add(ProcessList* list, Process* process);
// Unlinks the process; a process owned by another list (or none) is left alone.
void ProcessList_Remove(ProcessList* list, Process* process);
void ProcessList_Update(ProcessList* list, std::uintptr_t argument);
// Deletes the first member until the list is empty.
void ProcessList_Clear(ProcessList* list);
// The frame's use of a list as one process: delete it when its kill bit is set (returns true, the list
// is gone), else update it with 0.
bool ProcessList_RunAsProcess(ProcessList* list);
