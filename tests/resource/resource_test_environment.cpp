// The heaps exist before any test of this executable runs, as they do in the program: ctest runs
// every test in a process of its own, so no test may rely on another having started them.
#include "core/heap.h"

#include <gtest/gtest.h>

namespace
{

class HeapsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const g_heaps = ::testing::AddGlobalTestEnvironment(new HeapsEnvironment);

} // namespace
