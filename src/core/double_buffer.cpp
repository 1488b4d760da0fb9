#include "core/double_buffer.h"

void* DoubleBuffer_Swap(DoubleBuffer* buffer)
{
    if (__atomic_exchange_n(&buffer->busy, 1u, __ATOMIC_ACQ_REL) == 1u)
        return nullptr;
    void* previousFront = buffer->front;
    buffer->front = buffer->back;
    buffer->back = previousFront;
    return previousFront;
}

void DoubleBuffer_Done(DoubleBuffer* buffer)
{
    __atomic_store_n(&buffer->busy, 0u, __ATOMIC_RELEASE);
}
