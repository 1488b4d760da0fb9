#include "core/process_list.h"

#include "core/diagnostics.h"
#include "core/heap.h"

namespace
{

std::uint32_t g_listCounter = 0;

} // namespace

Process::~Process()
{
    if (owner != nullptr)
    {
        ProcessList_Remove(owner, this);
    }
}

void* Process::operator new(std::size_t size) noexcept
{
    return Mem_New(size);
}

void Process::operator delete(void* pointer)
{
    Mem_Free(pointer);
}

ProcessList::ProcessList() : serial(++g_listCounter) {}

ProcessList::~ProcessList()
{
    ProcessList_Clear(this);
}

void ProcessList::Update(std::uintptr_t argument)
{
    ProcessList_Update(this, argument);
}

std::uint32_t ProcessList_Add(ProcessList* list, Process* process)
{
    if (list == nullptr || process == nullptr)
    {
        return 0;
    }
    if (process->owner != nullptr || process == list)
    {
        // Linking it a second time would corrupt the list that holds it.
        Diag_Print("ProcessList_Add: process %p is in a list already\n", static_cast<void*>(process));
        return 0;
    }
    process->owner = list;
    process->ownerSerial = list->serial;
    process->flags = (process->flags & ~kProcessAddedClear) | kProcessInList;
    list->idCounter += 1;
    process->id = (list->idCounter & 0x3FFFFFFFu) | 0x40000000u;

    Process* after = list->insertionPoint;
    if (after != nullptr)
    {
        process->previous = after;
        process->next = after->next;
        if (after->next != nullptr)
        {
            after->next->previous = process;
        }
        after->next = process;
    }
    else
    {
        process->previous = nullptr;
        process->next = list->first;
        if (list->first != nullptr)
        {
            list->first->previous = process;
        }
        list->first = process;
    }
    list->insertionPoint = process;
    // Added right after the member being visited: it runs in this same walk.
    if (list->walkCurrent != nullptr && list->walkCurrent == process->previous)
    {
        list->walkNext = process;
    }
    return process->id;
}

void ProcessList_Remove(ProcessList* list, Process* process)
{
    if (list == nullptr || process == nullptr || process->owner != list)
    {
        return;
    }
    if (list->walkNext == process)
    {
        list->walkNext = process->next;
    }
    if (list->walkCurrent == process)
    {
        list->walkCurrent = nullptr;
    }
    if (list->insertionPoint == process)
    {
        list->insertionPoint = process->previous;
    }
    if (list->first == process)
    {
        list->first = process->next;
    }
    if (process->previous != nullptr)
    {
        process->previous->next = process->next;
    }
    if (process->next != nullptr)
    {
        process->next->previous = process->previous;
    }
    process->owner = nullptr;
    process->id = 0;
    process->previous = nullptr;
    process->next = nullptr;
}

void ProcessList_Update(ProcessList* list, std::uintptr_t argument)
{
    if (list == nullptr)
    {
        return;
    }
    list->walkNext = list->first;
    while (Process* member = list->walkNext)
    {
        list->walkNext = member->next;
        list->walkCurrent = member;
        if ((member->flags & kProcessKill) != 0)
        {
            delete member;
        }
        else
        {
            member->Update(argument);
        }
    }
    list->walkCurrent = nullptr;
}

void ProcessList_Clear(ProcessList* list)
{
    if (list == nullptr)
    {
        return;
    }
    while (Process* member = list->first)
    {
        delete member;
        if (list->first == member)
        {
            // A member whose destructor left it linked would loop for ever; unlink it here.
            ProcessList_Remove(list, member);
        }
    }
}

bool ProcessList_RunAsProcess(ProcessList* list)
{
    if (list == nullptr)
    {
        return false;
    }
    if ((list->flags & kProcessKill) != 0)
    {
        delete list;
        return true;
    }
    list->Update(0);
    return false;
}
