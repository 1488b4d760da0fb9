#include "resource/font_blocks.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

#include <cstring>

HRESULT Fprf_Fixup(void* block, std::uint32_t size)
{
    if (block == nullptr || size < kFprfRecordsOffset || static_cast<const BinHeader*>(block)->magic != kFprfMagic)
        return S_FALSE;
    auto* bytes = static_cast<std::uint8_t*>(block);
    std::uint32_t count;
    std::memcpy(&count, bytes + 16, sizeof count);
    const bool bigEndian = Bin_IsBigEndian(block);
    if (bigEndian)
        count = Bin_ByteSwap32(count);
    if (count > (size - kFprfRecordsOffset) / sizeof(FprfRecord))
    {
        Diag_Print("FPRF: %u records do not fit the %u-byte table\n", count, size);
        return S_FALSE;
    }
    if (!bigEndian)
        return S_OK;
    Bin_Swap32(bytes + 12, 2);
    auto* records = reinterpret_cast<FprfRecord*>(bytes + kFprfRecordsOffset);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Bin_Swap16(&records[i].key.sum, 1);
        Bin_Swap32(records[i].blockWords, 32);
        Bin_Swap64(records[i].pageMask, 1);
    }
    return S_OK;
}

HRESULT Fntp_Check(void* block, std::uint32_t size)
{
    if (block == nullptr || size < sizeof(BinHeader) || static_cast<const BinHeader*>(block)->magic != kFntpMagic)
        return S_FALSE;
    auto* header = static_cast<BinHeader*>(block);
    if (header->bigEndian != 0)
        Bin_Swap32(&header->version, 2);
    return header->version == 1 ? S_OK : S_FALSE;
}

FontMetricsRequest::FontMetricsRequest(const char* path, void* owner) : font(owner)
{
    FileResource_Init(0, this, path, kHeap2D);
}

HRESULT FontMetricsRequest::Parse(void* data, std::uint32_t size)
{
    image = data;
    const HRESULT result = Fntp_Check(data, size);
    if (result == S_OK)
        if (const auto ready = ResourceServices_Get().fontSetReady)
            ready(font);
    return result;
}

FontDescRequest::FontDescRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeap2D);
}

HRESULT FontDescRequest::Parse(void* data, std::uint32_t size)
{
    image = data;
    const HRESULT result = Fprf_Fixup(data, size);
    if (result == S_OK)
    {
        // The count is in machine order now, whatever the flag (which the swap keeps) says.
        std::memcpy(&recordCount, static_cast<std::uint8_t*>(data) + 16, sizeof recordCount);
    }
    return result;
}

FontMetricsRequest* FontMetricsRequest_Create(const char* path, void* font)
{
    auto* request = Request_New<FontMetricsRequest>(path, font);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

FontDescRequest* FontDescRequest_Create(const char* path)
{
    auto* request = Request_New<FontDescRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

const FprfRecord* FontDescRequest_Find(const FontDescRequest* request, const NameKey* key)
{
    if (request == nullptr || request->image == nullptr || key == nullptr)
        return nullptr;
    const auto* records =
        reinterpret_cast<const FprfRecord*>(static_cast<const std::uint8_t*>(request->image) + kFprfRecordsOffset);
    for (std::uint32_t i = 0; i < request->recordCount; ++i)
        if (std::memcmp(&records[i].key, key, sizeof(NameKey)) == 0)
            return &records[i];
    return nullptr;
}
