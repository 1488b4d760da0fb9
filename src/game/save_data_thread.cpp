#include "game/save_data_thread.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/thread.h"
#include "game/save_files.h"
#include "game/system_save_block.h"

#include <cstring>

namespace
{

constexpr char kThreadName[] = "savedata::access_thread";
constexpr int kThreadProcessor = 1;
constexpr std::uint32_t kThreadStackSize = 0x10000;
constexpr std::uint32_t kStopPollMs = 100;

SaveDataControl g_control;
SaveDataOperations g_operations = SaveFile_Operations();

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
    SaveData_BuildSystemBlock();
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

bool SaveData_IsDone()
{
    return g_control.idle.load() == 1;
}

void SaveData_PostCreate()
{
    SaveDataControl& c = g_control;
    c.state.store(1);
    c.targetState.store(1);
    {
        CriticalSectionScope lock(&c.slotLock);
        c.slotMask = 0;
    }
    c.usedSlots.store(0);
    SaveData_Post(kSaveRequestCheck);
}

void SaveData_PostReadSystem()
{
    SaveData_Post(kSaveRequestReadSystem);
}

void SaveData_PostReadPlay(std::int32_t slot, void* buffer)
{
    SaveDataControl& c = g_control;
    c.currentSlot.store(slot == -1 ? c.latestSlot.load() : slot);
    c.transferBuffer = buffer;
    c.transferSize = static_cast<std::int32_t>(kSaveWorkBufferSize);
    SaveData_Post(kSaveRequestReadPlay);
}

void SaveData_PostRequest5()
{
    SaveData_Post(kSaveRequestWriteSystem);
}

void SaveData_PostClearSlot(std::int32_t slot)
{
    g_control.currentSlot.store(slot);
    SaveData_Post(kSaveRequestClearSlot);
}

void SaveData_RequestWritePlay(std::int32_t slot, void* buffer)
{
    SaveDataControl& c = g_control;
    if (slot == -1)
    {
        if (c.usedSlots.load() >= kSaveSlotCount)
            return;
        const std::uint64_t mask = SaveData_GetSlotMask();
        for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
        {
            if ((mask & (1ull << (63 - s))) == 0)
            {
                c.currentSlot.store(s);
                break;
            }
        }
    }
    else
    {
        c.currentSlot.store(slot);
    }
    c.transferBuffer = buffer;
    c.transferSize = static_cast<std::int32_t>(kSaveWorkBufferSize);
    SaveData_Post(kSaveRequestWritePlay);
}

void SaveData_SetRequest(std::int32_t request)
{
    g_control.request.store(request);
}

std::int32_t SaveData_GetState()
{
    return g_control.state.load();
}

std::int32_t SaveData_GetRequest()
{
    return g_control.request.load();
}

std::int32_t SaveData_GetResult()
{
    return g_control.result.load();
}

std::int32_t SaveData_GetUsedSlots()
{
    return g_control.usedSlots.load();
}

bool SaveData_IsReading()
{
    const std::int32_t r = g_control.request.load();
    return r == kSaveRequestReadSystem || r == kSaveRequestReadPlay;
}

bool SaveData_IsWriting()
{
    const std::int32_t r = g_control.request.load();
    return r == kSaveRequestWriteSystem || r == kSaveRequestWritePlay;
}

bool SaveData_IsClearing()
{
    return g_control.request.load() == kSaveRequestClearSlot;
}

bool SaveData_IsCheckingSpace()
{
    return g_control.request.load() == kSaveRequestFreeSpace;
}

bool SaveData_IsCreated()
{
    return g_control.state.load() == 1;
}

std::int32_t SaveData_IsSaving()
{
    const std::int32_t r = g_control.request.load();
    if (r == kSaveRequestWriteSystem || r == kSaveRequestWritePlay || r == kSaveRequestClearSlot)
        g_control.savingIndicator.store(1);
    return r;
}

std::int32_t SaveData_WaitResult()
{
    std::int32_t slot;
    while ((slot = g_control.currentSlot.load()) == kSaveSlotChoosing)
        Thread_Sleep(0);
    return slot;
}

void SaveData_SelectSlot(std::int32_t slot)
{
    SaveDataControl& c = g_control;
    c.currentSlot.store(kSaveSlotChoosing);
    if (slot != -1)
    {
        c.currentSlot.store(slot);
        return;
    }
    if (c.usedSlots.load() >= kSaveSlotCount)
    {
        c.currentSlot.store(0);
        return;
    }
    const std::uint64_t mask = SaveData_GetSlotMask();
    for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
    {
        if ((mask & (1ull << (63 - s))) == 0)
        {
            c.currentSlot.store(s);
            return;
        }
    }
    c.currentSlot.store(0);
}

void SaveData_SetSlotBit(std::int32_t slot)
{
    if (slot < 0 || slot >= kSaveSlotCount)
        return;
    CriticalSectionScope lock(&g_control.slotLock);
    g_control.slotMask |= 1ull << (63 - slot);
}

std::uint64_t SaveData_GetSlotMask()
{
    CriticalSectionScope lock(&g_control.slotLock);
    return g_control.slotMask;
}

void SaveData_MarkSlotUsed()
{
    SaveDataControl& c = g_control;
    const std::int32_t slot = c.currentSlot.load();
    if (slot < 0 || slot >= kSaveSlotCount)
        return;
    {
        CriticalSectionScope lock(&c.slotLock);
        const std::uint64_t bit = 1ull << (63 - slot);
        if ((c.slotMask & bit) == 0)
        {
            c.slotMask |= bit;
            c.usedSlots.fetch_add(1);
        }
    }
    if (c.usedSlots.load() >= kSaveSlotCount)
        c.state.store(5);
    else if (c.state.load() <= 3)
        c.state.store(4);
}

HRESULT SaveData_ReadSlotRecord(std::int32_t slot, void* out)
{
    if (slot < 0 || slot >= kSaveSlotCount || out == nullptr || (SaveData_GetSlotMask() & (1ull << (63 - slot))) == 0)
        return E_FAIL;
    std::uint8_t* block = SaveData_TryLockSystemBlock();
    if (block == nullptr)
        return E_FAIL;
    std::memcpy(out, block + kSlotDirectoryOffset + static_cast<std::uint32_t>(slot) * kSlotRecordSize,
                kSlotRecordSize);
    SaveData_UnlockSystemBlock();
    return S_OK;
}

bool SaveData_StampLater(const std::uint8_t* recordA, const std::uint8_t* recordB)
{
    for (int field = 0; field < 6; ++field)
    {
        std::uint16_t a = 0;
        std::uint16_t b = 0;
        std::memcpy(&a, recordA + 72 + field * 2, 2);
        std::memcpy(&b, recordB + 72 + field * 2, 2);
        if (a != b)
            return a > b;
    }
    return false;
}

std::int32_t SaveData_ClearCurrentSlotRecord()
{
    SaveDataControl& c = g_control;
    const std::int32_t slot = c.currentSlot.load();
    if (slot >= 0 && slot < kSaveSlotCount)
    {
        CriticalSectionScope lock(&c.slotLock);
        const std::uint64_t bit = 1ull << (63 - slot);
        if ((c.slotMask & bit) != 0)
        {
            c.slotMask &= ~bit;
            c.usedSlots.fetch_sub(1);
            std::uint8_t* block = SaveData_LockSystemBlock();
            std::uint8_t* directory = block + kSlotDirectoryOffset;
            std::memset(directory + static_cast<std::uint32_t>(slot) * kSlotRecordSize, 0, kSlotRecordSize);
            SystemBlock_Seal(block);
            if (c.latestSlot.load() == slot)
            {
                std::int32_t newest = -1;
                for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
                {
                    if ((c.slotMask & (1ull << (63 - s))) == 0)
                        continue;
                    if (newest < 0 ||
                        SaveData_StampLater(directory + static_cast<std::uint32_t>(s) * kSlotRecordSize,
                                            directory + static_cast<std::uint32_t>(newest) * kSlotRecordSize))
                        newest = s;
                }
                c.latestSlot.store(newest);
            }
            SaveData_UnlockSystemBlock();
        }
    }
    const std::int32_t used = c.usedSlots.load();
    if (used == 0)
    {
        c.state.store(3);
        return 3;
    }
    if (used < kSaveSlotCount)
    {
        c.state.store(4);
        return 4;
    }
    return used;
}

std::uint8_t* SaveData_LockSystemBlock()
{
    std::int32_t expected = 0;
    while (!g_control.systemLock.compare_exchange_strong(expected, 1))
    {
        expected = 0;
        Thread_Sleep(10);
    }
    return g_control.systemBlock;
}

std::uint8_t* SaveData_TryLockSystemBlock()
{
    std::int32_t expected = 0;
    return g_control.systemLock.compare_exchange_strong(expected, 1) ? g_control.systemBlock : nullptr;
}

void SaveData_UnlockSystemBlock()
{
    g_control.systemLock.store(0);
}
