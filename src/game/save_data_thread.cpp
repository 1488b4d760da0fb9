#include "game/save_data_thread.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/thread.h"

namespace
{

constexpr char kThreadName[] = "savedata::access_thread";
constexpr int kThreadProcessor = 1;
constexpr std::uint32_t kThreadStackSize = 0x10000;
constexpr std::uint32_t kStopPollMs = 100;

SaveDataControl g_control;
SaveDataOperations g_operations;

bool IsFileOperation(std::int32_t code)
{
    return (code >= kSaveRequestCheck && code <= kSaveRequestWritePlay) || code == kSaveRequestFreeSpace ||
           code == kSaveRequestClearSlot;
}

// Runs one chain to its end: each operation leaves its successor in the request word.
void RunChain(SaveDataControl& c)
{
    for (;;)
    {
        const std::int32_t code = c.request.load();
        if (IsFileOperation(code))
        {
            SaveDataOperation operation = g_operations.byCode[code];
            if (operation == nullptr)
            {
                Diag_Print("save data: request %d has no operation in this program\n", code);
                c.result.store(E_NOTIMPL);
                c.request.store(kSaveRequestNone);
                return;
            }
            operation(&c);
            continue;
        }
        switch (code)
        {
        case kSaveRequestApplyState:
            c.state.store(c.targetState.load());
            c.request.store(kSaveRequestNone);
            break;
        case kSaveRequestReadDone:
        case kSaveRequestWriteDone:
            c.request.store(kSaveRequestNone);
            break;
        default:
            return; // 0, or a code the thread does not know: back to waiting
        }
    }
}

std::uint32_t SaveData_ThreadMain(void*, void*)
{
    Mem_BindThread();
    SaveDataControl& c = g_control;
    for (;;)
    {
        c.idle.store(1);
        Semaphore_Wait(c.semaphore);
        if (c.quit.load() != 0)
        {
            break;
        }
        RunChain(c);
    }
    Mem_UnbindThread();
    return 0;
}

void ReleaseParts(SaveDataControl& c)
{
    if (c.semaphore != nullptr)
    {
        Semaphore_Close(c.semaphore);
        c.semaphore = nullptr;
    }
    CriticalSection_Delete(&c.slotLock);
    c.request.store(kSaveRequestNone);
    c.state.store(0);
    Mem_Free(c.workBuffer);
    c.workBuffer = nullptr;
}

} // namespace

SaveDataControl& SaveData_Control()
{
    return g_control;
}

void SaveData_SetOperations(const SaveDataOperations& operations)
{
    g_operations = operations;
}

HRESULT SaveData_StartThread()
{
    SaveDataControl& c = g_control;
    if (c.workBuffer != nullptr)
    {
        return S_OK;
    }
    ScopedHeap global(kHeapGlobal);
    c.workBuffer = Mem_Alloc(kSaveWorkBufferSize);
    if (c.workBuffer == nullptr)
    {
        return E_OUTOFMEMORY;
    }
    CriticalSection_Init(&c.slotLock, 4096);
    c.quit.store(0);
    c.idle.store(0);
    c.semaphore = Semaphore_Create();
    if (c.semaphore != nullptr)
    {
        c.thread =
            Thread_Create(&SaveData_ThreadMain, nullptr, nullptr, kThreadName, kThreadProcessor, kThreadStackSize);
    }
    if (c.thread == nullptr)
    {
        Diag_Print("save data: the access thread could not be started\n");
        ReleaseParts(c);
        return E_FAIL;
    }
    return S_OK;
}

void SaveData_StopThread()
{
    SaveDataControl& c = g_control;
    if (c.workBuffer == nullptr)
    {
        return;
    }
    while (c.idle.load() != 1)
    {
        Thread_Sleep(kStopPollMs);
    }
    c.quit.store(1);
    c.idle.store(0);
    Semaphore_Release(c.semaphore);
    Thread_Join(c.thread);
    c.thread = nullptr;
    ReleaseParts(c);
}

bool SaveData_ThreadStarted()
{
    return g_control.thread != nullptr;
}

void SaveData_Post(std::int32_t request)
{
    SaveDataControl& c = g_control;
    c.request.store(request);
    c.idle.store(0);
    if (c.semaphore != nullptr)
    {
        Semaphore_Release(c.semaphore);
    }
}

bool SaveData_IsIdle()
{
    return g_control.idle.load() == 1;
}
