// A double buffer handed between a producer and a consumer: the producer fills the back buffer, the
// consumer swaps and owns the previous front until it says it is done.
//
//   DoubleBuffer buffer{frontBlock, backBlock, 0};
//   if (void* mine = DoubleBuffer_Swap(&buffer)) { Consume(mine); DoubleBuffer_Done(&buffer); }
//   // null: a swap is still held (busy), try again later
//
// Thread contract: the busy word is the guard: one atomic exchange takes it, so two swappers never
// both get a buffer; the one that got it clears it with DoubleBuffer_Done.
#pragma once

#include <cstdint>

struct DoubleBuffer
{
    void* front;
    void* back;
    std::uint32_t busy; // 1 from a successful swap until DoubleBuffer_Done
};

// Null when the busy word was already 1; else the front and back pointers trade places and the
// previous front is returned (busy stays 1).
void* DoubleBuffer_Swap(DoubleBuffer* buffer);
void DoubleBuffer_Done(DoubleBuffer* buffer);
