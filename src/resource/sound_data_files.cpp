#include "resource/sound_data_files.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/bin_header.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

#include <algorithm>
#include <cstring>

namespace
{

std::uint32_t ReadWord(const std::uint8_t* bytes, std::uint32_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Bytes [offset, offset + count * element) lie in the image.
bool Fits(std::uint32_t size, std::uint64_t offset, std::uint64_t count, std::uint64_t element)
{
    return offset <= size && count <= (size - offset) / element;
}

// A NUL-terminated name starting inside the image.
bool NameFits(const std::uint8_t* image, std::uint32_t size, std::uint32_t offset)
{
    return offset < size && std::memchr(image + offset, 0, size - offset) != nullptr;
}

// The prologue of the counted tables: the block must hold `headerBytes`, and the entry count at +16
// (in the block's byte order) entries of `entryBytes` after it. On success the count word is left in
// host order and the block's byte order is given back.
bool ReadTableCount(std::uint8_t* bytes, std::uint32_t size, std::uint32_t headerBytes, std::uint32_t entryBytes,
                    const char* what, const char* entries, bool* bigEndian, std::uint32_t* count)
{
    if (bytes == nullptr || size < headerBytes)
    {
        Diag_Print("%s: %u bytes cannot hold the header\n", what, size);
        return false;
    }
    *bigEndian = Bin_IsBigEndian(bytes);
    std::uint32_t n = ReadWord(bytes, 16);
    if (*bigEndian)
        n = Bin_ByteSwap32(n);
    if (!Fits(size, headerBytes, n, entryBytes))
    {
        Diag_Print("%s: %u %s do not fit %u bytes\n", what, n, entries, size);
        return false;
    }
    if (*bigEndian)
        Bin_Swap32(bytes + 16, 1);
    *count = n;
    return true;
}

// The sub-record areas of the current layout's entries, each sub-record swapped once however many
// entries name it: areas of one phase (offset modulo the record size) sorted by offset and swept.
class SoundSubRecordAreas
{
public:
    SoundSubRecordAreas() = default;
    SoundSubRecordAreas(const SoundSubRecordAreas&) = delete;
    SoundSubRecordAreas& operator=(const SoundSubRecordAreas&) = delete;
    ~SoundSubRecordAreas() { Mem_Free(areas_); }

    bool Reserve(std::uint32_t count)
    {
        if (count == 0)
            return true;
        areas_ = static_cast<Area*>(Mem_Alloc(std::size_t{count} * sizeof(Area)));
        return areas_ != nullptr;
    }
    void Add(std::uint32_t offset, std::uint32_t count) { areas_[count_++] = {offset, count}; }

    // Swaps every distinct sub-record once (the second value 0xFFFF reads 0); returns how many.
    std::uint32_t SwapEach(std::uint8_t* bytes)
    {
        constexpr std::uint32_t kBytes = sizeof(SoundSubRecord);
        std::sort(areas_, areas_ + count_,
                  [](const Area& a, const Area& b) {
                      return a.offset % kBytes != b.offset % kBytes ? a.offset % kBytes < b.offset % kBytes
                                                                    : a.offset < b.offset;
                  });
        std::uint32_t swapped = 0;
        std::uint32_t phase = UINT32_MAX;
        std::uint64_t doneEnd = 0;
        for (std::uint32_t i = 0; i < count_; ++i)
        {
            const Area& area = areas_[i];
            if (area.offset % kBytes != phase)
            {
                phase = area.offset % kBytes;
                doneEnd = 0;
            }
            const std::uint64_t end = area.offset + std::uint64_t{area.count} * kBytes;
            for (std::uint64_t at = std::max<std::uint64_t>(area.offset, doneEnd); at < end; at += kBytes)
            {
                auto* sub = reinterpret_cast<SoundSubRecord*>(bytes + at);
                Bin_Swap16(sub->values, 4);
                if (sub->values[1] == 0xFFFF)
                    sub->values[1] = 0;
                ++swapped;
            }
            doneEnd = std::max(doneEnd, end);
        }
        return swapped;
    }

private:
    struct Area
    {
        std::uint32_t offset;
        std::uint32_t count;
    };
    Area* areas_ = nullptr;
    std::uint32_t count_ = 0;
};

class SoundHeapAllocator final : public ImageAllocator
{
public:
    void Free(void* block) override { Mem_Free(block); }
    void* Allocate(std::uint32_t size, std::uint32_t alignment) override
    {
        return Mem_AllocInHeapHigh(alignment != 0 ? alignment : 32u, size, kHeapSound);
    }
};

SoundHeapAllocator g_soundHeapAllocator;

} // namespace

// ---- Sound definitions ------------------------------------------------------------------------------------

SoundDefRequest::SoundDefRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapSound);
}

HRESULT SoundDefRequest::Parse(void* image, std::uint32_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(image);
    if (bytes == nullptr || size < 20)
    {
        Diag_Print("sounddef: %u bytes cannot hold the header\n", size);
        return E_FAIL;
    }
    // Always big-endian: count and version are read swapped, whatever the flag says.
    count = Bin_ByteSwap32(ReadWord(bytes, 16));
    version = Bin_ByteSwap32(ReadWord(bytes, 8));
    if (version == 1 || version == 2)
    {
        const std::uint32_t words = version == 1 ? 2 : 3;
        if (!Fits(size, 20, count, words * 4ull))
        {
            Diag_Print("sounddef: %u entries of version %u do not fit %u bytes\n", count, version, size);
            return E_FAIL;
        }
        Bin_Swap32(bytes + 20, count * words);
        if (count == 0)
            return S_OK;
        // The entries and a copy of their names share one block, so every name is near its entry
        // wherever the block and the image lie.
        std::uint64_t nameBytes = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint32_t nameOffset = ReadWord(bytes + 20 + i * words * 4u, (words - 1) * 4u);
            if (!NameFits(bytes, size, nameOffset))
            {
                Diag_Print("sounddef: entry %u names offset 0x%X outside the file\n", i, nameOffset);
                return E_FAIL;
            }
            nameBytes += std::strlen(reinterpret_cast<const char*>(bytes + nameOffset)) + 1;
        }
        const std::uint64_t blockBytes = std::uint64_t{sizeof(SoundDefEntry)} * count + nameBytes;
        if (blockBytes > 0x7FFFFFFFu)
            return E_FAIL;
        ScopedHeap heap(kHeapSound);
        auto* built = static_cast<SoundDefEntry*>(Mem_Alloc(static_cast<std::size_t>(blockBytes)));
        if (built == nullptr)
        {
            Diag_Print("sounddef: no memory for %u entries\n", count);
            return E_FAIL;
        }
        std::memset(static_cast<void*>(built), 0, sizeof(SoundDefEntry) * count);
        char* names = reinterpret_cast<char*>(built + count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint8_t* record = bytes + 20 + i * words * 4u;
            SoundDefEntry& e = built[i];
            e.id = ReadWord(record, 0);
            e.value = version == 1 ? 0 : ReadWord(record, 4);
            const char* name = reinterpret_cast<const char*>(bytes + ReadWord(record, (words - 1) * 4u));
            const std::size_t length = std::strlen(name) + 1;
            std::memcpy(names, name, length);
            e.name.Set(names);
            names += length;
            e.subRecordCount = 0;
            e.last = 0xFFFF;
        }
        entries = built;
        ownsEntries = true;
        return S_OK;
    }
    if (!Fits(size, 20, count, sizeof(SoundDefEntry)))
    {
        Diag_Print("sounddef: %u entries do not fit %u bytes\n", count, size);
        return E_FAIL;
    }
    auto* table = reinterpret_cast<SoundDefEntry*>(bytes + 20);
    const FixUpImage whole = Bin_Image(image, size);
    // Entries may share their sub-record areas (a hostile file makes every entry name the same
    // 65,535 records): the areas are gathered first and each sub-record is swapped once, which also
    // keeps a shared record from being swapped back.
    SoundSubRecordAreas areas;
    if (!areas.Reserve(count))
    {
        Diag_Print("sounddef: no memory to gather the sub-records of %u entries\n", count);
        return E_FAIL;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SoundDefEntry& e = table[i];
        Bin_Swap32(&e, 4);
        Bin_Swap16(&e.subRecordCount, 2);
        std::uint32_t nameOffset;
        std::memcpy(&nameOffset, &e.name, sizeof nameOffset);
        if (!NameFits(bytes, size, nameOffset) || FAILED(Bin_Relocate(whole, e.name, 1, RelPtrNull::Never)) ||
            FAILED(Bin_Relocate(whole, e.subRecords, e.subRecordCount, RelPtrNull::Never)))
        {
            Diag_Print("sounddef: entry %u points outside the file\n", i);
            return E_FAIL;
        }
        if (e.subRecordCount != 0)
            areas.Add(Bin_OffsetOf(bytes, e.subRecords.Get()), e.subRecordCount);
    }
    subRecordsSwapped = areas.SwapEach(bytes);
    // Later entries' sub-records may lie over earlier entries: check the final state.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const SoundDefEntry& e = table[i];
        const auto name = reinterpret_cast<std::uintptr_t>(e.name.Get());
        const auto base = reinterpret_cast<std::uintptr_t>(bytes);
        if (!e.name || name < base || name - base >= size ||
            !NameFits(bytes, size, static_cast<std::uint32_t>(name - base)) ||
            !Bin_Holds(whole, e.subRecords, e.subRecordCount))
        {
            Diag_Print("sounddef: entry %u was overwritten by another's sub-records\n", i);
            return E_FAIL;
        }
    }
    entries = table;
    return S_OK;
}

void SoundDefRequest::Destroy(std::uint32_t deleteFlag)
{
    if (ownsEntries)
        Mem_Free(entries);
    entries = nullptr;
    ownsEntries = false;
    FileRequest::Destroy(deleteFlag);
}

SoundDefRequest* SoundDef_Request(const char* path)
{
    auto* request = Request_New<SoundDefRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

const SoundDefEntry* SoundDef_Find(const SoundDefRequest* request, std::uint32_t soundId)
{
    if (request == nullptr || request->entries == nullptr)
        return nullptr;
    std::uint32_t low = 0;
    std::uint32_t high = request->count;
    while (low < high)
    {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::uint32_t id = request->entries[mid].id;
        if (id == soundId)
            return &request->entries[mid];
        if (id < soundId)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// ---- Reaction table ----------------------------------------------------------------------------------------

ReactionTableRequest::ReactionTableRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapResource);
}

HRESULT ReactionTableRequest::Parse(void* image, std::uint32_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(image);
    bool bigEndian = false;
    std::uint32_t n = 0;
    if (!ReadTableCount(bytes, size, 84, 8, "reaction table", "entries", &bigEndian, &n))
        return E_FAIL;
    for (int i = 0; i < 16; ++i)
    {
        const std::uint32_t value = ReadWord(bytes, 20 + 4u * static_cast<std::uint32_t>(i));
        header[i] = bigEndian ? Bin_ByteSwap32(value) : value;
    }
    if (bigEndian)
    {
        Bin_Swap32(bytes + 84, n);
        Bin_Swap16(bytes + 84 + 4u * n, n);
    }
    count = n;
    words = reinterpret_cast<const std::uint32_t*>(bytes + 84);
    halves = reinterpret_cast<const std::uint16_t*>(bytes + 84 + 4u * n);
    bytesA = bytes + 84 + 6u * n;
    bytesB = bytes + 84 + 7u * n;
    rest = bytes + 84 + 8u * n;
    loaded = true;
    return S_OK;
}

ReactionTableRequest* ReactionTableRequest_Create(const char* path)
{
    auto* request = Request_New<ReactionTableRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

// ---- Voice-command words ----------------------------------------------------------------------------------

VoiceWordRequest::VoiceWordRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapResource);
}

HRESULT VoiceWordRequest::Parse(void* image, std::uint32_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(image);
    bool bigEndian = false;
    std::uint32_t n = 0;
    if (!ReadTableCount(bytes, size, 20, 12, "voice words", "entries", &bigEndian, &n))
        return E_FAIL;
    if (bigEndian)
        Bin_Swap32(bytes + 20, 3 * n);
    count = n;
    for (std::uint32_t a = 0; a < 3; ++a)
        arrays[a] = reinterpret_cast<const std::uint32_t*>(bytes + 20 + a * 4u * n);
    rest = bytes + 20 + 12u * n;
    loaded = true;
    return S_OK;
}

VoiceWordRequest* VoiceWordRequest_Create(const char* path)
{
    auto* request = Request_New<VoiceWordRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

// ---- Conversation data -----------------------------------------------------------------------------------

DaoDataRequest::DaoDataRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapResource);
}

HRESULT DaoDataRequest::Parse(void* image, std::uint32_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(image);
    bool bigEndian = false;
    std::uint32_t n = 0;
    if (!ReadTableCount(bytes, size, 20, 43, "daodata", "records", &bigEndian, &n))
        return E_FAIL;
    // Word arrays: keys, second words, records (4 words), third words, pair starts.
    if (bigEndian)
        Bin_Swap32(bytes + 20, n * 8u);
    count = n;
    keys = reinterpret_cast<const std::uint32_t*>(bytes + 20);
    wordsB = keys + n;
    records = wordsB + n;
    wordsC = records + 4u * n;
    pairStarts = wordsC + n;
    bytesA = bytes + 20 + 32u * n;
    quads = bytesA + n;
    bytesB = quads + 4u * n;
    pairCounts = bytesB + n;
    pairs = pairCounts + 5u * n;
    pairBytes = size - (20 + 43u * n);
    loaded = true;
    return S_OK;
}

DaoDataRequest* DaoDataRequest_Create(const char* path)
{
    auto* request = Request_New<DaoDataRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

int DaoData_Get(const DaoDataRequest* request, std::uint32_t position, DaoRecord* record)
{
    if (request == nullptr || record == nullptr || !request->loaded || position >= request->count)
        return 0;
    const std::uint8_t* counts = request->pairCounts + position * kDaoPairLists;
    std::uint64_t total = 0;
    for (int list = 0; list < kDaoPairLists; ++list)
        total += counts[list];
    const std::uint64_t start = std::uint64_t{request->pairStarts[position]} * 2;
    if (start + total * 2 > request->pairBytes)
    {
        Diag_Print("daodata: record %u names pairs outside the file\n", position);
        return 0;
    }
    std::memset(record, 0, sizeof *record);
    const std::uint32_t key = request->keys[position];
    record->group = static_cast<std::int32_t>(key / 100);
    record->index = static_cast<std::int32_t>(key % 100);
    record->byteB = request->bytesB[position];
    record->wordB = request->wordsB[position];
    std::memcpy(record->record, request->records + 4u * position, sizeof record->record);
    record->wordC = request->wordsC[position];
    record->byteA = request->bytesA[position];
    std::memcpy(record->quad, request->quads + 4u * position, sizeof record->quad);
    const std::uint8_t* source = request->pairs + start;
    for (int list = 0; list < kDaoPairLists; ++list)
    {
        const std::uint32_t n = counts[list];
        const std::uint32_t kept = n < kDaoPairsPerList ? n : kDaoPairsPerList;
        std::memcpy(record->pairs[list], source, kept * 2u);
        source += n * 2u;
    }
    return 1;
}

int DaoData_Find(const DaoDataRequest* request, std::int32_t group, std::int32_t index, DaoRecord* record)
{
    if (request == nullptr || !request->loaded || request->count == 0)
        return 0;
    const auto key = static_cast<std::uint32_t>(static_cast<std::int64_t>(group) * 100 + index);
    std::int64_t low = 0;
    std::int64_t high = static_cast<std::int64_t>(request->count) - 1;
    while (low <= high)
    {
        const std::int64_t mid = (low + high) / 2;
        const std::uint32_t k = request->keys[mid];
        if (k == key)
            return DaoData_Get(request, static_cast<std::uint32_t>(mid), record);
        if (k < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

// ---- Cue sheets --------------------------------------------------------------------------------------------

ImageAllocator* SoundHeapAllocator_Get()
{
    return &g_soundHeapAllocator;
}

CueSheetRequest::CueSheetRequest(const char* path)
{
    FileResource_Init(kCreateSoundKitBuffer, this, path, kHeapGlobal);
    allocator = SoundHeapAllocator_Get();
}

HRESULT CueSheetRequest::Parse(void* image, std::uint32_t size)
{
    const auto load = ResourceServices_Get().cueSheetLoad;
    if (cueSheet == nullptr || load == nullptr)
    {
        Diag_Print("resource: no cue sheet object for \"%s\"\n", path);
        return E_FAIL;
    }
    // A sheet the kit cannot read fails its request, so its users see the failure, not an empty sheet.
    const HRESULT hr = load(cueSheet, image, size);
    return FAILED(hr) ? hr : S_OK;
}

void CueSheetRequest::Destroy(std::uint32_t deleteFlag)
{
    if (cueSheet != nullptr)
        if (const auto release = ResourceServices_Get().cueSheetRelease)
            release(cueSheet);
    cueSheet = nullptr;
    FileRequest::Destroy(deleteFlag);
}

CueSheetRequest* CueSheetRequest_Create(const char* path)
{
    CueSheetRequest* request;
    {
        ScopedHeap heap(kHeapSound);
        request = Request_New<CueSheetRequest>(path);
    }
    if (request == nullptr)
        return nullptr;
    const ResourceServiceHooks& hooks = ResourceServices_Get();
    ResourceBudgetState state;
    if (hooks.budgetState != nullptr)
        hooks.budgetState(&state);
    // While the loader runs its raised budget the cue sheet waits its turn like any request.
    if (!ResourceBudget_ScreenHidden(state))
        request->SetPriority(kUrgentRequestPriority);
    if (hooks.cueSheetCreate != nullptr)
        request->cueSheet = hooks.cueSheetCreate(request);
    ResourceLoader_EnqueueGlobal(request);
    return request;
}
