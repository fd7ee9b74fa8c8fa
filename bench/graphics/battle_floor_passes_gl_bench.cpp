// Where a frame of a battle floor goes on the OpenGL back end, 1280 x 720:
// the program runs in-process on the sample content, the title's "dungeon"
// lays the cave's first floor with the party on it, and cave rats are added
// round the hero until the floor holds the asked number of units (the party
// of three among them), all in the battle's wait for the player's command.
// Each frame is split into stretches (frame_stretches_gl.h) as the effect
// test scene's passes are; beside it, in the same run, the bare OpenGL loop
// draws the frame's draw calls as quads that together cover the screen once,
// and `ratio` is the frame's time over it. The program-wide random source is
// fixed, so that every run lays the same floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <lua.hpp>

#include "app/frame_function.h"
#include "app/main/tests/fixed_random_seeds.h"
#include "bench/graphics/effect_test_run.h"
#include "bench/graphics/frame_stretches_gl.h"
#include "bench/support/paired_timing.h"
#include "bench/support/program_run.h"
#include "graphics/field/field_model.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/gl_baseline.h"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
constexpr int kPartySize = 3;
constexpr const char* kCaveRat = "0x01000104";

// The drawn models, and those that pass the visibility test of the view the
// frame ended with (the main pass's).
struct ModelCounts {
    double drawn = 0, in_view = 0;
};
ModelCounts CountModels() {
    ModelCounts counts;
    for (const CModel* model : model_list()) {
        if ((model->flags & kModelDrawn) == 0) continue;
        ++counts.drawn;
        if (model->IsVisible()) ++counts.in_view;
    }
    return counts;
}

// The value of a Lua expression in the program's script host; -1 when it
// does not run or is no number.
double ScriptNumber(const std::string& expression) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return -1;
    lua_State* L = host->state();
    double value = -1;
    if (luaL_dostring(L, ("return " + expression).c_str()) == 0 && lua_isnumber(L, -1))
        value = lua_tonumber(L, -1);
    lua_settop(L, 0);
    return value;
}

// From the program's first frame to the cave's first floor laid and shown,
// `frame` drawing each frame; empty when there, else what went wrong.
template <typename Frame>
std::string OpenFirstFloor(Frame&& frame) {
    for (int i = 0; i < 60 && title_screen() == nullptr; ++i) frame();
    if (title_screen() == nullptr || !RunScript("dungeon_picked = true ExitTitle()"))
        return "the title did not come up";
    for (int i = 0; i < 300 && ScriptNumber("BTL_GetEnemyCount()") <= 0; ++i) frame();
    if (ScriptNumber("BTL_GetEnemyCount()") <= 0) return "the first floor was not laid";
    // The party's entry and the camera's turn to the hero.
    for (int i = 0; i < 90; ++i) frame();
    return {};
}

// Adds cave rats on free cells round the hero, nearest first, until the
// floor holds `units` with the party; false when the cells run out.
bool FillWithRats(int units) {
    const int x = int(ScriptNumber("BTL_GetPlayerX()")), z = int(ScriptNumber("BTL_GetPlayerZ()"));
    for (int ring = 1; ring <= 8; ++ring)
        for (int dz = -ring; dz <= ring; ++dz)
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dz)) != ring) continue;
                if (ScriptNumber("BTL_GetEnemyCount()") + kPartySize >= units) return true;
                ScriptNumber("_BTL_AddAnyUnit(" + std::to_string(x + dx) + ", " +
                             std::to_string(z + dz) + ", " + kCaveRat + ", 4, 1, 0, 0, 0)");
            }
    return ScriptNumber("BTL_GetEnemyCount()") + kPartySize >= units;
}

void BM_BattleFloorPasses_OpenGl(benchmark::State& state) {
    const int units = int(state.range(0));
    const std::uint64_t linked_before = g_linked_programs;
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> bare = gpu::BareGlQuads::Create(kWidth, kHeight, &why);
    if (!bare) {
        state.SkipWithError(("no bare OpenGL: " + why).c_str());
        return;
    }
    gpu::SetBackendFactory([](std::string* reason) -> std::shared_ptr<gpu::Backend> {
        std::shared_ptr<gpu::Backend> gl = gpu::CreateOpenGlBackend(reason);
        if (!gl) return nullptr;
        return std::make_shared<CountingBackend>(std::move(gl));
    });
    const solvenk::testing::FixedRandomSeeds seeds;
    FrameStretches stretches;
    std::string error;
    double now = 20.0;
    const auto frame = [&] {
        app::RunFrame(true);
        gpu::FinishCurrentGlWork();
        now += 1.0 / 30;
    };
    const auto counted_frame = [&] {
        g_stretches = &stretches;
        stretches.StartFrame("update_before_first_draw");
        app::RunFrame(true);
        stretches.Mark("");
        g_stretches = nullptr;
        now += 1.0 / 30;
    };
    TimedProgramSteps::Times startup;
    const bool started = RunProgramInProcess(
        [&] {
            error = OpenFirstFloor(frame);
            if (!error.empty()) return;
            if (!FillWithRats(units)) {
                error = "no room for " + std::to_string(units) + " units round the hero";
                return;
            }
            // The rats' arrival.
            for (int i = 0; i < 30; ++i) frame();
            // One counted frame gives the draw count of the bare loop.
            counted_frame();
            std::uint64_t draws = 0;
            for (const auto& [name, cost] : stretches.costs) draws += cost.draws;
            stretches.costs.clear();
            const auto quads = std::uint32_t(std::max<std::uint64_t>(1, draws));
            const float size = std::sqrt(float(kWidth * kHeight) / static_cast<float>(quads));
            PairedTiming timing;
            timing.Run(state, counted_frame, [&] { bare->DrawFrame(quads, size); });
            timing.Report(state, "bare");
            stretches.Report(state, double(state.iterations()));
            state.counters["units"] = ScriptNumber("BTL_GetEnemyCount()") + kPartySize;
            const ModelCounts models = CountModels();
            state.counters["models"] = models.drawn;
            state.counters["models_in_view"] = models.in_view;
            state.counters["programs_linked"] = double(g_linked_programs - linked_before);
            UnwrapFieldPhaseCallback();
        },
        startup, now);
    gpu::SetBackendFactory({});
    if (!started) error = "the program did not start";
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_BattleFloorPasses_OpenGl)
    ->ArgName("units")
    ->Arg(13)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
