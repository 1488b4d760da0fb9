#include "core/grow_array.h"

bool PtrArray_SetAt(Array<void*>* array, std::uint32_t index, void* value)
{
    // New slots start null rather than with whatever the heap held.
    return Array_SetAt(array, index, value, 16, nullptr);
}

bool Array20_SetAt(Array<Record20>* array, std::uint32_t index, const Record20& element)
{
    return Array_SetAt(array, index, element, 128, nullptr);
}

bool Array20b_SetAt(Array<Record20b>* array, std::uint32_t index, const Record20b& element)
{
    static const Record20b kInitial = {{0, 0, 0}, 1.0f, {0, 0, 0}, 0};
    return Array_SetAt(array, index, element, 16, &kInitial);
}

bool ShortArray_SetAt(Array<std::int16_t>* array, std::uint32_t index, std::int16_t value)
{
    return Array_SetAt(array, index, value, 16, nullptr);
}

bool IntArray_Init(Array<std::int32_t>* array, std::uint32_t n)
{
    std::uint64_t bytes = std::uint64_t{n} * 4;
    if (bytes > 0xFFFFFFFFu)
    {
        Diag_Print("IntArray_Init: %u elements exceed 32-bit sizes\n", n);
        return false;
    }
    auto* block = static_cast<std::int32_t*>(Mem_Alloc(static_cast<std::size_t>(bytes)));
    if (block == nullptr)
        return false;
    array->data = block;
    array->capacity = n;
    return true;
}

std::int32_t* IntArray_EraseRange(Array<std::int32_t>* array, std::int32_t* first, std::int32_t* last)
{
    return Array_EraseRange(array, first, last);
}

Record8* PairArray_EraseRange(Array<Record8>* array, Record8* first, Record8* last)
{
    return Array_EraseRange(array, first, last);
}

Record12* Array12_EraseRange(Array<Record12>* array, Record12* first, Record12* last)
{
    return Array_EraseRange(array, first, last);
}

Record32* Array32_EraseRange(Array<Record32>* array, Record32* first, Record32* last)
{
    return Array_EraseRange(array, first, last);
}

void Array20_RemoveFirst(Array<Record20>* array)
{
    if (array->count == 0)
        return;
    if (array->count > 1)
        std::memmove(array->data, array->data + 1, std::size_t{array->count - 1} * sizeof(Record20));
    --array->count;
}

bool Int16Array_Resize(Array<std::int16_t>* array, std::uint32_t n)
{
    return Array_Resize(array, n);
}

bool IntArray_Resize(Array<std::int32_t>* array, std::uint32_t n)
{
    return Array_Resize(array, n);
}

int Int16Array_ResizeFill(std::uint32_t n, Array<std::int16_t>* array, const std::int16_t* value)
{
    return Array_ResizeFill(array, n, *value) ? 1 : 0;
}

int IntArray_ResizeFill(std::uint32_t n, Array<std::int32_t>* array, const std::int32_t* value)
{
    return Array_ResizeFill(array, n, *value) ? 1 : 0;
}

void Int16Array_Release(Array<std::int16_t>* array)
{
    Array_Release(array);
}

void IntArray_Release(Array<std::int32_t>* array)
{
    Array_Release(array);
}
