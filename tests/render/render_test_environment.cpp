// The process the graphics layer tests run in: heaps up, a per-user folder of its own (the icon and
// user configurations are read from the working folder, where none exists), and one stand-in
// window that the devices present to.
#include "core/heap.h"
#include "host/d3d9/d3d9_host.h"
#include "platform/file_api.h"
#include "render/render_test_support.h"
#include "support/temp_home.h"

#include <optional>

namespace rendertest
{
namespace
{

HWND g_window = nullptr;

LRESULT TestWindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class RenderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home_.emplace();
        // These tests count and inspect frames; the frame rhythm is the device stand-in's own test.
        D3D9Host_SetPresentPacing(false);
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        ASSERT_EQ(FileSystem_Init(), S_OK);
        WindowClassDesc desc{};
        desc.windowProc = &TestWindowProc;
        desc.className = "HalvaneRenderTest";
        ASSERT_NE(RegisterClassA(desc), 0);
        g_window = CreateWindowExA(0, "HalvaneRenderTest", "render", kWsOverlappedNoSize, 10, 20, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        ShowWindow(g_window, kSwShowNormal);
    }
    void TearDown() override
    {
        ResetRenderState();
        DestroyWindow(g_window);
        LauncherConfig_Destroy();
        FileSystem_Shutdown();
        Mem_ShutdownHeaps();
        home_.reset();
    }

private:
    std::optional<TempHome> home_;
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RenderEnvironment);

} // namespace

HWND TestWindow()
{
    return g_window;
}

} // namespace rendertest
