// frame_overhead: one App_Frame with an empty scene and the frame renderer running, on a worker set of
// eight threads: the online callbacks, the busy frame, the scene switch test, the 41 phases with the
// 22 bucket sorts and their submission, and the frame-time measurement (a figure; goal under 0.5 ms).
#include "app/frame_loop.h"
#include "app/frame_time.h"
#include "app/scene.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/workers.h"
#include "platform/draw/render_frame.h"

#include <benchmark/benchmark.h>

namespace
{

class EmptyScene : public Scene
{
public:
    EmptyScene() : Scene(kSceneSequence, 0) {}
    std::int32_t Update() override { return 0; }
    std::int32_t AfterDrawPrepare() override { return 0; }
    std::int32_t AfterDraw() override { return 0; }
};

void FrameOverhead(benchmark::State& state)
{
    Mem_InitHeaps();
    Platform_Init();
    Workers_OverrideProcessorCount(static_cast<int>(state.range(0)));
    Workers_Start();
    RenderFrame_Init();
    App_StartClocks();
    App_SetDeviceReady(true);
    SceneTable_SetCreate(kSceneSequence, [](std::int32_t) -> Scene* { return new EmptyScene; });
    App_RequestScene(kSceneSequence, 0);
    App_Frame();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(App_Frame());
    }
    Scenes_Reset();
    RenderFrame_Shutdown();
    Workers_Stop();
    Platform_Shutdown();
    Mem_ShutdownHeaps();
}

BENCHMARK(FrameOverhead)->Name("frame_overhead/figure")->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
