#include "resource/db/param_table.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/path_key.h"
#include "resource/bin_header.h"
#include "resource/db/param_unpack.h"
#include "resource/resource_loader.h"

#include <atomic>
#include <new>
#include <utility>

HRESULT ParamImage_Open(void* image, std::uint32_t size, const char* what, ParamImage* out)
{
    if (image == nullptr || size < kParamTableHeaderSize)
    {
        Diag_Print("%s: %u bytes cannot hold the table header\n", what, size);
        return E_FAIL;
    }
    auto* bytes = static_cast<std::uint8_t*>(image);
    out->bytes = bytes;
    out->size = size;
    out->bigEndian = bytes[kParamTableFlagOffset] != 0;
    if (out->bigEndian)
        Bin_Swap32(bytes + 8, 3);
    out->count = ParamLoad32(bytes + kParamTableCountOffset);
    return S_OK;
}

HRESULT ParamImage_OpenRecords(void* image, std::uint32_t size, const char* what, ParamImage* out)
{
    if (FAILED(ParamImage_Open(image, size, what, out)))
        return E_FAIL;
    if (out->count > size - kParamTableHeaderSize)
    {
        Diag_Print("%s: %u records cannot fit the %u-byte image\n", what, out->count, size);
        return E_FAIL;
    }
    return S_OK;
}

std::uint32_t ParamArray_Bytes(std::uint32_t count, std::uint32_t elementSize)
{
    const std::uint64_t bytes = std::uint64_t{count} * elementSize;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

void ParamMap_Reset(RBTreeHeader* map)
{
    // The nodes live in arrays of the table that are freed, or written whole before they are linked
    // again, right after: the tree goes with its header, no node is unlinked one by one.
    RBTree_Init(map);
}

namespace param_table_unpack
{

// The layout read field by field, the records zeroed first: for short tables and layouts too large for a plan.
bool UnpackByFields(const ParamImage& image, const ParamLayout& layout, void* out, const char* what)
{
    const std::uint8_t* at = image.bytes + kParamTableHeaderSize;
    const std::uint8_t* const end = image.bytes + image.size;
    auto* record = static_cast<std::uint8_t*>(out);
    const bool swap = image.bigEndian;
    std::uint32_t i = 0;
    // One pass per field: the room the field needs is checked before it is read.
    std::memset(record, 0, std::size_t{image.count} * layout.recordSize);
    for (; i < image.count; ++i, record += layout.recordSize)
    {
        for (std::uint32_t f = 0; f < layout.fieldCount; ++f)
        {
            const ParamFieldSpec& field = layout.fields[f];
            const auto left = static_cast<std::size_t>(end - at);
            std::uint8_t* const to = record + field.offset;
            switch (field.kind)
            {
            case ParamField::Byte:
                if (left < 1)
                    goto past_image;
                *to = *at;
                at += 1;
                break;
            case ParamField::Half:
            {
                if (left < 2)
                    goto past_image;
                std::uint16_t value = ParamLoad16(at);
                if (swap)
                    value = __builtin_bswap16(value);
                std::memcpy(to, &value, 2);
                at += 2;
                break;
            }
            case ParamField::Word:
            {
                if (left < 4)
                    goto past_image;
                std::uint32_t value = ParamLoad32(at);
                if (swap)
                    value = __builtin_bswap32(value);
                std::memcpy(to, &value, 4);
                at += 4;
                break;
            }
            case ParamField::Words:
            {
                const std::size_t need = std::size_t{field.length} * 4;
                if (left < need)
                    goto past_image;
                if (swap)
                    for (std::size_t w = 0; w < need; w += 4)
                    {
                        const std::uint32_t value = __builtin_bswap32(ParamLoad32(at + w));
                        std::memcpy(to + w, &value, 4);
                    }
                else
                    std::memcpy(to, at, need);
                at += need;
                break;
            }
            case ParamField::Bytes:
            case ParamField::Skip:
                if (left < field.length)
                    goto past_image;
                if (field.kind == ParamField::Bytes)
                    std::memcpy(to, at, field.length);
                at += field.length;
                break;
            case ParamField::Text:
            case ParamField::SkipText:
            {
                const auto* nul = static_cast<const std::uint8_t*>(std::memchr(at, 0, left));
                if (nul == nullptr)
                {
                    Diag_Print("%s: a string of record %u is not terminated inside the image\n", what, i);
                    return false;
                }
                if (field.kind == ParamField::Text)
                {
                    const char* text = *at != 0 ? reinterpret_cast<const char*>(at) : nullptr;
                    std::memcpy(to, &text, sizeof text);
                }
                at = nul + 1;
                break;
            }
            }
        }
    }
    return true;
past_image:
    Diag_Print("%s: record %u of %u runs past the %u-byte image\n", what, i, image.count, image.size);
    return false;
}

// A layout compiled for one table: fixed fields merged into copies where the file and the record
// agree, one room check per run of fixed fields, and the record bytes no field writes. The steps are
// those of the generated unpackers (param_unpack.h), in a smaller record.
using StepKind = param_unpack::Op;

struct Step
{
    StepKind kind;
    std::uint16_t to;
    std::uint16_t bytes;    // file bytes (0 for the strings)
    std::uint32_t runBytes; // at the first step of a run of fixed steps: the run's file bytes, else 0
};

struct Gap
{
    std::uint16_t offset;
    std::uint16_t bytes;
};

constexpr std::uint32_t kMaxSteps = 64;
constexpr std::uint32_t kMaxRecordBytes = 1024;

struct Plan
{
    Step steps[kMaxSteps];
    Gap gaps[kMaxSteps];
    std::uint32_t stepCount = 0;
    std::uint32_t gapCount = 0;
};

// Copies n bytes (n small and known only at run time) without a library call for up to 16.
inline void CopySmall(std::uint8_t* to, const std::uint8_t* from, std::size_t n)
{
    if (n >= 8 && n <= 16)
    {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    }
    else if (n >= 4 && n < 8)
    {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    }
    else if (n > 0 && n < 4)
    {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
    else if (n > 16)
    {
        std::memcpy(to, from, n);
    }
}

inline void ZeroSmall(std::uint8_t* to, std::size_t n)
{
    static const std::uint8_t kZeros[16] = {};
    if (n <= 16)
        CopySmall(to, kZeros, n);
    else
        std::memset(to, 0, n);
}

// False when the layout does not fit a plan (too many fields, or a record too large to map).
bool Compile(const ParamLayout& layout, bool swap, Plan* plan)
{
    if (layout.fieldCount > kMaxSteps || layout.recordSize > kMaxRecordBytes)
        return false;
    // One bit per record byte that some field writes.
    std::uint64_t written[kMaxRecordBytes / 64] = {};
    auto mark = [&written, &layout](std::uint32_t from, std::uint32_t bytes)
    {
        const std::uint32_t to = from + bytes < layout.recordSize ? from + bytes : layout.recordSize;
        for (std::uint32_t b = from; b < to;)
        {
            const std::uint32_t inWord = 64 - (b & 63) < to - b ? 64 - (b & 63) : to - b;
            const std::uint64_t bits = inWord == 64 ? ~0ull : ((std::uint64_t{1} << inWord) - 1);
            written[b >> 6] |= bits << (b & 63);
            b += inWord;
        }
    };
    std::uint32_t runStart = kMaxSteps;
    for (std::uint32_t f = 0; f < layout.fieldCount; ++f)
    {
        const ParamFieldSpec& field = layout.fields[f];
        const param_unpack::Step of = param_unpack::StepOf(field, swap);
        if (of.bytes > 0xFFFF) // Words of more than 0x3FFF words
            return false;
        Step step{of.op, field.offset, static_cast<std::uint16_t>(of.bytes), 0};
        if (step.kind == StepKind::Text)
            mark(step.to, sizeof(const char*));
        else if (step.kind != StepKind::Skip && step.kind != StepKind::SkipText)
            mark(step.to, step.bytes);
        const bool text = step.kind == StepKind::Text || step.kind == StepKind::SkipText;
        if (text)
        {
            runStart = kMaxSteps;
            plan->steps[plan->stepCount++] = step;
            continue;
        }
        if (step.bytes == 0)
            continue;
        // A fixed field that continues the last one in the file and in the record joins it.
        if (runStart != kMaxSteps)
        {
            Step& last = plan->steps[plan->stepCount - 1];
            const bool joins =
                (last.kind == step.kind && step.kind == StepKind::Copy && last.to + last.bytes == step.to) ||
                (last.kind == step.kind && step.kind == StepKind::Swap32s && last.to + last.bytes == step.to) ||
                (last.kind == StepKind::Skip && step.kind == StepKind::Skip);
            plan->steps[runStart].runBytes += step.bytes;
            if (joins && last.bytes + step.bytes <= 0xFFFF)
            {
                last.bytes = static_cast<std::uint16_t>(last.bytes + step.bytes);
                continue;
            }
            plan->steps[plan->stepCount++] = step;
            continue;
        }
        runStart = plan->stepCount;
        step.runBytes = step.bytes;
        plan->steps[plan->stepCount++] = step;
    }
    // The runs of clear bits below the record size, a word at a time.
    auto nextWith = [&written](std::uint32_t from, bool set)
    {
        for (std::uint32_t w = from >> 6; w < kMaxRecordBytes / 64; ++w)
        {
            const std::uint64_t bits =
                (set ? written[w] : ~written[w]) & (w == from >> 6 ? ~0ull << (from & 63) : ~0ull);
            if (bits != 0)
                return w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
        }
        return kMaxRecordBytes;
    };
    for (std::uint32_t b = nextWith(0, false); b < layout.recordSize; b = nextWith(b, false))
    {
        std::uint32_t e = nextWith(b, true);
        e = e < layout.recordSize ? e : layout.recordSize;
        if (plan->gapCount == kMaxSteps)
            return false;
        plan->gaps[plan->gapCount++] = {static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(e - b)};
        b = e;
    }
    return true;
}

bool UnpackByPlan(const ParamImage& image, const ParamLayout& layout, const Plan& plan, void* out, const char* what)
{
    const std::uint8_t* at = image.bytes + kParamTableHeaderSize;
    const std::uint8_t* const end = image.bytes + image.size;
    auto* record = static_cast<std::uint8_t*>(out);
    std::uint32_t i = 0;
    for (; i < image.count; ++i, record += layout.recordSize)
    {
        for (std::uint32_t g = 0; g < plan.gapCount; ++g)
            ZeroSmall(record + plan.gaps[g].offset, plan.gaps[g].bytes);
        for (std::uint32_t s = 0; s < plan.stepCount; ++s)
        {
            const Step& step = plan.steps[s];
            if (step.runBytes > static_cast<std::size_t>(end - at))
                goto past_image;
            std::uint8_t* const to = record + step.to;
            switch (step.kind)
            {
            case StepKind::Copy:
                CopySmall(to, at, step.bytes);
                break;
            case StepKind::Swap16:
            {
                const std::uint16_t value = __builtin_bswap16(ParamLoad16(at));
                std::memcpy(to, &value, 2);
                break;
            }
            case StepKind::Swap32s:
                for (std::size_t w = 0; w < step.bytes; w += 4)
                {
                    const std::uint32_t value = __builtin_bswap32(ParamLoad32(at + w));
                    std::memcpy(to + w, &value, 4);
                }
                break;
            case StepKind::Skip:
                break;
            case StepKind::Text:
            case StepKind::SkipText:
            {
                const std::uint8_t* nul = ParamText_End(at, end);
                if (nul == nullptr)
                {
                    Diag_Print("%s: a string of record %u is not terminated inside the image\n", what, i);
                    return false;
                }
                if (step.kind == StepKind::Text)
                {
                    const char* text = *at != 0 ? reinterpret_cast<const char*>(at) : nullptr;
                    std::memcpy(to, &text, sizeof text);
                }
                at = nul + 1;
                continue;
            }
            }
            at += step.bytes;
        }
    }
    return true;
past_image:
    Diag_Print("%s: record %u of %u runs past the %u-byte image\n", what, i, image.count, image.size);
    return false;
}

} // namespace param_table_unpack

namespace param_table_unpack
{

std::atomic<bool> g_interpreted{false};

} // namespace param_table_unpack

void ParamRecords_SetInterpreted(bool interpreted)
{
    param_table_unpack::g_interpreted.store(interpreted, std::memory_order_relaxed);
}

bool ParamRecords_Interpreted()
{
    return param_table_unpack::g_interpreted.load(std::memory_order_relaxed);
}

bool ParamRecords_Unpack(const ParamImage& image, const ParamLayout& layout, void* out, const char* what)
{
    if (layout.unpack != nullptr && !param_table_unpack::g_interpreted.load(std::memory_order_relaxed))
        return layout.unpack(image, out, what);
    param_table_unpack::Plan plan;
    if (image.count >= kParamUnpackPlanRecords && param_table_unpack::Compile(layout, image.bigEndian, &plan))
        return param_table_unpack::UnpackByPlan(image, layout, plan, out, what);
    return param_table_unpack::UnpackByFields(image, layout, out, what);
}

MapInsertResult<ByteMapNode> ByteMap_InsertUnique(RBTreeHeader* index, ByteMapNode* node)
{
    RBTreeSlot slot =
        RBTree_FindSlot(index, node, [](const ByteMapNode& a, const ByteMapNode& b) { return a.key < b.key; });
    if (slot.predecessor != nullptr)
    {
        auto* before = reinterpret_cast<ByteMapNode*>(slot.predecessor);
        if (before->key == node->key)
            return {before, false};
    }
    return {IntrusiveTree_LinkNode(slot.parent, node, index, slot.asLeftChild), true};
}

ByteMapNode* IntrusiveTree_LinkNode(RBTreeLinks* parent, ByteMapNode* node, RBTreeHeader* index, bool goLeft)
{
    const bool left =
        goLeft || parent == &index->links || node->key < reinterpret_cast<const ByteMapNode*>(parent)->key;
    RBTree_LinkAt(index, parent, left, &node->links);
    return node;
}

void* ByteMap_Find(const RBTreeHeader* index, std::uint8_t key)
{
    if (index->links.parent == nullptr)
        return nullptr;
    RBTreeLinks* at =
        RBTree_LowerBound<ByteMapNode>(index, key, [](const ByteMapNode& n, std::uint8_t k) { return n.key < k; });
    if (at == &index->links)
        return nullptr;
    auto* node = reinterpret_cast<ByteMapNode*>(at);
    return node->key == key ? node->value : nullptr;
}

ParamTableRequest::ParamTableRequest(const char* path, std::int32_t imageHeap)
{
    FileResource_Init(0, this, path, imageHeap);
    RBTree_Init(&index);
}

void ParamIndex_Free(RBTreeHeader* index, void** nodes)
{
    // Every node lives in the one node array freed below, so the tree goes with it: no node is
    // unlinked one by one.
    RBTree_Init(index);
    Mem_DeleteArray(*nodes);
    *nodes = nullptr;
}

void ParamTableRequest::FreeIndex()
{
    ParamIndex_Free(&index, &nodes);
}

void ParamTableRequest::Destroy(std::uint32_t deleteFlag)
{
    ReleaseTable();
    FreeIndex();
    Mem_DeleteArray(ownedRecords);
    ownedRecords = nullptr;
    records = nullptr;
    image = nullptr;
    count = 0;
    FileRequest::Destroy(deleteFlag);
}

HRESULT ParamTableRequest::ParseInPlace(void* imageBytes, std::uint32_t size, const ParamInPlaceLayout& layout,
                                        const char* what)
{
    ParamImage table;
    if (FAILED(ParamImage_Open(imageBytes, size, what, &table)))
        return E_FAIL;
    const std::uint32_t recordBytes = layout.recordSize;
    if (std::uint64_t{table.count} * recordBytes > size - kParamTableHeaderSize)
    {
        Diag_Print("%s: %u records of %u bytes do not fit the %u-byte image\n", what, table.count, recordBytes, size);
        return E_FAIL;
    }
    image = imageBytes;
    count = table.count;
    recordSize = recordBytes;
    records = table.bytes + kParamTableHeaderSize;
    if (!table.bigEndian)
        return S_OK;
    auto* record = static_cast<std::uint8_t*>(records);
    if (layout.swapRecords != nullptr && !param_table_unpack::g_interpreted.load(std::memory_order_relaxed))
    {
        layout.swapRecords(record, count);
        return S_OK;
    }
    for (std::uint32_t i = 0; i < count; ++i, record += recordBytes)
        for (std::uint32_t s = 0; s < layout.swapCount; ++s)
        {
            const ParamSwap& swap = layout.swaps[s];
            if (swap.size == 4)
                Bin_Swap32(record + swap.offset, swap.repeat);
            else
                Bin_Swap16(record + swap.offset, swap.repeat);
        }
    return S_OK;
}

HRESULT ParamTableRequest::ParseUnpacked(void* imageBytes, std::uint32_t size, const ParamLayout& layout,
                                         const char* what)
{
    ParamImage table;
    if (FAILED(ParamImage_OpenRecords(imageBytes, size, what, &table)))
        return E_FAIL;
    return AdoptUnpacked(imageBytes, table, layout, what);
}

HRESULT ParamTableRequest::AdoptUnpacked(void* imageBytes, const ParamImage& table, const ParamLayout& layout,
                                         const char* what)
{
    void* array = nullptr;
    if (table.count != 0)
    {
        const std::uint32_t bytes = ParamArray_Bytes(table.count, layout.recordSize);
        array = Mem_NewArray(bytes);
        if (array == nullptr)
        {
            Diag_Print("%s: no memory for %u records\n", what, table.count);
            return E_OUTOFMEMORY;
        }
        if (!ParamRecords_Unpack(table, layout, array, what))
        {
            Mem_DeleteArray(array);
            return E_FAIL;
        }
    }
    TakeRecords(imageBytes, array, table.count, layout.recordSize);
    return S_OK;
}

void ParamTableRequest::TakeRecords(void* imageBytes, void* array, std::uint32_t recordCount, std::uint32_t size)
{
    Mem_DeleteArray(ownedRecords);
    image = imageBytes;
    ownedRecords = array;
    records = array;
    count = recordCount;
    recordSize = size;
}

namespace param_table_index
{

// The key and record of every node, in one pass with the key width fixed; whether the keys came in
// order (each not below the one before).
template <typename Key>
bool FillWordNodes(UIntMapNode* array, std::uint8_t* record, std::uint32_t count, std::uint32_t stride,
                   std::uint32_t keyOffset)
{
    ParamWordNodeFill<Key> fill{array, keyOffset};
    for (std::uint32_t i = 0; i < count; ++i, record += stride)
        fill.Fill(record, i);
    return fill.inOrder;
}

inline constexpr std::uint32_t kSortFrom = 64;

// Keys out of order: the nodes rewritten in key order, equal keys in file order, from (key, record
// number) pairs radix-sorted a key byte at a time (each pass stable, bytes that every key shares
// skipped). False (nodes untouched) without scratch memory.
bool SortWordNodes(UIntMapNode* array, std::uint8_t* records, std::uint32_t count, std::uint32_t stride)
{
    std::uint64_t* scratch = nullptr;
    {
        ScopedHeap scope(kHeapTemp);
        scratch = static_cast<std::uint64_t*>(Mem_NewArray(ParamArray_Bytes(count, 2 * sizeof(std::uint64_t))));
    }
    if (scratch == nullptr)
        return false;
    std::uint64_t* from = scratch;
    std::uint64_t* to = scratch + count;
    std::uint32_t counts[4][256] = {};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t key = array[i].key;
        from[i] = std::uint64_t{key} << 32 | i;
        for (int d = 0; d < 4; ++d)
            counts[d][(key >> (8 * d)) & 0xFF] += 1;
    }
    for (int d = 0; d < 4; ++d)
    {
        const unsigned shift = 32 + 8 * static_cast<unsigned>(d);
        if (counts[d][(from[0] >> shift) & 0xFF] == count)
            continue;
        std::uint32_t start[256];
        std::uint32_t sum = 0;
        for (int b = 0; b < 256; ++b)
        {
            start[b] = sum;
            sum += counts[d][b];
        }
        for (std::uint32_t i = 0; i < count; ++i)
            to[start[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    for (std::uint32_t j = 0; j < count; ++j)
    {
        array[j].key = static_cast<std::uint32_t>(from[j] >> 32);
        array[j].value = records + std::size_t{static_cast<std::uint32_t>(from[j])} * stride;
    }
    Mem_DeleteArray(scratch);
    return true;
}

} // namespace param_table_index

HRESULT ParamIndex_BuildWord(RBTreeHeader* index, void** nodes, void* records, std::uint32_t count,
                             std::uint32_t stride, std::uint32_t keyOffset, std::uint32_t keyBytes)
{
    ParamIndex_Free(index, nodes);
    if (count == 0)
        return S_OK;
    const std::uint32_t bytes = ParamArray_Bytes(count, sizeof(UIntMapNode));
    // Not zeroed: every node is written whole (key, value, and its links when linked).
    auto* array = static_cast<UIntMapNode*>(Mem_NewArray(bytes));
    if (array == nullptr)
        return E_OUTOFMEMORY;
    *nodes = array;
    const bool sorted = keyBytes == 2 ? param_table_index::FillWordNodes<std::uint16_t>(
                                            array, static_cast<std::uint8_t*>(records), count, stride, keyOffset)
                                      : param_table_index::FillWordNodes<std::uint32_t>(
                                            array, static_cast<std::uint8_t*>(records), count, stride, keyOffset);
    ParamIndex_LinkWordNodes(index, array, records, count, stride, sorted);
    return S_OK;
}

void ParamIndex_LinkWordNodes(RBTreeHeader* index, UIntMapNode* array, void* records, std::uint32_t count,
                              std::uint32_t stride, bool inOrder)
{
    // Tables are mostly stored in id order: then the tree is laid out at once.
    // Keys out of order in a longer table are sorted first; a short one (whose tree is a few levels
    // deep) costs less node by node than the sort's counts.
    if (inOrder || (count >= param_table_index::kSortFrom &&
                    param_table_index::SortWordNodes(array, static_cast<std::uint8_t*>(records), count, stride)))
    {
        ParamMap_LinkSorted(
            index, [array](std::uint32_t i) { return &array[i].links; }, count);
        return;
    }
    // A short table, or no scratch memory for the sort: node by node.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A key not below the largest goes after it, which is where the equal-key insertion would
        // put it, without the descent.
        RBTreeLinks* last = index->links.right;
        if (last != &index->links && reinterpret_cast<const UIntMapNode*>(last)->key <= array[i].key)
            RBTree_LinkAt(index, last, false, &array[i].links);
        else
            UIntMap_InsertEqual(&array[i], index);
    }
}

HRESULT ParamIndex_BuildByte(RBTreeHeader* index, void** nodes, void* records, std::uint32_t count,
                             std::uint32_t stride, std::uint32_t keyOffset)
{
    ParamIndex_Free(index, nodes);
    if (count == 0)
        return S_OK;
    const std::uint32_t bytes = ParamArray_Bytes(count, sizeof(ByteMapNode));
    // Not zeroed: every node is written whole; one that repeats an indexed key is left unlinked
    // with empty links.
    auto* array = static_cast<ByteMapNode*>(Mem_NewArray(bytes));
    if (array == nullptr)
        return E_OUTOFMEMORY;
    *nodes = array;
    auto* record = static_cast<std::uint8_t*>(records);
    // In key order the first node of each run is the one indexed (at most 256 of them), gathered as
    // the nodes are filled; a later node of a run stays unlinked.
    ByteMapNode* firsts[256];
    std::uint32_t distinct = 0;
    bool sorted = true;
    for (std::uint32_t i = 0; i < count; ++i, record += stride)
    {
        const std::uint8_t key = record[keyOffset];
        array[i].key = key;
        array[i].value = record;
        if (distinct != 0 && key == firsts[distinct - 1]->key)
            array[i].links = RBTreeLinks{};
        else if (distinct == 0 || key > firsts[distinct - 1]->key)
            firsts[distinct++] = &array[i];
        else
            sorted = false;
        if (!sorted)
        {
            // Out of order: the rest filled, and every node inserted below.
            for (++i, record += stride; i < count; ++i, record += stride)
            {
                array[i].key = record[keyOffset];
                array[i].value = record;
            }
            break;
        }
    }
    if (sorted)
    {
        ParamMap_LinkSorted(
            index, [&firsts](std::uint32_t i) { return &firsts[i]->links; }, distinct);
        return S_OK;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        RBTreeLinks* last = index->links.right;
        if (last != &index->links && reinterpret_cast<const ByteMapNode*>(last)->key < array[i].key)
            IntrusiveTree_LinkNode(last, &array[i], index, false);
        else if (!ByteMap_InsertUnique(index, &array[i]).inserted)
            array[i].links = RBTreeLinks{};
    }
    return S_OK;
}

HRESULT ParamTableRequest::BuildWordIndex(std::uint32_t keyOffset, std::uint32_t keyBytes)
{
    return ParamIndex_BuildWord(&index, &nodes, records, count, recordSize, keyOffset, keyBytes);
}

HRESULT ParamTableRequest::BuildByteIndex(std::uint32_t keyOffset)
{
    return ParamIndex_BuildByte(&index, &nodes, records, count, recordSize, keyOffset);
}

std::int32_t Request_ReleaseAndClear(FileRequest** request)
{
    if (request == nullptr || *request == nullptr)
        return 0;
    ResourceLoader_Release(*request);
    *request = nullptr;
    return 0;
}

void* ParamTable_AllocateForPath(const char* relativePath, std::size_t bytes, bool entityScope, char* pathOut)
{
    if (Path_JoinCurrentDir(pathOut, relativePath) < 0)
    {
        Diag_Print("db: the path of \"%s\" does not fit\n", relativePath);
        return nullptr;
    }
    if (entityScope)
    {
        ScopedHeap scope(kHeapEntity);
        return Request_AllocateBlock(bytes);
    }
    return Request_AllocateBlock(bytes);
}

void ParamTable_Enqueue(FileRequest* request)
{
    ResourceLoader_EnqueueGlobal(request);
}
