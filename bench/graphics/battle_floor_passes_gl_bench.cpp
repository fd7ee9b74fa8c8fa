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
#include <string>

#include <lua.hpp>

#include "app/main/tests/fixed_random_seeds.h"
#include "bench/graphics/effect_test_run.h"
#include "bench/graphics/program_passes_gl.h"
#include "graphics/field/field_model.h"
#include "graphics/field/stage_batch.h"

namespace {

constexpr int kPartySize = 3;
constexpr const char* kCaveRat = "0x01000104";

// The drawn models, those that pass the visibility test of the view the
// frame ended with (the main pass's), the stage batches, the pieces they
// draw and their merged subsets.
struct ModelCounts {
    double drawn = 0, in_view = 0, batches = 0, batched = 0, batch_subsets = 0;
};
ModelCounts CountModels() {
    ModelCounts counts;
    for (const CModel* model : model_list()) {
        if (const StageBatch* batch = model->carried_batch()) {
            ++counts.batches;
            counts.batched += double(batch->member_count());
            counts.batch_subsets += double(batch->subset_count());
            continue;
        }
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
    const solvenk::testing::FixedRandomSeeds seeds;
    RunProgramPasses(
        state,
        [&](const auto& frame) -> std::string {
            if (std::string failed = OpenFirstFloor(frame); !failed.empty()) return failed;
            if (!FillWithRats(units))
                return "no room for " + std::to_string(units) + " units round the hero";
            // The rats' arrival.
            for (int i = 0; i < 30; ++i) frame();
            return {};
        },
        [] { return std::string(); },
        [&] {
            state.counters["units"] = ScriptNumber("BTL_GetEnemyCount()") + kPartySize;
            const ModelCounts models = CountModels();
            state.counters["models"] = models.drawn;
            state.counters["models_in_view"] = models.in_view;
            state.counters["batches"] = models.batches;
            state.counters["batched_pieces"] = models.batched;
            state.counters["batch_subsets"] = models.batch_subsets;
        });
}
BENCHMARK(BM_BattleFloorPasses_OpenGl)
    ->ArgName("units")
    ->Arg(13)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
