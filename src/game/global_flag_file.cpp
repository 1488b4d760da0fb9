#include "game/global_flag_file.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/containers/sorts.h"
#include "resource/resource_loader.h"

#include <cstring>

namespace global_flag_file
{

// The header's multi-byte words: version and size at 8, then the twelve words from 16 to 60.
struct HeaderWords
{
    std::uint32_t version;
    std::uint32_t size;
    std::uint32_t words[12]; // offsets 16, 20, ... 60
};

constexpr int WordIndex(std::uint32_t offset)
{
    return static_cast<int>((offset - 16) / 4);
}

std::uint32_t Load32(const std::uint8_t* at, bool bigEndian)
{
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return bigEndian ? Bin_ByteSwap32(value) : value;
}

// A table of `count` elements of `elementSize` bytes at `offset`: absent (0) or wholly inside the
// block, past the header, aligned for its elements.
bool TableFits(std::uint32_t offset, std::uint64_t count, std::uint32_t elementSize, std::uint32_t size)
{
    if (offset == 0)
        return true;
    if (offset < kGflbHeaderSize || offset % (elementSize < 4 ? elementSize : 4) != 0)
        return false;
    return static_cast<std::uint64_t>(offset) + count * elementSize <= size;
}

bool Swap32At(std::uint8_t* base, std::uint32_t offset, std::uint32_t count)
{
    if (offset != 0)
        Bin_Swap32(base + offset, count);
    return true;
}

bool Swap16At(std::uint8_t* base, std::uint32_t offset, std::uint32_t count)
{
    if (offset != 0)
        Bin_Swap16(base + offset, count);
    return true;
}

void SetFlagBit(std::uint32_t* words, std::uint32_t wordCount, GameFlagId id, bool set)
{
    const std::uint32_t word = (id >> 24) * 8 + (id & 0xFF) / 32;
    if (word >= wordCount)
        return;
    const std::uint32_t bit = 1u << (31 - (id & 31));
    words[word] = set ? (words[word] | bit) : (words[word] & ~bit);
}

} // namespace global_flag_file

HRESULT Gflb_Fixup(void* block, std::uint32_t size)
{
    using namespace global_flag_file;
    if (block == nullptr || size < kGflbHeaderSize)
        return E_FAIL;
    auto* bytes = static_cast<std::uint8_t*>(block);
    auto* gflb = static_cast<GflbBlock*>(block);
    if (gflb->header.magic != kGflbMagic)
        return E_FAIL;
    if (gflb->header.fixedUp == kBinFixedUpMarker)
        return S_FALSE;
    const bool bigEndian = gflb->header.bigEndian != 0;

    // Every offset and count is checked against the block before a single byte is changed, so a
    // block that does not fit is refused whole.
    HeaderWords h{};
    h.version = Load32(bytes + 8, bigEndian);
    h.size = Load32(bytes + 12, bigEndian);
    for (int i = 0; i < 12; ++i)
        h.words[i] = Load32(bytes + 16 + 4 * i, bigEndian);
    const std::uint32_t n = h.words[WordIndex(16)];
    const std::uint32_t m = h.words[WordIndex(32)];
    const bool orderTables = h.version >= kGflbOrderTablesVersion;
    const std::uint32_t offIds = h.words[WordIndex(20)];
    const std::uint32_t offB = h.words[WordIndex(24)];
    const std::uint32_t offSorted = h.words[WordIndex(28)];
    const std::uint32_t offD = h.words[WordIndex(36)];
    const std::uint32_t offSortedToName = h.words[WordIndex(40)];
    const std::uint32_t offNames = h.words[WordIndex(44)];
    const std::uint32_t offG = h.words[WordIndex(48)];
    const std::uint32_t offOrder = orderTables ? h.words[WordIndex(52)] : 0;
    const std::uint32_t offPosition = orderTables ? h.words[WordIndex(56)] : 0;
    const bool fits = TableFits(offIds, n, 4, size) && TableFits(offB, n, 4, size) &&
                      TableFits(offSorted, n, 4, size) && TableFits(offD, m, 4, size) &&
                      TableFits(offSortedToName, n, 2, size) && TableFits(offNames, n, kGflbNameSize, size) &&
                      TableFits(offG, 1, 1, size) && TableFits(offOrder, n, 2, size) &&
                      TableFits(offPosition, n, 2, size);
    if (!fits)
    {
        Diag_Print("GFLB: a table does not fit the block of %u bytes (N %u, M %u)\n", size, n, m);
        return E_FAIL;
    }

    if (bigEndian)
    {
        Bin_Swap32(bytes + 8, 2);
        Bin_Swap32(bytes + 16, 12);
        Swap32At(bytes, offIds, n);
        Swap32At(bytes, offB, n);
        Swap32At(bytes, offSorted, n);
        Swap32At(bytes, offD, m);
        Swap16At(bytes, offSortedToName, n);
        Swap16At(bytes, offOrder, n);
        Swap16At(bytes, offPosition, n);
    }
    if (!orderTables)
    {
        // Older blocks do not use these two fields: they read as absent tables.
        std::memset(bytes + 52, 0, 8);
    }
    // The tables lie past the header, so the swaps above cannot have touched these fields; each
    // relocation checks its table once more.
    const FixUpImage image = Bin_Image(block, size);
    if (FAILED(Bin_Relocate(image, gflb->flagIds, n)) || FAILED(Bin_Relocate(image, gflb->tableB, n)) ||
        FAILED(Bin_Relocate(image, gflb->sortedIds, n)) || FAILED(Bin_Relocate(image, gflb->tableD, m)) ||
        FAILED(Bin_Relocate(image, gflb->sortedToName, n)) || FAILED(Bin_Relocate(image, gflb->flagNames, n)) ||
        FAILED(Bin_Relocate(image, gflb->tableG, 1)) || FAILED(Bin_Relocate(image, gflb->listOrder, n)) ||
        FAILED(Bin_Relocate(image, gflb->listPosition, n)))
        return E_FAIL;
    gflb->header.auxiliary = 0;
    Bin_MarkFixed(block, true);
    return S_OK;
}

HRESULT Gflb_Parse(void* block, std::uint32_t size)
{
    if (size <= kGflbHeaderSize)
        return E_FAIL;
    return Gflb_Fixup(block, size);
}

int Gflb_CompareName(const GflbName& key, const GflbName& record)
{
    // Eight big-endian words are the 32 bytes in unsigned byte order; four 64-bit loads do the same.
    for (int i = 0; i < 4; ++i)
    {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, record.text + 8 * i, 8);
        std::memcpy(&b, key.text + 8 * i, 8);
        if (a != b)
            return __builtin_bswap64(a) < __builtin_bswap64(b) ? -1 : 1;
    }
    return 0;
}

const GflbName* Gflb_SearchName(std::uint32_t count, const GflbName* records, const GflbName& key)
{
    std::uint32_t lo = 0;
    std::uint32_t hi = count;
    while (lo < hi)
    {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const int order = Gflb_CompareName(key, records[mid]);
        if (order == 0)
            return records + mid;
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

GameFlagId Gflb_FindName(const GflbBlock* block, const char* name)
{
    if (block == nullptr || name == nullptr || block->header.fixedUp != kBinFixedUpMarker)
        return kNoGameFlag;
    const GflbName* names = block->flagNames.Get();
    const std::uint32_t* ids = block->flagIds.Get();
    if (names == nullptr || ids == nullptr)
        return kNoGameFlag;
    GflbName key{};
    std::strncpy(key.text, name, kGflbNameSize - 1);
    const GflbName* found = Gflb_SearchName(block->flagCount, names, key);
    return found != nullptr ? ids[found - names] : kNoGameFlag;
}

std::uint32_t Gflb_ApplyRange(const GflbBlock* block, std::uint32_t* words, std::uint32_t wordCount, GameFlagId first,
                              GameFlagId last, bool set)
{
    if (block == nullptr || words == nullptr || block->header.fixedUp != kBinFixedUpMarker)
        return 0;
    const std::uint32_t n = block->flagCount;
    const std::uint32_t* sorted = block->sortedIds.Get();
    const std::uint16_t* sortedToName = block->sortedToName.Get();
    const std::uint16_t* order = block->listOrder.Get();
    const std::uint16_t* position = block->listPosition.Get();
    const std::uint32_t* ids = block->flagIds.Get();
    if (sorted == nullptr || sortedToName == nullptr || order == nullptr || position == nullptr || ids == nullptr)
        return 0;
    const SortedU32Array array{sorted, static_cast<std::int32_t>(n)};
    const std::int32_t a = SortedU32_Find(array, &first);
    const std::int32_t b = SortedU32_Find(array, &last);
    if (a < 0 || b < 0)
        return 0;
    const std::uint16_t nameA = sortedToName[a];
    const std::uint16_t nameB = sortedToName[b];
    // Name indices come from the file: one past the tables reads as "not in the list".
    if (nameA >= n || nameB >= n)
        return 0;
    const std::uint32_t s = position[nameA];
    const std::uint32_t e = position[nameB];
    if (s == kGflbNoPosition || e == kGflbNoPosition || s > e || e >= n)
        return 0;
    std::uint32_t changed = 0;
    for (std::uint32_t i = s; i <= e; ++i)
    {
        const std::uint16_t nameIndex = order[i];
        if (nameIndex == kGflbNoPosition || nameIndex >= n)
            continue;
        global_flag_file::SetFlagBit(words, wordCount, ids[nameIndex], set);
        ++changed;
    }
    return changed;
}

std::uint32_t Gflb_ClearCategory(const GflbBlock* block, std::uint32_t* words, std::uint32_t wordCount,
                                 std::uint32_t category)
{
    if (block == nullptr || words == nullptr || block->header.fixedUp != kBinFixedUpMarker)
        return 0;
    const std::uint32_t* sorted = block->sortedIds.Get();
    if (sorted == nullptr)
        return 0;
    std::uint32_t changed = 0;
    for (std::uint32_t i = 0; i < block->flagCount; ++i)
    {
        if (sorted[i] == kNoGameFlag || (sorted[i] >> 24) != category)
            continue;
        global_flag_file::SetFlagBit(words, wordCount, sorted[i], false);
        ++changed;
    }
    return changed;
}

GflbRequest::GflbRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapGlobal);
}

HRESULT GflbRequest::Parse(void* image, std::uint32_t size)
{
    const HRESULT hr = Gflb_Parse(image, size);
    if (hr == S_OK || hr == S_FALSE)
        block = static_cast<GflbBlock*>(image);
    return hr;
}

GflbRequest* Gflb_RequestLoad(const char* path)
{
    auto* request = Request_New<GflbRequest>(path);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
