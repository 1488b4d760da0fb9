#include "resource/string_table_block.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

#include <cstring>

namespace
{

std::uint64_t EntryValue(const StrbEntry& entry)
{
    return entry.words[0] | static_cast<std::uint64_t>(entry.words[1]) << 32;
}

bool Usable(const StrbBlock* block)
{
    return block != nullptr && block->header.magic == kStrbMagic && block->header.fixedUp == kBinFixedUpMarker;
}

const StrbEntry* EntryOf(const StrbBlock* block, std::uint32_t id)
{
    const std::int32_t position = IdIndex_Find(block, id);
    if (position < 0 || !block->entries)
        return nullptr;
    return &block->entries[static_cast<std::uint32_t>(position)];
}

} // namespace

HRESULT Strb_Fixup(void* block, std::uint32_t size)
{
    const HRESULT check = Bin_CheckHeader(block, size, kStrbMagic);
    if (check != S_OK)
        return check;
    if (size < sizeof(StrbBlock))
    {
        Diag_Print("STRB: %u bytes cannot hold the header\n", size);
        return E_FAIL;
    }
    auto* strb = static_cast<StrbBlock*>(block);
    const bool bigEndian = Bin_IsBigEndian(block);
    if (bigEndian)
        Bin_Swap32(&strb->header.version, 14);
    if (strb->header.version < kStrbMinVersion)
    {
        Diag_Print("STRB: version 0x%X is older than 0x%X\n", strb->header.version, kStrbMinVersion);
        return E_FAIL;
    }
    if (strb->header.size > size || strb->header.size < sizeof(StrbBlock))
    {
        Diag_Print("STRB: block size %u does not fit the %u-byte image\n", strb->header.size, size);
        return E_FAIL;
    }
    const FixUpImage image = Bin_Image(block, strb->header.size);
    if (FAILED(Bin_Relocate(image, strb->buckets, kStrbBuckets)) ||
        FAILED(Bin_Relocate(image, strb->ids, strb->messageCount)) ||
        FAILED(Bin_Relocate(image, strb->entries, strb->messageCount)) ||
        FAILED(Bin_Relocate(image, strb->voices, strb->voiceCount)) || FAILED(Bin_Relocate(image, strb->text, 1)) ||
        FAILED(Bin_Relocate(image, strb->extra, strb->extraSize / 2)))
        return E_FAIL;
    if (bigEndian)
    {
        // Taken before any swap: a swap of a hostile block may run over the header's fields.
        StrbBucket* buckets = strb->buckets.Get();
        std::uint32_t* ids = strb->ids.Get();
        StrbEntry* entries = strb->entries.Get();
        std::uint32_t* voices = strb->voices.Get();
        std::uint16_t* extra = strb->extra.Get();
        const std::uint32_t messages = strb->messageCount;
        const std::uint32_t voiceCount = strb->voiceCount;
        const std::uint32_t extraCount = strb->extraSize / 2;
        if (buckets != nullptr)
            Bin_Swap16(buckets, kStrbBuckets * 2);
        if (ids != nullptr)
            Bin_Swap32(ids, messages);
        if (entries != nullptr)
            Bin_Swap64(entries, messages);
        if (voices != nullptr)
            Bin_Swap32(voices, voiceCount);
        if (extra != nullptr)
            Bin_Swap16(extra, extraCount);
    }
    // Marked first: a hostile block may lay a table over the header, and the checks below must see the
    // bytes as they will stay. The swaps may have run over the header or over tables read before.
    Bin_MarkFixed(block, false);
    if (strb->header.size > size || !Bin_Holds(image, strb->buckets, kStrbBuckets) ||
        !Bin_Holds(image, strb->ids, strb->messageCount) || !Bin_Holds(image, strb->entries, strb->messageCount) ||
        !Bin_Holds(image, strb->voices, strb->voiceCount) || !Bin_Holds(image, strb->text, 1) ||
        !Bin_Holds(image, strb->extra, strb->extraSize / 2))
    {
        Diag_Print("STRB: tables overlap the header\n");
        strb->header.fixedUp = 0;
        return E_FAIL;
    }
    if (strb->buckets)
    {
        for (int b = 0; b < kStrbBuckets; ++b)
        {
            const StrbBucket& bucket = strb->buckets[static_cast<std::size_t>(b)];
            if (bucket.count != 0 && (!strb->ids || std::uint32_t{bucket.first} + bucket.count > strb->messageCount))
            {
                Diag_Print("STRB: bucket %d runs past the %u ids\n", b, strb->messageCount);
                strb->header.fixedUp = 0;
                return E_FAIL;
            }
        }
    }
    return S_OK;
}

std::int32_t IdIndex_Find(const StrbBlock* block, std::uint32_t id)
{
    if (!Usable(block) || !block->buckets || !block->ids)
        return -1;
    const StrbBucket& bucket = block->buckets[Strb_Bucket(id)];
    if (bucket.count == 0)
        return -1;
    const std::uint32_t* ids = block->ids.Get() + bucket.first;
    std::uint32_t low = 0;
    std::uint32_t high = bucket.count;
    while (low < high)
    {
        const std::uint32_t mid = (low + high) / 2;
        const auto difference = static_cast<std::int32_t>(ids[mid] - id);
        if (difference == 0)
            return static_cast<std::int32_t>(bucket.first + mid);
        if (difference < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

const char* Strb_Text(const StrbBlock* block, std::uint32_t id)
{
    const StrbEntry* entry = EntryOf(block, id);
    if (entry == nullptr || !block->text)
        return nullptr;
    const std::uint64_t offset = Bin_OffsetOf(block, block->text.Get()) + ((EntryValue(*entry) >> 12) & 0xFFFFFu);
    if (offset >= block->header.size)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(block) + offset;
    // The text must end inside the block.
    return std::memchr(text, 0, block->header.size - offset) != nullptr ? text : nullptr;
}

std::uint32_t Strb_Voice(const StrbBlock* block, std::uint32_t id)
{
    const StrbEntry* entry = EntryOf(block, id);
    if (entry == nullptr || !block->voices)
        return 0;
    const auto index = static_cast<std::uint32_t>(EntryValue(*entry) >> 48);
    return index < block->voiceCount ? block->voices[index] : 0;
}

const std::uint16_t* Strb_Extra(const StrbBlock* block, std::uint32_t id)
{
    const StrbEntry* entry = EntryOf(block, id);
    if (entry == nullptr || !block->extra)
        return nullptr;
    const auto index = static_cast<std::uint32_t>((EntryValue(*entry) >> 32) & 0xFFFFu);
    if (index == 0 || (std::uint64_t{index} + 1) * 2 > block->extraSize)
        return nullptr;
    return block->extra.Get() + index;
}

bool Strb_Message(const StrbBlock* block, std::uint32_t id, StrbMessage* out)
{
    const StrbEntry* entry = EntryOf(block, id);
    if (entry == nullptr || out == nullptr)
        return false;
    const std::uint64_t e = EntryValue(*entry);
    const auto code = static_cast<std::uint32_t>((e >> 6) & 0x3Fu);
    out->text = Strb_Text(block, id);
    out->voice = Strb_Voice(block, id);
    out->extra = Strb_Extra(block, id);
    out->sizeCode = code != 0 ? code + 9 : 0;
    out->flag5 = static_cast<std::uint32_t>((e >> 5) & 1u);
    out->flag4 = static_cast<std::uint32_t>((e >> 4) & 1u);
    return true;
}

StringTableRequest::StringTableRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapGlobal);
}

HRESULT StringTableRequest::Parse(void* image, std::uint32_t size)
{
    const HRESULT result = Strb_Fixup(image, size);
    if (result >= 0)
        if (const auto store = ResourceServices_Get().stringTableStore)
            store(static_cast<StrbBlock*>(image));
    return result;
}

StringTableRequest* StringTableRequest_Create(const char* path)
{
    auto* request = Request_New<StringTableRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
