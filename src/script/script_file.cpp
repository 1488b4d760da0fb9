#include "script/script_file.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/path_key.h"
#include "resource/handoff_requests.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"
#include "script/script_host.h"

#include <cstring>
#include <mutex>
#include <new>

namespace script_file_cpp
{

// Copies at most capacity - 1 bytes and always terminates.
void CopyBounded(char* out, std::size_t capacity, const char* text)
{
    std::size_t n = 0;
    for (; n + 1 < capacity && text[n] != '\0'; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

std::uint32_t LoadFlags(const ScriptFileRecord* record)
{
    return __atomic_load_n(&record->flags, __ATOMIC_ACQUIRE);
}

void AddFlags(ScriptFileRecord* record, std::uint32_t bits)
{
    __atomic_fetch_or(&record->flags, bits, __ATOMIC_ACQ_REL);
}

// A loader request may finish after its record is gone: the compile looks the owner up among the
// host's live records before touching it.
bool IsLive(const ScriptHost* host, const ScriptFileRecord* record)
{
    for (const ResourceNameNode* head : host->scriptFiles.buckets)
        for (const ResourceNameNode* node = head; node != nullptr; node = node->next)
            if (node->value == record)
                return true;
    return false;
}

HRESULT CompileLoaded(void* owner, const void* image, std::uint32_t size)
{
    ScriptHost* host = ScriptHost_Get();
    if (host == nullptr)
        return E_FAIL;
    std::lock_guard<ScriptLock> guard(host->lock);
    auto* record = static_cast<ScriptFileRecord*>(owner);
    if (record == nullptr || !IsLive(host, record))
        return E_FAIL;
    return ScriptFile_Compile(record, image, size);
}

void Destroy(ScriptFileRecord* record)
{
    ResourceNameHash_Remove(&record->node);
    if (record->request != nullptr)
        ResourceLoader_Release(record->request);
    record->request = nullptr;
    Mem_Free(record->chunk);
    record->chunk = nullptr;
    record->~ScriptFileRecord();
    Mem_Free(record);
}

} // namespace script_file_cpp

ScriptFileRecord* ScriptFile_Acquire(ScriptHost* host, const char* path, bool keep)
{
    if (host == nullptr || path == nullptr)
        return nullptr;
    char baseName[260];
    Path_GetPart(path, 0, baseName);
    if (baseName[0] == '\0')
        return nullptr;
    NameKey key;
    NameKey_FromString(baseName, &key);
    std::lock_guard<ScriptLock> guard(host->lock);
    if (auto* found = static_cast<ScriptFileRecord*>(ResourceNameHash_Find(&host->scriptFiles, key)))
    {
        found->refCount += 1;
        return found;
    }
    void* block = Mem_Alloc(sizeof(ScriptFileRecord));
    if (block == nullptr)
        return nullptr;
    auto* record = new (block) ScriptFileRecord;
    record->host = host;
    if (keep)
        record->flags |= kScriptFileKeep;
    script_file_cpp::CopyBounded(record->path, kScriptFilePathBytes, path);
    // Filed before the request exists: the loader may finish it at once on its own thread.
    ResourceNameHash_Insert(&host->scriptFiles, &record->node, key, record);
    record->request = ScriptChunkRequest_Create(path, record);
    if (record->request == nullptr)
    {
        Diag_Print("script: no loading request for \"%s\"\n", path);
        script_file_cpp::Destroy(record);
        return nullptr;
    }
    return record;
}

std::int32_t ScriptFile_AddRef(ScriptFileRecord* record)
{
    if (record->host == nullptr)
        return ++record->refCount;
    std::lock_guard<ScriptLock> guard(record->host->lock);
    return ++record->refCount;
}

std::int32_t ScriptFile_Release(ScriptFileRecord* record)
{
    if (record == nullptr)
        return 0;
    if (record->host == nullptr)
    {
        const std::int32_t count = --record->refCount;
        if (count == 0)
            script_file_cpp::Destroy(record);
        return count;
    }
    ScriptHost* host = record->host;
    std::lock_guard<ScriptLock> guard(host->lock);
    const std::int32_t count = --record->refCount;
    if (count == 0)
        script_file_cpp::Destroy(record);
    return count;
}

void ScriptFile_ChunkName(const ScriptFileRecord* record, char out[31])
{
    // A name of 30 characters fills the key without a terminator.
    std::memcpy(out, record->node.key.name, kNameKeyLength);
    out[kNameKeyLength] = '\0';
}

HRESULT ScriptFile_Compile(ScriptFileRecord* record, const void* data, std::uint32_t size)
{
    ScriptHost* host = record->host;
    if (host == nullptr)
        return E_FAIL;
    std::lock_guard<ScriptLock> guard(host->lock);
    if ((script_file_cpp::LoadFlags(record) & (kScriptFileCompiled | kScriptFileFailed)) != 0)
        return E_FAIL;
    char name[kNameKeyLength + 1];
    ScriptFile_ChunkName(record, name);
    ScriptCompiled compiled;
    if (ScriptContext* compiler = ScriptHost_GetContext(host, kScriptContextCompiler, kScriptContextNoGameLibraries))
    {
        const std::int32_t heapId =
            (script_file_cpp::LoadFlags(record) & kScriptFileKeep) != 0 ? kHeapScript : kHeapStream;
        compiled = Script_CompileFile(compiler, data, size, name, heapId);
        if (compiled.size == 0)
            Diag_Print("script: \"%s\" did not compile\n", record->path);
        ScriptContext_Release(compiler);
    }
    if (compiled.size == 0)
    {
        script_file_cpp::AddFlags(record, kScriptFileFailed);
        return E_FAIL;
    }
    record->chunk = compiled.chunk;
    record->chunkSize = compiled.size;
    script_file_cpp::AddFlags(record, kScriptFileCompiled);
    return S_OK;
}

std::uint32_t ScriptFile_Flags(ScriptFileRecord* record)
{
    if (record->request != nullptr && record->host != nullptr)
    {
        std::lock_guard<ScriptLock> guard(record->host->lock);
        if (record->request != nullptr && record->request->IsDone())
        {
            if ((script_file_cpp::LoadFlags(record) & (kScriptFileCompiled | kScriptFileFailed)) == 0)
            {
                Diag_Print("script: \"%s\" could not be loaded\n", record->path);
                script_file_cpp::AddFlags(record, kScriptFileFailed);
            }
            ResourceLoader_Release(record->request);
            record->request = nullptr;
        }
    }
    return script_file_cpp::LoadFlags(record);
}

void ScriptFile_InstallLoaderService()
{
    ResourceServiceHooks hooks = ResourceServices_Get();
    hooks.scriptChunkLoad = &script_file_cpp::CompileLoaded;
    ResourceServices_Set(hooks);
}

void ScriptFile_ForgetAll(ScriptHost* host)
{
    for (ResourceNameNode*& head : host->scriptFiles.buckets)
        while (head != nullptr)
        {
            auto* record = static_cast<ScriptFileRecord*>(head->value);
            ResourceNameHash_Remove(head);
            record->host = nullptr;
        }
}
