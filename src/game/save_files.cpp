#include "game/save_files.h"

#include "core/diagnostics.h"
#include "game/system_save_block.h"
#include "host/state_file.h"
#include "platform/path_key.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace save_files_cpp
{

constexpr char kFolder[] = "savedata";

// Reads up to `size` bytes and zeroes the rest, so nothing earlier survives in the buffer. The
// number of bytes the file gave.
std::uint32_t ReadInto(const char* path, void* buffer, std::uint32_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        while (done < size)
        {
            const ssize_t n = read(fd, bytes + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::uint32_t>(n);
        }
        close(fd);
    }
    std::memset(bytes + done, 0, size - done);
    return done;
}

bool Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool SlotInRange(std::int32_t slot)
{
    return slot >= 0 && slot < kSaveSlotCount;
}

std::uint32_t TransferSize(const SaveDataControl* c)
{
    const std::int32_t size = c->transferSize;
    return size <= 0 ? 0u
                     : (size > static_cast<std::int32_t>(kSaveWorkBufferSize) ? kSaveWorkBufferSize
                                                                              : static_cast<std::uint32_t>(size));
}

// The system block as it stands, written whole; a copy taken under its lock so a directory change
// on this thread or a build never tears it.
bool WriteSystemFile(SaveDataControl* c)
{
    char path[260];
    if (!SaveFile_SystemPath(path))
        return false;
    std::uint8_t image[kSystemSaveBlockSize];
    std::memcpy(image, SaveData_LockSystemBlock(), sizeof image);
    SaveData_UnlockSystemBlock();
    (void)c;
    return HostFile_WriteAtomically(path, image, sizeof image);
}

// The folder entry of a play file is made durable by the system file's write that always follows it
// (the same folder): one folder sync per save instead of two.
bool WritePlayFile(std::int32_t slot, const void* data, std::uint32_t size)
{
    char path[260];
    return SaveFile_PlayPath(slot, path) && data != nullptr &&
           HostFile_WriteAtomically(path, data, size, /*syncFolder=*/false);
}

bool WriteZeroPlayFile(SaveDataControl* c, std::int32_t slot)
{
    std::memset(c->workBuffer, 0, kSaveWorkBufferSize);
    return WritePlayFile(slot, c->workBuffer, kSaveWorkBufferSize);
}

// A play write that failed for a slot not yet used: its directory entry, filled by the build
// before the write, must not announce a save that is not on disk.
void ForgetUnwrittenEntry(std::int32_t slot)
{
    if ((SaveData_GetSlotMask() & (1ull << (63 - slot))) != 0)
        return;
    std::uint8_t* block = SaveData_LockSystemBlock();
    std::memset(block + kSlotDirectoryOffset + static_cast<std::uint32_t>(slot) * kSlotRecordSize, 0, kSlotRecordSize);
    SystemBlock_Seal(block);
    SaveData_UnlockSystemBlock();
}

// The system file into `block` (kSystemSaveBlockSize bytes), zeros when there is no path for it; the
// block's check says whether what came is usable.
void ReadSystemFile(std::uint8_t* block)
{
    char path[260];
    if (SaveFile_SystemPath(path))
        ReadInto(path, block, kSystemSaveBlockSize);
    else
        std::memset(block, 0, kSystemSaveBlockSize);
}

} // namespace save_files_cpp

bool SaveFile_FolderPath(char* out)
{
    return Path_BuildFromCurrentDir(out, "%s", save_files_cpp::kFolder) > 0;
}

bool SaveFile_SystemPath(char* out)
{
    return Path_BuildFromCurrentDir(out, "%s/%s.cfg", save_files_cpp::kFolder, "sysdata") > 0;
}

bool SaveFile_PlayPath(std::int32_t slot, char* out)
{
    if (!save_files_cpp::SlotInRange(slot))
        return false;
    return Path_BuildFromCurrentDir(out, "%s/%s%02d.pp", save_files_cpp::kFolder, "playdata", slot) > 0;
}

void SaveFile_Check(SaveDataControl* c)
{
    char path[260];
    if (SaveFile_FolderPath(path))
        mkdir(path, 0777); // a failure shows in the opens that follow
    if (SaveFile_SystemPath(path) && save_files_cpp::Exists(path))
    {
        c->targetState.store(3);
        c->request.store(kSaveRequestScan);
    }
    else
    {
        c->targetState.store(2);
        c->request.store(kSaveRequestApplyState);
    }
}

void SaveFile_Scan(SaveDataControl* c)
{
    auto* block = static_cast<std::uint8_t*>(c->workBuffer);
    save_files_cpp::ReadSystemFile(block);
    if (SaveData_CheckSystemBlock(block))
    {
        const std::uint8_t* newest = nullptr;
        for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
        {
            const std::uint8_t* entry = block + kSlotDirectoryOffset + static_cast<std::uint32_t>(s) * kSlotRecordSize;
            if (entry[0] == 0)
                continue;
            SaveData_SetSlotBit(s);
            c->usedSlots.fetch_add(1);
            if (newest == nullptr || SaveData_StampLater(entry, newest))
            {
                c->latestSlot.store(s);
                newest = entry;
            }
        }
        c->targetState.store(c->usedSlots.load() < kSaveSlotCount ? 4 : 5);
        c->result.store(0);
    }
    else
    {
        Diag_Print("save data: the system file is missing or damaged\n");
        c->targetState.store(2);
        c->result.store(kSaveResultDamaged);
    }
    c->request.store(kSaveRequestApplyState);
}

void SaveFile_ReadSystem(SaveDataControl* c)
{
    auto* block = static_cast<std::uint8_t*>(c->workBuffer);
    save_files_cpp::ReadSystemFile(block);
    // A damaged file never replaces the block in memory: its slot directory is the live one.
    if (SaveData_CheckSystemBlock(block))
    {
        std::memcpy(c->systemBlock, block, kSystemSaveBlockSize);
        c->result.store(0);
    }
    else
    {
        c->statusFlags.fetch_or(kSaveStatusSystemDamaged);
        c->result.store(kSaveResultDamaged);
    }
    c->request.store(kSaveRequestReadDone);
}

void SaveFile_ReadPlay(SaveDataControl* c)
{
    char path[260];
    const std::uint32_t size = save_files_cpp::TransferSize(c);
    if (c->transferBuffer != nullptr)
    {
        if (SaveFile_PlayPath(c->currentSlot.load(), path))
            save_files_cpp::ReadInto(path, c->transferBuffer, size);
        else
            std::memset(c->transferBuffer, 0, size);
    }
    c->result.store(0);
    c->request.store(kSaveRequestReadDone);
}

void SaveFile_WriteSystem(SaveDataControl* c)
{
    bool written;
    if (c->state.load() == 2)
        written = SaveFile_CreateAll(c, kSaveRequestWriteSystem);
    else
        written = save_files_cpp::WriteSystemFile(c);
    if (written)
    {
        std::int32_t expected = 2;
        c->state.compare_exchange_strong(expected, 3);
        c->result.store(0);
    }
    else
    {
        Diag_Print("save data: the system file could not be written; the old one is kept\n");
        c->result.store(E_FAIL);
    }
    c->request.store(kSaveRequestWriteDone);
}

void SaveFile_WritePlay(SaveDataControl* c)
{
    const std::int32_t slot = c->currentSlot.load();
    bool written = false;
    if (save_files_cpp::SlotInRange(slot) && c->transferBuffer != nullptr)
    {
        if (c->state.load() == 2)
            written = SaveFile_CreateAll(c, kSaveRequestWritePlay);
        else
            written = save_files_cpp::WritePlayFile(slot, c->transferBuffer, save_files_cpp::TransferSize(c));
    }
    if (written)
    {
        SaveData_MarkSlotUsed();
        c->latestSlot.store(slot);
        c->result.store(0);
    }
    else
    {
        Diag_Print("save data: slot %d could not be written; the old file is kept\n", slot);
        if (save_files_cpp::SlotInRange(slot))
            save_files_cpp::ForgetUnwrittenEntry(slot);
        c->result.store(E_FAIL);
    }
    c->request.store(kSaveRequestWriteDone);
}

bool SaveFile_CreateAll(SaveDataControl* c, std::int32_t request)
{
    const std::int32_t saved = request == kSaveRequestWritePlay ? c->currentSlot.load() : -1;
    bool ok = true;
    // The play files first: the system file names the slot saved only once that slot is on disk.
    // Existing play files stay as they are: they may be all that is left of an earlier campaign.
    if (saved >= 0)
        ok = save_files_cpp::WritePlayFile(saved, c->transferBuffer, save_files_cpp::TransferSize(c));
    if (!ok)
        return false;
    char path[260];
    for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
    {
        if (s == saved || !SaveFile_PlayPath(s, path) || save_files_cpp::Exists(path))
            continue;
        if (!save_files_cpp::WriteZeroPlayFile(c, s))
            Diag_Print("save data: the empty play file of slot %d could not be made\n", s);
    }
    return save_files_cpp::WriteSystemFile(c);
}

std::int32_t SaveFile_Shortfall(std::uint64_t freeBytes, std::int32_t state)
{
    const std::int64_t need = state == 2 ? kSpaceNeedNoData : (state == 3 || state == 4 ? kSpaceNeedSaving : 0);
    if ((freeBytes >> 32) != 0 || static_cast<std::int64_t>(freeBytes) >= need)
        return 0;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(freeBytes) - need) / 1024);
}

void SaveFile_CheckSpace(SaveDataControl* c)
{
    c->spaceShortfall.store(0);
    char path[260];
    struct statvfs info;
    if (SaveFile_FolderPath(path) && statvfs(path, &info) == 0)
    {
        const std::uint64_t freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
        if (const std::int32_t shortfall = SaveFile_Shortfall(freeBytes, c->state.load()); shortfall < 0)
            c->spaceShortfall.store(shortfall);
    }
    c->result.store(0);
    c->request.store(kSaveRequestWriteDone);
}

void SaveFile_ClearSlot(SaveDataControl* c)
{
    const std::int32_t slot = c->currentSlot.load();
    if (save_files_cpp::SlotInRange(slot) && !save_files_cpp::WriteZeroPlayFile(c, slot))
        Diag_Print("save data: the play file of slot %d could not be cleared\n", slot);
    SaveData_ClearCurrentSlotRecord();
    c->result.store(0);
    SaveFile_WriteSystem(c);
    c->request.store(kSaveRequestWriteDone);
}

SaveDataOperations SaveFile_Operations()
{
    SaveDataOperations operations;
    operations.byCode[kSaveRequestCheck] = &SaveFile_Check;
    operations.byCode[kSaveRequestScan] = &SaveFile_Scan;
    operations.byCode[kSaveRequestReadSystem] = &SaveFile_ReadSystem;
    operations.byCode[kSaveRequestReadPlay] = &SaveFile_ReadPlay;
    operations.byCode[kSaveRequestWriteSystem] = &SaveFile_WriteSystem;
    operations.byCode[kSaveRequestWritePlay] = &SaveFile_WritePlay;
    operations.byCode[kSaveRequestFreeSpace] = &SaveFile_CheckSpace;
    operations.byCode[kSaveRequestClearSlot] = &SaveFile_ClearSlot;
    return operations;
}
