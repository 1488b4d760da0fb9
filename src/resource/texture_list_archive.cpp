#include "resource/texture_list_archive.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/par_archive.h"
#include "platform/path_key.h"
#include "resource/request_pipeline.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The next line of [cursor, end): its text (at most `capacity - 1` characters) in `line`; false at
// the end of the text. `tooLong` tells a line that did not fit.
bool NextLine(const char*& cursor, const char* end, char* line, std::size_t capacity, bool* tooLong)
{
    while (cursor < end && (*cursor == '\r' || *cursor == '\n'))
        ++cursor;
    if (cursor >= end || *cursor == '\0')
        return false;
    std::size_t length = 0;
    *tooLong = false;
    while (cursor < end && *cursor != '\r' && *cursor != '\n' && *cursor != '\0')
    {
        if (length + 1 < capacity)
            line[length++] = *cursor;
        else
            *tooLong = true;
        ++cursor;
    }
    line[length] = '\0';
    return true;
}

char* CopyName(const char* name)
{
    const std::size_t length = std::strlen(name);
    auto* block = static_cast<char*>(Mem_AllocInHeap(8, length + 1, kHeap2D));
    if (block != nullptr)
        std::memcpy(block, name, length + 1);
    return block;
}

void FreeNames(TextureListArchiveRequest* request)
{
    if (request->nameTable != nullptr)
    {
        for (std::int32_t i = 0; i < request->nameCount; ++i)
            Mem_Free(request->nameTable[i]);
        Mem_Free(request->nameTable);
    }
    request->nameTable = nullptr;
    request->nameCount = -1;
}

} // namespace

TextureListArchiveRequest::TextureListArchiveRequest(const char* path, std::int32_t set)
    : ParArchiveRequest(kHeapTemp, path, kCreateAllocHigh, nullptr)
{
    SetFlags(kRequestMountKeepDevice);
    state = kStateImageOpen;
    SetPriority(0x3FFF);
    setIndex = set;
}

void TextureListArchiveRequest::Destroy(std::uint32_t deleteFlag)
{
    FreeNames(this);
    deviceInterface = nullptr;
    ParArchiveRequest::Destroy(deleteFlag);
}

void TextureList_Parse(TextureListArchiveRequest* request, const char* text, std::size_t length)
{
    FreeNames(request);
    const char* cursor = text;
    const char* end = text + length;
    char line[kTextureListLineMax + 1];
    bool tooLong = false;
    std::int32_t count = 0;
    if (NextLine(cursor, end, line, sizeof line, &tooLong))
        count = std::atoi(line);
    NextLine(cursor, end, line, sizeof line, &tooLong); // line 2 is not read
    // A count beyond the lines that follow cannot name anything: the table holds what is there.
    std::int32_t available = 0;
    for (const char* probe = cursor; NextLine(probe, end, line, sizeof line, &tooLong);)
        ++available;
    if (count > available)
        count = available;
    if (count <= 0)
    {
        request->nameCount = 0;
        return;
    }
    auto** table = static_cast<char**>(Mem_AllocInHeap(8, sizeof(char*) * static_cast<std::size_t>(count), kHeap2D));
    if (table == nullptr)
    {
        Diag_Print("resource: no memory for the texture list of \"%s\"\n", request->path);
        request->nameCount = 0;
        return;
    }
    std::int32_t stored = 0;
    while (stored < count && NextLine(cursor, end, line, sizeof line, &tooLong))
    {
        char name[kPathBufferSize];
        if (tooLong)
        {
            Diag_Print("resource: texture list of \"%s\": line %d is longer than %d characters; refused\n",
                       request->path, stored + 3, kTextureListLineMax);
            name[0] = '\0';
        }
        else
        {
            Path_GetPart(line, kPathPartLower | 2u, name);
        }
        table[stored] = CopyName(name);
        if (table[stored] == nullptr)
            break;
        ++stored;
    }
    request->nameTable = table;
    request->nameCount = stored;
}

std::int32_t TextureList_Find(const TextureListArchiveRequest* request, const char* name)
{
    if (request->nameTable == nullptr || name == nullptr || name[0] == '\0')
        return -1;
    for (std::int32_t i = 0; i < request->nameCount; ++i)
        if (std::strcmp(request->nameTable[i], name) == 0)
            return i;
    return -1;
}

HRESULT TextureListArchiveRequest::Parse(void*, std::uint32_t)
{
    char folder[kMountNameCapacity + 4];
    std::snprintf(folder, sizeof folder, "%s//", mountName);
    ArchiveFolderCursor cursor;
    HRESULT result = ArchiveFolder_Open(folder, this, &cursor);
    if (FAILED(result))
        return result;
    const ResourceServiceHooks& hooks = ResourceServices_Get();
    char entry[260];
    while (SUCCEEDED(ArchiveFolder_Next(entry, &cursor)))
    {
        char name[kPathBufferSize];
        Path_GetPart(entry, 2, name);
        if (std::strcmp(name, "0000list.txt") == 0)
        {
            const std::int32_t index = ArchiveRequest_FindFile(this, entry);
            const std::uint32_t bytes = index >= 0 && deviceInterface != nullptr ? deviceInterface->FileSize(index) : 0;
            char* text = bytes != 0 ? static_cast<char*>(Mem_Alloc(bytes)) : nullptr;
            std::int64_t got = 0;
            if (text != nullptr)
                got = deviceInterface->ReadByIndex(index, text, bytes);
            TextureList_Parse(this, text != nullptr ? text : "", got > 0 ? static_cast<std::size_t>(got) : 0);
            Mem_Free(text);
            continue;
        }
        if (std::strstr(entry, ".dds") == nullptr)
            continue;
        if (nameTable == nullptr)
        {
            Diag_Print("resource: \"%s\": texture \"%s\" comes before the texture list\n", path, name);
            result = E_FAIL;
            break;
        }
        const std::int32_t listIndex = TextureList_Find(this, name);
        if (listIndex < 0)
            continue;
        char texturePath[kMountNameCapacity + kPathBufferSize + 2];
        std::snprintf(texturePath, sizeof texturePath, "%s/%s", mountName, name);
        if (hooks.uiTextureSetUsable != nullptr && hooks.uiTextureSetLoadTexture != nullptr &&
            hooks.uiTextureSetUsable(setIndex))
            hooks.uiTextureSetLoadTexture(setIndex, listIndex, texturePath);
    }
    ArchiveFolder_Close(&cursor);
    return result;
}

TextureListArchiveRequest* TextureListArchive_Request(const char* path, std::int32_t setIndex)
{
    auto* request = Request_New<TextureListArchiveRequest>(path, setIndex);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
