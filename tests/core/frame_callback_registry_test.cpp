// The frame-callback registry: eight slots run by their own phase-38 tasks.
#include "core/frame_callback_registry.h"
#include "core/heap.h"
#include "core/task_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{

int g_calls[4] = {};

void Count(void* data, std::uint32_t, std::uint64_t)
{
    g_calls[*static_cast<int*>(data)] += 1;
}
void Other(void*, std::uint32_t, std::uint64_t) {}

class FrameCallbackRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
        TaskRegistry_Init();
        std::fill(std::begin(g_calls), std::end(g_calls), 0);
    }
};

TEST_F(FrameCallbackRegistryTest, EightSlotsEachWithItsOwnPhase38Task)
{
    const int before = TaskRegistry_FreeCount();
    FrameCallbackRegistry* registry = FrameCallbackRegistry_Create();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(FrameCallbackRegistry_Instance(), registry);
    EXPECT_EQ(TaskRegistry_FreeCount(), before - kFrameCallbackSlots);
    int ids[kFrameCallbackSlots + 1];
    for (int i = 0; i < kFrameCallbackSlots; ++i)
    {
        ids[i] = i % 4;
        EXPECT_TRUE(FrameCallbackRegistry_Add(registry, &Count, &ids[i]));
    }
    EXPECT_FALSE(FrameCallbackRegistry_Add(registry, &Count, &ids[0])); // all eight in use
    for (int slot = 0; slot < kFrameCallbackSlots; ++slot)
        FrameCallbackRegistry_RunSlot(registry, slot, 0);
    EXPECT_EQ(g_calls[0], 2);
    EXPECT_EQ(g_calls[3], 2);

    // Removal needs exactly the pair; the freed slot is reused first.
    EXPECT_FALSE(FrameCallbackRegistry_Remove(registry, &Other, &ids[1]));
    EXPECT_FALSE(FrameCallbackRegistry_Remove(registry, &Count, &ids[2]) &&
                 FrameCallbackRegistry_Remove(registry, &Count, &ids[2]));
    EXPECT_TRUE(FrameCallbackRegistry_Add(registry, &Other, nullptr));
    EXPECT_EQ(registry->slots[2].function, &Other);

    FrameCallbackRegistry_Destroy(registry);
    EXPECT_EQ(FrameCallbackRegistry_Instance(), nullptr);
    EXPECT_EQ(TaskRegistry_FreeCount(), before);
}

} // namespace
