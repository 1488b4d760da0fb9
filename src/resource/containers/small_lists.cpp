#include "resource/containers/small_lists.h"

#include "core/diagnostics.h"

void TextRecord_Copy(TextRecord* to, const TextRecord* from)
{
    std::memcpy(to, from, sizeof *to);
}

bool TextRecordArray_Allocate(std::int32_t count, PackedArray<TextRecord>* out)
{
    out->data = nullptr;
    out->capacity = 0;
    out->count = 0;
    if (count <= 0)
        return count == 0;
    const std::uint64_t bytes = std::uint64_t{sizeof(TextRecord)} * static_cast<std::uint32_t>(count);
    auto* records =
        bytes <= 0xFFFFFFFFu ? static_cast<TextRecord*>(Mem_Alloc(static_cast<std::size_t>(bytes))) : nullptr;
    if (records == nullptr)
    {
        Diag_Print("text records: no memory for %d records\n", count);
        return false;
    }
    std::memset(records, 0, static_cast<std::size_t>(bytes));
    out->data = records;
    out->capacity = count;
    out->count = count;
    return true;
}

bool PtrArray_StoreGrowBy(PtrArray* array, std::int32_t index, void* const* value, std::int32_t step)
{
    if (index < 0)
        return false;
    if (index >= array->capacity)
    {
        std::int64_t capacity = std::int64_t{array->capacity} + step;
        if (capacity < std::int64_t{index} + 1)
            capacity = std::int64_t{index} + 1;
        auto* data = static_cast<void**>(Mem_Alloc(static_cast<std::size_t>(capacity) * sizeof(void*)));
        if (data == nullptr)
        {
            Diag_Print("pointer array: no memory for %lld entries\n", static_cast<long long>(capacity));
            return false;
        }
        std::memset(static_cast<void*>(data), 0, static_cast<std::size_t>(capacity) * sizeof(void*));
        const std::int32_t keep = array->count < array->capacity ? array->count : array->capacity;
        if (array->data != nullptr && keep > 0)
            std::memcpy(static_cast<void*>(data), array->data, static_cast<std::size_t>(keep) * sizeof(void*));
        Mem_Free(array->data);
        array->data = data;
        array->capacity = static_cast<std::int32_t>(capacity);
    }
    array->data[index] = *value;
    return true;
}

bool PtrArray_Fill(std::int32_t count, PtrArray* array, void* value)
{
    if (count < 0)
        return false;
    auto* data = count != 0 ? static_cast<void**>(Mem_Alloc(static_cast<std::size_t>(count) * sizeof(void*))) : nullptr;
    if (count != 0 && data == nullptr)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        data[i] = value;
    array->data = data;
    array->capacity = count;
    array->count = count;
    return true;
}
