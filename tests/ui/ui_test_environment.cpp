// The heaps and the file system exist before any test of this executable runs, as they do in the program: ctest runs
// every test in a process of its own, so no test may rely on another having started them.
#include "core/heap.h"
#include "platform/file_api.h"

#include <gtest/gtest.h>

namespace ui_test_environment_cpp
{

class HeapsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!Mem_HeapsReady())
        {
            ASSERT_EQ(Mem_InitHeaps(), S_OK);
            ASSERT_EQ(FileSystem_Init(), S_OK);
        }
    }
    void TearDown() override { FileSystem_Shutdown(); }
};

[[maybe_unused]] ::testing::Environment* const g_heaps = ::testing::AddGlobalTestEnvironment(new HeapsEnvironment);

} // namespace ui_test_environment_cpp
