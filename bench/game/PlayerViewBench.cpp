// The local player's screen view for one frame with the whole HDR chain (luminance measured
// every frame, bloom and halo on), drawn into a render system that only records the calls.
#include <benchmark/benchmark.h>

#include "bench/game/EntityBenchWorld.h"
#include "framework/CVarSystem.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "renderer/RenderSystem.h"
#include "tests/support/PassRecordingRenderSystem.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Stands for every material: the recording render system only keeps the pointer.
char benchMaterial;

void BM_DrawView_ours(benchmark::State& state) {
    if (!cvarSystem->IsInitialized()) {
        cvarSystem->Init();
        vxCVar::RegisterStaticVars();
    }
    vxRenderWorldDouble world;
    vxEntityBenchWorld bench(&world);
    vxPassRecordingRenderSystem recorder;
    vxRenderSystem* savedRender = renderSystem;
    renderSystem = &recorder;

    bench.game.spawnArgs.Clear();
    vxPlayer* player = new vxPlayer;
    bench.game.RegisterEntity(player);
    player->health = 100;
    player->ReplacePhysicsObject(nullptr);
    player->SetEyeHeight(64.0f);
    player->screenView.SetPlayerEntity(player);
    player->ComputeRenderView();

    vxPlayerScreenView& screen = player->screenView;
    const vxMaterial* material = reinterpret_cast<const vxMaterial*>(&benchMaterial);
    for (vxPostProcessImage& image : screen.postProcess.images) {
        image.material = material;
    }
    for (const vxMaterial*& pass : screen.postProcess.passMaterials) {
        pass = material;
    }
    r_HDR_postProcess.ClearModified();
    r_HDR_enable.SetBool(true);
    r_HDR_bloomIntensity.SetFloat(1.0f);
    r_HDR_HaloIntensity.SetFloat(1.0f);
    // The first frame cooks the math data once; the frames measured only draw.
    screen.DrawView(nullptr);

    for (auto _ : state) {
        recorder.Clear();
        screen.postProcess.lumFrameCounter = static_cast<uint8_t>(r_HDR_lumUpdateRate.GetInteger());
        screen.DrawView(nullptr);
        benchmark::DoNotOptimize(recorder.calls.data());
    }
    state.counters["calls"] = static_cast<double>(recorder.calls.size());

    r_HDR_enable.SetBool(false);
    renderSystem = savedRender;
}
BENCHMARK(BM_DrawView_ours);

}  // namespace
